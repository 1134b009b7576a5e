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
#include <cstdint>

namespace zurozi::sim {

class LineWrites {
 public:
  explicit LineWrites(const SimDevice& device) : path_(QString::fromStdString(device.devicePath())) {
    CommControl::SetTestLineObserver(this, [this](const QString& path, qint64 written, qint64) {
      if (path == path_ && written > 0) bytes_ += std::uint64_t(written);
    });
  }
  ~LineWrites() { CommControl::SetTestLineObserver(this, {}); }
  LineWrites(const LineWrites&) = delete;
  LineWrites& operator=(const LineWrites&) = delete;

  // The bytes written to the device's line since this was made.
  std::uint64_t bytes() const { return bytes_.load(); }
  // The requests of `length` bytes each that make up those bytes.
  std::size_t requests(qsizetype length) const { return length > 0 ? std::size_t(bytes() / std::uint64_t(length)) : 0; }

 private:
  QString path_;
  std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace zurozi::sim
