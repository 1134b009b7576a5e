#include "core/waits.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace zurozi {

SystemMonotonicClock::SystemMonotonicClock() { timer_.start(); }

std::int64_t SystemMonotonicClock::nowMs() { return timer_.elapsed(); }

std::int64_t FakeMonotonicClock::nowMs() {
  ++readings_;
  const std::int64_t now = now_;
  now_ += step_;
  return now;
}

namespace {

MonotonicClock* replacementClock = nullptr;
bool inYield = false;

SystemMonotonicClock& systemClock() {
  static SystemMonotonicClock clock;
  return clock;
}

class YieldGuard {
 public:
  YieldGuard() { inYield = true; }
  ~YieldGuard() { inYield = false; }
  YieldGuard(const YieldGuard&) = delete;
  YieldGuard& operator=(const YieldGuard&) = delete;
};

}  // namespace

MonotonicClock& monotonicClock() {
  return replacementClock ? *replacementClock : static_cast<MonotonicClock&>(systemClock());
}

void setMonotonicClock(MonotonicClock* clock) { replacementClock = clock; }

bool InYield() { return inYield; }

bool SafeYield() {
  if (inYield) return false;
  const YieldGuard guard;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

namespace {

// One turn of the message loop that sleeps until an event is pending; a
// precise timer bounds the sleep.
void waitingTurn(std::int64_t ms) {
  const std::int64_t real = monotonicClock().realSleepMs(ms);
  QTimer bound;
  bound.setTimerType(Qt::PreciseTimer);
  bound.setSingleShot(true);
  bound.start(int(std::min<std::int64_t>(real, std::numeric_limits<int>::max())));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

bool SafeYieldWaiting(std::int64_t ms) {
  if (inYield) return false;
  const YieldGuard guard;
  waitingTurn(ms);
  return true;
}

void YieldWaiting(std::int64_t ms) { waitingTurn(ms); }

void SleepYielding(std::int64_t ms) {
  std::int64_t now = monotonicMs();
  const std::int64_t deadline = now + ms;
  do {
    // One millisecond past the deadline: the wait ends once it has passed.
    const std::int64_t left = std::max<std::int64_t>(deadline - now, 0) + 1;
    if (!SafeYieldWaiting(left)) QThread::msleep(static_cast<unsigned long>(monotonicClock().realSleepMs(left)));
    now = monotonicMs();
  } while (now <= deadline);
}

void YieldPause(int n) {
  // 64-bit milliseconds: 2 x n cannot overflow, nor the deadline wrap.
  SleepYielding(2 * static_cast<std::int64_t>(n));
}

}  // namespace zurozi
