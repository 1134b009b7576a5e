/*
 * Keeps, through an application-wide event filter, the order in which the program's own windows
 * were shown or activated, and raises them in that order to bring the program forward.
 * KeepWindowOrder must run once a QApplication exists; before that, BringProgramToFront raises
 * only main. The list runs bottom to top, so raising each in turn leaves the latest on top.
 */
#include "platform/windowfront.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace zurozi {
namespace {

// Windows of their own: not menus, tool tips and other pop-ups.
bool OwnWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

class WindowOrder : public QObject {
 public:
  using QObject::QObject;

  // Bottom first: the window that came to the front last is the last.
  QList<QWidget*> order() {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : std::as_const(order_))
      if (w) out << w;
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowActivate || type == QEvent::Show) && watched->isWidgetType() &&
        OwnWindow(static_cast<QWidget*>(watched)))
      cameForward(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void cameForward(QWidget* w) {
    // Dropping deleted windows and w's earlier entry keeps each window in the list once; for
    // example, order A, B, C with A activated becomes B, C, A.
    order_.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
    order_.append(w);
  }

  QList<QPointer<QWidget>> order_;
};

QPointer<WindowOrder>& keeper() {
  static QPointer<WindowOrder> k;
  return k;
}

bool Showing(const QWidget* w) { return w->isVisible() && !w->isMinimized(); }

}  // namespace

void KeepWindowOrder() {
  if (keeper() || !qApp) return;
  keeper() = new WindowOrder(qApp);
  qApp->installEventFilter(keeper());
}

void BringProgramToFront(QWidget* main) {
  if (!main) return;
  if (main->isMinimized()) main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
  QList<QWidget*> order = keeper() ? keeper()->order() : QList<QWidget*>();
  // A main window that was never recorded goes to the bottom, so the recorded windows still stand
  // in front of it.
  if (!order.contains(main)) order.prepend(main);
  QWidget* front = nullptr;
  for (QWidget* w : std::as_const(order)) {
    if (!Showing(w)) continue;
    w->raise();
    front = w;
  }
  if (QWidget* box = QApplication::activeModalWidget()) {
    box->raise();
    front = box;
  }
  if (front) front->activateWindow();
}

}  // namespace zurozi
