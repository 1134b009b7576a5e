/*
 * Tests for SafeYield, InYield, YieldPause and monotonicMs. Handlers are queued on the application
 * object and run only when a yield delivers events. A SafeYield called from inside such a handler
 * returns false at once and delivers nothing. The YieldPause tests install a FakeMonotonicClock
 * with setMonotonicClock and count its readings; TearDown puts back nullptr so a failed case never
 * leaves a destroyed local clock installed.
 */
#include "core/waits.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <limits>

namespace zurozi {
namespace {

// A queued connection keeps the handler from running now; it waits in the event queue until the
// next yield.
void post(std::function<void()> handler) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(handler), Qt::QueuedConnection);
}

TEST(SafeYield, DeliversPendingEvents) {
  bool delivered = false;
  post([&] { delivered = true; });
  EXPECT_TRUE(SafeYield());
  EXPECT_TRUE(delivered);
  EXPECT_FALSE(InYield());
}

TEST(SafeYield, NestedCallReturnsAtOnceAndDeliversNothing) {
  bool sawInYield = false;
  bool innerResult = true;
  bool laterDelivered = false;
  bool laterDeliveredByInner = true;
  bool stillInYield = false;
  post([&] {
    sawInYield = InYield();
    post([&] { laterDelivered = true; });
    innerResult = SafeYield();
    laterDeliveredByInner = laterDelivered;
    stillInYield = InYield();
  });
  EXPECT_TRUE(SafeYield());
  EXPECT_TRUE(sawInYield);
  EXPECT_FALSE(innerResult);
  EXPECT_FALSE(laterDeliveredByInner);
  EXPECT_TRUE(stillInYield);
  EXPECT_FALSE(InYield());
  // The event posted during the refused inner call is still queued, so a few more outer yields are
  // needed to run it.
  for (int i = 0; i < 10 && !laterDelivered; ++i) SafeYield();
  EXPECT_TRUE(laterDelivered);
}

class YieldPauseTest : public ::testing::Test {
 protected:
  void TearDown() override { setMonotonicClock(nullptr); }
};

TEST_F(YieldPauseTest, WaitsTwiceNMillisecondsWithoutOverflowOrWrap) {
  struct Case { std::int64_t start; int n; std::int64_t step; int readings; };
  // Example {0, 10, 1, 22}: the deadline is 0 + 2*10 = 20, readings return 0, 1, …, 21, and 21 is
  // the first past 20, giving 22 readings. The int-max case stays in 64 bits: 16 * 2^28 = 2^32
  // passes 2^32 - 2.
  const Case cases[] = {
      // Deadline start + 2n; each reading moves the clock on by `step`; the
      // wait ends at the first reading past the deadline.
      {0, 0, 1, 2},                                     // yields once
      {0, -5, 1, 2},                                    // yields once
      {0, 10, 1, 1 + 21},
      {0, 30000, 1000, 1 + 61},                         // 2n beyond 16 bits
      {std::numeric_limits<std::int32_t>::max() - 10LL, 30000, 1000, 1 + 61},
      {(1LL << 32) - 100, 30000, 1000, 1 + 61},         // where a 32-bit tick wraps
      {0, std::numeric_limits<int>::max(), 1LL << 28, 1 + 16},
  };
  for (const Case& c : cases) {
    FakeMonotonicClock clock(c.start);
    clock.setStepPerReading(c.step);
    setMonotonicClock(&clock);
    YieldPause(c.n);
    EXPECT_EQ(clock.readings(), c.readings) << c.start << " n=" << c.n;
    // nowMs() stands one step past the last reading, so subtracting the step recovers that
    // reading.
    const std::int64_t lastReading = clock.nowMs() - c.step;
    EXPECT_GT(lastReading, c.start + 2LL * c.n) << c.start << " n=" << c.n;
    setMonotonicClock(nullptr);
  }
}

TEST_F(YieldPauseTest, KeepsDeliveringEventsWhileItWaits) {
  FakeMonotonicClock clock;
  clock.setStepPerReading(1);
  setMonotonicClock(&clock);
  int delivered = 0;
  // Each delivery posts itself again, so an event is always pending and the count shows how many
  // yields ran.
  std::function<void()> again = [&] {
    ++delivered;
    post(again);
  };
  post(again);
  YieldPause(5);
  EXPECT_GE(delivered, 5);  // at least one delivery per yield
  SafeYield();              // let the last re-post run out
}

TEST(MonotonicClock, SystemClockNeverGoesBack) {
  std::int64_t previous = monotonicMs();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = monotonicMs();
    EXPECT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
}  // namespace zurozi
