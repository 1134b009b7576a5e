#pragma once
// The system's clock for the program's waits, counting its readings. A wait
// reads the clock at every turn of its loop: one that sleeps between events
// reads it a few times an event, one that spins at every turn, thousands of
// times a second even on a machine so loaded that it gets a small share of a
// processor. The count tells the two apart where a share of processor time,
// which load and sanitizers shift, does not.
#include "core/waits.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <functional>

namespace zurozi::test {

class CountingClock final : public MonotonicClock {
 public:
  // Becomes the clock of the waits; the destructor puts the system's back.
  CountingClock() {
    setMonotonicClock(nullptr);
    system_ = &monotonicClock();
    setMonotonicClock(this);
  }
  ~CountingClock() override { setMonotonicClock(nullptr); }
  CountingClock(const CountingClock&) = delete;
  CountingClock& operator=(const CountingClock&) = delete;

  std::int64_t nowMs() override {
    ++readings_;
    return system_->nowMs();
  }
  std::int64_t realSleepMs(std::int64_t ms) override { return system_->realSleepMs(ms); }
  int readings() const { return readings_; }

 private:
  MonotonicClock* system_ = nullptr;
  std::atomic<int> readings_{0};
};

// A sleeping wait reads the clock a few dozen times a second at most.
inline constexpr double MostReadingsOfASleepingWaitASecond = 200;

struct WaitMeasure {
  double wallSeconds = 0;
  int readings = 0;
  bool slept() const { return readings < MostReadingsOfASleepingWaitASecond * wallSeconds; }
};

// Runs `wait` and measures its real length and the clock readings it made.
inline WaitMeasure MeasureWait(const CountingClock& clock, const std::function<void()>& wait) {
  QElapsedTimer wall;
  wall.start();
  const int before = clock.readings();
  wait();
  return {double(wall.nsecsElapsed()) / 1e9, clock.readings() - before};
}

}  // namespace zurozi::test
