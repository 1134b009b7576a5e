#include "platform/windowkeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace zurozi {
namespace {

// Windows that take the keys: not menus, tool tips and other pop-ups.
bool TakesKeys(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

bool IsEnter(const QKeyEvent* k) {
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The access key a control holds: a button's, or a label's that gives the
// focus to its field; none for other controls.
QKeySequence AccessKeyOf(const QWidget* w) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return QKeySequence::mnemonic(b->text());
  if (const auto* l = qobject_cast<const QLabel*>(w); l && l->buddy()) return QKeySequence::mnemonic(l->text());
  return {};
}

// The controls of the child window (MDI document) that has the focus which
// hold the key and take it now (shown and enabled), in their order.
QList<QWidget*> ChildHoldersOf(const QKeySequence& key) {
  QWidget* child = QApplication::focusWidget();
  while (child && !qobject_cast<QMdiSubWindow*>(child) && !child->isWindow()) child = child->parentWidget();
  if (!qobject_cast<QMdiSubWindow*>(child) || key.isEmpty()) return {};
  QList<QWidget*> holders;
  for (QWidget* w : child->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && AccessKeyOf(w) == key) holders.append(w);
  return holders;
}

// What the key does to a control that holds it.
void UseAccessKey(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->animateClick();
  } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
    l->buddy()->setFocus(Qt::ShortcutFocusReason);
  }
}

class WindowKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return enterOnButton(watched, static_cast<QKeyEvent*>(event));
      case QEvent::Shortcut:
        return childKeyFirst(static_cast<QShortcutEvent*>(event));
      case QEvent::WindowActivate:
        if (watched->isWidgetType() && TakesKeys(static_cast<QWidget*>(watched)))
          lastActive_ = static_cast<QWidget*>(watched);
        return false;
      case QEvent::Show:
        // A minimised window shown again keeps its opener.
        if (!event->spontaneous() && watched->isWidgetType() && TakesKeys(static_cast<QWidget*>(watched)))
          opened(static_cast<QWidget*>(watched));
        return false;
      case QEvent::Hide:
        if (!event->spontaneous() && watched->isWidgetType() && TakesKeys(static_cast<QWidget*>(watched)))
          closed(static_cast<QWidget*>(watched));
        return false;
      default:
        return false;
    }
  }

 private:
  // The window that has the keys as this one opens is its opener; where none
  // has (the program opens it between two windows), the window that had them
  // last, else the window it belongs to.
  void opened(QWidget* w) {
    QWidget* opener = QApplication::activeWindow();
    if (!opener || opener == w) opener = lastActive_;
    if ((!opener || opener == w || !opener->isVisible()) && w->parentWidget()) opener = w->parentWidget()->window();
    if (opener == w) opener = nullptr;
    if (!openers_.contains(w))
      connect(w, &QObject::destroyed, this, [this, w] { openers_.remove(w); });
    openers_.insert(w, opener);
  }

  // A window that had the keys gives them back to its opener. One that did
  // not (the user had gone to another window or program) leaves them there.
  void closed(QWidget* w) {
    if (lastActive_ != w || QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    QWidget* to = openers_.value(w);
    for (int depth = 0; to && depth < 32; ++depth) {
      if (to != w && to->isVisible() && !to->isMinimized()) break;
      to = openers_.value(to);
    }
    if (!to || to == w || !to->isVisible() || to->isMinimized()) return;
    to->activateWindow();
  }

  // Enter on a push button that has the focus presses it as Space does: down
  // on the key's press, clicked on its release.
  bool enterOnButton(QObject* watched, QKeyEvent* k) {
    if (!IsEnter(k)) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || button != QApplication::focusWidget() || !button->isEnabled()) return false;
    if (k->type() == QEvent::KeyPress) {
      if (!k->isAutoRepeat()) {
        button->setDown(true);
        pressed_ = button;
      }
      return true;
    }
    if (k->isAutoRepeat()) return true;
    const bool down = pressed_ == button && button->isDown();
    pressed_ = nullptr;
    if (!down) return false;  // pressed in another window: not this button's key
    button->setDown(false);
    button->click();
    return true;
  }

  // A key held more than once in the window that has the focus (the menu
  // bar and a child's control) comes to one of its holders as ambiguous; it
  // goes to the child's holders first.
  static bool childKeyFirst(QShortcutEvent* e) {
    if (!e->isAmbiguous()) return false;
    const QList<QWidget*> holders = ChildHoldersOf(e->key());
    if (holders.isEmpty()) return false;
    if (holders.size() == 1) {
      UseAccessKey(holders.front());
      return true;
    }
    // The next holder after the one that has the focus, as Windows does.
    const qsizetype at = holders.indexOf(QApplication::focusWidget());
    holders.at((at + 1) % holders.size())->setFocus(Qt::ShortcutFocusReason);
    return true;
  }

  QHash<const QObject*, QPointer<QWidget>> openers_;
  QPointer<QWidget> lastActive_;
  QPointer<QPushButton> pressed_;
};

}  // namespace

void KeepKeysWithWindows() {
  static QPointer<WindowKeys> keeper;
  if (keeper || !qApp) return;
  keeper = new WindowKeys(qApp);
  qApp->installEventFilter(keeper);
}

}  // namespace zurozi
