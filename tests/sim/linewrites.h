#pragma once
// What the program has written to a simulated device's line: counted as the
// program's port hands the bytes to the system, so it says what the program
// did when it did it. The simulator's own record of requests lags behind on a
// loaded machine (its thread reads the terminal when it gets to run) and says
// only what the device has read so far.
#include "platform/commcontrol.h"
#include "sim/simdevice.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zurozi::sim {

class LineWrites {
 public:
  explicit LineWrites(const SimDevice& device) : path_(QString::fromStdString(device.devicePath())) {
    CommControl::SetTestLineObserver(this, [this](const QString& path, qint64 written, qint64) {
      if (path != path_ || written <= 0) return;
      bytes_ += std::uint64_t(written);
      lastWrite_ = std::chrono::steady_clock::now().time_since_epoch().count();
    });
  }
  ~LineWrites() { CommControl::SetTestLineObserver(this, {}); }
  LineWrites(const LineWrites&) = delete;
  LineWrites& operator=(const LineWrites&) = delete;

  // The bytes written to the device's line since this was made.
  std::uint64_t bytes() const { return bytes_.load(); }
  // The requests of `length` bytes each that make up those bytes.
  std::size_t requests(qsizetype length) const { return length > 0 ? std::size_t(bytes() / std::uint64_t(length)) : 0; }
  // When the program last wrote to the line; the epoch before that.
  std::chrono::steady_clock::time_point lastWriteAt() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastWrite_.load()));
  }

 private:
  QString path_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::chrono::steady_clock::rep> lastWrite_{0};
};

}  // namespace zurozi::sim
