#pragma once
// A clock for the program's waits in tests against simulated devices: it runs
// `factor` times faster than real time while the lines are quiet and stands
// still while an exchange is under way on one of them (the device has not
// read the request, is answering it, or the program has not taken in the
// reply). However late a loaded machine runs the simulator's thread, a reply
// the device sends at once is in before the program's wait has moved on;
// replies the device sends late on purpose are late in real time. A line
// that stays busy for longer than any exchange takes lets the clock run on.
#include "core/waits.h"
#include "sim/simdevice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zurozi::sim {

class QuietLineClock final : public MonotonicClock {
 public:
  explicit QuietLineClock(int factor = 1) : factor_(factor) { timer_.start(); }
  void watch(const SimDevice* device) { devices_.push_back(device); }
  void unwatch(const SimDevice* device) { std::erase(devices_, device); }

  std::int64_t nowMs() override {
    const std::int64_t real = timer_.elapsed();
    const std::int64_t passed = real - lastReal_;
    lastReal_ = real;
    const bool busy = std::any_of(devices_.begin(), devices_.end(), [](const SimDevice* d) { return d->lineBusy(); });
    if (!busy) busySince_ = -1;
    else if (busySince_ < 0) busySince_ = real;
    if (!busy || real - busySince_ > kLongestExchangeMs) now_ += passed * factor_;
    return now_;
  }

 private:
  static constexpr std::int64_t kLongestExchangeMs = 5000;
  QElapsedTimer timer_;
  int factor_;
  std::vector<const SimDevice*> devices_;
  std::int64_t now_ = 0;
  std::int64_t lastReal_ = 0;
  std::int64_t busySince_ = -1;
};

}  // namespace zurozi::sim
