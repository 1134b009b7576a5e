#pragma once
// Cooperative tasks on the window thread. A long job is cut into steps; one of
// ten timers calls its owner's Task_LinkNotify(notifyIndex) at every tick. The
// owner keeps the step's state, deletes its task when the step is done and
// creates the next one. A running step is asked to stop through message bits
// (bit 1 is the download window's cancel).
//
// An owner is any QObject with an invokable `void Task_LinkNotify(qint16)`;
// the scheduler calls it by name. The scheduler does not hold back a repeating
// task's tick while that task's previous notification is still running inside
// a yield or a modal dialog: an owner that must not be re-entered guards
// itself.
//
// Message bits belong to the task that received them: deleting a task drops
// its untaken bits, and a new task starts with none, so a request meant for
// one owner never reaches the next owner of the slot.
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>

class QTimer;

namespace zurozi {

inline constexpr int TaskSlotCount = 10;
inline constexpr std::int32_t TaskMinInterval = 2;
inline constexpr std::int32_t TaskMaxInterval = 65535;
inline constexpr int TaskMessageWaitMs = 1000;

// Task modes: a one-shot task stops after each tick; any other mode repeats.
namespace taskmode {
inline constexpr std::int16_t OneShot = 1;
inline constexpr std::int16_t Repeating = 2;
}  // namespace taskmode

struct TaskSlot {
  std::int16_t Id = 0;
  std::uint16_t Messages = 0;
  std::int16_t Busy = 0;        // -1 while the notification runs
  QPointer<QObject> Owner;      // empty: the slot is free
  bool InUse = false;           // true from CreateTask to DeleteTask
  std::int16_t NotifyIndex = 0;
  std::int16_t Mode = taskmode::OneShot;
  std::int32_t Interval = TaskMinInterval;
  std::int16_t Running = 0;     // -1 while the slot's timer is enabled
};

// The hidden object that holds the task timers; element k serves slot k.
// Element 1 lives as long as the object; 2 to 10 exist while their slot holds
// a task. Created the first time an operation reaches the timers.
class frm_MultiTask : public QObject {
  Q_OBJECT
 public:
  explicit frm_MultiTask(QObject* parent = nullptr);
  // Whether timer element k (1 to 10) is loaded.
  bool timerLoaded(int k) const;
  QTimer* timer(int k) const;

  // Loads (and stops) element k; unloads it (element 1 only stops).
  QTimer* loadTimer(int k);
  void unloadTimer(int k);

 private:
  void tick(int k);
  std::array<QTimer*, TaskSlotCount + 1> timers_{};
};

// -1 when all ten slots are in use; else the new (stopped) task's id.
// mode: 1 one-shot, other values repeat. interval is clamped to 2..65535 ms.
std::int16_t CreateTask(QObject* owner, std::int16_t notifyIndex,
                        std::int16_t mode = taskmode::OneShot,
                        std::int32_t interval = TaskMinInterval);
// 0 started (first tick one interval later); 1 already running; -1 no task.
std::int16_t StartTask(std::int16_t id);
// 0 stopped; 1 was not running; -1 no such task.
std::int16_t StopTask(std::int16_t id);
// 0 deleted; -1 no such task. May be called from the task's own notification.
std::int16_t DeleteTask(std::int16_t id);
// ORs bits into the task's messages; with wait, yields (SafeYield) until the
// task has taken them or about one second has passed.
// -1 no such task; -2 bits still pending at the end; 1 taken, but bits were
// already pending before this post; 0 taken.
std::int16_t PostTaskMessage(std::int16_t id, std::uint16_t bits, bool wait = true);
// The pending bits, which are cleared; -1 no such task.
std::int32_t TaskTakeMessages(std::int16_t id);

// Lookups for owners and tests.
int FindTaskSlot(std::int16_t id);            // 1 to 10, or -1
const TaskSlot& TaskSlotAt(int k);            // k 1 to 10
frm_MultiTask& MultiTaskForm();               // created on first use
// A fresh id: not 0 nor -1, from -32768 to 32766, unused by any task.
std::int16_t NewTaskId();

}  // namespace zurozi
