#include "platform/forms.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/waitguard.h"

namespace zurozi {
namespace {
QList<QPointer<QWidget>>& loaded() {
  static QList<QPointer<QWidget>> list;
  return list;
}
void prune() { loaded().removeIf([](const QPointer<QWidget>& p) { return p.isNull(); }); }
// The frame Forms::Unload is closing, while it closes.
QPointer<QWidget>& unloadingHost() {
  static QPointer<QWidget> host;
  return host;
}
}  // namespace

void Forms::Load(QWidget* window) {
  if (!window || IsLoaded(window)) return;
  loaded().append(window);
}

QList<QWidget*> Forms::All() {
  prune();
  QList<QWidget*> out;
  for (const auto& p : loaded()) out.append(p.data());
  return out;
}

bool Forms::IsLoaded(const QWidget* window) {
  for (const auto& p : loaded())
    if (p.data() == window) return true;
  return false;
}

QWidget* Forms::Host(QWidget* window) {
  if (!window) return nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->widget() == window) return sub;
  return window;
}

QMargins Forms::HostFrame(QWidget* window) {
  QWidget* host = Host(window);
  return host != window ? host->contentsMargins() : QMargins();
}

bool Forms::Unload(QWidget* window) {
  if (!window) return true;
  QPointer<QWidget> guard(window);
  QWidget* host = Host(window);
  host->setAttribute(Qt::WA_DeleteOnClose, true);
  const QPointer<QWidget> outer = unloadingHost();
  unloadingHost() = host;
  const bool closed = host->close();
  unloadingHost() = outer;
  if (!closed) return false;
  // A handler of the window still waiting on the stack sees it closing and
  // stops; the deletion itself is deferred.
  if (guard) {
    MarkClosing(window);
    MarkClosing(host);
  }
  loaded().removeIf([&](const QPointer<QWidget>& p) { return p.data() == window || p.isNull(); });
  // A window closed without Qt deleting it (closing an already hidden window)
  // is deleted here so that "unloaded" means gone.
  if (guard) host->deleteLater();
  return true;
}

void RunCloseQuery(QCloseEvent* e, bool unloading, const std::function<void(bool& cancel)>& queryUnload,
                   const std::function<void()>& unload) {
  if (unloading) {
    e->accept();
    return;
  }
  bool cancel = false;
  queryUnload(cancel);
  if (cancel) {
    e->ignore();
    return;
  }
  e->accept();
  unload();
}

namespace {

// Lets a window close only while Forms::Unload closes it: the program itself
// hides such windows, so any other close comes from the window manager.
class IgnoreWindowManagerClose : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Close && watched != unloadingHost()) {
      e->ignore();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void KeepOpenOnWindowManagerClose(QWidget* window) {
  if (window) window->installEventFilter(new IgnoreWindowManagerClose(window));
}

}  // namespace zurozi
