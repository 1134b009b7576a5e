#pragma once
// Handlers that wait let the message loop run, and meanwhile anything can
// happen: the window the handler works for can be closed (its Close, File >
// Close, program exit) and another command can start.
//
// The rule for every handler that waits:
//  - it holds a WaitGuard over its window (and every other object it works
//    for) across its waits; after each wait, when the guard says Gone(), it
//    returns at once and touches nothing of those objects (nor `this`, when
//    `this` is one of them);
//  - windows are unloaded by deferred deletion (Forms::Unload), never inside
//    a handler still on the stack: an unload marks the window closing, and
//    while a guard over a window (or over a child of it) lives, its deferred
//    deletion waits until the guard ends;
//  - a command that would use a port while an exchange on it runs is refused:
//    it takes a PortClaim, and when the claim is not granted it beeps (a
//    timer tick just skips) and does nothing.
#include <QPointer>
#include <QVarLengthArray>
#include <initializer_list>

class QObject;

namespace zurozi {

// Marks an object (a window being unloaded, the program ending) as closing;
// the mark stays until the object is deleted.
void MarkClosing(QObject* object);
// True when the object or one of its parents is marked closing.
bool IsClosing(const QObject* object);

class WaitGuard {
 public:
  WaitGuard(std::initializer_list<QObject*> objects);
  explicit WaitGuard(QObject* object) : WaitGuard({object}) {}
  ~WaitGuard();
  WaitGuard(const WaitGuard&) = delete;
  WaitGuard& operator=(const WaitGuard&) = delete;

  // True when one of the objects was deleted or is closing (null objects
  // given at the start are ignored).
  bool Gone() const;
  // Also watches `object` from now on.
  void Add(QObject* object);

 private:
  QVarLengthArray<QPointer<QObject>, 4> objects_;
};

// One handler's use of a port (a CommControl, or the window owning the port)
// for a run of exchanges. Claims are taken by command handlers and timer
// ticks, not by the helpers they call: while a claim is held, every other
// claim on the same port (a command started during one of its waits) is
// refused. While an operation holds the port (PortHold), only the claims
// taken within that hold (its own ticks and commands, naming its holder)
// are granted, one at a time.
class PortClaim {
 public:
  explicit PortClaim(const QObject* port, const void* withinHolder = nullptr);
  ~PortClaim();
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;

  bool Granted() const { return granted_; }
  explicit operator bool() const { return granted_; }
  // Granted(); a command refused because another exchange on the port runs
  // beeps first.
  bool GrantedOrBeep() const;

 private:
  const QObject* port_;
  bool granted_;
};

// An operation that owns a port over many exchanges (a retrieval, the live
// monitor) holds it from its start to its end. It is granted only while
// nothing else claims the port; meanwhile every claim on the port is refused
// except those taken within it (naming the same holder).
class PortHold {
 public:
  PortHold(const QObject* port, const void* holder);
  ~PortHold();
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;

  bool Granted() const { return granted_; }
  explicit operator bool() const { return granted_; }

 private:
  bool granted_;
};

// True while a claim or a hold on the port is held.
bool PortInUse(const QObject* port);
// True while an operation holds the port (PortHold).
bool PortHeldByOperation(const QObject* port);
// The holder of the operation holding the port; null when none holds it.
const void* PortHolder(const QObject* port);

}  // namespace zurozi
