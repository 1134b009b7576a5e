#pragma once
// A two-state toolbar button: `Value` is its pressed state; it reacts to the
// release of any mouse button pressed on it and reports Click with the new
// Value.
#include <QToolButton>

namespace zurozi {

class RibbonButton : public QToolButton {
  Q_OBJECT
  Q_PROPERTY(bool Value READ Value WRITE setValue)
 public:
  explicit RibbonButton(QWidget* parent = nullptr);
  bool Value() const { return value_; }
  // Setting Value raises Click like a press does (handlers that must ignore
  // such a change guard themselves).
  void setValue(bool value);
  // Two-state buttons stay pressed until clicked again; others pop up.
  void setTwoState(bool twoState) { twoState_ = twoState; }

 signals:
  void Click(bool value);
  void MouseUp(int button, int shift, int x, int y);
  void MouseMove(int button, int shift, int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  bool value_ = false;
  bool twoState_ = true;
  Qt::MouseButtons pressedHere_;  // buttons whose press came to this button
};

}  // namespace zurozi
