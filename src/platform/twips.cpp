/*
 * Converts twips to pixels and back at the logical horizontal dpi of a widget, else of the primary
 * screen, else 96, rounding to the nearest whole value.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zurozi {
namespace {
double logicalDpi(const QWidget* reference) {
  if (reference) return reference->logicalDpiX();
  if (const QScreen* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchX();
  return 96.0;
}
}  // namespace

int TwipsToPixels(int twips, const QWidget* reference) {
  // At 96 dpi, 100 twips give 100 * 96 / 1440 = 6.67, rounded to 7 pixels.
  return int(std::lround(twips * logicalDpi(reference) / 1440.0));
}

int PixelsToTwips(int pixels, const QWidget* reference) {
  return int(std::lround(pixels * 1440.0 / logicalDpi(reference)));
}

}  // namespace zurozi
