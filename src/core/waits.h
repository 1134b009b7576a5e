#pragma once
// Waits on the one window thread: a monotonic millisecond clock (replaceable
// in tests), a message-loop yield that never nests, and a pause that yields
// until a deadline.
#include <QElapsedTimer>

#include <cstdint>

namespace zurozi {

// A monotonic millisecond tick. 64 bits: it neither wraps nor changes sign.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::int64_t nowMs() = 0;
};

// The system's monotonic clock.
class SystemMonotonicClock final : public MonotonicClock {
 public:
  SystemMonotonicClock();
  std::int64_t nowMs() override;

 private:
  QElapsedTimer timer_;
};

// A clock for tests: stands still unless set or advanced, or moves on by a
// fixed step after every reading.
class FakeMonotonicClock final : public MonotonicClock {
 public:
  explicit FakeMonotonicClock(std::int64_t startMs = 0) : now_(startMs) {}
  std::int64_t nowMs() override;
  void setMs(std::int64_t ms) { now_ = ms; }
  void advanceMs(std::int64_t ms) { now_ += ms; }
  // Every reading returns the current time, then moves it on by `ms`.
  void setStepPerReading(std::int64_t ms) { step_ = ms; }
  int readings() const { return readings_; }

 private:
  std::int64_t now_;
  std::int64_t step_ = 0;
  int readings_ = 0;
};

// The clock every wait reads.
MonotonicClock& monotonicClock();

// Replaces the clock (tests); nullptr restores the system clock. The caller
// keeps ownership and must restore the clock before the replacement goes.
void setMonotonicClock(MonotonicClock* clock);

// Milliseconds of the clock every wait reads.
inline std::int64_t monotonicMs() { return monotonicClock().nowMs(); }

// True only while SafeYield is letting the message loop run.
bool InYield();

// Lets the message loop deliver every pending event once. A call made from a
// handler that an outer SafeYield delivered returns at once and delivers
// nothing, so the loop is never pumped inside itself. Returns true when it
// delivered events, false when it returned at once.
bool SafeYield();

// Yields (at least once) until a little more than 2 x n milliseconds have
// passed on the monotonic clock. A negative n yields once.
void YieldPause(int n);

}  // namespace zurozi
