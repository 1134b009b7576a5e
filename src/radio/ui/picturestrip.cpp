/*
 * Paints one cell of a picture strip into a fixed 48×36 label. ShowCell stores the cell and draws
 * it into a transparent pixmap in the style of the kind chosen at construction. Clear removes the
 * pixmap and sets the cell back to -1. A mouse release runs the label's own handling first and
 * then emits Click.
 */
#include "radio/ui/picturestrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace zurozi {

PictureStrip::PictureStrip(Kind kind, QWidget* parent) : QLabel(parent), kind_(kind) {
  setFixedSize(48, 36);
  setAlignment(Qt::AlignCenter);
}

void PictureStrip::ShowCell(int cell) {
  cell_ = cell;
  QPixmap pm(size());
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind_) {
    case Kind::Signal: {
      if (cell >= 11) {  // searching: a sweeping dot
        p.setBrush(Qt::darkGray);
        p.drawEllipse(QPoint(8 + (cell - 11) * 10, height() / 2), 4, 4);
        break;
      }
      // Cells 0–4 light that many of the four bars in green, and cells 5–9 do the same in orange;
      // cell 7, for example, lights two orange bars, and cells 0, 5 and 10 light none. Cells 11
      // and up are caught above and move the dot 10 pixels right per cell.
      const int bars = cell % 5;
      const QColor on = cell >= 5 ? QColor(200, 120, 0) : QColor(0, 140, 0);
      for (int b = 0; b < 4; ++b) {
        const int h = 6 + b * 7;
        p.setBrush(b < bars ? on : QColor(200, 200, 200));
        p.drawRect(6 + b * 10, height() - 2 - h, 7, h);
      }
      break;
    }
    case Kind::Sensor: {
      const int step = cell % 4;
      p.setBrush(QColor(0, 90, 180));
      for (int r = 0; r <= step; ++r) p.drawArc(QRect(4 + r * 6, 4, 16, height() - 8), -60 * 16, 120 * 16);
      break;
    }
    case Kind::Battery: {
      p.drawRect(4, 10, 36, 16);
      p.setBrush(cell >= 1 ? QColor(0, 150, 0) : QColor(200, 0, 0));
      p.drawRect(6, 12, 8 + cell * 10, 12);
      break;
    }
  }
  p.end();
  setPixmap(pm);
}

void PictureStrip::Clear() {
  cell_ = -1;
  setPixmap(QPixmap());
}

void PictureStrip::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  emit Click();
}

}  // namespace zurozi
