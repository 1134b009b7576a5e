#include "platform/palette.h"

#include <algorithm>
#include <array>
#include <cmath>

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

namespace {

double Linear(int part) {
  const double c = part / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor DisabledTextOn(const QColor& background) {
  constexpr double MinContrast = 3.0;
  const int level = qGray(background.rgb());
  // Start at 45 % of the way towards black or white; move further until
  // the text reads, from whichever side gives the better contrast.
  const auto towardsBlack = [level](double f) {
    const int v = int(level * (1 - f));
    return QColor(v, v, v);
  };
  const auto towardsWhite = [level](double f) {
    const int v = int(level + (255 - level) * f);
    return QColor(v, v, v);
  };
  QColor best;
  double bestContrast = 0;
  for (double f = 0.45; f <= 1.0001; f += 0.05) {
    for (const QColor& c : {towardsBlack(f), towardsWhite(f)}) {
      const double contrast = ContrastRatio(c, background);
      if (contrast > bestContrast) {
        best = c;
        bestContrast = contrast;
      }
    }
    if (bestContrast >= MinContrast) break;
  }
  return best;
}

}  // namespace zurozi
