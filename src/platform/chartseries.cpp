/*
 * Draws one subset as a QCustomPlot plottable that reads the chart's subset vector by index on
 * each call rather than holding its own data; only the check for sorted X is made once, at
 * construction. Drawing converts the visible stretch to pixels and either draws every point as
 * colour-grouped polylines plus symbols or, with more than four points per pixel column, reduces
 * each column to its first, lowest, highest and last value. Gaps, meaning the null value or NaN,
 * break lines and are left out of the axis ranges. ChartLinePen and DrawChartSymbol turn line and
 * point type codes into pens and shapes, also used for the legend icon.
 */
#include "platform/chartseries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {

// Medium and thick solid lines are 2 and 3 pixels wide; thin solid and unknown codes give a
// 1-pixel solid line.
QPen ChartLinePen(int lineType, const QColor& c) {
  QPen pen(c);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  switch (lineType) {
    case LT_DASH: pen.setStyle(Qt::DashLine); break;
    case LT_DOT: pen.setStyle(Qt::DotLine); break;
    case LT_DASH_DOT: pen.setStyle(Qt::DashDotLine); break;
    case LT_DASH_DOT_DOT: pen.setStyle(Qt::DashDotDotLine); break;
    case LT_MEDIUM_SOLID: pen.setWidthF(2.0); break;
    case LT_THICK_SOLID: pen.setWidthF(3.0); break;
    default: pen.setWidthF(1.0); break;
  }
  return pen;
}

// size is the full symbol width and h half of it; solid variants are filled in the outline colour,
// and unknown types draw a circle.
void DrawChartSymbol(QCPPainter* p, const QPointF& at, int type, const QColor& c, double size) {
  const bool solid = type == PT_DOT_SOLID || type == PT_SQUARE_SOLID || type == PT_DIAMOND_SOLID ||
                     type == PT_UP_TRIANGLE_SOLID || type == PT_DOWN_TRIANGLE_SOLID;
  const double h = size / 2.0;
  p->setPen(QPen(c, 1.0));
  p->setBrush(solid ? QBrush(c) : Qt::NoBrush);
  const double x = at.x(), y = at.y();
  switch (type) {
    case PT_PLUS:
      p->drawLine(QLineF(x - h, y, x + h, y));
      p->drawLine(QLineF(x, y - h, x, y + h));
      break;
    case PT_CROSS:
      p->drawLine(QLineF(x - h, y - h, x + h, y + h));
      p->drawLine(QLineF(x - h, y + h, x + h, y - h));
      break;
    case PT_DOT:
    case PT_DOT_SOLID: p->drawEllipse(at, h, h); break;
    case PT_SQUARE:
    case PT_SQUARE_SOLID: p->drawRect(QRectF(x - h, y - h, size, size)); break;
    case PT_DIAMOND:
    case PT_DIAMOND_SOLID: {
      const QPointF pts[4] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
      p->drawPolygon(pts, 4);
      break;
    }
    case PT_UP_TRIANGLE:
    case PT_UP_TRIANGLE_SOLID: {
      // Pixel y grows downward, so the apex at y - h points up.
      const QPointF pts[3] = {{x - h, y + h}, {x + h, y + h}, {x, y - h}};
      p->drawPolygon(pts, 3);
      break;
    }
    case PT_DOWN_TRIANGLE:
    case PT_DOWN_TRIANGLE_SOLID: {
      const QPointF pts[3] = {{x - h, y - h}, {x + h, y - h}, {x, y + h}};
      p->drawPolygon(pts, 3);
      break;
    }
    default: p->drawEllipse(at, h, h); break;
  }
}

ChartSeriesPlottable::ChartSeriesPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis,
                                           const std::vector<ChartSubset>* subsets, std::size_t index,
                                           const ChartSeriesLook& look)
    : QCPAbstractPlottable(keyAxis, valueAxis), all_(subsets), index_(index), look_(look) {
  // Pen and name are taken from the subset when the plottable is built.
  setPen(ChartLinePen(d()->lineType, d()->color));
  setName(d()->label);
  setSelectable(QCP::stNone);
  // X order is checked once here; unsorted data turns off both the visible-span search and
  // thinning.
  for (int i = 1; i < n(); ++i) {
    if (d()->x[std::size_t(i)] < d()->x[std::size_t(i - 1)]) {
      sorted_ = false;
      break;
    }
  }
}

const ChartSubset* ChartSeriesPlottable::d() const {
  // An empty subset stands in when index_ is past the end of the vector, so every accessor sees
  // zero points rather than reading out of range.
  static const ChartSubset kNone = [] {
    ChartSubset none;
    none.count = 0;
    return none;
  }();
  return index_ < all_->size() ? &(*all_)[index_] : &kNone;
}

int ChartSeriesPlottable::n() const {
  const ChartSubset* s = d();
  // The usable count is the smallest of count, x size and y size, with a negative count treated as
  // 0.
  return int(std::min({std::size_t(std::max(s->count, 0)), s->x.size(), s->y.size()}));
}

bool ChartSeriesPlottable::isGap(int i) const {
  // Out-of-range indices count as gaps, so neighbour checks at either end need no extra bounds
  // test.
  if (i < 0 || i >= n()) return true;
  const float y = d()->y[std::size_t(i)];
  return y == look_.nullValue || std::isnan(y);
}

QColor ChartSeriesPlottable::colorAt(int i) const {
  if (std::size_t(i) < d()->pointColors.size()) {
    const QRgb c = d()->pointColors[std::size_t(i)];
    // An alpha of 0 in pointColors means the point uses the subset colour.
    if (qAlpha(c) != 0) return QColor::fromRgba(c);
  }
  return d()->color;
}

// -1 tells QCustomPlot the plottable is never hit by selection.
double ChartSeriesPlottable::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange ChartSeriesPlottable::getKeyRange(bool& found, QCP::SignDomain) const {
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (int i = 0; i < n(); ++i) {
    if (isGap(i)) continue;
    lo = std::min(lo, d()->x[std::size_t(i)]);
    hi = std::max(hi, d()->x[std::size_t(i)]);
  }
  // When every point is a gap, lo stays above hi and found is false.
  found = lo <= hi;
  return found ? QCPRange(lo, hi) : QCPRange();
}

QCPRange ChartSeriesPlottable::getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const {
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  for (int i = 0; i < n(); ++i) {
    if (isGap(i)) continue;
    lo = std::min(lo, d()->y[std::size_t(i)]);
    hi = std::max(hi, d()->y[std::size_t(i)]);
  }
  found = lo <= hi;
  return found ? QCPRange(lo, hi) : QCPRange();
}

// Index range [first, last) worth drawing: with sorted X values only the
// visible stretch and one point either side.
void ChartSeriesPlottable::visibleSpan(int* first, int* last) const {
  *first = 0;
  *last = n();
  if (!sorted_ || n() == 0) return;
  // With x values 0..99 in steps of 1 and a range of 10.5..20.5, first is 10 and last is 22, so
  // points 10 and 21 just outside the range let the lines reach the edges.
  const QCPRange r = mKeyAxis->range();
  const auto b = d()->x.begin(), e = d()->x.begin() + n();
  *first = std::max(0, int(std::lower_bound(b, e, r.lower) - b) - 1);
  *last = std::min(n(), int(std::upper_bound(b, e, r.upper) - b) + 1);
}

void ChartSeriesPlottable::draw(QCPPainter* painter) {
  if (!mKeyAxis || !mValueAxis || n() == 0) return;
  int first = 0, last = 0;
  visibleSpan(&first, &last);
  // At least one column avoids a zero width; a 300-pixel pane thins once more than 1200 points are
  // in view.
  const double columns = std::max(1, mKeyAxis->axisRect()->width());
  if (sorted_ && last - first > 4 * columns)
    drawThinned(painter, first, last);
  else
    drawAll(painter, first, last);
}

// Every point: segments grouped into polylines of one colour, then symbols.
void ChartSeriesPlottable::drawAll(QCPPainter* p, int first, int last) {
  // Line and points-plus-line draw segments; symbols come from the point methods or from
  // markPoints added to a plain line.
  const bool lines = look_.plottingMethod != PM_POINT;
  const bool marks = look_.plottingMethod == PM_POINT || look_.plottingMethod == PM_POINTS_PLUS_LINE ||
                     look_.markPoints;
  std::vector<QPointF> px(std::size_t(last - first));
  for (int i = first; i < last; ++i)
    px[std::size_t(i - first)] = QPointF(mKeyAxis->coordToPixel(d()->x[std::size_t(i)]),
                                         mValueAxis->coordToPixel(d()->y[std::size_t(i)]));
  applyDefaultAntialiasingHint(p);
  if (lines) {
    QVector<QPointF> run;
    QColor runColor;
    auto flush = [&] {
      if (run.size() >= 2) {
        p->setPen(ChartLinePen(d()->lineType, runColor));
        p->drawPolyline(run.constData(), int(run.size()));
      }
      run.clear();
    };
    // Each segment ending at point i takes point i's colour; a colour change starts a new polyline
    // at point i - 1 so no segment is lost, and a gap at either end of a segment ends the
    // polyline.
    for (int i = first + 1; i < last; ++i) {
      if (isGap(i) || isGap(i - 1)) {
        flush();
        continue;
      }
      const QColor c = colorAt(i);
      if (run.isEmpty() || c != runColor) {
        flush();
        runColor = c;
        run.append(px[std::size_t(i - 1 - first)]);
      }
      run.append(px[std::size_t(i - first)]);
    }
    flush();
  }
  if (marks) {
    for (int i = first; i < last; ++i)
      if (!isGap(i)) DrawChartSymbol(p, px[std::size_t(i - first)], d()->pointType, colorAt(i), look_.symbolSize);
  }
}

// Far more points than pixel columns: per column the first, lowest, highest
// and last value, in the colour of the column's last point.
void ChartSeriesPlottable::drawThinned(QCPPainter* p, int first, int last) {
  QVector<QPointF> run;
  QColor runColor;
  auto flush = [&] {
    if (run.size() >= 2) {
      p->setPen(ChartLinePen(d()->lineType, runColor));
      p->drawPolyline(run.constData(), int(run.size()));
    }
    run.clear();
  };
  int i = first;
  while (i < last) {
    if (isGap(i)) {
      flush();
      ++i;
      continue;
    }
    // Points are grouped by the integer pixel column they fall in.
    const int col = int(std::floor(mKeyAxis->coordToPixel(d()->x[std::size_t(i)])));
    float f = d()->y[std::size_t(i)], lo = f, hi = f, l = f;
    int lastIdx = i;
    int j = i + 1;
    // A column's group ends at a gap or at the first point in another column.
    for (; j < last && !isGap(j); ++j) {
      if (int(std::floor(mKeyAxis->coordToPixel(d()->x[std::size_t(j)]))) != col) break;
      const float v = d()->y[std::size_t(j)];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      l = v;
      lastIdx = j;
    }
    const QColor c = colorAt(lastIdx);
    // On a colour change the new polyline starts at the previous one's last vertex, so the line
    // stays joined.
    if (!run.isEmpty() && c != runColor) {
      const QPointF joint = run.back();
      flush();
      run.append(joint);
    }
    runColor = c;
    const double x = col + 0.5;
    run.append(QPointF(x, mValueAxis->coordToPixel(f)));
    // A single-point column adds one vertex; a fuller column adds lowest, highest and last as a
    // vertical stroke at the column centre.
    if (lastIdx > i) {
      run.append(QPointF(x, mValueAxis->coordToPixel(lo)));
      run.append(QPointF(x, mValueAxis->coordToPixel(hi)));
      run.append(QPointF(x, mValueAxis->coordToPixel(l)));
    }
    i = j;
  }
  flush();
}

void ChartSeriesPlottable::drawLegendIcon(QCPPainter* p, const QRectF& rect) const {
  const QPointF mid = rect.center();
  // The line across the icon is left out only for points-only subsets; the symbol is always drawn
  // at the centre.
  if (look_.plottingMethod != PM_POINT) {
    p->setPen(ChartLinePen(d()->lineType, d()->color));
    p->drawLine(QLineF(rect.left(), mid.y(), rect.right(), mid.y()));
  }
  DrawChartSymbol(p, mid, d()->pointType, d()->color, look_.symbolSize);
}

}  // namespace zurozi
