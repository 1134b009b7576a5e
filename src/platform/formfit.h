#pragma once
// Forms designed in twips, shown at the font they really get.
//
// A design's positions and sizes are its intent: order, grouping and relative
// place. The design font was a small bitmap font (8 pt, 6 x 13 pixel dialog
// units at 96 dpi); a desktop font is wider and taller, so a design converted
// at 15 twips a pixel cuts captions and squashes controls. FormScale converts
// a design at the real font: horizontal twips scale with the font's average
// letter width, vertical ones with its line height, never below the plain
// conversion. Controls that show text then grow to hold it, and a window is
// sized to show all it holds inside the available desktop.
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/windowplace.h"

class QComboBox;
class QWidget;

namespace zurozi {

class FormScale {
 public:
  // The scale of `form`'s font (the application font when none is given).
  explicit FormScale(const QWidget* form = nullptr);

  int x(int twips) const;  // a horizontal position or width
  int y(int twips) const;  // a vertical position or height
  QRect rect(int leftTw, int topTw, int widthTw, int heightTw) const;
  QSize size(int widthTw, int heightTw) const;
  // Places a control at its design rectangle.
  void place(QWidget* control, int leftTw, int topTw, int widthTw, int heightTw) const;

  double horizontal() const { return sx_; }
  double vertical() const { return sy_; }

 private:
  double dpi_ = 96.0;
  double sx_ = 1.0, sy_ = 1.0;
};

// The part of the desktop a window may cover: its screen's available area (the
// primary screen's when it has none yet).
QRect AvailableDesktop(const QWidget* window = nullptr);

// The size `window` needs to show everything it holds: its layout's size hint
// when it has a layout, else the extent of its visible children plus the
// margin it keeps at their left and top.
QSize ContentSize(const QWidget* window);

// Sizes a window at its design size grown to its content, within the
// available desktop (less the window frame). fixed: the size cannot be
// changed by the user (fixed-size dialogs and panels). Returns the size set.
QSize FitWindow(QWidget* window, QSize design, bool fixed);

// Moves a top-level window so that it lies inside the available desktop,
// keeping its place when it already does.
void KeepOnDesktop(QWidget* window);

// Moves a top-level window to the middle of the available desktop, inside it.
void CentreOnDesktop(QWidget* window);

// Grows a control that shows text (label, button, option, check box, edit
// box) to the size its text needs in its own font; never shrinks it.
void GrowToText(QWidget* control);

// A combo box as wide as its widest entry; its drop-down list too.
void WidenToEntries(QComboBox* box);

}  // namespace zurozi
