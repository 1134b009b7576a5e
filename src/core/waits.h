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
  // How long a wait may sleep, in real milliseconds, before it reads the
  // clock again when `ms` of this clock are left. A clock that does not
  // follow real time (tests) is read again after at most 1 ms.
  virtual std::int64_t realSleepMs(std::int64_t ms) { return ms < 0 ? 0 : ms > 1 ? 1 : ms; }
};

// The system's monotonic clock.
class SystemMonotonicClock final : public MonotonicClock {
 public:
  SystemMonotonicClock();
  std::int64_t nowMs() override;
  std::int64_t realSleepMs(std::int64_t ms) override { return ms < 0 ? 0 : ms; }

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

// Like SafeYield, but when nothing is pending it first sleeps until an event
// comes (a port's or socket's data, a timer, input, a posted event) or `ms`
// milliseconds of the monotonic clock have passed. Returns false at once,
// delivering nothing, when called inside a SafeYield.
bool SafeYieldWaiting(std::int64_t ms);
// The same for a wait that lets the message loop run even inside a yield.
void YieldWaiting(std::int64_t ms);

// Lets the message loop run (at least once) until `ms` milliseconds of the
// monotonic clock have passed, sleeping between events rather than spinning.
// Inside a SafeYield, where the loop must not run, it only sleeps.
void SleepYielding(std::int64_t ms);

// Yields (at least once) until a little more than 2 x n milliseconds have
// passed on the monotonic clock, as SleepYielding. A negative n yields once.
void YieldPause(int n);

}  // namespace zurozi
