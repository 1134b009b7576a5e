/*
 * A strip-chart widget that keeps the last PointCount readings of one measure in a sliding window
 * and plots them over the five minutes ending at the newest reading. After Form_Load has
 * configured the chart, the owner feeds it through ClearGraph, IniGraph, LoadNowPoint (a reading
 * arrived) and LoadLastPoint (none arrived, so the previous value repeats). Each load shifts the
 * points left, and repeated_ and lastReading_ record which points are repeats and when the last
 * real reading came. Update converts the stored values when the unit changes, rescales Y and
 * refreshes the titles and the values panel. redraw recolours the repeats and reinitialises the
 * chart.
 */
#include "logger/ui/frm_realtime.h"

#include "core/axisrange.h"
#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/units.h"
#include "logger/ui/frm_datapackrt.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/palette.h"
#include "platform/twips.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>
#include <limits>

namespace zurozi {
namespace {

// Day numbers count whole days, so five minutes is 5 of the 1440 minutes in a day; kLastPoint (29)
// indexes the newest point.
constexpr double kFiveMinutes = 5.0 / 1440.0;
constexpr int kLastPoint = frm_RealTime::PointCount - 1;

double NowDay() { return toDayNumber(QDateTime::currentDateTime()); }

// The name the Window menu lists a chart by (its frame shows no caption):
// the quantity it shows; the logger's temperature is measure 10.
QString ChartWindowName(std::int16_t measure) {
  return QStringLiteral("Real Time ") +
         (measure == measure::DeltaTemp ? QStringLiteral("Temperature") : MeasurementName(measure));
}

// Both sides are narrowed to float, so a NoValue written through a float cast, as IniGraph and
// LoadNowPoint do, still matches when it is read back as a double.
bool IsGap(double v) { return float(v) == float(frm_RealTime::NoValue); }

// The plot frame as fractions of the chart: left, right, top, bottom.
struct Frame {
  double left, right, top, bottom;
};
// RTGraph_MouseMove uses these fractions to map the mouse onto points; in the main view the plot
// spans 10% to 92% of the chart's width.
constexpr Frame kMainFrame{0.1, 0.92, 0.05, 0.91};
constexpr Frame kSmallFrame{0.12, 0.9, 0.02, 0.95};

// Repeated points and the mark of the last reading take the colour of the
// status window's banner (light yellow; dark yellow on the white chart).
QColor SilentColour() { return PaletteColor(CurrentSettings().HighContrastGraphs ? 6 : 14); }

}  // namespace

// Builds the hidden chart and a three-row panel of caption, value and unit; the chart is sized and
// shown only by Form_Resize.
frm_RealTime::frm_RealTime(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frm_RealTime"));
  graph_ = new ChartControl(this);
  graph_->setObjectName(QStringLiteral("RTGraph"));
  graph_->move(0, 0);
  graph_->hide();
  values_ = new QFrame(this);
  values_->setObjectName(QStringLiteral("ssp_RTvalues"));
  auto* grid = new QGridLayout(values_);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setSpacing(1);
  const char* captions[3] = {"Level:", "Velocity:", "Temperature:"};
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(8.25);
  for (int row = 0; row < 3; ++row) {
    captions_[row] = new QLabel(QString::fromLatin1(captions[row]), values_);
    valueLabels_[row] = new QLabel(values_);
    valueLabels_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitLabels_[row] = new QLabel(values_);
    for (QLabel* l : {captions_[row], valueLabels_[row], unitLabels_[row]}) l->setFont(bold);
    grid->addWidget(captions_[row], row, 0);
    grid->addWidget(valueLabels_[row], row, 1);
    grid->addWidget(unitLabels_[row], row, 2);
  }
  // Room for a value and a unit of the widest kind.
  const QFontMetrics fm(bold);
  for (int row = 0; row < 3; ++row) {
    // Sample strings of the widest value and unit reserve the column widths, so changing texts
    // never resize the panel.
    valueLabels_[row]->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("-8888.888")));
    unitLabels_[row]->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("USG/min")));
  }
  // The size in twips grows to the grid's size hint, so large fonts still fit.
  values_->setFixedSize(QSize(TwipsToPixels(2595, this), TwipsToPixels(795, this)).expandedTo(grid->sizeHint()));
  connect(graph_, &ChartControl::DblClick, this, &frm_RealTime::RTGraph_DblClick);
  connect(graph_, &ChartControl::MouseMove, this, &frm_RealTime::RTGraph_MouseMove);
  setFocusPolicy(Qt::StrongFocus);
}

float frm_RealTime::yData(int i) const { return float(graph_->yData(0, i)); }
double frm_RealTime::xData(int i) const { return graph_->xDataII(0, i); }

// This stays 0 until a repeat is the newest point; a real reading clears the flag, and a repeat of
// a gap is never flagged.
double frm_RealTime::silentSince() const { return repeated_[kLastPoint] ? lastReading_ : 0.0; }

void frm_RealTime::Form_Load() {
  QApplication::restoreOverrideCursor();
  setWindowTitle(ChartWindowName(Measure));
  ChartControl& g = *graph_;
  g.setWorkingAxis(0);
  // Points holding NoValue are treated by the chart as nulls, so gaps are not plotted.
  g.setNullDataValueY(NoValue);
  g.setCursorMode(CM_DATASQUARE);
  g.setCursorPromptStyle(3);
  g.setMouseCursorControl(true);
  g.setSubsets(1);
  g.setPoints(PointCount);
  g.setGridLineControl(GLC_NONE);
  g.setDataShadows(0);
  g.setAllowZooming(AZ_NONE);
  g.setZoomInterfaceOnly(1);
  g.setMultiAxesSeparators(1);
  g.setMarkDataPoints(true);
  g.setAllowDataHotSpots(false);
  g.setSubsetByPoint(false);
  g.setUsingXDataII(true);
  g.setDateTimeMode(1);
  g.setMultiAxesSubsets(0, g.subsets());
  g.setPlottingMethod(PM_POINTS_PLUS_LINE);
  g.setPlottingMethodII(PM_POINTS_PLUS_LINE);
  g.setSubsetLineTypes(0, LT_THIN_SOLID);
  g.setSubsetsToLegend(0, -1);
  g.setManualScaleControlY(MSC_MINMAX);
  g.setManualScaleControlX(MSC_MIN);
  // The time axis starts as the five minutes ending now; ClearGraph and each load later move it
  // with setXWindow.
  const double now = NowDay();
  g.setManualMinX(now - kFiveMinutes);
  g.setManualMaxX(now);
  g.setAutoScaleData(false);
  g.setYAxisScaleControl(1);
  applyColours();
  if (MyRTMaster && MyRTMaster->skin == 61) values_->hide();
  values_->raise();
}

// High contrast gives black on white, otherwise white on black.
void frm_RealTime::applyColours() {
  const bool high = CurrentSettings().HighContrastGraphs;
  const QColor black = PaletteColor(0), white = PaletteColor(15);
  const QColor fore = high ? black : white, back = high ? white : black;
  ChartControl& g = *graph_;
  g.setPointSize(high ? 1 : 0);
  g.setGraphBackColor(back);
  g.setGraphForeColor(fore);
  g.setSubsetLineTypes(0, LT_THICK_SOLID);
  g.setDeskColor(back);
  g.setShadowColor(back);
  g.setTextColor(fore);
  g.setXAxisColor(fore);
  g.setYAxisColor(fore);
  QPalette p = values_->palette();
  p.setColor(QPalette::Window, back);
  p.setColor(QPalette::WindowText, fore);
  values_->setPalette(p);
  values_->setAutoFillBackground(true);
  QPalette own = palette();
  own.setColor(QPalette::Window, back);
  setPalette(own);
  setAutoFillBackground(true);
  // In normal contrast each caption then takes its own palette colour, replacing the foreground
  // the loop has just set.
  const int captionColours[3] = {11, 10, 12};
  for (int row = 0; row < 3; ++row) {
    for (QLabel* l : {valueLabels_[row], unitLabels_[row], captions_[row]}) {
      QPalette lp = l->palette();
      lp.setColor(QPalette::WindowText, fore);
      l->setPalette(lp);
    }
    if (!high) {
      QPalette lp = captions_[row]->palette();
      lp.setColor(QPalette::WindowText, PaletteColor(captionColours[row]));
      captions_[row]->setPalette(lp);
    }
  }
}

// Y is pinned at 0..2 because Update leaves the scale alone while every point is a gap.
void frm_RealTime::ClearGraph() {
  // Empty points: the time axis shows the five minutes up to now until the
  // first reading comes.
  const double now = NowDay();
  for (int i = 0; i < PointCount; ++i) {
    graph_->setYData(0, i, NoValue);
    // Every empty point sits at the window's start, the left edge.
    graph_->setXDataII(0, i, now - kFiveMinutes);
  }
  repeated_.fill(false);
  lastReading_ = 0.0;
  setXWindow(now);
  graph_->setManualMaxY(2);
  graph_->setManualMinY(0);
  Update();
  redraw();
}

void frm_RealTime::setXWindow(double end) {
  graph_->setManualMinX(end - kFiveMinutes);
  graph_->setManualMaxX(end);
}

// Sets only the newest point, without shifting; the other points keep their values.
void frm_RealTime::IniGraph(double cnt) {
  graph_->setYData(0, kLastPoint, float(cnt));
  graph_->setXDataII(0, kLastPoint, NowDay());
  repeated_[kLastPoint] = false;
  lastReading_ = graph_->xDataII(0, kLastPoint);
  setXWindow(graph_->xDataII(0, kLastPoint));
  Update();
  redraw();
}

// Drops point 0 and moves each point one step left, flag included. The newest slot keeps a copy of
// its old value until the caller overwrites it.
void frm_RealTime::shift() {
  for (int i = 1; i < PointCount; ++i) {
    graph_->setYData(0, i - 1, graph_->yData(0, i));
    graph_->setXDataII(0, i - 1, graph_->xDataII(0, i));
    repeated_[std::size_t(i - 1)] = repeated_[std::size_t(i)];
  }
}

void frm_RealTime::LoadNowPoint(double datapnt) {
  shift();
  graph_->setYData(0, kLastPoint, float(datapnt));
  graph_->setXDataII(0, kLastPoint, NowDay());
  repeated_[kLastPoint] = false;
  lastReading_ = graph_->xDataII(0, kLastPoint);
  setXWindow(graph_->xDataII(0, kLastPoint));
  LastData = float(datapnt);
  Update();
  redraw();
}

// After the shift, index 28 holds the newest point that was there before, and its value is copied
// forward. lastReading_ is not touched, so silentSince keeps reporting the time of the last real
// reading.
void frm_RealTime::LoadLastPoint() {
  shift();
  const double last = graph_->yData(0, kLastPoint - 1);
  graph_->setYData(0, kLastPoint, last);
  graph_->setXDataII(0, kLastPoint, NowDay());
  // Before the first reading there is nothing to repeat: the gap goes on.
  repeated_[kLastPoint] = !IsGap(last);
  setXWindow(graph_->xDataII(0, kLastPoint));
  Update();
  redraw();
}

void frm_RealTime::Update() {
  MeasureLabel = MeasurementName(Measure);
  UnitsLabel = UnitLabel(Measure, Unit);
  const auto& sites = CurrentSensorRegistry().sites;
  // A site index out of range gives an empty name, so the title then starts with a space.
  const QString name = Site >= 0 && std::size_t(Site) < sites.size() ? sites[std::size_t(Site)].Name : QString();
  MyMainTitle = name + QLatin1Char(' ') + MeasureLabel;
  MyLeftAxisLabel = UnitsLabel;
  ChartControl& g = *graph_;
  if (SmallView) {
    // A small view names what it shows and its unit in a one-line title.
    g.setMainTitle(MeasureLabel + QStringLiteral(" (") + UnitsLabel + QLatin1Char(')'));
    g.setYAxisLabel({});
    g.setXAxisLabel({});
    g.setSubTitle({});
    g.setSubsetLabels(0, {});
    g.setCursorMode(CM_NOCURSOR);
  } else {
    g.setMainTitle(MyMainTitle);
    g.setYAxisLabel(MyLeftAxisLabel);
    g.setXAxisLabel(QStringLiteral("Date & Time"));
    // While no reading comes, the sub title says since when.
    QString sub = MySubTitle;
    if (const double since = silentSince(); since > 0) {
      if (!sub.isEmpty()) sub += QStringLiteral("   ");
      sub += QStringLiteral("No reading since ") + fromDayNumber(since).toString(QStringLiteral("hh:mm:ss"));
    }
    g.setSubTitle(sub);
    g.setSubsetLabels(0, MyLeftAxisLabel);
    g.setCursorMode(CM_DATASQUARE);
    if (MyRTMaster) {
      // No values until the logger has sent a reading.
      const bool known = MyRTMaster->HasReading();
      auto value = [known](float v, int decimals) {
        return known ? QString::number(double(v), 'f', decimals) : QString();
      };
      valueLabels_[0]->setText(value(MyRTMaster->CurrentLevel, 3));
      valueLabels_[1]->setText(value(MyRTMaster->CurrentVelocity, 3));
      valueLabels_[2]->setText(value(MyRTMaster->CurrentTemperature, 1));
      frm_RealTime* charts[3] = {MyRTMaster->RTLevel, MyRTMaster->RTVelocity, MyRTMaster->RTTemperature};
      // The units each chart is set to now: a chart not yet updated still
      // holds the label of its former units.
      for (int row = 0; row < 3; ++row)
        if (charts[row]) unitLabels_[row]->setText(UnitLabel(charts[row]->Measure, charts[row]->Unit));
    }
  }
  // The ratio of the new unit's factor to the old one is applied once to the stored values.
  // LastUnits then takes Unit, so a later Update does not convert them again.
  const float ratio = UnitFactor(Measure, Unit) / UnitFactor(Measure, LastUnits);
  // While every point is a gap, maximum stays below minimum and the Y scale is left as it was.
  float maximum = -1e20f, minimum = 1e20f;
  for (int i = 0; i < PointCount; ++i) {
    float v = float(g.yData(0, i));
    if (IsGap(v)) continue;
    if (LastUnits != Unit) {
      if (Measure != measure::DeltaTemp) v *= ratio;
      else v = LastUnits != 0 ? (v - 32.0f) * 5.0f / 9.0f : v * 9.0f / 5.0f + 32.0f;
      g.setYData(0, i, v);
    }
    maximum = std::max(maximum, v);
    minimum = std::min(minimum, v);
  }
  LastUnits = Unit;
  if (maximum >= minimum) {
    NiceAxisRange(maximum, minimum, Measure, Unit);
    // Zero is pulled into the range, and both ends then widen by 10%: a range of 2..5 becomes
    // 0..5.5, and one of -3..4 becomes -3.3..4.4. A minimum set in MyMinimum replaces the computed
    // one.
    if (maximum < 0) maximum = 0;
    if (minimum > 0) minimum = 0;
    maximum *= 1.1f;
    minimum *= 1.1f;
    if (MyMinimum != AutoMinimum) minimum = MyMinimum;
    g.setManualMaxY(maximum);
    g.setManualMinY(minimum);
  }
  redraw();
}

// The chart stays hidden while its fonts, axis and geometry change, and is shown again once they
// are set.
void frm_RealTime::Form_Resize() {
  graph_->hide();
  Update();
  graph_->setSubsetColors(0, PaletteColor(MyGraphColor));
  if (SmallView) {
    graph_->setFontSize(0);
    graph_->setShowXAxis(3);
    values_->hide();
  } else {
    graph_->setFontSize(1);
    graph_->setShowXAxis(0);
    if (MyRTMaster && MyRTMaster->skin == 60) values_->show();
  }
  // The values panel stands in a band of the chart's colour above the
  // chart, so that it hides neither the title nor the top of the axis.
  const int band = SmallView || values_->isHidden() ? 0 : values_->height();
  // Each side is kept at least 1 pixel, so a collapsed window never gives the chart a zero or
  // negative size.
  graph_->setGeometry(0, band, std::max(width(), 1), std::max(height() - band, 1));
  graph_->show();
  redraw();
  values_->raise();
}

void frm_RealTime::redraw() {
  // Point colours and cursor stops are set before the chart is reinitialised, so the new image
  // shows them.
  markRepeats();
  graph_->setPEactions(REINITIALIZE_RESETIMAGE);
}

// A point that repeats the last reading is drawn, with the line into it, in
// the silent colour, and while the newest point is such a repeat a dashed
// line stands at the time of the last reading: a flat line after it is not
// live data.
void frm_RealTime::markRepeats() {
  // Normal points keep the subset's colour, read back from the chart so that they follow
  // MyGraphColor.
  const QColor line = graph_->subsetColors(0), silent = SilentColour();
  for (int i = 0; i < PointCount; ++i) {
    const bool repeat = repeated_[std::size_t(i)];
    graph_->setPointColors(0, i, repeat ? silent : line);
    // The cursor stops only on readings that came: a repeat has no stop.
    if (repeat)
      graph_->setCursorStop(0, i, graph_->xData(0, i), graph_->nullDataValueY());
    else
      graph_->setCursorStop(0, i, std::numeric_limits<double>::quiet_NaN(), 0.0);
  }
  std::vector<ChartVerticalLine> marks;
  // The dashed line appears only while the newest point is a repeat; an empty list removes any
  // earlier line.
  if (const double since = silentSince(); since > 0) marks.push_back({since, silent, LT_DASH});
  graph_->setVerticalLines(std::move(marks));
}

void frm_RealTime::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

// Swaps this small view with the master's main view: flags, line widths, window placement and
// layout.
void frm_RealTime::RTGraph_DblClick() {
  if (!MyRTMaster) return;
  frm_RealTime* old = MyRTMaster->MainView;
  // A double-click on the main view changes nothing.
  if (old == this) return;
  SmallView = false;
  if (old) {
    old->SmallView = true;
    old->RTGraph()->setSubsetLineTypes(0, LT_MEDIUM_SOLID);
    old->Update();
  }
  QWidget* mine = Forms::Host(this);
  QWidget* theirs = old ? Forms::Host(old) : nullptr;
  // The old main view's host takes this host's geometry, and this host takes the saved one, so the
  // two windows trade places.
  const QRect saved = theirs ? theirs->geometry() : QRect();
  if (theirs) {
    theirs->setGeometry(mine->geometry());
    old->setFocus();
  }
  if (theirs) mine->setGeometry(saved);
  graph_->setSubsetLineTypes(0, LT_THIN_SOLID);
  MyRTMaster->MainView = this;
  Update();
  Form_Resize();
  if (old) old->Form_Resize();
  // Focus ends on this view even though the old one was given focus during the swap.
  setFocus();
}

void frm_RealTime::RTGraph_MouseMove(int, int, int x, int y) {
  tipShown_ = false;
  const Frame f = SmallView ? kSmallFrame : kMainFrame;
  const double w = graph_->width(), h = graph_->height();
  if (f.left * w < x && x < f.right * w && f.top * h < y && y < f.bottom * h) {
    // The fraction of the plot's width maps to a point index from 4 to 29. For example, 60% across
    // gives floor(4.5 + 15) = 19. The right edge is excluded, so the index never passes 29.
    const int i = int(std::floor(4.5 + 25.0 * (x - f.left * w) / ((f.right - f.left) * w)));
    const double v = graph_->yData(0, i);
    const double span = graph_->manualMaxY() - graph_->manualMinY();
    if (!IsGap(v) && span != 0) {
      // rv and rp put the value and the pointer on a 30-row scale. A value midway up gives rv 14,
      // and a pointer 48% down gives rp 30*0.48-0.5 = 13.9, which is within half a row, so the tip
      // shows.
      const double rv = 29.0 - 30.0 * (v - graph_->manualMinY()) / span;
      const double rp = 30.0 * (y - f.top * h) / ((f.bottom - f.top) * h) - 0.5;
      if (std::abs(rv - rp) < 0.5) {
        QString value = QString::number(v, 'f', 3);
        while (value.endsWith(QLatin1Char('0')) && value.indexOf(QLatin1Char('.')) < value.size() - 2) value.chop(1);
        graph_->setToolTip(MeasureLabel + QStringLiteral(": ") + value + QLatin1Char(' ') + UnitsLabel);
        tipShown_ = true;
        setCursor(Qt::WhatsThisCursor);
      }
    }
  }
  if (!tipShown_) {
    // The tip is cleared only when one is set.
    if (!graph_->toolTip().isEmpty()) graph_->setToolTip({});
    setCursor(Qt::ArrowCursor);
  }
}

// Return or Enter asks the chart to maximise; every other key goes to the default handling.
void frm_RealTime::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    graph_->setPEactions(LAUNCH_MAXIMIZE);
    return;
  }
  QWidget::keyPressEvent(e);
}

void frm_RealTime::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // When this window is activated, the master brings all of its windows to the front unless it has
  // blocked that.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && MyRTMaster && !MyRTMaster->BringAllBlocked)
    MyRTMaster->BringAllToFront();
}

}  // namespace zurozi
