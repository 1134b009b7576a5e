#pragma once
// A picture box that shows one cell of a strip of pictures (signal bars,
// sensor animations, battery levels), or nothing once cleared.
#include <QLabel>

namespace zurozi {

class PictureStrip : public QLabel {
  Q_OBJECT
 public:
  enum class Kind { Signal, Sensor, Battery };
  PictureStrip(Kind kind, QWidget* parent = nullptr);
  // The cell shown; -1 while cleared.
  int Cell() const { return cell_; }
  void ShowCell(int cell);
  void Clear();

 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Kind kind_;
  int cell_ = -1;
};

}  // namespace zurozi
