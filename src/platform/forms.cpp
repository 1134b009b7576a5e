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

bool Forms::Unload(QWidget* window) {
  if (!window) return true;
  QPointer<QWidget> guard(window);
  QWidget* host = Host(window);
  host->setAttribute(Qt::WA_DeleteOnClose, true);
  if (!host->close()) return false;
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

}  // namespace zurozi
