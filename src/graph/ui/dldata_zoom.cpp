// Zoom levels, the zoomed redraw and scrolling of the chart window. Level 0
// is the full view, drawn by the chart build; each deeper level holds a date
// range, redrawn at full detail by DoZoom.
#include <QDateTime>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <bit>
#include <limits>

#include "core/axisrange.h"
#include "core/daynumber.h"
#include "core/datalog.h"
#include "core/logparts.h"
#include "core/settings.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/palette.h"
#include "platform/ribbonbutton.h"

namespace zurozi {
namespace {

constexpr double kZoomInShare = 0.125;  // half of the quarter width a zoom-in keeps

// A fingerprint of everything the full view's loading reads: the settings
// and subsets it loads with, the tree's counts and codes, every sample and
// where the log's parts end.
// Equal fingerprints: the loading would give the same points again.
class Fingerprint {
 public:
  void add(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL; }
  void add(const LogPointArray& points) {
    // Four independent lanes so that the walk is not held up by one chain.
    std::array<std::uint64_t, 4> lane{1, 2, 3, 4};
    const std::span<const LogPoint> p = points.Items();
    const std::size_t n = p.size();
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
      lane[0] = (lane[0] ^ std::bit_cast<std::uint64_t>(p[i].Time)) * 0x9E3779B97F4A7C15ULL;
      lane[1] = (lane[1] ^ std::bit_cast<std::uint32_t>(p[i].Value)) * 0xC2B2AE3D27D4EB4FULL;
      lane[2] = (lane[2] ^ std::bit_cast<std::uint64_t>(p[i + 1].Time)) * 0x9E3779B97F4A7C15ULL;
      lane[3] = (lane[3] ^ std::bit_cast<std::uint32_t>(p[i + 1].Value)) * 0xC2B2AE3D27D4EB4FULL;
    }
    for (; i < n; ++i) {
      lane[0] = (lane[0] ^ std::bit_cast<std::uint64_t>(p[i].Time)) * 0x9E3779B97F4A7C15ULL;
      lane[1] = (lane[1] ^ std::bit_cast<std::uint32_t>(p[i].Value)) * 0xC2B2AE3D27D4EB4FULL;
    }
    add(n);
    for (std::uint64_t v : lane) add(v ^ (v >> 29));
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

std::uint64_t LoadFingerprint(const DataLog& log, bool smoothing, const PaneSeriesTable<int>& subsetOf) {
  Fingerprint f;
  f.add(smoothing);
  for (const auto& row : subsetOf)
    for (int sid : row) f.add(std::uint64_t(std::int64_t(sid)));
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) {
    const std::vector<std::int32_t> breaks = ChannelPartBreaks(log, p);
    f.add(breaks.size());
    for (const std::int32_t k : breaks) f.add(std::uint64_t(k));
  }
  f.add(std::uint64_t(log.PaneCount()));
  for (const LogPane& pane : log.Panes) {
    f.add(std::uint64_t(pane.ChannelCount()));
    for (const LogChannel& ch : pane.Channels) {
      f.add(std::uint64_t(std::uint16_t(ch.MeasureCode)) << 16 | std::uint16_t(ch.UnitCode));
      f.add(std::uint64_t(ch.SeriesCount()));
      for (const LogSeries& series : ch.Series) {
        f.add(std::uint64_t(std::uint16_t(series.SeriesKind)) << 16 | std::uint16_t(series.IntervalCode));
        f.add(series.PointList);
      }
    }
  }
  return f.value();
}

double variantDay(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDateTime) return toDayNumber(v.toDateTime());
  if (v.metaType().id() == QMetaType::QDate) return toDayNumber(v.toDate());
  return v.toDouble();
}

}  // namespace

double DLdata::ZoomLow(int level) const {
  return level >= 0 && std::size_t(level) < ZoomStack_.size() ? ZoomStack_[std::size_t(level)][2] : 0.0;
}

double DLdata::ZoomHigh(int level) const {
  return level >= 0 && std::size_t(level) < ZoomStack_.size() ? ZoomStack_[std::size_t(level)][1] : 0.0;
}

// A new level on top of the stack; the levels below keep their ranges.
void DLdata::PushLevel(double high, double low) {
  Zoom = std::int16_t(Zoom + 1);
  ZoomStack_.resize(std::size_t(Zoom) + 1);
  ZoomStack_[std::size_t(Zoom)] = {0.0, high, low};
}

// A level that cannot be drawn is dropped again (its entry stays).
void DLdata::ZoomInDone() {
  if (DoZoom() == -1) Zoom = std::int16_t(Zoom - 1);
}

void DLdata::ZoomIn() {
  if (BuildInProgress_ || Zoom == std::numeric_limits<std::int16_t>::max()) return;
  ChartControl& g = *dlgraph_;
  // Centred on the reading under the cursor, in the cursor's own subset (the
  // series of a chart need not share their times).
  const int s = g.cursorSubset();
  const int n = g.subsetPoints(s);
  const double w = g.manualMaxX() - g.manualMinX();
  const double c = n > 0 ? g.stopXData(s, std::clamp(g.cursorPoint(), 0, n - 1)) : g.manualMinX() + w / 2.0;
  const double high = c + w * kZoomInShare, low = c - w * kZoomInShare;
  PushLevel(high, low);
  g.setZoomMaxX(high);
  g.setZoomMinX(low);
  ZoomInDone();
}

void DLdata::extZoomIn(double lowdate, double highdate) {
  if (BuildInProgress_ || Zoom == std::numeric_limits<std::int16_t>::max()) return;
  if (lowdate > highdate) std::swap(lowdate, highdate);
  PushLevel(highdate, lowdate);
  dlgraph_->setZoomMaxX(highdate);
  dlgraph_->setZoomMinX(lowdate);
  ZoomInDone();
}

void DLdata::extZoomIn(const QVariant& lowdate, const QVariant& highdate) {
  extZoomIn(variantDay(lowdate), variantDay(highdate));
}

// A range dragged across the chart, pushed as the chart reports it.
void DLdata::dlgraph_ZoomIn() {
  if (BuildInProgress_ || Zoom == std::numeric_limits<std::int16_t>::max()) return;
  PushLevel(dlgraph_->zoomMaxX(), dlgraph_->zoomMinX());
  ZoomInDone();
}

void DLdata::dlgraph_ZoomOut() { ZoomOut(); }

// One level back; at level 0 the build timer rebuilds the full view, and so
// it does when the level below cannot be drawn. The build runs at the next
// turn of the message loop rather than a whole tick later: it takes the full
// view's kept points, so the way back costs no walk over the samples.
void DLdata::ZoomOut() {
  Zoom = std::int16_t(Zoom - 1);
  if (Zoom <= 0 || DoZoom() == -1) {
    Zoom = 0;
    tmr_BuildGraph_->start();
    QTimer::singleShot(0, this, [this] {
      if (tmr_BuildGraph_->isActive()) tmr_BuildGraph_Timer();
    });
  }
}

// Each part of the kept loading beside the window's own: keeping copies the
// window's parts into the kept ones, reusing the other way.
void DLdata::CopyFullView(bool keep) {
  FullViewLoad& k = fullView_;
  const auto copy = [keep](auto& kept, auto& own) {
    if (keep) kept = own;
    else own = kept;
  };
  copy(k.Points, loaded_);
  copy(k.RunMax, runMax_);
  copy(k.RunMin, runMin_);
  copy(k.PlotIndex, plotIndex_);
  copy(k.HasNegative, hasNegative_);
  copy(k.Seen, seen_);
  copy(k.MinTime, GraphMinTime);
  copy(k.MaxTime, GraphMaxTime);
  copy(k.ViewTotal, viewTotal_);
  copy(k.TotalLastTime, totalLastTime_);
  copy(k.TotalLastValue, totalLastValue_);
}

void DLdata::KeepFullView(const DataLog& log) {
  fullView_.Fingerprint = LoadFingerprint(log, CurrentSettings().GraphSmoothing, subsetOf_);
  CopyFullView(true);
  fullView_.Valid = true;
}

// Takes the kept loading when it came from the same log and set-up; false
// (nothing changed) when the samples must be walked again.
bool DLdata::ReuseFullView(const DataLog& log) {
  const FullViewLoad& k = fullView_;
  if (!k.Valid || k.Points.size() != std::size_t(dlgraph_->subsets()) ||
      k.Fingerprint != LoadFingerprint(log, CurrentSettings().GraphSmoothing, subsetOf_))
    return false;
  CopyFullView(false);
  return true;
}

void DLdata::Set_Customs() {
  DataLog* log = DataLogs().Find(Myidx);
  if (!log) return;
  ChartControl& g = *dlgraph_;
  bool restored = false;
  if (g.mainTitle().isEmpty()) {
    g.setMainTitle(log->LogTitle);
    restored = true;
  } else {
    log->LogTitle = g.mainTitle();
    log->Modified = VbTrue;
  }
  // The chart shows the subtitle's words and the log's facts; only the words
  // come back, and the facts show again whatever was done to their text.
  if (g.subTitle().isEmpty()) {
    g.setSubTitle(ShownSubtitle(*log));
    restored = true;
  } else {
    log->LogSubtitle = WordsOfEdited(*log, g.subTitle());
    log->Modified = VbTrue;
    if (g.subTitle() != ShownSubtitle(*log)) {
      g.setSubTitle(ShownSubtitle(*log));
      restored = true;
    }
  }
  if (restored) g.setPEactions(REINITIALIZE_RESETIMAGE);
}

// ---- the zoomed redraw ---------------------------------------------------------

// The Y range of each axis for the view (axis 0 only for a one-pane chart);
// false when a range cannot be computed.
bool DLdata::ZoomAxes(const DataLog& log, const ZoomedView& v,
                      std::vector<std::pair<double, double>>& yRanges) const {
  auto nice = [&](int pane, float mx, float mn) {
    const LogChannel* ch = log.Panes[std::int16_t(pane)].Channels.Find(1);
    if (mx < mn || !ch) {  // nothing loaded
      yRanges.emplace_back(0.0, 0.5);
      return true;
    }
    if (NiceAxisRange(mx, mn, ch->MeasureCode, ch->UnitCode) != 0) return false;
    yRanges.emplace_back(mn, mx);
    return true;
  };
  const int panes = std::min<int>(log.PaneCount(), ChartTableSize - 1);
  if (panes <= 1) {
    if (PanInProgress_) return true;  // a pan keeps a single pane's Y range
    return nice(1, v.RunMax[1][triple_ ? 3 : 1], v.RunMin[1][1]);
  }
  for (int p = 1; p <= panes; ++p)
    if (!nice(p, v.RunMax[std::size_t(p)][1], v.RunMin[std::size_t(p)][1])) return false;
  return true;
}

void DLdata::WriteZoomPoints(const ZoomedView& v) { WriteSubsetPoints(v.Points); }

// The cursor goes to its point of the new view and is kept inside the view
// (a sample on the view's edge is inside), stepping from sample to sample
// (the cursor's stops). The cursor events this raises are the window's own
// (CursorGuard).
void DLdata::PlaceCursor(std::int32_t index) {
  ChartControl& g = *dlgraph_;
  const bool guard = CursorGuard_;
  CursorGuard_ = true;
  const int s = g.cursorSubset();
  const int n = g.subsetPoints(s);
  if (n > 0) {
    int i = g.stopAtOrNear(s, std::clamp<int>(index, 0, n - 1));
    const double lo = g.manualMinX(), hi = g.manualMaxX();
    auto walk = [&](int step, auto outside) {
      for (int j; outside(g.stopXData(s, i)) && (j = g.nextCursorStop(s, i, step)) >= 0;) i = j;
    };
    if (g.stopXData(s, i) < lo)
      walk(+1, [lo](double x) { return x < lo; });
    else if (g.stopXData(s, i) > hi)
      walk(-1, [hi](double x) { return x > hi; });
    g.setCursorPoint(i);
  }
  CursorGuard_ = guard;
}

std::optional<DLdata::CursorReading> DLdata::ReadCursor() const {
  const ChartControl& g = *dlgraph_;
  const int s = g.cursorSubset();
  const int n = g.subsetPoints(s);
  if (n <= 0) return std::nullopt;
  return CursorReading{s, g.stopXData(s, std::clamp(g.cursorPoint(), 0, n - 1))};
}

std::int32_t DLdata::CursorPointFor(const std::vector<std::vector<LoadedPoint>>& points, const CursorReading& r) {
  if (r.Subset < 0 || std::size_t(r.Subset) >= points.size()) return -1;
  return NearestCursorStop(points[std::size_t(r.Subset)], r.Date);
}

std::int16_t DLdata::DoZoom() {
  const DataLog* log = DataLogs().Find(Myidx);
  if (!log || Zoom < 1 || std::size_t(Zoom) >= ZoomStack_.size()) return -1;
  ChartControl& g = *dlgraph_;
  ZoomRequest rq;
  rq.CursorSubset = g.cursorSubset();
  rq.CursorIndex = g.cursorPoint();
  rq.CursorDate = g.stopXData(rq.CursorSubset, rq.CursorIndex);
  rq.High = ZoomStack_[std::size_t(Zoom)][1];
  rq.Low = ZoomStack_[std::size_t(Zoom)][2];
  rq.Smoothing = CurrentSettings().GraphSmoothing;
  rq.SubsetOf = subsetOf_;
  rq.SubsetCount = g.subsets();
  // Everything that can fail is worked out before the chart is touched.
  LoadZoomedView(*log, rq, view_);
  std::vector<std::pair<double, double>> yRanges;
  if (!ZoomAxes(*log, view_, yRanges)) return -1;

  if (!BuildInProgress_) {  // a pan leaves the thumb where the user put it
    if (const std::optional<int> pos = ScrollPositionFor(rq.Low, rq.High, GraphMinTime, GraphMaxTime)) {
      BuildInProgress_ = true;
      HScroll1_->setValue(*pos);
      BuildInProgress_ = false;
    }
  }
  WriteZoomPoints(view_);
  for (std::size_t a = 0; a < std::max<std::size_t>(yRanges.size(), 1); ++a) {
    g.setWorkingAxis(int(a));
    g.setManualScaleControlY(MSC_MINMAX);
    g.setManualScaleControlX(MSC_MINMAX);
    if (a < yRanges.size()) {
      g.setManualMinY(yRanges[a].first);
      g.setManualMaxY(yRanges[a].second);
    }
    g.setManualMaxX(rq.High);
    g.setManualMinX(rq.Low);
  }
  viewTotal_ = view_.ViewTotal;
  totalLastTime_ = view_.TotalLastTime;
  totalLastValue_ = view_.TotalLastValue;
  UpdateViewTotal(true);
  g.setPEactions(REINITIALIZE_RESETIMAGE);
  PlaceCursor(view_.CursorIndex);

  const double width = g.manualMaxX() - g.manualMinX(), span = GraphMaxTime - GraphMinTime;
  if (const std::optional<int> small = ScrollStepFor(width, span, SmallScrollShare)) HScroll1_->setSingleStep(*small);
  if (const std::optional<int> large = ScrollStepFor(width, span, LargeScrollShare)) HScroll1_->setPageStep(*large);
  HScroll1_->setEnabled(true);
  srb_zoomundo_->setEnabled(true);
  srb_zoomout_->setEnabled(true);
  return 0;
}

// ---- scrolling -------------------------------------------------------------------

void DLdata::HScroll1_Change() {
  if (BuildInProgress_ || Zoom < 1 || std::size_t(Zoom) >= ZoomStack_.size()) return;
  ChartControl& g = *dlgraph_;
  PanInProgress_ = true;
  const double c = ScrollCentre(HScroll1_->value(), GraphMinTime, GraphMaxTime);
  const double h = (g.manualMaxX() - g.manualMinX()) / 2.0;
  std::array<double, 3>& level = ZoomStack_[std::size_t(Zoom)];
  const std::array<double, 3> before = level;
  level[1] = c + h;
  level[2] = c - h;
  BuildInProgress_ = true;
  if (DoZoom() == -1) {
    // The chart still shows the old range: the level and the thumb keep it.
    level = before;
    if (const std::optional<int> pos = ScrollPositionFor(before[2], before[1], GraphMinTime, GraphMaxTime))
      HScroll1_->setValue(*pos);
  }
  PanInProgress_ = false;
  BuildInProgress_ = false;
}

}  // namespace zurozi
