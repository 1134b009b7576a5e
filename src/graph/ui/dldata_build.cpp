// The chart build: set-up and layout, point loading, axis ranges, legend and
// showing, with the build's error counting.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>

#include "core/axisrange.h"
#include "core/datalog.h"
#include "core/errors.h"
#include "core/logparts.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/units.h"
#include "core/waits.h"
#include "graph/chartlook.h"
#include "graph/ui/dldata.h"
#include "graph/viewtotal.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/palette.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"

namespace zurozi {
namespace {

// Returns 3 when pane p's first series (channel 1, series 1) is of kind 3, otherwise 1, also when
// that series is missing. FinishAxes uses it as the number of series to walk in the pane.
int seriesKindOfPane(const DataLog& log, int p) {
  const LogSeries* first = log.FindSeries(p, 1, 1);
  return first && first->SeriesKind == 3 ? 3 : 1;
}

}  // namespace

// Sets the same cursor on this window and, when there is one, on the main form. dlgraph_MouseMove
// skips hot-region tracking while the wait cursor shows, so a build also blocks renaming.
void DLdata::setBusy(bool busy) {
  const Qt::CursorShape shape = busy ? Qt::WaitCursor : Qt::ArrowCursor;
  setCursor(shape);
  if (frm_main* m = MainForm()) m->setCursor(shape);
}

// Names the plot in the first error message. For a kind-3 (triple) log the name comes from series
// 2, otherwise from series 1. Gives an empty string when the slot or series is missing.
QString DLdata::PlotName() const {
  const DataLog* log = DataLogs().Find(Myidx);
  if (!log) return {};
  const LogSeries* first = log->FindSeries(1, 1, 1);
  const LogSeries* named = first && first->SeriesKind == 3 ? log->FindSeries(1, 1, 2) : first;
  return named ? named->Name : QString();
}

// MsgBox runs a modal loop in which the window can be closed, so a QPointer watches it across each
// message. Counts other than 1, 10 and 20 show nothing and return Go. The 10th returns
// LeaveLoading.
DLdata::Flow DLdata::Fail(int number) {
  QPointer<DLdata> self(this);
  ++BuildErrorCount_;
  Flow flow = Flow::Go;
  if (BuildErrorCount_ == 1) {
    prompts().MsgBox(QStringLiteral("Error: %1 (%2) occurred while trying to plot the data of %3")
                         .arg(number)
                         .arg(errorText(number), PlotName()),
                     mb::OkOnly + mb::Critical, QStringLiteral("Error plotting Data"));
  } else if (BuildErrorCount_ == 10) {
    prompts().MsgBox(QStringLiteral("Logged Data is too corrupt to continue. Will now try to display what data is "
                                    "available."),
                     mb::OkOnly + mb::Critical, QStringLiteral("Error Plotting Data"));
    flow = Flow::LeaveLoading;
  } else if (BuildErrorCount_ == 20) {
    // Modified is cleared before the slot is freed, so the log counts as unchanged when its slot
    // is given up.
    if (DataLog* log = DataLogs().Find(Myidx)) {
      log->Modified = VbFalse;
      DataLogs().FreeSlot(Myidx);
    }
    prompts().MsgBox(QStringLiteral("Too many errors found. Log data can not be plotted"), mb::OkOnly + mb::Critical,
                     QStringLiteral("Error Plotting Data"));
    // The window went away during the message, so none of its members may be touched.
    if (!self) return Flow::Abandoned;
    setBusy(false);
    tmr_BuildGraph_->stop();
    BuildInProgress_ = false;
    Forms::Unload(this);
    return Flow::Abandoned;
  }
  // Even for the 1st and 10th error, a window closed during the message turns the result into
  // Abandoned.
  return self ? flow : Flow::Abandoned;
}

// Order of the build: set-up, loading, axes, zoom stack, subtitle, legend, total, points,
// re-initialisation. The cursor point is found before WritePoints, because WritePoints empties
// loaded_. SafeYield inside the loading lets further ticks arrive; the first line turns them away.
void DLdata::tmr_BuildGraph_Timer() {
  if (BuildInProgress_) return;  // a tick while the build lets the message loop run
  // Once the slot is freed, the ticks stop for good.
  DataLog* log = DataLogs().Find(Myidx);
  if (!log) {
    tmr_BuildGraph_->stop();
    return;
  }
  QPointer<DLdata> self(this);
  // A rebuild (back from a zoom, after a change of units) keeps the cursor
  // on the reading it stands on.
  const std::optional<CursorReading> reading = ReadCursor();
  // Each build gets its own 1st/10th/20th thresholds.
  BuildErrorCount_ = 0;
  Flow flow = BuildSetUp(*log);
  if (flow == Flow::Abandoned) return;
  // When the set-up already hit the 10th error, the loading reads no samples.
  flow = LoadPoints(*log, flow == Flow::LeaveLoading);
  // The loading yields to the message loop, so the window may be gone by now.
  if (flow == Flow::Abandoned || !self) return;
  if (FinishAxes(*log) == Flow::Abandoned) return;
  // After a full build the stack holds only level 0, spanning the loaded date range.
  ZoomStack_.assign(1, {0.0, GraphMinTime, GraphMaxTime});
  Zoom = 0;
  dlgraph_->setSubTitle(ShownSubtitle(*log));
  FinishLegend();
  // The total line belongs to the picture the re-initialisation draws: the
  // whole log's total in the log's current units.
  UpdateViewTotal(true);
  // This must run before WritePoints, which releases loaded_.
  const std::int32_t cursorAt = reading ? CursorPointFor(loaded_, *reading) : -1;
  WritePoints();
  dlgraph_->setPEactions(REINITIALIZE_RESETIMAGE);
  if (cursorAt >= 0) {
    // CursorGuard_ stops dlgraph_CursorMoved from panning on this programmatic move.
    CursorGuard_ = true;
    dlgraph_->setCursor(reading->Subset, cursorAt);
    CursorGuard_ = false;
  }
  KeepChartReadable();
  tmr_BuildGraph_->stop();
  repaint();
  // Only a log with CellSiteIndex 0 shows its window. Its MDI host is raised and made the active
  // sub-window; other logs stay hidden.
  if (log->CellSiteIndex == 0) {
    QWidget* host = Forms::Host(this);
    host->show();
    show();
    host->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(host); sub && sub->mdiArea())
      sub->mdiArea()->setActiveSubWindow(sub);
  }
  setBusy(false);
  // Cleared last, so ticks and cursor moves are ignored until the chart is complete.
  BuildInProgress_ = false;
}

// ---- set-up and pane layout ------------------------------------------------------

DLdata::Flow DLdata::BuildSetUp(DataLog& log) {
  // Marks the build as running before anything else, so re-entrant ticks return at once.
  BuildInProgress_ = true;
  setBusy(true);
  ChartControl& g = *dlgraph_;
  g.setWorkingAxis(0);
  // Level 0 has nothing to undo or scroll. With the scroll bar disabled, cursor moves also do not
  // pan.
  HScroll1_->setEnabled(false);
  srb_zoomundo_->setEnabled(false);
  srb_zoomout_->setEnabled(false);
  Zoom = 0;
  g.setMainTitle(log.LogTitle);
  g.setNullDataValueY(NoValue);
  g.setCursorMode(CM_DATASQUARE);
  g.setCursorPromptStyle(3);
  g.setMouseCursorControl(true);
  g.setGridLineControl(GLC_NONE);
  g.setDataShadows(0);
  g.setPointSize(1);
  g.setAllowZooming(AZ_HORIZONTAL);
  g.setZoomInterfaceOnly(1);
  g.setMultiAxesSeparators(1);
  g.setMarkDataPoints(true);
  g.setGraphBackColor(PaletteColor(15));
  g.setAllowDataHotSpots(true);
  g.setSubsetByPoint(false);
  g.setUsingXDataII(true);
  g.setDateTimeMode(1);
  g.setXAxisLabel(QStringLiteral("Date & Time"));
  g.setMinimumPointSize(2);
  g.setMaximumPointSize(2);
  g.setSubsetLineTypes(0, LT_THIN_SOLID);
  g.resetLegend();  // no line of a former build's legend stays
  // Every pane/series entry starts at -1; only the subsets the layout assigns are loaded and
  // ranged.
  for (auto& row : subsetOf_) row.fill(-1);

  const bool hc = CurrentSettings().HighContrastGraphs;
  const LogSeries* first = log.FindSeries(1, 1, 1);
  Flow flow = Flow::Go;
  // A missing first series is counted as an error, but the layout still runs; triple_ is then
  // false.
  if (!first) flow = Fail(err::SubscriptOutOfRange);
  if (flow == Flow::Abandoned) return flow;
  triple_ = first && first->SeriesKind == 3;
  const Flow layout = triple_ ? SetUpTriple(log, hc) : SetUpPanes(log, hc);
  // A LeaveLoading or Abandoned from the layout overrides Go. The chart is shown unless the build
  // was abandoned.
  if (layout != Flow::Go) flow = layout;
  if (flow != Flow::Abandoned) g.setVisible(true);
  return flow;
}

// Accumulates the outcome of a failed step: Abandoned wins, then LeaveLoading.
#define ZUROZI_FAIL(flow, number)                              \
  do {                                                         \
    const Flow f_ = Fail(number);                              \
    if (f_ == Flow::Abandoned) return Flow::Abandoned;         \
    if (f_ == Flow::LeaveLoading) (flow) = Flow::LeaveLoading; \
  } while (0)

// Puts all three series of pane 1 channel 1 on axis 0; series k becomes subset k-1. The SeriesId
// written back lets subset numbers be mapped to series later. A missing series is counted and
// keeps its -1, so it is not loaded.
DLdata::Flow DLdata::SetUpTriple(DataLog& log, bool hc) {
  ChartControl& g = *dlgraph_;
  Flow flow = Flow::Go;
  const LogChannel& ch = log.Panes[1].Channels[1];
  g.setYAxisLabel(ch.Title);
  g.setSubsets(3);
  // The chart must be re-initialised after the subset count changes, before per-subset settings
  // apply.
  g.setPEactions(REINITIALIZE_RESETIMAGE);  // the picture follows the new subset list
  KeepChartReadable();
  g.setMultiAxesSubsets(0, g.subsets());
  for (int k = 0; k < 3; ++k) {
    g.setSubsetColors(k, PaletteColor(TripleColour(k, hc)));
    g.setSubsetLineTypes(k, SeriesLineType(hc));
  }
  for (int k = 1; k <= 3; ++k) {
    LogSeries* s = log.FindSeries(1, 1, k);
    if (!s) {
      ZUROZI_FAIL(flow, err::SubscriptOutOfRange);
      continue;
    }
    g.setSubsetLabels(k - 1, s->Name);
    s->SeriesId = std::int16_t(k - 1);
    subsetOf_[1][std::size_t(k)] = k - 1;
  }
  return flow;
}

// One subset and one axis per pane, with n capped at ChartTableSize-1 because panes index the
// tables from 1. With 3 panes: subsets 0..2, axes 0..2, and subsetOf_[k][1] = k-1.
DLdata::Flow DLdata::SetUpPanes(DataLog& log, bool hc) {
  ChartControl& g = *dlgraph_;
  Flow flow = Flow::Go;
  const int n = std::min<int>(log.PaneCount(), ChartTableSize - 1);
  g.setSubsets(n);
  g.setPEactions(REINITIALIZE_RESETIMAGE);  // the picture follows the new subset list
  KeepChartReadable();
  for (int i = 0; i < n; ++i) {
    g.setSubsetLineTypes(i, LT_THIN_SOLID);
    g.setMultiAxesSubsets(i, 1);
    if (const LogSeries* s = log.FindSeries(i + 1, 1, 1)) g.setSubsetLabels(i, s->Name);
  }
  for (int k = 1; k <= n; ++k) {
    const LogChannel* ch = log.Panes[std::int16_t(k)].Channels.Find(1);
    LogSeries* s = log.FindSeries(k, 1, 1);
    const QColor colour = PaletteColor(PaneColour(k, hc));
    g.setWorkingAxis(k - 1);
    if (k == 1) {
      g.setSubsetsToLegend(0, n == 1 ? 0 : -1);
      // A single pane keeps a plain palette-0 axis; with several panes each axis takes its line's
      // colour.
      g.setYAxisColor(n == 1 ? PaletteColor(0) : colour);
    } else {
      g.setPointSize(1);
      g.setMarkDataPoints(true);
      g.setYAxisColor(colour);
    }
    g.setSubsetColors(k - 1, colour);
    g.setSubsetLineTypes(k - 1, SeriesLineType(hc));
    g.setSubsetPointTypes(k - 1, PanePointType(k, n));
    // Colours and types are set before this check, so a pane with a missing channel or series
    // still has its look; only its label and subset mapping are skipped.
    if (!ch || !s) {
      ZUROZI_FAIL(flow, err::SubscriptOutOfRange);
      continue;
    }
    g.setYAxisLabel(ch->Title);
    s->SeriesId = std::int16_t(k - 1);
    subsetOf_[std::size_t(k)][1] = k - 1;
  }
  g.setWorkingAxis(n > 1 ? n - 1 : 0);
  return flow;
}

// ---- point loading -----------------------------------------------------------------

DLdata::Flow DLdata::LoadPoints(const DataLog& log, bool skip) {
  // A normal build may take the kept full-view loading instead of walking every sample.
  if (!skip && ReuseFullView(log)) return Flow::Go;
  QPointer<DLdata> self(this);
  // Only a loading that added no errors is kept for reuse.
  const int errorsBefore = BuildErrorCount_;
  PointLoader loader(log, CurrentSettings().GraphSmoothing, subsetOf_);
  loaded_.assign(std::size_t(dlgraph_->subsets()), {});

  LoadStep st;
  // When skip is set, no samples are read, but the loader's gathered values are still copied
  // below.
  while (!skip && loader.Next(st)) {
    if (st.Error) {
      const Flow f = Fail(st.Error);
      if (f == Flow::Abandoned) return f;
      // LeaveLoading ends the loop only while the loader is still running; otherwise the step's
      // points are still taken.
      if (f == Flow::LeaveLoading && loader.Running()) break;
    }
    // Steps for a subset outside the chart are dropped.
    if (st.Subset >= 0 && st.Subset < int(loaded_.size()))
      for (int k = 0; k < st.PointCount; ++k) loaded_[std::size_t(st.Subset)].push_back(st.Points[std::size_t(k)]);
    if (st.Thinned) {
      SafeYield();
      // A window closed meanwhile has freed its slot, which another log may
      // take over at once: nothing more is read from it.
      if (!self || IsClosing(self)) return Flow::Abandoned;
    }
  }
  for (int p = 0; p < ChartTableSize; ++p)
    for (int s = 0; s < ChartTableSize; ++s) {
      runMax_[std::size_t(p)][std::size_t(s)] = loader.RunMax(p, s);
      runMin_[std::size_t(p)][std::size_t(s)] = loader.RunMin(p, s);
      plotIndex_[std::size_t(p)][std::size_t(s)] = loader.PlotIndex(p, s);
    }
  hasNegative_ = loader.HasNegative();
  seen_ = loader.Seen();
  GraphMinTime = loader.GraphMinTime();
  GraphMaxTime = loader.GraphMaxTime();
  loader.CopyTotals(viewTotal_, totalLastTime_, totalLastValue_);
  // Invalidated first, so a skipped or failed loading never leaves an older kept loading in place.
  fullView_.Valid = false;
  if (!skip && BuildErrorCount_ == errorsBefore) KeepFullView(log);
  return Flow::Go;
}

// The loaded points go into the chart in one go, right before it is
// re-initialised: the chart's picture keeps references into its point arrays,
// which must not change while the message loop can still repaint the old one.
// Each subset keeps its own number of points.
void DLdata::WriteSubsetPoints(const std::vector<std::vector<LoadedPoint>>& points) {
  // The palette is read once, not once per point.
  ChartControl& g = *dlgraph_;
  std::array<QColor, PaletteSize> palette;
  for (int c = 0; c < PaletteSize; ++c) palette[std::size_t(c)] = PaletteColor(c);
  for (int sid = 0; sid < g.subsets(); ++sid) {
    // When the table holds fewer lists than the chart has subsets, the extra subsets are set to
    // zero points.
    if (std::size_t(sid) >= points.size()) {
      g.setSubsetPoints(sid, 0);
      continue;
    }
    const std::vector<LoadedPoint>& pts = points[std::size_t(sid)];
    g.setSubsetPoints(sid, int(pts.size()));
    const QColor own = g.subsetColors(sid);
    for (const LoadedPoint& pt : pts) {
      g.setYData(sid, pt.Index, pt.Value);
      g.setXDataII(sid, pt.Index, pt.Time);
      // A negative Colour means the point takes its subset's own colour.
      g.setPointColors(sid, pt.Index, pt.Colour >= 0 ? palette[std::size_t(pt.Colour)] : own);
      g.setCursorStop(sid, pt.Index, pt.StopTime, pt.StopValue);
    }
  }
}

// After writing, loaded_ is emptied and its memory released.
void DLdata::WritePoints() {
  WriteSubsetPoints(loaded_);
  loaded_.clear();
  loaded_.shrink_to_fit();
}

// ---- axis ranges, legend, total ----------------------------------------------------------

DLdata::Flow DLdata::FinishAxes(const DataLog& log) {
  // The first loop gives every axis the full date range on X and a floor of 0 on Y; the floor is
  // automatic when negative values were seen.
  ChartControl& g = *dlgraph_;
  Flow flow = Flow::Go;
  const int panes = std::min<int>(log.PaneCount(), ChartTableSize - 1);
  const bool triple = triple_;
  const int axes = triple ? 1 : std::max(1, panes);
  for (int a = 0; a < axes; ++a) {
    g.setWorkingAxis(a);
    g.setManualScaleControlY(hasNegative_ ? MSC_AUTO : MSC_MIN);
    g.setManualMinY(0.0);
    g.setYAxisScaleControl(1);
    g.setManualScaleControlX(MSC_AUTO);
    g.setManualMinX(GraphMinTime);
    g.setManualMaxX(GraphMaxTime);
    g.setAutoScaleData(true);
  }
  // The padded range of one series; a series that loaded no value spans 0 to 0.
  auto nice = [&](int pMax, int sMax, int pMin, int sMin, int pane, float& mx, float& mn) -> int {
    mx = runMax_[std::size_t(pMax)][std::size_t(sMax)];
    mn = runMin_[std::size_t(pMin)][std::size_t(sMin)];
    if (mx < mn) {
      mx = mn = 0.0f;
      return 0;
    }
    const LogChannel* ch = log.Panes[std::int16_t(pane)].Channels.Find(1);
    if (!ch) return err::SubscriptOutOfRange;
    return NiceAxisRange(mx, mn, ch->MeasureCode, ch->UnitCode);
  };
  // Each drawn subset gets its own manual Y range, widened to include 0. A series running 3..8
  // gets 0..8; an all-zero series gets 0..0.5.
  if (panes > 1) {
    for (int p = 1; p <= panes; ++p) {
      for (int s = 1; s <= seriesKindOfPane(log, p); ++s) {
        const int sid = subsetOf_[std::size_t(p)][std::size_t(s)];
        if (sid < 0) continue;
        float mx = 0, mn = 0;
        if (const int e = nice(p, s, p, s, p, mx, mn)) ZUROZI_FAIL(flow, e);
        g.setWorkingAxis(sid);
        g.setManualScaleControlY(MSC_MINMAX);
        if (mx < 0) mx = 0;
        if (mn > 0) mn = 0;
        g.setManualMaxY(mx);
        g.setManualMinY(mn);
        if (g.manualMinY() == g.manualMaxY()) g.setManualMaxY(g.manualMinY() + 0.5);
      }
    }
  } else if (panes == 1) {
    float mx = 0, mn = 0;
    if (const int e = triple ? nice(1, 3, 1, 1, 1, mx, mn) : nice(1, 1, 1, 1, 1, mx, mn)) ZUROZI_FAIL(flow, e);
    // An empty or all-zero single pane gets the range 0..0.5, so the axis is not collapsed.
    if (mx == 0.0f && mn == 0.0f) mx = 0.5f;
    g.setManualMinY(mn);
    g.setWorkingAxis(0);
    g.setManualMaxY(mx);
  }
  return flow;
}

#undef ZUROZI_FAIL

// Legend lines are numbered from 0 in a fixed order. LegendLineCount_ lets UpdateViewTotal write
// on the next line and tells the hot-region layout how many lines there are. Power Out replaces
// the two battery lines.
void DLdata::FinishLegend() {
  ChartControl& g = *dlgraph_;
  int line = 0;
  g.setShowAnnotations(true);
  g.setAllowAnnotationControl(false);
  auto add = [&](const QString& text, int colour, int type) {
    g.setLegendAnnotationText(line, text);
    g.setLegendAnnotationColor(line, PaletteColor(colour));
    g.setLegendAnnotationType(line, type);
    g.setLegendAnnotationAxis(line, 0);
    ++line;
  };
  if (seen_.Download) add(QString(), 15, LAT_NONE);
  if (seen_.Sensor) add(QStringLiteral("No Sensor Response"), 0, LAT_THIN_SOLID_LINE);
  if (seen_.Power) {
    g.setShowAnnotations(true);
    add(QStringLiteral("Power Out"), 5, LAT_THIN_SOLID_LINE);
  } else {
    if (seen_.Battery) add(QStringLiteral("Low Battery Power"), 5, LAT_THIN_SOLID_LINE);
    if (seen_.DeadBatteries) add(QStringLiteral("Dead Batteries"), 0, LAT_THIN_SOLID_LINE);
  }
  LegendLineCount_ = std::int16_t(line);
}

// Returns an empty string when the line was written and "-1" for logs that are not one-pane flow
// logs. A three-series channel totals series 2. With showit false, the line is still placed but
// left empty.
QString DLdata::UpdateViewTotal(bool showit) {
  const DataLog* log = DataLogs().Find(Myidx);
  const LogChannel* ch = log && log->PaneCount() == 1 ? log->Panes[1].Channels.Find(1) : nullptr;
  if (!ch || ch->MeasureCode != measure::Flow) return QStringLiteral("-1");
  const int k = ch->SeriesCount() == 3 ? 2 : 1;
  ChartControl& g = *dlgraph_;
  g.setWorkingAxis(0);
  QString text = QStringLiteral("Total: ") + FormatViewTotal(viewTotal_[1][std::size_t(k)]) + QLatin1Char(' ') +
                 UnitLabel(measure::Volume, std::int16_t(ch->UnitCode % 8));
  if (!showit) text.clear();
  g.setLegendAnnotationText(LegendLineCount_, text);
  g.setLegendAnnotationType(LegendLineCount_, LAT_PLUS);
  g.setLegendAnnotationColor(LegendLineCount_, QColor(255, 255, 255));
  g.setLegendAnnotationAxis(LegendLineCount_, 0);
  return QString();
}

}  // namespace zurozi
