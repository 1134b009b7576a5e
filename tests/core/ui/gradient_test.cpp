/*
 * Tests the gradient painters by painting into images or widgets and reading the pixels back.
 * PaintFormGradient draws bands of one colour that run top to bottom for orientation 0 and left to
 * right for orientation 1. It can paint through a QPainter or into a widget's background.
 * ControlGradientBackColor gives a control's background colour, and PaintControlGradient draws
 * lines over that background. bandColour checks that each band is even and returns its colour, so
 * the tests can follow how the shade changes from band to band.
 */
#include "core/ui/gradient.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace zurozi {
namespace {

QImage paintForm(QSize size, QColor base, int orientation) {
  QImage image(size, QImage::Format_RGB32);
  // Magenta is the fill so that any pixel the painter leaves untouched shows up against the white,
  // grey or base shades expected.
  image.fill(Qt::magenta);
  QPainter painter(&image);
  PaintFormGradient(painter, size, base, orientation);
  return image;
}

// The colour at position `along` of the banding direction, checked to be the
// same all across the band.
QColor bandColour(const QImage& image, int along, bool vertical) {
  // For vertical bands the band is a column, so its length runs along the height; for horizontal
  // bands it runs along the width.
  const int across = vertical ? image.height() : image.width();
  const QColor first = vertical ? image.pixelColor(along, 0) : image.pixelColor(0, along);
  for (int k = 1; k < across; ++k) {
    const QColor c = vertical ? image.pixelColor(along, k) : image.pixelColor(k, along);
    EXPECT_EQ(c, first) << "band " << along << " varies at " << k;
  }
  return first;
}

TEST(FormGradient, WhiteWindowStaysWhiteForAThirdThenFallsTowards555555) {
  // The bands are 300 rows of grey from white down; the white ends near row 100, one third of the
  // height, and the bottom row lies between 0x55 and 0x58.
  const QImage image = paintForm(QSize(40, 300), Qt::white, 0);
  int lastWhiteRow = -1;
  int previous = 256;
  for (int y = 0; y < image.height(); ++y) {
    const QColor c = bandColour(image, y, false);
    EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << y;
    EXPECT_LE(c.red(), previous) << y;  // lighter at the top, darker below
    previous = c.red();
    if (c == QColor(Qt::white)) lastWhiteRow = y;
  }
  EXPECT_NEAR(lastWhiteRow, 100, 2);  // one third of the height
  const int bottom = image.pixelColor(0, image.height() - 1).red();
  EXPECT_GE(bottom, 0x55);
  EXPECT_LE(bottom, 0x58);
}

TEST(FormGradient, DarkBaseRunsFromBasePlus127ThroughTheBaseLeftToRight) {
  const QColor base(200, 150, 60);
  // Orientation 1 bands columns left to right; the first column is base plus 127 with each part
  // held at 255, so 200 and 150 become 255 and 60 becomes 187.
  const QImage image = paintForm(QSize(300, 30), base, 1);
  EXPECT_EQ(bandColour(image, 0, true), QColor(255, 255, 187));  // parts above 255 held
  // The base colour half way across (band n / 2 of n = 151).
  EXPECT_EQ(bandColour(image, 150, true), base);
  const QColor last = bandColour(image, 299, true);
  // The last column comes close to base minus 127, so red is near 73 and blue, at 60 minus 127, is
  // held at 0.
  EXPECT_NEAR(last.red(), 200 - 127, 3);
  EXPECT_EQ(last.blue(), 0);  // 60 - 127 held at 0
  for (int x = 1; x < image.width(); ++x)
    EXPECT_LE(image.pixelColor(x, 0).red(), image.pixelColor(x - 1, 0).red()) << x;
}

TEST(ControlGradient, LinesFromX1ToX2OverTheShiftedBackground) {
  const QColor light(240, 200, 100);
  // The light colour comes back with 44 taken from each part, so (240,200,100) gives (196,156,56);
  // grey 128 comes back unchanged.
  EXPECT_EQ(ControlGradientBackColor(light), QColor(196, 156, 56));
  const QColor dark(128, 128, 128);
  EXPECT_EQ(ControlGradientBackColor(dark), dark);

  QImage image(200, 20, QImage::Format_RGB32);
  image.fill(ControlGradientBackColor(dark));
  {
    QPainter painter(&image);
    // The x range runs from 0 to 50 pixels given in twips, so the lines cover pixel columns 0 to
    // 49 and column 50 keeps the background.
    PaintControlGradient(painter, image.height(), dark, 0, 50 * TwipsPerPixel);
  }
  // Lines on rows 1 to 17 (15 twips apart, count 20 - 3), from x 0 to 49.
  EXPECT_EQ(image.pixelColor(10, 0), dark);
  EXPECT_EQ(image.pixelColor(10, 1), QColor(255, 255, 255));  // base + 128, held at 255
  EXPECT_EQ(image.pixelColor(10, 18), QColor(0, 0, 0));        // base - 128
  EXPECT_EQ(image.pixelColor(10, 19), dark);
  EXPECT_EQ(image.pixelColor(49, 9), image.pixelColor(0, 9));
  EXPECT_EQ(image.pixelColor(50, 9), dark);
  // Each row from 2 to 18 is darker than the row above it, so the lines fade from white at row 1
  // to black at row 18.
  for (int y = 2; y <= 18; ++y)
    EXPECT_LT(image.pixelColor(0, y).red(), image.pixelColor(0, y - 1).red()) << y;
}

TEST(ControlGradient, TooShortForLinesKeepsTheBackgroundOnly) {
  QWidget control;
  control.resize(30, 3);
  // A control only 3 pixels high gets no lines, so every row shows the background, 240 minus 44 =
  // 196.
  PaintControlGradient(control, QColor(240, 240, 240), 0, 30 * TwipsPerPixel);
  const QImage image = control.grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    EXPECT_EQ(image.pixelColor(5, y), QColor(196, 196, 196)) << y;
}

TEST(FormGradient, WindowKeepsTheBandsAsItsBackground) {
  QWidget window;
  window.resize(60, 90);
  // Painting into the widget itself sets the bands as its background, which survives a grab: white
  // at the top, darker than 0x70 at the bottom, and even across each row.
  PaintFormGradient(window, Qt::white, 0);
  const QImage image = window.grab().toImage();
  EXPECT_EQ(image.pixelColor(30, 0), QColor(Qt::white));
  EXPECT_LT(image.pixelColor(30, 89).red(), 0x70);
  EXPECT_EQ(image.pixelColor(0, 89), image.pixelColor(59, 89));
}

}  // namespace
}  // namespace zurozi
