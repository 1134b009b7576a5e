#include "core/taskscheduler.h"

#include "core/waits.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace zurozi {
namespace {

// An owner that records its notifications and runs a step of the test's.
class Owner : public QObject {
  Q_OBJECT
 public:
  std::vector<qint16> calls;
  std::function<void(qint16)> step;
  Q_INVOKABLE void Task_LinkNotify(qint16 index) {
    calls.push_back(index);
    if (step) step(index);
  }
};

// Timers tick in real time, which a loaded machine stretches: a test waits for
// the ticks it expects, with a bound far beyond any delay of scheduling, and
// never counts the ticks of a fixed stretch of time.
constexpr int kGenerousMs = 20000;

// Runs the event loop until done() holds; false when the bound passed first.
bool RunUntil(const std::function<bool()>& done) { return test::RunUntil(done, kGenerousMs); }

// Runs the event loop until `witness` has ticked n more times: long enough for
// any task of a shorter interval to have ticked had it been running.
bool RunForTicksOf(const std::vector<qint16>& witness, std::size_t n) {
  const std::size_t target = witness.size() + n;
  return RunUntil([&] { return witness.size() >= target; });
}

class TaskSchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int k = 1; k <= TaskSlotCount; ++k)
      if (TaskSlotAt(k).InUse) DeleteTask(TaskSlotAt(k).Id);
  }
};

TEST_F(TaskSchedulerTest, TenTasksFitAndTheEleventhFails) {
  Owner owner;
  std::vector<std::int16_t> ids;
  for (int i = 0; i < 10; ++i) {
    const auto id = CreateTask(&owner, 0);
    ASSERT_NE(id, -1);
    EXPECT_NE(id, 0);
    for (auto other : ids) EXPECT_NE(id, other);
    ids.push_back(id);
  }
  EXPECT_EQ(CreateTask(&owner, 0), -1);
  EXPECT_EQ(FindTaskSlot(ids[2]), 3);
}

TEST_F(TaskSchedulerTest, IntervalIsClampedAndModeDefaultsToOneShot) {
  Owner owner;
  struct Case { std::int32_t given; std::int32_t kept; };
  for (const Case c : {Case{1, 2}, Case{-5, 2}, Case{2, 2}, Case{200, 200}, Case{65535, 65535},
                       Case{100000, 65535}}) {
    const auto id = CreateTask(&owner, 0, taskmode::Repeating, c.given);
    EXPECT_EQ(TaskSlotAt(FindTaskSlot(id)).Interval, c.kept) << c.given;
    DeleteTask(id);
  }
  const auto id = CreateTask(&owner, 0);
  EXPECT_EQ(TaskSlotAt(FindTaskSlot(id)).Mode, taskmode::OneShot);
  EXPECT_EQ(TaskSlotAt(FindTaskSlot(id)).Running, 0);
}

TEST_F(TaskSchedulerTest, OneShotTicksOncePerStartAndRepeatingKeepsTicking) {
  Owner once, again;
  const auto a = CreateTask(&once, 7);  // 2 ms
  const auto b = CreateTask(&again, 3, taskmode::Repeating, 5);
  EXPECT_EQ(StartTask(a), 0);
  EXPECT_EQ(StartTask(a), 1);  // already running: nothing changes
  EXPECT_EQ(StartTask(b), 0);
  ASSERT_TRUE(RunUntil([&] { return !once.calls.empty(); }));
  EXPECT_EQ(TaskSlotAt(FindTaskSlot(a)).Running, 0);
  EXPECT_EQ(StopTask(a), 1);
  ASSERT_TRUE(RunForTicksOf(again.calls, 5));  // the one-shot would have ticked again by now
  EXPECT_EQ(once.calls, std::vector<qint16>{7});
  EXPECT_TRUE(std::all_of(again.calls.begin(), again.calls.end(), [](qint16 i) { return i == 3; }));

  EXPECT_EQ(StartTask(a), 0);
  ASSERT_TRUE(RunUntil([&] { return once.calls.size() == 2; }));
  ASSERT_TRUE(RunForTicksOf(again.calls, 3));
  EXPECT_EQ(once.calls.size(), 2u);

  // A stopped task stays silent while a running one of the same interval ticks.
  Owner witness;
  const auto c = CreateTask(&witness, 0, taskmode::Repeating, 5);
  EXPECT_EQ(StopTask(b), 0);
  const auto seen = again.calls.size();
  StartTask(c);
  ASSERT_TRUE(RunForTicksOf(witness.calls, 5));
  EXPECT_EQ(again.calls.size(), seen);
}

TEST_F(TaskSchedulerTest, UnknownIdsAnswerMinusOne) {
  EXPECT_EQ(StartTask(0), -1);
  EXPECT_EQ(StopTask(0), -1);
  EXPECT_EQ(DeleteTask(0), -1);
  EXPECT_EQ(PostTaskMessage(0, 1, false), -1);
  EXPECT_EQ(TaskTakeMessages(0), -1);
}

TEST_F(TaskSchedulerTest, TimerElementsLoadWithTheirSlot) {
  Owner owner;
  std::vector<std::int16_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(CreateTask(&owner, 0));
  EXPECT_TRUE(MultiTaskForm().timerLoaded(3));
  DeleteTask(ids[0]);
  EXPECT_TRUE(MultiTaskForm().timerLoaded(1));  // element 1 is never unloaded
  DeleteTask(ids[2]);
  EXPECT_FALSE(MultiTaskForm().timerLoaded(3));
  CreateTask(&owner, 0);  // takes slot 1
  const auto again = CreateTask(&owner, 0);
  EXPECT_EQ(FindTaskSlot(again), 3);
  EXPECT_TRUE(MultiTaskForm().timerLoaded(3));
}

TEST_F(TaskSchedulerTest, MessagesAreTakenAsTheOrOfAllPosts) {
  Owner owner;
  const auto id = CreateTask(&owner, 0);
  EXPECT_EQ(PostTaskMessage(id, 1, false), -2);
  EXPECT_EQ(PostTaskMessage(id, 4, false), -2);
  EXPECT_EQ(TaskTakeMessages(id), 5);
  EXPECT_EQ(TaskTakeMessages(id), 0);
}

TEST_F(TaskSchedulerTest, PostWithWaitReturnsWhenTheRunningTaskTakesItsBits) {
  Owner owner;
  std::int16_t id = 0;
  std::int32_t taken = 0;
  owner.step = [&](qint16) { taken |= TaskTakeMessages(id); };
  id = CreateTask(&owner, 1, taskmode::Repeating, 5);
  StartTask(id);
  // The wait's clock stands still: only the task's taking of the bits can end
  // it. Should it not, a real-time bound far beyond any tick moves the clock
  // past the wait's second and the post reports its bits still pending.
  FakeMonotonicClock clock;
  setMonotonicClock(&clock);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] { clock.advanceMs(10 * TaskMessageWaitMs); });
  bound.start(kGenerousMs);
  EXPECT_EQ(PostTaskMessage(id, 1), 0);
  setMonotonicClock(nullptr);
  EXPECT_EQ(taken, 1);
}

TEST_F(TaskSchedulerTest, PostWithWaitToAStoppedTaskGivesUpAfterASecond) {
  FakeMonotonicClock clock;
  clock.setStepPerReading(50);
  setMonotonicClock(&clock);
  Owner owner;
  const auto id = CreateTask(&owner, 0);
  EXPECT_EQ(PostTaskMessage(id, 1), -2);
  EXPECT_GE(clock.nowMs(), 1000);
  setMonotonicClock(nullptr);
}

TEST_F(TaskSchedulerTest, PendingBitsGoWithTheTaskThatReceivedThem) {
  // A cancel posted to one owner's task must not reach the next task that
  // happens to take the same slot.
  Owner first, second;
  const auto a = CreateTask(&first, 0);
  PostTaskMessage(a, 1, false);
  DeleteTask(a);
  const auto b = CreateTask(&second, 0);
  EXPECT_EQ(FindTaskSlot(b), 1);
  EXPECT_EQ(TaskTakeMessages(b), 0);
}

TEST_F(TaskSchedulerTest, ATaskMayDeleteItselfAndCreateItsSuccessorFromItsTick) {
  Owner owner;
  std::int16_t id = 0;
  std::int16_t next = 0;
  owner.step = [&](qint16 index) {
    if (index == 0) {
      DeleteTask(id);
      next = CreateTask(&owner, 1, taskmode::Repeating, 2);  // takes the same slot
      StartTask(next);
    } else {
      DeleteTask(next);
    }
  };
  id = CreateTask(&owner, 0, taskmode::Repeating, 2);
  StartTask(id);
  ASSERT_TRUE(RunUntil([&] { return owner.calls.size() >= 2; }));
  Owner witness;  // the deleted successor would have ticked again by its fifth tick
  const auto w = CreateTask(&witness, 0, taskmode::Repeating, 2);
  StartTask(w);
  ASSERT_TRUE(RunForTicksOf(witness.calls, 5));
  EXPECT_EQ(owner.calls, (std::vector<qint16>{0, 1}));
  EXPECT_EQ(FindTaskSlot(next), -1);
}

TEST_F(TaskSchedulerTest, AnOwnerThatGoesAwayIsNoLongerNotified) {
  auto* owner = new Owner;
  const auto id = CreateTask(owner, 0, taskmode::Repeating, 2);
  StartTask(id);
  delete owner;
  Owner witness;  // ticks of the same interval: the orphaned task ticked too
  const auto w = CreateTask(&witness, 0, taskmode::Repeating, 2);
  StartTask(w);
  ASSERT_TRUE(RunForTicksOf(witness.calls, 5));  // no call into the destroyed owner
  EXPECT_EQ(DeleteTask(id), 0);
}

// Never -1 either, which CreateTask answers when no slot is free: a task
// given it would look never made (about one retrieval in 20,000 failed to
// start so); 700,000 draws would meet it all but once in 40,000 runs.
TEST_F(TaskSchedulerTest, IdsLieInTheSixteenBitRangeAndAreNeverZeroNorMinusOne) {
  for (int i = 0; i < 700000; ++i) {
    const auto id = NewTaskId();
    ASSERT_NE(id, 0);
    ASSERT_NE(id, -1);
    ASSERT_LE(id, 32766);
  }
}

}  // namespace
}  // namespace zurozi

#include "taskscheduler_test.moc"
