#pragma once
// A clock for the program's waits in tests against simulated devices: it runs
// `factor` times faster than real time while the lines are quiet and stands
// still while an exchange is under way on one of them (a request on its way
// to the device or not read yet, the device answering it, or a reply on its
// way to the program or not taken in yet). The program's port tells the clock
// what it wrote and took in, so bytes the terminal is still carrying count,
// however late a loaded machine runs the terminal's worker or the simulator's
// thread; replies the device sends late on purpose are late in real time. A
// line that stays busy for longer than any exchange takes lets the clock run
// on.
#include "core/waits.h"
#include "platform/commcontrol.h"
#include "sim/simdevice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zurozi::sim {

class QuietLineClock final : public MonotonicClock {
 public:
  explicit QuietLineClock(int factor = 1) : factor_(factor) {
    timer_.start();
    CommControl::SetTestLineObserver(this, [this](const QString& device, qint64 written, qint64 received) {
      std::lock_guard lock(mutex_);
      Traffic& t = traffic_[device.toStdString()];
      t.written += std::uint64_t(written);
      t.received += std::uint64_t(received);
    });
  }
  ~QuietLineClock() override { CommControl::SetTestLineObserver(this, {}); }
  QuietLineClock(const QuietLineClock&) = delete;
  QuietLineClock& operator=(const QuietLineClock&) = delete;

  // The program's traffic on the device counts from here on.
  void watch(const SimDevice* device) {
    std::lock_guard lock(mutex_);
    traffic_.erase(device->devicePath());
    devices_.push_back({device, device->counts()});
  }
  void unwatch(const SimDevice* device) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [device](const Watched& w) { return w.device == device; });
  }

  std::int64_t nowMs() override {
    const std::int64_t real = timer_.elapsed();
    const std::int64_t passed = real - lastReal_;
    lastReal_ = real;
    const bool busy = anyLineBusy();
    if (!busy) busySince_ = -1;
    else if (busySince_ < 0) busySince_ = real;
    if (!busy || real - busySince_ > kLongestExchangeMs) now_ += passed * factor_;
    return now_;
  }

 private:
  struct Traffic {
    std::uint64_t written = 0;
    std::uint64_t received = 0;
  };
  struct Watched {
    const SimDevice* device;
    SimDevice::LineCounts since;
  };

  bool anyLineBusy() {
    std::lock_guard lock(mutex_);
    return std::any_of(devices_.begin(), devices_.end(), [this](const Watched& w) {
      const auto it = traffic_.find(w.device->devicePath());
      const Traffic t = it == traffic_.end() ? Traffic{} : it->second;
      return w.device->lineBusy(w.since, t.written, t.received);
    });
  }

  static constexpr std::int64_t kLongestExchangeMs = 5000;
  QElapsedTimer timer_;
  int factor_;
  std::mutex mutex_;
  std::vector<Watched> devices_;
  std::map<std::string, Traffic> traffic_;
  std::int64_t now_ = 0;
  std::int64_t lastReal_ = 0;
  std::int64_t busySince_ = -1;
};

}  // namespace zurozi::sim
