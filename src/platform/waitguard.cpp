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

// The ports claimed now, each held by one handler. A claim is released by
// its handler's scope; the list is compared by address only.
std::vector<const QObject*>& claimedPorts() {
  static std::vector<const QObject*> ports;
  return ports;
}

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
      if (d) d->deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::DeferredDelete || !holds(watched)) return false;
    MarkClosing(watched);
    if (std::none_of(deferred_.begin(), deferred_.end(), [&](const QPointer<QObject>& d) { return d == watched; }))
      deferred_.emplace_back(watched);
    return true;  // not now
  }

 private:
  DeletionHold() = default;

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

PortClaim::PortClaim(const QObject* port) : port_(port), granted_(!PortInUse(port)) {
  if (granted_ && port_) claimedPorts().push_back(port_);
}

bool PortClaim::GrantedOrBeep() const {
  if (!granted_) Beep();
  return granted_;
}

PortClaim::~PortClaim() {
  if (!granted_ || !port_) return;
  auto& ports = claimedPorts();
  if (auto it = std::find(ports.begin(), ports.end(), port_); it != ports.end()) ports.erase(it);
}

bool PortInUse(const QObject* port) {
  const auto& ports = claimedPorts();
  return port && std::find(ports.begin(), ports.end(), port) != ports.end();
}

}  // namespace zurozi
