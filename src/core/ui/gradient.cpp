#include "core/ui/gradient.h"

#include "platform/palette.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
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

// The colour of `image` (drawn at `ratio` device pixels a pixel) at `at`.
QColor imageColourAt(const QImage& image, qreal ratio, const QPoint& at) {
  if (image.isNull()) return {};
  const int x = std::clamp(int(at.x() * ratio), 0, image.width() - 1);
  const int y = std::clamp(int(at.y() * ratio), 0, image.height() - 1);
  return image.pixelColor(x, y);
}

// The colour a brush paints at `at` (logical pixels of the widget it fills).
QColor brushColourAt(const QBrush& brush, const QPoint& at) {
  if (brush.style() != Qt::TexturePattern || brush.texture().isNull()) return brush.color();
  const QPixmap texture = brush.texture();
  return imageColourAt(texture.toImage(), texture.devicePixelRatio(), at);
}

bool isCaption(const QObject* o) {
  return qobject_cast<const QLabel*>(o) || qobject_cast<const QRadioButton*>(o) ||
         qobject_cast<const QCheckBox*>(o) || qobject_cast<const QGroupBox*>(o);
}

// Disabled captions (labels, options, check boxes, frame titles) take a grey
// that reads on the band behind them; the toolkit's one disabled grey
// vanishes on the light or the dark end of the bands. Captions move and are
// disabled after the bands are painted, so each is fitted again whenever it
// is disabled or drawn disabled.
class DisabledCaptionFitter : public QObject {
 public:
  explicit DisabledCaptionFitter(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("DisabledCaptionFitter"));
  }

  static DisabledCaptionFitter& of(QWidget& window) {
    auto* f = window.findChild<DisabledCaptionFitter*>(QStringLiteral("DisabledCaptionFitter"),
                                                       Qt::FindDirectChildrenOnly);
    return f ? *f : *new DisabledCaptionFitter(window);
  }

  void setBands(const QPixmap& bands) {
    bands_ = bands.toImage();
    ratio_ = bands.devicePixelRatio();
    for (QWidget* c : window_.findChildren<QWidget*>()) {
      if (c->isWindow() || !isCaption(c)) continue;
      c->installEventFilter(this);
      fit(*c);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Paint || event->type() == QEvent::EnabledChange) && watched->isWidgetType()) {
      auto* c = static_cast<QWidget*>(watched);
      if (!c->isEnabled()) fit(*c);
    }
    return false;
  }

 private:
  // The background behind the middle of `control`: that of the nearest
  // container that paints its own, else the bands.
  QColor behind(const QWidget& control) const {
    const QPoint middle = control.rect().center();
    for (const QWidget* w = &control; w && w != &window_; w = w->parentWidget())
      if (w->autoFillBackground())
        return brushColourAt(w->palette().brush(w->backgroundRole()), control.mapTo(w, middle));
    return imageColourAt(bands_, ratio_, control.mapTo(&window_, middle));
  }

  void fit(QWidget& c) const {
    if (bands_.isNull() || !window_.isAncestorOf(&c)) return;
    const QColor text = DisabledTextOn(behind(c));
    QPalette p = c.palette();
    if (p.color(QPalette::Disabled, QPalette::WindowText) == text) return;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(QPalette::Disabled, role, text);
    c.setPalette(p);
  }

  QWidget& window_;
  QImage bands_;
  qreal ratio_ = 1.0;
};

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
  DisabledCaptionFitter::of(window).setBands(canvas);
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
