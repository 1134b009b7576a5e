#include "platform/palette.h"

#include <array>

namespace zurozi {
namespace {

struct Rgb {
  int r, g, b;
};

constexpr std::array<Rgb, PaletteSize> kPalette{{
    {0, 0, 0},        // 0 black
    {0, 0, 128},      // 1 dark blue
    {0, 128, 0},      // 2 dark green
    {0, 128, 128},    // 3 dark cyan
    {128, 0, 0},      // 4 dark red
    {128, 0, 128},    // 5 dark magenta
    {128, 128, 0},    // 6 dark yellow
    {192, 192, 192},  // 7 light grey
    {128, 128, 128},  // 8 dark grey
    {0, 0, 255},      // 9 blue
    {0, 255, 0},      // 10 green
    {0, 255, 255},    // 11 cyan
    {255, 0, 0},      // 12 red
    {255, 0, 255},    // 13 magenta
    {255, 255, 0},    // 14 yellow
    {255, 255, 255},  // 15 white
}};

}  // namespace

QColor PaletteColor(int n) {
  if (n < 0 || n >= PaletteSize) return QColor(0, 0, 0);
  const Rgb& c = kPalette[std::size_t(n)];
  return QColor(c.r, c.g, c.b);
}

int PaletteIndex(const QColor& c) {
  for (int n = 0; n < PaletteSize; ++n) {
    const Rgb& p = kPalette[std::size_t(n)];
    if (c.red() == p.r && c.green() == p.g && c.blue() == p.b) return n;
  }
  return -1;
}

}  // namespace zurozi
