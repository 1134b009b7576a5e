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
  QToolButton::mousePressEvent(e);
  if (isEnabled()) e->accept();
}

void RibbonButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (isEnabled() && inside) setValue(twoState_ ? !value_ : true);
  QToolButton::mouseReleaseEvent(e);
  setChecked(value_);
  emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), int(e->position().x()), int(e->position().y()));
}

void RibbonButton::mouseMoveEvent(QMouseEvent* e) {
  QToolButton::mouseMoveEvent(e);
  emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), int(e->position().x()), int(e->position().y()));
}

}  // namespace zurozi
