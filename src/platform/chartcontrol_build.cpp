// Turning a ChartControl's settings into QCustomPlot layout elements.
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chartcontrol.h"
#include "platform/chartlegend.h"
#include "platform/chartseries.h"
#include "platform/chartticker.h"

namespace zurozi {
namespace {


double symbolSize(int pointSize) {
  switch (pointSize) {
    case 0: return 4.0;
    case 2: return 9.0;
    default: return 6.0;
  }
}

void styleAxis(QCPAxis* a, const QColor& c, bool labels) {
  a->setBasePen(QPen(c));
  a->setTickPen(QPen(c));
  a->setSubTickPen(QPen(c));
  a->setLabelColor(c);
  a->setTickLabelColor(c);
  a->setTickLabels(labels);
}

// Range of an axis by its scale control: the manual ends where set, the
// data's extremes (padded a little) elsewhere.
QCPRange scaled(int control, double manMin, double manMax, bool found, QCPRange data, double pad) {
  if (!found) data = QCPRange(0.0, 1.0);
  if (data.lower == data.upper) {
    data.lower -= 0.5;
    data.upper += 0.5;
  } else if (pad > 0) {
    const double p = (data.upper - data.lower) * pad;
    data.lower -= p;
    data.upper += p;
  }
  QCPRange r = data;
  if (control == MSC_MIN || control == MSC_MINMAX) r.lower = manMin;
  if (control == MSC_MAX || control == MSC_MINMAX) r.upper = manMax;
  if (!(r.upper > r.lower)) r.upper = r.lower + (control == MSC_AUTO ? 1.0 : std::max(1.0, std::fabs(r.lower) * 0.1));
  return r;
}

// Range of the X axis. With one end set by hand, the data give the other
// end where they reach beyond it, else the other manual value does where it
// lies on the far side: a chart whose points are all gaps, or that holds a
// single point, keeps the window it was given instead of the span made up
// for a range without data (a unit either side of a lone value, or a tenth
// of the manual end: years on a day-number axis).
QCPRange scaledX(int control, double manMin, double manMax, bool found, QCPRange data) {
  if (control == MSC_MIN) {
    const double end = found && data.upper > manMin ? data.upper : manMax;
    if (end > manMin) return QCPRange(manMin, end);
  } else if (control == MSC_MAX) {
    const double start = found && data.lower < manMax ? data.lower : manMin;
    if (start < manMax) return QCPRange(start, manMax);
  }
  return scaled(control, manMin, manMax, found, data, 0.0);
}

}  // namespace

// Sized in the chart's own pixels (the point size at the screen's resolution),
// so that a picture laid out here and drawn at another resolution (a printer,
// a PDF page) keeps its text in proportion with the rest of the chart.
QFont ChartControl::chartFont(double scale) const {
  QFont f = font();
  const double base = s_.fontSize == 0 ? 10.0 : s_.fontSize == 2 ? 7.5 : 8.5;
  f.setPixelSize(std::max(1, int(std::lround(base * scale * screenDpi() / 72.0))));
  return f;
}

double ChartControl::screenDpi() const {
  const int dpi = logicalDpiY();
  return dpi > 0 ? dpi : 96.0;
}

void ChartControl::buildLayout() {
  QCPLayoutGrid* grid = plot_->plotLayout();
  legend_ = plot_->legend;
  plot_->axisRect()->insetLayout()->take(legend_);
  grid->clear();
  grid->setRowSpacing(0);
  title_ = new QCPTextElement(plot_, QString());
  subtitle_ = new QCPTextElement(plot_, QString());
  panes_ = new QCPLayoutGrid;
  grid->addElement(0, 0, panes_);
  legend_->setVisible(true);  // the plot's own legend starts hidden
  legend_->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend_->setWrap(0);
  legend_->setBorderPen(Qt::NoPen);
  legend_->setBrush(Qt::NoBrush);
  legend_->setIconSize(22, 10);
  legend_->setColumnSpacing(14);
  legend_->setMargins(QMargins(4, 2, 4, 3));
  legend_->setLayer(QStringLiteral("legend"));
  title_->setMargins(QMargins(2, 3, 2, 0));
  subtitle_->setMargins(QMargins(2, 1, 2, 1));
  panes_->setRowSpacing(0);
  margins_ = new QCPMarginGroup(plot_);
  // Legend entries share the width of the plotting area, one row.
  legend_->setAutoMargins(QCP::msLeft | QCP::msRight);
  legend_->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
  plot_->setAutoAddPlottableToLegend(false);
  plot_->addLayer(QStringLiteral("cursor"), plot_->layer(QStringLiteral("overlay")), QCustomPlot::limBelow);
  cursorLayer_ = plot_->layer(QStringLiteral("cursor"));
  cursorLayer_->setMode(QCPLayer::lmBuffered);
}

// Axis of every subset: MultiAxesSubsets(a) consecutive subsets per axis;
// subsets left over go to the last axis.
std::vector<int> ChartControl::subsetAxes(int* axes) const {
  std::vector<int> of(std::size_t(subsets()), 0);
  int s = 0, a = 0;
  for (; a < int(s_.axes.size()) && s < subsets(); ++a) {
    const int n = s_.axes[std::size_t(a)].subsetCount;
    if (n <= 0) break;
    for (int k = 0; k < n && s < subsets(); ++k) of[std::size_t(s++)] = a;
  }
  const int count = std::max(1, a);
  for (; s < subsets(); ++s) of[std::size_t(s)] = count - 1;
  *axes = count;
  return of;
}

void ChartControl::reinitialize() {
  int axes = 1;
  axisOfSubset_ = subsetAxes(&axes);
  cursorMark_ = nullptr;
  cursorPrompt_ = nullptr;
  plot_->clearItems();
  legend_->clearItems();
  plot_->clearPlottables();
  buildPanes(axisOfSubset_, axes);
  for (const ChartVerticalLine& v : s_.verticalLines)
    for (QCPAxisRect* r : rects_) {
      auto* line = new QCPItemStraightLine(plot_);
      line->setClipAxisRect(r);
      line->setSelectable(false);
      line->setPen(ChartLinePen(v.lineType, v.color));
      for (QCPItemPosition* end : {line->point1, line->point2})
        end->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
      line->point1->setCoords(v.x, 0.0);
      line->point2->setCoords(v.x, 1.0);
    }

  title_->setText(s_.mainTitle);
  title_->setFont(chartFont(1.5));
  title_->setTextColor(s_.textColor);

  subtitle_->setText(s_.subTitle);
  subtitle_->setFont(chartFont(1.15));
  subtitle_->setTextColor(s_.textColor);

  plot_->setBackground(QBrush(s_.deskColor));

  buildLegend();
  arrangeRows();
  applyRanges(axisOfSubset_);
  for (auto& sub : s_.subsets) sub.dataChanged = false;
  // New points may leave the cursor's index on a point without a stop.
  s_.cursorPoint = stopAtOrNear(s_.cursorSubset, s_.cursorPoint);

  cursorMark_ = new QCPItemTracer(plot_);
  cursorMark_->setLayer(cursorLayer_);
  cursorMark_->setStyle(QCPItemTracer::tsSquare);
  cursorMark_->setSize(11);
  cursorMark_->setSelectable(false);
  cursorPrompt_ = new QCPItemText(plot_);
  cursorPrompt_->setLayer(cursorLayer_);
  cursorPrompt_->setSelectable(false);
  cursorPrompt_->setPadding(QMargins(3, 1, 3, 1));
  cursorPrompt_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  cursorPrompt_->setFont(chartFont(1.0));
  replotNow();
}

// The picture at the control's size, the cursor placed by the new layout. A
// chart without room (squeezed to nothing) draws at its next resize.
void ChartControl::replotNow(bool repaintNow) {
  plot_->setViewport(plot_->rect());
  if (!hasRoom()) return;
  plot_->replot(repaintNow ? QCustomPlot::rpImmediateRefresh : QCustomPlot::rpQueuedRefresh);
  // Ticks are made before a new size is laid out: once more with the size
  // the axes now have (a new step can change the margins, hence twice).
  for (int pass = 0; pass < 2 && ticksStale(); ++pass)
    plot_->replot(repaintNow ? QCustomPlot::rpImmediateRefresh : QCustomPlot::rpQueuedRefresh);
  updateCursorItems();
  cursorLayer_->replot();
}

bool ChartControl::hasRoom() const { return width() > 0 && height() > 0; }

bool ChartControl::ticksStale() const {
  for (const QCPAxisRect* r : rects_)
    for (const QCPAxis* a : {r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft)})
      if (const auto* t = dynamic_cast<const SpacedTicker*>(a->ticker().data()); t && t->stale()) return true;
  return false;
}

// The least height of a pane's plotting area that keeps it readable: at
// least 100 pixels and five lines of tick labels (so that its ticks, kept a
// label and a half apart, still label a few values), and its axis title
// (drawn upright) within its side.
int ChartControl::minimumPaneHeight(const QString& yLabel) const {
  constexpr int kLeastPlot = 100;
  const QFontMetrics fm(chartFont(1.0));
  return std::max({kLeastPlot, 5 * fm.height(), fm.horizontalAdvance(yLabel) + fm.height() / 2});
}

// Every row at its least height: titles, legend, each pane's least plotting
// area with its margins, and below the last pane the time axis with labels
// of two lines (date and time) and its title, however the labels read at
// the size last laid out.
int ChartControl::minimumContentHeight() const {
  int h = 0;
  for (const QCPLayoutElement* el : {static_cast<const QCPLayoutElement*>(title_),
                                     static_cast<const QCPLayoutElement*>(subtitle_),
                                     static_cast<const QCPLayoutElement*>(legend_)})
    if (el->layout()) h += el->minimumOuterSizeHint().height();
  for (std::size_t a = 0; a < rects_.size(); ++a) {
    const QCPAxisRect* r = rects_[a];
    int bottom = r->margins().bottom();
    if (a + 1 == rects_.size()) {
      const QCPAxis* x = r->axis(QCPAxis::atBottom);
      const int flags = Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignVCenter;
      int axis = x->padding() + x->offset() + std::max(0, x->tickLengthOut()) + x->tickLabelPadding() +
                 QFontMetrics(x->tickLabelFont()).boundingRect(0, 0, 0, 0, flags, QStringLiteral("0\n0")).height();
      if (!x->label().isEmpty())
        axis += x->labelPadding() + QFontMetrics(x->labelFont()).boundingRect(0, 0, 0, 0, flags, x->label()).height();
      bottom = std::max(bottom, axis);
    }
    h += minimumPaneHeight(s_.axes[std::min(a, s_.axes.size() - 1)].label) + r->margins().top() + bottom;
  }
  return h;
}

int ChartControl::minimumHeaderWidth() const {
  const QFontMetrics line(chartFont(1.0));
  const int titles = std::max(QFontMetrics(chartFont(1.5)).horizontalAdvance(s_.mainTitle),
                              QFontMetrics(chartFont(1.15)).horizontalAdvance(s_.subTitle));
  // The legend's one row starts in line with the panes: icon, text and
  // spacing of each entry.
  const QStringList texts = shownLegendTexts();
  if (texts.isEmpty()) return titles + 2 * cornerReserve_;
  int legend = valueAxisWidth() + 8 + std::max(cornerReserve_, 4);
  for (const QString& text : texts) legend += 22 + 4 + line.horizontalAdvance(text) + 14;
  return std::max(titles + 2 * cornerReserve_, legend);
}

int ChartControl::valueAxisWidth() const {
  const QFontMetrics line(chartFont(1.0));
  return 3 * line.height() + line.horizontalAdvance(QStringLiteral("-0000.0"));
}

int ChartControl::minimumTimeAxisWidth() const {
  // About four date labels side by side, beside the value axis's labels and
  // title.
  const QFontMetrics line(chartFont(1.0));
  return valueAxisWidth() + 4 * (line.horizontalAdvance(QStringLiteral("00 Mmm 0000")) + line.height());
}

void ChartControl::setCornerReserve(int pixels) {
  cornerReserve_ = std::max(0, pixels);
  keepLegendClearOfCorner(true);
}

void ChartControl::keepLegendClearOfCorner(bool onScreen) {
  if (onScreen && cornerReserve_ > 0) {
    legend_->setAutoMargins(QCP::msLeft);
    legend_->setMarginGroup(QCP::msRight, nullptr);
    QMargins m = legend_->margins();
    m.setRight(cornerReserve_);
    legend_->setMargins(m);
  } else {
    legend_->setAutoMargins(QCP::msLeft | QCP::msRight);
    legend_->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
  }
}

void ChartControl::buildPanes(const std::vector<int>& axisOfSubset, int axes) {
  panes_->clear();
  rects_.clear();
  const QFont f = chartFont(1.0);
  for (int a = 0; a < axes; ++a) {
    auto* r = new QCPAxisRect(plot_, true);
    panes_->addElement(a, 0, r);
    rects_.push_back(r);
    r->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    r->setBackground(QBrush(s_.graphBackColor));
    r->setRangeDrag(Qt::Orientations());
    r->setRangeZoom(Qt::Orientations());
    const ChartAxisSettings& as = s_.axes[std::min(std::size_t(a), s_.axes.size() - 1)];
    if (keepPanesReadable_) r->setMinimumSize(0, minimumPaneHeight(as.label));
    const bool last = a == axes - 1;
    QCPAxis* x = r->axis(QCPAxis::atBottom);
    QCPAxis* y = r->axis(QCPAxis::atLeft);
    r->axis(QCPAxis::atTop)->setVisible(true);
    r->axis(QCPAxis::atRight)->setVisible(true);
    for (auto* frame : {r->axis(QCPAxis::atTop), r->axis(QCPAxis::atRight)}) {
      frame->setTicks(false);
      frame->setTickLabels(false);
      frame->setBasePen(QPen(s_.graphForeColor));
    }
    if (s_.dateTimeMode == 1) x->setTicker(QSharedPointer<QCPAxisTicker>(new DayNumberTicker(x)));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new ValueTicker(y)));
    styleAxis(x, s_.xAxisColor, last && s_.showXAxis != 3);
    x->setTicks(true);
    x->setLabel(last && s_.showXAxis != 3 ? s_.xAxisLabel : QString());
    x->setLabelFont(f);
    x->setTickLabelFont(f);
    x->grid()->setVisible(s_.gridLineControl == GLC_BOTH || s_.gridLineControl == GLC_XAXIS);
    styleAxis(y, as.color, true);
    y->setLabel(as.label);
    y->setLabelFont(f);
    y->setTickLabelFont(f);
    y->grid()->setVisible(s_.gridLineControl == GLC_BOTH || s_.gridLineControl == GLC_YAXIS);
    y->grid()->setZeroLinePen(Qt::NoPen);
    if (!last) {
      r->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
      r->setMargins(QMargins(0, 0, 0, s_.multiAxesSeparators ? 2 : 0));
    }
  }
  ChartSeriesLook look;
  look.nullValue = float(s_.nullValue);
  look.plottingMethod = s_.plottingMethod;
  look.markPoints = s_.markDataPoints;
  look.symbolSize = symbolSize(s_.pointSize);
  for (int s = 0; s < subsets(); ++s) {
    QCPAxisRect* r = rects_[std::size_t(axisOfSubset[std::size_t(s)])];
    new ChartSeriesPlottable(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft),
                             &s_.subsets, std::size_t(s), look);
  }
}

QStringList ChartControl::shownLegendTexts() const {
  QStringList out;
  for (int i = 0; i < legend_->itemCount(); ++i)
    if (auto* item = qobject_cast<ChartLegendItem*>(legend_->item(i))) out << item->text();
  return out;
}

void ChartControl::buildLegend() {
  legend_->setFont(chartFont(1.0));
  std::vector<int> shown;
  if (s_.subsetsToLegend.empty()) {
    for (int s = 0; s < subsets(); ++s) shown.push_back(s);
  } else if (s_.subsetsToLegend.front() >= 0) {
    for (int s : s_.subsetsToLegend)
      if (s >= 0 && s < subsets()) shown.push_back(s);
  }
  for (int s : shown) {
    auto* pl = static_cast<ChartSeriesPlottable*>(plot_->plottable(s));
    legend_->addItem(new ChartLegendItem(legend_, s, subsetLabels(s), s_.textColor,
                                         [pl](QCPPainter* p, const QRectF& r) { pl->drawLegendIconAt(p, r); }));
  }
  if (s_.showAnnotations) {
    const double size = symbolSize(s_.pointSize);
    for (const ChartAnnotationLine& a : s_.annotations) {
      ChartLegendItem::IconPainter icon;
      if (a.type >= 1 && a.type <= 12) {
        icon = [a, size](QCPPainter* p, const QRectF& r) { DrawChartSymbol(p, r.center(), a.type - 1, a.color, size); };
      } else if (a.type >= 38 && a.type <= 44) {
        icon = [a](QCPPainter* p, const QRectF& r) {
          p->setPen(ChartLinePen(a.type - 38, a.color));
          p->drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y()));
        };
      }
      legend_->addItem(new ChartLegendItem(legend_, -1, a.text, s_.textColor, icon));
    }
  }
}

// Rows of the chart from the top: title, subtitle, legend, the panes. An
// empty row is left out of the layout altogether (hidden elements would
// still take their room).
void ChartControl::arrangeRows() {
  QCPLayoutGrid* grid = plot_->plotLayout();
  for (QCPLayoutElement* el : {static_cast<QCPLayoutElement*>(title_), static_cast<QCPLayoutElement*>(subtitle_),
                               static_cast<QCPLayoutElement*>(legend_), static_cast<QCPLayoutElement*>(panes_)})
    if (el->layout() == grid) grid->take(el);
  grid->simplify();
  int row = 0;
  auto add = [&](QCPLayoutElement* el, bool shown) {
    if (!shown) return;
    grid->addElement(row, 0, el);
    grid->setRowStretchFactor(row++, el == panes_ ? 1.0 : 0.001);
  };
  add(title_, !s_.mainTitle.isEmpty());
  add(subtitle_, !s_.subTitle.isEmpty());
  add(legend_, legend_->itemCount() > 0);
  add(panes_, true);
}

void ChartControl::applyRanges(const std::vector<int>& axisOfSubset) {
  // Plain bounds: a QCPRange would swap an empty (max, -max) start.
  constexpr double kBig = std::numeric_limits<double>::max();
  bool anyX = false;
  double xlo = kBig, xhi = -kBig;
  std::vector<double> ylo(rects_.size(), kBig), yhi(rects_.size(), -kBig);
  std::vector<bool> anyY(rects_.size(), false);
  for (int s = 0; s < plot_->plottableCount(); ++s) {
    bool found = false;
    const QCPRange k = plot_->plottable(s)->getKeyRange(found);
    if (!found) continue;
    const QCPRange v = plot_->plottable(s)->getValueRange(found);
    const std::size_t a = std::size_t(axisOfSubset[std::size_t(s)]);
    xlo = std::min(xlo, k.lower);
    xhi = std::max(xhi, k.upper);
    ylo[a] = std::min(ylo[a], v.lower);
    yhi[a] = std::max(yhi[a], v.upper);
    anyX = true;
    anyY[a] = true;
  }
  const QCPRange xr = anyX ? QCPRange(xlo, xhi) : QCPRange();
  const QCPRange x = scaledX(s_.scaleControlX, s_.manualMinX, s_.manualMaxX, anyX, xr);
  for (std::size_t a = 0; a < rects_.size(); ++a) {
    const ChartAxisSettings& as = s_.axes[std::min(a, s_.axes.size() - 1)];
    rects_[a]->axis(QCPAxis::atBottom)->setRange(x);
    rects_[a]->axis(QCPAxis::atLeft)->setRange(scaled(as.scaleControl, as.manualMin, as.manualMax, anyY[a], anyY[a] ? QCPRange(ylo[a], yhi[a]) : QCPRange(), 0.05));
  }
}

int ChartControl::axisCount() const { return int(rects_.size()); }

QRect ChartControl::paneRect(int a) const {
  if (a < 0 || a >= axisCount()) return QRect();
  return rects_[std::size_t(a)]->rect().translated(plot_->pos());
}

namespace {

QRect textArea(const QCPTextElement* el, const QPoint& at) {
  if (!el || !el->layout() || el->text().isEmpty()) return QRect();
  const QRect row = el->outerRect();
  const int width = std::min(row.width(), QFontMetrics(el->font()).horizontalAdvance(el->text()) + 4);
  return QRect(row.center().x() - width / 2, row.top(), width, row.height()).translated(at);
}

}  // namespace

QRect ChartControl::titleArea() const { return textArea(title_, plot_->pos()); }
QRect ChartControl::subtitleArea() const { return textArea(subtitle_, plot_->pos()); }

double ChartControl::visibleMinX() const { return rects_.front()->axis(QCPAxis::atBottom)->range().lower; }
double ChartControl::visibleMaxX() const { return rects_.front()->axis(QCPAxis::atBottom)->range().upper; }
double ChartControl::visibleMinY(int a) const {
  return a >= 0 && a < axisCount() ? rects_[std::size_t(a)]->axis(QCPAxis::atLeft)->range().lower : 0.0;
}
double ChartControl::visibleMaxY(int a) const {
  return a >= 0 && a < axisCount() ? rects_[std::size_t(a)]->axis(QCPAxis::atLeft)->range().upper : 0.0;
}

QStringList ChartControl::xTickLabels() const {
  QStringList out;
  for (const QString& s : rects_.back()->axis(QCPAxis::atBottom)->tickVectorLabels()) out << s;
  return out;
}

QPoint ChartControl::pointPosition(int s, int p) const {
  if (!subset(s) || p < 0 || p >= subsetPoints(s) || std::size_t(s) >= axisOfSubset_.size()) return QPoint(-1, -1);
  const QCPAxisRect* r = rects_[std::size_t(axisOfSubset_[std::size_t(s)])];
  const double px = r->axis(QCPAxis::atBottom)->coordToPixel(xData(s, p));
  const double py = r->axis(QCPAxis::atLeft)->coordToPixel(yData(s, p));
  return QPoint(int(std::lround(px)), int(std::lround(py))) + plot_->pos();
}

}  // namespace zurozi
