#include "platform/ribbonbutton.h"

#include <QMouseEvent>

namespace zurozi {
namespace {
int vbButton(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
int vbShift(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
}  // namespace

RibbonButton::RibbonButton(QWidget* parent) : QToolButton(parent) {
  setCheckable(true);
  setAutoRaise(false);
  setMouseTracking(true);
}

void RibbonButton::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  setChecked(value);
  emit Click(value_);
}

// Every mouse button presses the button, so that its release reaches it.
void RibbonButton::mousePressEvent(QMouseEvent* e) {
  pressedHere_ |= e->button();
  QToolButton::mousePressEvent(e);
  if (isEnabled()) e->accept();
}

// Only the release of a press made on this button acts: a release whose press
// went to a window that has closed since (a dialog answered by a double-click
// over the toolbar) is no command.
void RibbonButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!(pressedHere_ & e->button())) {
    e->ignore();
    return;
  }
  pressedHere_ &= ~e->button();
  const bool inside = rect().contains(e->position().toPoint());
  if (isEnabled() && inside) setValue(twoState_ ? !value_ : true);
  QToolButton::mouseReleaseEvent(e);
  setChecked(value_);
  emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), int(e->position().x()), int(e->position().y()));
}

// A press whose window is blocked by a box or hidden before its release is
// over: no later release, however it arrives, finishes it.
bool RibbonButton::event(QEvent* e) {
  if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::Hide) {
    pressedHere_ = {};
    if (isDown()) setDown(false);
  }
  return QToolButton::event(e);
}

void RibbonButton::mouseMoveEvent(QMouseEvent* e) {
  QToolButton::mouseMoveEvent(e);
  emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), int(e->position().x()), int(e->position().y()));
}

}  // namespace zurozi
