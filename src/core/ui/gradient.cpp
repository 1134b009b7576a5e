#include "core/ui/gradient.h"

#include "platform/palette.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zurozi {

namespace {

// A base colour is light when any of its parts is above 225.
bool isLight(const QColor& c) { return c.red() > 225 || c.green() > 225 || c.blue() > 225; }

// Base + offset, part by part, each part held to 0..255.
QColor shifted(const QColor& base, int offset) {
  const auto part = [offset](int v) { return std::clamp(v + offset, 0, 255); };
  return QColor(part(base.red()), part(base.green()), part(base.blue()));
}

// The colour a brush paints at `at` (logical pixels of the widget it fills).
QColor brushColourAt(const QBrush& brush, const QPoint& at) {
  if (brush.style() != Qt::TexturePattern) return brush.color();
  const QPixmap texture = brush.texture();
  if (texture.isNull()) return brush.color();
  const qreal ratio = texture.devicePixelRatio();
  const QImage image = texture.toImage();
  const int x = std::clamp(int(at.x() * ratio), 0, image.width() - 1);
  const int y = std::clamp(int(at.y() * ratio), 0, image.height() - 1);
  return image.pixelColor(x, y);
}

// The background behind the middle of `control`: that of the nearest
// container that paints its own, else the window's.
QColor colourBehind(const QWidget& control, const QWidget& window) {
  const QPoint middle = control.rect().center();
  for (const QWidget* w = &control; w && w != &window; w = w->parentWidget())
    if (w->autoFillBackground())
      return brushColourAt(w->palette().brush(w->backgroundRole()), control.mapTo(w, middle));
  return brushColourAt(window.palette().brush(QPalette::Window), control.mapTo(&window, middle));
}

// Disabled captions (labels, options, check boxes, frame titles) take a grey
// that reads on the band behind them; the toolkit's one disabled grey
// vanishes on the light or the dark end of the bands.
void fitDisabledCaptions(QWidget& window) {
  for (QWidget* c : window.findChildren<QWidget*>()) {
    if (c->isWindow()) continue;
    if (!qobject_cast<QLabel*>(c) && !qobject_cast<QRadioButton*>(c) && !qobject_cast<QCheckBox*>(c) &&
        !qobject_cast<QGroupBox*>(c))
      continue;
    const QColor text = DisabledTextOn(colourBehind(*c, window));
    QPalette p = c->palette();
    if (p.color(QPalette::Disabled, QPalette::WindowText) == text) continue;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(QPalette::Disabled, role, text);
    c->setPalette(p);
  }
}

// Keeps `image` as the widget's background.
void keepAsBackground(QWidget& widget, const QPixmap& image) {
  QPalette palette = widget.palette();
  palette.setBrush(QPalette::Window, QBrush(image));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
  widget.update();
}

QPixmap widgetCanvas(const QWidget& widget) {
  const qreal ratio = widget.devicePixelRatioF();
  QPixmap canvas(widget.size() * ratio);
  canvas.setDevicePixelRatio(ratio);
  return canvas;
}

}  // namespace

void PaintFormGradient(QPainter& painter, const QSize& areaPx, const QColor& baseColour,
                       int orientation) {
  const bool vertical = orientation == 1;
  const int lengthPx = vertical ? areaPx.width() : areaPx.height();
  if (lengthPx <= 0) return;
  const float scaleLength = static_cast<float>(lengthPx * TwipsPerPixel);
  const float n = std::floor(scaleLength / 30.0f) + 1.0f;
  const double step = isLight(baseColour) ? 3.0 : 2.0;
  const int bands = static_cast<int>(n);
  for (int i = 0; i <= bands; ++i) {
    const int offset = static_cast<int>(std::floor((255.0 / n) * (n / step - i)));
    // A 3-pixel line centred on 30 x i twips (2 x i pixels).
    const int centre = 30 * i / TwipsPerPixel;
    const QRect band = vertical ? QRect(centre - 1, 0, 3, areaPx.height())
                                : QRect(0, centre - 1, areaPx.width(), 3);
    painter.fillRect(band, shifted(baseColour, offset));
  }
}

void PaintFormGradient(QWidget& window, const QColor& baseColour, int orientation) {
  if (window.width() <= 0 || window.height() <= 0) return;
  QPixmap canvas = widgetCanvas(window);
  canvas.fill(baseColour);
  {
    QPainter painter(&canvas);
    PaintFormGradient(painter, window.size(), baseColour, orientation);
  }
  keepAsBackground(window, canvas);
  fitDisabledCaptions(window);
}

namespace {
constexpr int ControlSteps = 256;
double controlFactor(const QColor& base) { return isLight(base) ? 0.33 : 0.5; }
}  // namespace

QColor ControlGradientBackColor(const QColor& baseColour) {
  const double factor = controlFactor(baseColour);
  return shifted(baseColour,
                 static_cast<int>(std::floor(factor * ControlSteps - ControlSteps / 2.0)));
}

void PaintControlGradient(QPainter& painter, int heightPx, const QColor& baseColour, int x1Twips,
                          int x2Twips) {
  const int scaleHeight = heightPx * TwipsPerPixel;
  const int count = scaleHeight / 15 - 3;
  if (count <= 0) return;
  const double factor = controlFactor(baseColour);
  const int left = std::min(x1Twips, x2Twips) / TwipsPerPixel;
  const int right = std::max(x1Twips, x2Twips) / TwipsPerPixel;
  if (right <= left) return;
  for (int i = 0; i <= count; ++i) {
    const int offset =
        static_cast<int>(std::floor(factor * ControlSteps - double(i) * ControlSteps / count));
    const int y = (15 + 15 * i) / TwipsPerPixel;
    painter.fillRect(QRect(left, y, right - left, 1), shifted(baseColour, offset));
  }
}

void PaintControlGradient(QWidget& control, const QColor& baseColour, int x1Twips, int x2Twips) {
  if (control.width() <= 0 || control.height() <= 0) return;
  QPixmap canvas = widgetCanvas(control);
  canvas.fill(ControlGradientBackColor(baseColour));
  {
    QPainter painter(&canvas);
    PaintControlGradient(painter, control.height(), baseColour, x1Twips, x2Twips);
  }
  keepAsBackground(control, canvas);
}

}  // namespace zurozi
