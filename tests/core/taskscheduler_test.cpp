#include "core/taskscheduler.h"

#include "core/waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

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

// Runs the event loop for about ms milliseconds.
void RunFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
  const auto a = CreateTask(&once, 7);
  const auto b = CreateTask(&again, 3, taskmode::Repeating, 5);
  EXPECT_EQ(StartTask(a), 0);
  EXPECT_EQ(StartTask(a), 1);  // already running: nothing changes
  EXPECT_EQ(StartTask(b), 0);
  RunFor(120);
  EXPECT_EQ(once.calls, std::vector<qint16>{7});
  EXPECT_EQ(TaskSlotAt(FindTaskSlot(a)).Running, 0);
  EXPECT_EQ(StopTask(a), 1);
  EXPECT_GE(again.calls.size(), 5u);
  EXPECT_EQ(StartTask(a), 0);
  RunFor(30);
  EXPECT_EQ(once.calls.size(), 2u);
  EXPECT_EQ(StopTask(b), 0);
  const auto seen = again.calls.size();
  RunFor(30);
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
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(PostTaskMessage(id, 1), 0);
  EXPECT_LT(t.elapsed(), 500);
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
  RunFor(60);
  EXPECT_EQ(owner.calls, (std::vector<qint16>{0, 1}));
  EXPECT_EQ(FindTaskSlot(next), -1);
}

TEST_F(TaskSchedulerTest, AnOwnerThatGoesAwayIsNoLongerNotified) {
  auto* owner = new Owner;
  const auto id = CreateTask(owner, 0, taskmode::Repeating, 2);
  StartTask(id);
  delete owner;
  RunFor(20);  // no call into the destroyed owner
  EXPECT_EQ(DeleteTask(id), 0);
}

TEST_F(TaskSchedulerTest, IdsLieInTheSixteenBitRangeAndAreNeverZero) {
  for (int i = 0; i < 2000; ++i) {
    const auto id = NewTaskId();
    EXPECT_NE(id, 0);
    EXPECT_LE(id, 32766);
  }
}

}  // namespace
}  // namespace zurozi

#include "taskscheduler_test.moc"
