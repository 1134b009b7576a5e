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

}  // namespace zurozi
