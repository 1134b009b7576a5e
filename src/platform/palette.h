#pragma once
// Chart colours are named by the numbers 0 to 15 of the classic 16-colour
// console palette.
#include <QColor>

namespace zurozi {

inline constexpr int PaletteSize = 16;

// Colour of palette number n (0..15); numbers outside the palette give black.
QColor PaletteColor(int n);

// Palette number of a colour, or -1 when the colour is not in the palette.
int PaletteIndex(const QColor& c);

// The colour of disabled text over `background`: a grey that reads on it
// (a contrast of at least 3 to 1) yet is plainly weaker than black or white
// text, darker than a light background and lighter than a dark one.
QColor DisabledTextOn(const QColor& background);

// The contrast ratio of two colours by their relative luminance, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

}  // namespace zurozi
