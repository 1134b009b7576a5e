/*
 * Builds ChartControl, handles its resizing and implements its property accessors over the state
 * s_. Setters only write into s_ and mark subsets dataChanged; the picture changes only through
 * reinitialize and replotNow. A subset's arrays grow on demand through growSubset, which keeps x,
 * y and any optional colour and stop arrays the same length. Getters given an index that does not
 * exist return neutral values (the null value, 0, an invalid colour) instead of failing. Cursor
 * stops lie over the points: stopXData and stopYData fall back to a point's own values, and
 * isCursorStop and nextCursorStop search those stops.
 */
#include "platform/chartcontrol.h"

#include <QDialog>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {
namespace {

ChartControl::DialogRunner& dialogRunner() {
  // One runner shared by every control; it stays empty until setDialogRunner sets it.
  static ChartControl::DialogRunner runner;
  return runner;
}

// Grows v with default elements until index i exists, then returns that element. Callers pass only
// non-negative i. Example: for size 2 and i 4, v is resized to 5.
template <typename T>
T& grownAt(std::vector<T>& v, int i) {
  if (std::size_t(i) >= v.size()) v.resize(std::size_t(i) + 1);
  return v[std::size_t(i)];
}

}  // namespace

ChartControl::ChartControl(QWidget* parent) : QWidget(parent) {
  // The control takes focus and the plot refuses it, so key presses reach the control's
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  plot_ = new QCustomPlot(this);
  plot_->setFocusPolicy(Qt::NoFocus);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setGeometry(rect());
  buildLayout();
  // Mouse events arrive from the inner plot, not from the control itself.
  connect(plot_, &QCustomPlot::mousePress, this, &ChartControl::onMousePress);
  connect(plot_, &QCustomPlot::mouseMove, this, &ChartControl::onMouseMove);
  connect(plot_, &QCustomPlot::mouseRelease, this, &ChartControl::onMouseRelease);
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, &ChartControl::onMouseDoubleClick);
  // The control starts with one subset, so subset 0 exists before reinitialize builds the picture.
  setSubsets(1);
  reinitialize();
}

ChartControl::~ChartControl() {
  // Rows left out of the layout are not deleted with the plot.
  for (QCPLayoutElement* el : {static_cast<QCPLayoutElement*>(title_), static_cast<QCPLayoutElement*>(subtitle_),
                               static_cast<QCPLayoutElement*>(legend_)})
    if (el && !el->layout()) delete el;
}

// The plot fills the control; its layout follows at once, so that positions
// read back (paneRect, pointPosition) match the new size without waiting
// for the event loop.
// A control squeezed to nothing (a window shrunk to its title bar) keeps its
// plot hidden at the last size, so nothing paints into an empty picture.
void ChartControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Visibility is set before the early return, so a plot hidden while the control was squeezed
  // shows again once there is room.
  plot_->setVisible(hasRoom());
  if (!hasRoom()) return;
  plot_->setGeometry(rect());
  // Drawn now, shown with the next paint: painting inside a resize of an MDI
  // window would be lost.
  replotNow(false);
}

void ChartControl::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

int ChartControl::runDialog(QDialog& dlg) {
  // When a runner is set, it replaces exec and its result is returned.
  if (dialogRunner()) return dialogRunner()(dlg);
  return dlg.exec();
}

void ChartControl::setState(const ChartState& s) {
  s_ = s;
  // Every subset is marked changed, since the data of the new state has not been drawn yet.
  for (auto& sub : s_.subsets) sub.dataChanged = true;
}

// --- subsets and points

ChartSubset* ChartControl::subset(int s) {
  // Returns null for any index outside the subsets; every accessor below relies on this.
  return s >= 0 && s < subsets() ? &s_.subsets[std::size_t(s)] : nullptr;
}
const ChartSubset* ChartControl::subset(int s) const {
  return s >= 0 && s < subsets() ? &s_.subsets[std::size_t(s)] : nullptr;
}

void ChartControl::growSubset(ChartSubset& sub, int n) const {
  // Arrays only ever grow. After a count is lowered, values past the count stay stored and come
  // back into view if the count rises again.
  if (std::size_t(n) > sub.y.size()) {
    sub.x.resize(std::size_t(n), 0.0);
    sub.y.resize(std::size_t(n), std::numeric_limits<float>::quiet_NaN());  // never written: a gap
    // Optional arrays are resized only once they are in use; empty ones stay empty.
    if (!sub.pointColors.empty()) sub.pointColors.resize(std::size_t(n), 0);
    if (!sub.stopX.empty()) {
      sub.stopX.resize(std::size_t(n), std::numeric_limits<double>::quiet_NaN());
      sub.stopY.resize(std::size_t(n), 0.0f);
    }
  }
}

void ChartControl::setSubsets(int n) {
  n = std::max(0, n);
  // New subsets take subset 0's point count. Example: with three subsets of 10 points,
  // setSubsets(5) gives subsets 3 and 4 ten gap points each. Subsets cut off by a smaller n lose
  // their data.
  const int keep = points();
  const std::size_t old = s_.subsets.size();
  s_.subsets.resize(std::size_t(n));
  for (std::size_t i = old; i < s_.subsets.size(); ++i) {
    growSubset(s_.subsets[i], keep);
    s_.subsets[i].count = keep;
  }
}

void ChartControl::setPoints(int n) {
  for (int s = 0; s < subsets(); ++s) setSubsetPoints(s, n);
}

// Reads subset 0 only; other subsets may hold different counts after setSubsetPoints.
int ChartControl::points() const { return s_.subsets.empty() ? 0 : s_.subsets.front().count; }

void ChartControl::setSubsetPoints(int s, int n) {
  ChartSubset* sub = subset(s);
  if (!sub) return;
  n = std::max(0, n);
  growSubset(*sub, n);
  sub->count = n;
  sub->dataChanged = true;
}

int ChartControl::subsetPoints(int s) const {
  const ChartSubset* sub = subset(s);
  return sub ? sub->count : 0;
}

bool ChartControl::setYData(int s, int p, double v) {
  ChartSubset* sub = subset(s);
  if (!sub || p < 0) return false;
  // Writing past the count grows the subset to p+1 points, and the points skipped become gaps.
  // Example: with count 3, setYData(s, 6, v) gives count 7 with points 3 to 5 set to NaN.
  if (p >= sub->count) setSubsetPoints(s, p + 1);
  // Y values are kept as float, so a double loses precision here.
  sub->y[std::size_t(p)] = float(v);
  sub->dataChanged = true;
  return true;
}

double ChartControl::yData(int s, int p) const {
  const ChartSubset* sub = subset(s);
  // Out-of-range points and NaN gaps both read as the null value.
  if (!sub || p < 0 || p >= sub->count || std::isnan(sub->y[std::size_t(p)])) return s_.nullValue;
  return sub->y[std::size_t(p)];
}

bool ChartControl::setXData(int s, int p, double x) {
  ChartSubset* sub = subset(s);
  if (!sub || p < 0) return false;
  if (p >= sub->count) setSubsetPoints(s, p + 1);
  sub->x[std::size_t(p)] = x;
  sub->dataChanged = true;
  return true;
}

double ChartControl::xData(int s, int p) const {
  const ChartSubset* sub = subset(s);
  if (!sub || p < 0 || p >= sub->count) return 0.0;
  return sub->x[std::size_t(p)];
}

bool ChartControl::setPointColors(int s, int p, const QColor& c) {
  ChartSubset* sub = subset(s);
  if (!sub || p < 0) return false;
  if (p >= sub->count) setSubsetPoints(s, p + 1);
  // The colour array is created on the first use, sized to match y.
  if (sub->pointColors.size() < sub->y.size()) sub->pointColors.resize(sub->y.size(), 0);
  // rgb() always has alpha 255, so a stored 0 (alpha 0) can only mean a point with no colour of
  // its own.
  sub->pointColors[std::size_t(p)] = c.rgb();  // opaque: alpha 0 means "not set"
  return true;
}

QColor ChartControl::pointColors(int s, int p) const {
  const ChartSubset* sub = subset(s);
  if (!sub) return QColor();
  if (p >= 0 && std::size_t(p) < sub->pointColors.size() && qAlpha(sub->pointColors[std::size_t(p)]) != 0)
    return QColor::fromRgb(sub->pointColors[std::size_t(p)]);
  return sub->color;
}

// --- cursor stops

bool ChartControl::setCursorStop(int s, int p, double x, double y) {
  ChartSubset* sub = subset(s);
  if (!sub || p < 0) return false;
  if (p >= sub->count) setSubsetPoints(s, p + 1);
  // The stop arrays are created on the first use. A NaN in stopX marks a point with no sample of
  // its own.
  if (sub->stopX.size() < sub->y.size()) {
    sub->stopX.resize(sub->y.size(), std::numeric_limits<double>::quiet_NaN());
    sub->stopY.resize(sub->y.size(), 0.0f);
  }
  sub->stopX[std::size_t(p)] = x;
  sub->stopY[std::size_t(p)] = float(y);
  return true;
}

double ChartControl::stopXData(int s, int p) const {
  const ChartSubset* sub = subset(s);
  if (!sub || p < 0 || p >= sub->count) return 0.0;
  const std::size_t i = std::size_t(p);
  // The stop's own x is used only when it has a sample and its y is not the null value; otherwise
  // the point's own x is used.
  if (i < sub->stopX.size() && !std::isnan(sub->stopX[i]) && sub->stopY[i] != float(s_.nullValue))
    return sub->stopX[i];
  return sub->x[i];
}

double ChartControl::stopYData(int s, int p) const {
  const ChartSubset* sub = subset(s);
  if (!sub || p < 0 || p >= sub->count) return s_.nullValue;
  // The stop's y when the point has a sample of its own, else the point's y; NaN is returned as
  // the null value.
  const float y = std::size_t(p) < sub->stopX.size() && !std::isnan(sub->stopX[std::size_t(p)])
                      ? sub->stopY[std::size_t(p)]
                      : sub->y[std::size_t(p)];
  return std::isnan(y) ? s_.nullValue : double(y);
}

bool ChartControl::isCursorStop(int s, int p) const {
  const ChartSubset* sub = subset(s);
  // Both sides are compared as float, because stop y values are stored as float and a double null
  // value might not match them exactly.
  return sub && p >= 0 && p < sub->count && float(stopYData(s, p)) != float(s_.nullValue);
}

int ChartControl::nextCursorStop(int s, int from, int step) const {
  const int n = subsetPoints(s);
  // A step of 0 would never move, so it returns -1 at once.
  if (step == 0) return -1;
  // The clamp lets from -1 with +1 start at point 0, and from n with -1 start at n-1.
  for (int p = std::clamp(from, -1, n) + step; p >= 0 && p < n; p += step)
    if (isCursorStop(s, p)) return p;
  return -1;
}

int ChartControl::stopAtOrNear(int s, int p) const {
  if (isCursorStop(s, p)) return p;
  const int n = subsetPoints(s);
  // An empty subset returns p unchanged.
  if (n <= 0) return p;
  const int from = std::clamp(p, -1, n);
  int q = nextCursorStop(s, from, +1);
  // Searches forward first and backward only when nothing lies ahead.
  if (q < 0) q = nextCursorStop(s, from, -1);
  return q < 0 ? p : q;
}

// --- subset look

void ChartControl::setSubsetColors(int s, const QColor& c) {
  if (ChartSubset* sub = subset(s)) sub->color = c;
}
QColor ChartControl::subsetColors(int s) const {
  const ChartSubset* sub = subset(s);
  return sub ? sub->color : QColor();
}
void ChartControl::setSubsetLineTypes(int s, int t) {
  if (ChartSubset* sub = subset(s)) sub->lineType = t;
}
int ChartControl::subsetLineTypes(int s) const {
  const ChartSubset* sub = subset(s);
  return sub ? sub->lineType : 0;
}
void ChartControl::setSubsetPointTypes(int s, int t) {
  if (ChartSubset* sub = subset(s)) sub->pointType = t;
}
int ChartControl::subsetPointTypes(int s) const {
  const ChartSubset* sub = subset(s);
  return sub ? sub->pointType : 0;
}
void ChartControl::setSubsetLabels(int s, const QString& label) {
  if (ChartSubset* sub = subset(s)) sub->label = label;
}
QString ChartControl::subsetLabels(int s) const {
  const ChartSubset* sub = subset(s);
  return sub ? sub->label : QString();
}

void ChartControl::setSubsetsToLegend(int index, int s) {
  // Writing an index past the end grows the list, and the entries in between become 0.
  if (index >= 0) grownAt(s_.subsetsToLegend, index) = s;
}
int ChartControl::subsetsToLegend(int index) const {
  return index >= 0 && std::size_t(index) < s_.subsetsToLegend.size() ? s_.subsetsToLegend[std::size_t(index)] : 0;
}

void ChartControl::setMultiAxesSubsets(int a, int count) {
  // Setting axis a creates any missing axes up to a with default settings.
  if (a >= 0) grownAt(s_.axes, a).subsetCount = count;
}
int ChartControl::multiAxesSubsets(int a) const {
  return a >= 0 && std::size_t(a) < s_.axes.size() ? s_.axes[std::size_t(a)].subsetCount : 0;
}

// --- axes

void ChartControl::setWorkingAxis(int a) {
  // A negative axis becomes 0. The entry is created at once, so the const axis() finds it.
  s_.workingAxis = std::max(0, a);
  grownAt(s_.axes, s_.workingAxis);
}
ChartAxisSettings& ChartControl::axis() { return grownAt(s_.axes, s_.workingAxis); }
const ChartAxisSettings& ChartControl::axis() const {
  static const ChartAxisSettings none;
  // The const form never grows the list; for a missing axis it returns a shared default.
  return std::size_t(s_.workingAxis) < s_.axes.size() ? s_.axes[std::size_t(s_.workingAxis)] : none;
}

// --- cursor

void ChartControl::setCursorSubset(int s) {
  // Moves only when the value changes, whereas setCursor always calls moveCursorTo.
  if (s != s_.cursorSubset) moveCursorTo(s, s_.cursorPoint);
}
void ChartControl::setCursorPoint(int p) {
  if (p != s_.cursorPoint) moveCursorTo(s_.cursorSubset, p);
}
void ChartControl::setCursor(int s, int p) { moveCursorTo(s, p); }

// --- legend annotations

void ChartControl::resetLegend() {
  // An empty subsetsToLegend means every subset is listed.
  s_.subsetsToLegend.clear();
  s_.annotations.clear();
}

void ChartControl::setLegendAnnotationText(int i, const QString& t) {
  if (i >= 0) grownAt(s_.annotations, i).text = t;
}
QString ChartControl::legendAnnotationText(int i) const {
  return i >= 0 && std::size_t(i) < s_.annotations.size() ? s_.annotations[std::size_t(i)].text : QString();
}
void ChartControl::setLegendAnnotationColor(int i, const QColor& c) {
  if (i >= 0) grownAt(s_.annotations, i).color = c;
}
QColor ChartControl::legendAnnotationColor(int i) const {
  return i >= 0 && std::size_t(i) < s_.annotations.size() ? s_.annotations[std::size_t(i)].color : QColor();
}
void ChartControl::setLegendAnnotationType(int i, int t) {
  if (i >= 0) grownAt(s_.annotations, i).type = t;
}
int ChartControl::legendAnnotationType(int i) const {
  return i >= 0 && std::size_t(i) < s_.annotations.size() ? s_.annotations[std::size_t(i)].type : 0;
}
void ChartControl::setLegendAnnotationAxis(int i, int a) {
  if (i >= 0) grownAt(s_.annotations, i).axis = a;
}
int ChartControl::legendAnnotationAxis(int i) const {
  return i >= 0 && std::size_t(i) < s_.annotations.size() ? s_.annotations[std::size_t(i)].axis : 0;
}

}  // namespace zurozi
