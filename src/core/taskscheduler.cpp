/*
 * Runs cooperative tasks by pairing each of ten table slots with a timer of one hidden QObject.
 * CreateTask fills the lowest free slot and loads its timer stopped, StartTask arms it, and each
 * timeout goes through TaskTable::tick to the owner's Task_LinkNotify. Every public call first
 * maps the random id to a slot index with a linear scan and returns -1 when no slot in use holds
 * it. Message bits live in the slot: PostTaskMessage ORs them in and may yield until
 * TaskTakeMessages clears them.
 */
#include "core/taskscheduler.h"

#include "core/waits.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace zurozi {

// The one table of slots; entry 0 is never used.
class TaskTable {
 public:
  // Built on first call; index 0 stays default, so an index from FindTaskSlot (1 to 10) addresses
  // the array directly.
  static std::array<TaskSlot, TaskSlotCount + 1>& table() {
    static std::array<TaskSlot, TaskSlotCount + 1> table;
    return table;
  }
  static void tick(frm_MultiTask& form, int k);
};

namespace {

// The slot in use holding id, or null when none does.
TaskSlot* SlotOf(std::int16_t id) {
  const int k = FindTaskSlot(id);
  return k < 0 ? nullptr : &TaskTable::table()[std::size_t(k)];
}

}  // namespace

// Element 1 is loaded here and only ever stopped afterwards; StartTask sets a slot's interval
// before starting, so the 5 ms holds only until then.
frm_MultiTask::frm_MultiTask(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("frm_MultiTask"));
  QTimer* first = loadTimer(1);
  first->setInterval(5);
}

bool frm_MultiTask::timerLoaded(int k) const {
  return k >= 1 && k <= TaskSlotCount && timers_[std::size_t(k)] != nullptr;
}

QTimer* frm_MultiTask::timer(int k) const {
  return timerLoaded(k) ? timers_[std::size_t(k)] : nullptr;
}

// Each element's timer is created once and connected to tick(k) with k captured. Every call stops
// it, so a slot reused by CreateTask starts stopped even if the earlier task's timer ran. k is not
// range-checked.
QTimer* frm_MultiTask::loadTimer(int k) {
  QTimer*& t = timers_[std::size_t(k)];
  if (!t) {
    t = new QTimer(this);
    t->setTimerType(Qt::PreciseTimer);
    connect(t, &QTimer::timeout, this, [this, k] { tick(k); });
  }
  t->stop();
  return t;
}

void frm_MultiTask::unloadTimer(int k) {
  QTimer*& t = timers_[std::size_t(k)];
  // Element 1 and absent elements are only stopped, never deleted.
  if (!t || k == 1) {
    if (t) t->stop();
    return;
  }
  t->stop();
  t->disconnect(this);
  t->deleteLater();  // may be inside its own timeout signal
  // Clearing the element lets a later loadTimer for this slot build a fresh timer.
  t = nullptr;
}

void frm_MultiTask::tick(int k) { TaskTable::tick(*this, k); }

void TaskTable::tick(frm_MultiTask& form, int k) {
  auto& slot = table()[std::size_t(k)];
  if (!slot.InUse) return;
  slot.Busy = -1;
  if (QObject* owner = slot.Owner.data()) {
    // Runs the owner's notification synchronously inside this tick; an owner without an invokable
    // Task_LinkNotify(qint16) is not called. A destroyed owner leaves the QPointer empty and is
    // skipped.
    QMetaObject::invokeMethod(owner, "Task_LinkNotify", Qt::DirectConnection,
                              Q_ARG(qint16, slot.NotifyIndex));
  }
  // The slot is read again: the notification may have deleted its task and
  // created another in the same slot.
  slot.Busy = 0;
  // StopTask looks the slot up by the id now in it, so a task created during the notification
  // decides by its own mode: an owner that deletes its one-shot task and creates a repeating one
  // keeps the new one running.
  if (slot.InUse && slot.Mode == taskmode::OneShot) StopTask(slot.Id);
  (void)form;
}

frm_MultiTask& MultiTaskForm() {
  // A QPointer, so a destroyed form is rebuilt on the next use, parented to the application
  // object.
  static QPointer<frm_MultiTask> form;
  if (!form) form = new frm_MultiTask(QCoreApplication::instance());
  return *form;
}

// Ids are unique among slots in use, so the first match is the only one.
int FindTaskSlot(std::int16_t id) {
  const auto& table = TaskTable::table();
  for (int k = 1; k <= TaskSlotCount; ++k)
    if (table[std::size_t(k)].InUse && table[std::size_t(k)].Id == id) return k;
  return -1;
}

const TaskSlot& TaskSlotAt(int k) {
  // An out-of-range k falls to slot 0 or 10; slot 0 is never filled, so k = -5 yields an unused
  // default slot.
  return TaskTable::table()[std::size_t(std::clamp(k, 0, TaskSlotCount))];
}

std::int16_t NewTaskId() {
  for (;;) {
    // bounded(65535) gives 0 to 65534, so subtracting 32768 covers -32768 to 32766.
    const int id = int(QRandomGenerator::global()->bounded(65535)) - 32768;  // -32768..32766
    // -1 is CreateTask's "no free slot": a task given it would look never made.
    if (id != 0 && id != -1 && FindTaskSlot(std::int16_t(id)) < 0) return std::int16_t(id);
  }
}

std::int16_t CreateTask(QObject* owner, std::int16_t notifyIndex, std::int16_t mode,
                        std::int32_t interval) {
  auto& table = TaskTable::table();
  int k = 1;
  while (k <= TaskSlotCount && table[std::size_t(k)].InUse) ++k;
  if (k > TaskSlotCount) return -1;
  TaskSlot& slot = table[std::size_t(k)];
  slot.Id = NewTaskId();
  slot.Owner = owner;
  slot.InUse = true;
  slot.NotifyIndex = notifyIndex;
  slot.Mode = mode;
  // For example 0 becomes 2 ms and 100000 becomes 65535 ms.
  slot.Interval = std::clamp(interval, TaskMinInterval, TaskMaxInterval);
  slot.Running = 0;
  slot.Busy = 0;
  slot.Messages = 0;  // a new task starts with no messages of an earlier one
  MultiTaskForm().loadTimer(k);
  return slot.Id;
}

std::int16_t StartTask(std::int16_t id) {
  const int k = FindTaskSlot(id);
  if (k < 0) return -1;
  TaskSlot& slot = TaskTable::table()[std::size_t(k)];
  // An already running timer is not restarted, so its next tick keeps its time.
  if (slot.Running) return 1;
  // loadTimer stops the timer before it is started again, so the first tick comes one full
  // interval later.
  QTimer* t = MultiTaskForm().loadTimer(k);
  t->setInterval(int(slot.Interval));
  slot.Running = -1;
  t->start();
  return 0;
}

std::int16_t StopTask(std::int16_t id) {
  const int k = FindTaskSlot(id);
  if (k < 0) return -1;
  TaskSlot& slot = TaskTable::table()[std::size_t(k)];
  if (!slot.Running) return 1;
  slot.Running = 0;
  if (QTimer* t = MultiTaskForm().timer(k)) t->stop();
  return 0;
}

std::int16_t DeleteTask(std::int16_t id) {
  const int k = FindTaskSlot(id);
  if (k < 0) return -1;
  TaskSlot& slot = TaskTable::table()[std::size_t(k)];
  slot.Running = 0;
  slot.InUse = false;
  slot.Owner.clear();
  slot.Messages = 0;  // untaken messages go with the task that received them
  // Safe to reach from the task's own notification: unloadTimer defers the timer's deletion.
  MultiTaskForm().unloadTimer(k);
  return 0;
}

std::int32_t TaskTakeMessages(std::int16_t id) {
  TaskSlot* slot = SlotOf(id);
  if (!slot) return -1;
  // Widened to 32 bits so that all bits set (65535) stays apart from the -1 of a missing task.
  const std::uint16_t bits = slot->Messages;
  slot->Messages = 0;
  return bits;
}

std::int16_t PostTaskMessage(std::int16_t id, std::uint16_t bits, bool wait) {
  const int k = FindTaskSlot(id);
  if (k < 0) return -1;
  TaskSlot& slot = TaskTable::table()[std::size_t(k)];
  // For example pending 1 and a post of 1 gives 1; a post of 0 always starts at 0.
  std::int16_t result = (bits != 0 && slot.Messages != 0) ? 1 : 0;
  slot.Messages |= bits;
  if (wait) {
    const std::int64_t t0 = monotonicMs();
    do {
      // Yielding lets the task's timer fire so its owner can take the bits. The loop ends after
      // TaskMessageWaitMs, when the bits are taken, or when the slot was freed or given to another
      // id.
      SafeYield();
      if (monotonicMs() - t0 > TaskMessageWaitMs) break;
    } while (slot.InUse && slot.Id == id && slot.Messages != 0);
  }
  // A task deleted while we waited took its messages with it.
  if (slot.InUse && slot.Id == id && slot.Messages != 0) result = -2;
  return result;
}

}  // namespace zurozi
