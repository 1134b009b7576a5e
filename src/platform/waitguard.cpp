#include "platform/waitguard.h"

#include "platform/beep.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace zurozi {
namespace {

constexpr const char* kClosingMark = "zuroziClosing";

// The claims and holds on ports now. Each entry is released by the object
// that took it (by that object's address, so an entry is never mistaken for
// another on a port at the same address); an entry whose port was deleted
// counts no more. The list lives as long as the program: a hold kept in a
// static may end after other statics.
struct PortEntry {
  QPointer<QObject> port;
  const void* owner;   // the PortClaim or PortHold
  const void* holder;  // a hold's holder, or the hold a claim was taken within; null for a plain claim
  bool hold;
};

std::vector<PortEntry>& portEntries() {
  static auto* entries = new std::vector<PortEntry>;
  return *entries;
}

bool SamePort(const PortEntry& e, const QObject* port) { return !e.port.isNull() && e.port.data() == port; }

void Release(const void* owner) {
  auto& entries = portEntries();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const PortEntry& e) { return e.owner == owner || e.port.isNull(); }),
                entries.end());
}

// Deletes its object as it is deleted itself, unless a guard holds the object
// again by then. A held deletion is asked for again through a fresh reaper:
// Qt drops a second deleteLater() of an object whose first one it has already
// delivered whenever that object still has other events pending. The
// reaper's own request keeps the loop level Qt records with it, so the object
// goes only once control is back in the loop the last guard ended in.
class Reaper final : public QObject {
 public:
  explicit Reaper(QObject* object) : object_(object) {}
  ~Reaper() override;
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;

 private:
  QPointer<QObject> object_;
};

// Holds back the deferred deletion of every object a waiting handler works
// for (and of their parents, which would take them along) until the last
// guard over it has ended; the deletion is then asked for again. So a window
// closed during a wait is deleted only once its handlers are off the stack.
class DeletionHold final : public QObject {
 public:
  static DeletionHold& instance() {
    static DeletionHold* hold = new DeletionHold;  // lives as long as the program
    return *hold;
  }

  void hold(QObject* o) {
    if (held_.empty() && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    held_.push_back(o);
  }

  void release(const QPointer<QObject>& o) {
    // Released by address: the entry of a guard whose object was deleted
    // directly (not deferred) is null by now and goes as well.
    auto it = std::find_if(held_.begin(), held_.end(), [&](const QPointer<QObject>& h) { return h == o; });
    if (it != held_.end()) held_.erase(it);
    held_.erase(std::remove_if(held_.begin(), held_.end(), [](const QPointer<QObject>& h) { return h.isNull(); }),
                held_.end());
    if (!held_.empty()) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    std::vector<QPointer<QObject>> due;
    due.swap(deferred_);
    for (const QPointer<QObject>& d : due)
      if (d) (new Reaper(d))->deleteLater();
  }

  // A reaper's deletion has come: the object goes now, or waits again for
  // the guards that hold it once more.
  void reap(const QPointer<QObject>& o) {
    if (!o) return;
    if (holds(o)) {
      defer(o);
      return;
    }
    delete o.data();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::DeferredDelete || !holds(watched)) return false;
    MarkClosing(watched);
    defer(watched);
    return true;  // not now
  }

 private:
  DeletionHold() = default;

  void defer(QObject* o) {
    if (std::none_of(deferred_.begin(), deferred_.end(), [&](const QPointer<QObject>& d) { return d == o; }))
      deferred_.emplace_back(o);
  }

  // The object is held, or is the parent (at any depth) of one held.
  bool holds(const QObject* o) const {
    for (const QPointer<QObject>& h : held_)
      for (const QObject* p = h.data(); p; p = p->parent())
        if (p == o) return true;
    return false;
  }

  std::vector<QPointer<QObject>> held_;
  std::vector<QPointer<QObject>> deferred_;
};

Reaper::~Reaper() { DeletionHold::instance().reap(object_); }

}  // namespace

void MarkClosing(QObject* object) {
  if (object) object->setProperty(kClosingMark, true);
}

bool IsClosing(const QObject* object) {
  // A window closes with its parents (an MDI child with its frame).
  for (const QObject* o = object; o; o = o->parent())
    if (o->property(kClosingMark).toBool()) return true;
  return false;
}

WaitGuard::WaitGuard(std::initializer_list<QObject*> objects) {
  for (QObject* o : objects) Add(o);
}

WaitGuard::~WaitGuard() {
  for (const QPointer<QObject>& p : objects_) DeletionHold::instance().release(p);
}

void WaitGuard::Add(QObject* object) {
  if (!object) return;
  objects_.append(QPointer<QObject>(object));
  DeletionHold::instance().hold(object);
}

bool WaitGuard::Gone() const {
  return std::any_of(objects_.begin(), objects_.end(),
                     [](const QPointer<QObject>& p) { return p.isNull() || IsClosing(p.data()); });
}

PortClaim::PortClaim(const QObject* port, const void* withinHolder) : port_(port), granted_(true) {
  if (!port_) return;
  // Granted when every entry on the port is the hold this claim is taken
  // within (no other claim, no other operation's hold).
  for (const PortEntry& e : portEntries())
    if (SamePort(e, port_) && !(e.hold && withinHolder && e.holder == withinHolder)) granted_ = false;
  if (granted_)
    portEntries().push_back({QPointer<QObject>(const_cast<QObject*>(port_)), this, withinHolder, false});
}

bool PortClaim::GrantedOrBeep() const {
  if (!granted_) Beep();
  return granted_;
}

PortClaim::~PortClaim() {
  if (granted_ && port_) Release(this);
}

PortHold::PortHold(const QObject* port, const void* holder) : granted_(port && !PortInUse(port)) {
  if (granted_) portEntries().push_back({QPointer<QObject>(const_cast<QObject*>(port)), this, holder, true});
}

PortHold::~PortHold() {
  if (granted_) Release(this);
}

bool PortInUse(const QObject* port) {
  const auto& entries = portEntries();
  return port && std::any_of(entries.begin(), entries.end(), [&](const PortEntry& e) { return SamePort(e, port); });
}

bool PortHeldByOperation(const QObject* port) {
  const auto& entries = portEntries();
  return port &&
         std::any_of(entries.begin(), entries.end(), [&](const PortEntry& e) { return e.hold && SamePort(e, port); });
}

const void* PortHolder(const QObject* port) {
  for (const PortEntry& e : portEntries())
    if (port && e.hold && SamePort(e, port)) return e.holder;
  return nullptr;
}

}  // namespace zurozi
