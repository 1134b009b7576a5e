#pragma once
// Positions and sizes given in twips (1/1440 inch): 15 twips are one pixel at
// 96 dpi; the screen's logical dpi scales them.
class QWidget;

namespace zurozi {

int TwipsToPixels(int twips, const QWidget* reference = nullptr);
int PixelsToTwips(int pixels, const QWidget* reference = nullptr);

}  // namespace zurozi
