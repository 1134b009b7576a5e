#pragma once
// Banded backgrounds of the dialogs and status windows, and the shaded bars of
// the progress bar and gauges. Both run from lighter to darker than a base
// colour (usually the window's background colour).
//
// Positions are in the windows' scale units, twips: 15 to a pixel.
#include <QColor>
#include <QSize>

class QPainter;
class QWidget;

namespace zurozi {

inline constexpr int TwipsPerPixel = 15;

// Bands over an area of `areaPx` pixels: 3-pixel lines every 30 twips, from
// base + 127 (base + 85 for a light base, one with a part above 225) through
// the base colour to about base - 128 (base - 170). Orientation 0 draws
// horizontal bands from top to bottom, 1 vertical bands from left to right.
void PaintFormGradient(QPainter& painter, const QSize& areaPx, const QColor& baseColour,
                       int orientation = 0);

// Paints the bands over the window's whole client area once and keeps them as
// the window's background, so they stay until the next call (windows call it
// on load or activation).
void PaintFormGradient(QWidget& window, const QColor& baseColour, int orientation = 0);

// The background colour a control takes under PaintControlGradient: the base
// colour for a dark base, the base shifted by -44 for a light one.
QColor ControlGradientBackColor(const QColor& baseColour);

// One-pixel horizontal lines every 15 twips from the top, from x1 to x2
// (twips), running from base + 128 (base + 84 for a light base) to about
// base - 128 (base - 172); the last lies about two lines above the bottom
// edge. Draws only the lines, not the background.
void PaintControlGradient(QPainter& painter, int heightPx, const QColor& baseColour, int x1Twips,
                          int x2Twips);

// Fills the control with ControlGradientBackColor and draws the lines from x1
// to x2 (twips) over it, kept as the control's background (the progress bar
// passes x1 0 and x2 its filled width).
void PaintControlGradient(QWidget& control, const QColor& baseColour, int x1Twips, int x2Twips);

}  // namespace zurozi
