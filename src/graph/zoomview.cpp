#include "graph/zoomview.h"

#include <algorithm>
#include <cmath>

#include "core/logparts.h"
#include "core/units.h"

namespace zurozi {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Seconds in the time unit of a flow unit code (time unit x 8 + volume unit);
// 0 when the table has no such unit.
double secondsPerUnit(std::int16_t unitCode) {
  const std::optional<float> f = UnitsTableFactor(unitgroup::Time, int(std::floor(unitCode / 8.0)));
  return f && *f > 0.0f ? double(*f) : 0.0;
}

float valueAt(const LogSeries& s, std::int64_t k) {
  const LogPoint* p = s.PointList.Find(k);
  return p ? p->Value : NoValue;
}

// One series of the view while it loads.
struct Walk {
  const LogSeries* Series = nullptr;
  std::int32_t Count = 0;       // samples of this series
  ZoomStretch Stretch;          // found by time in this series' own samples
  std::int32_t ThinStep = 1;
  int Subset = -1;
  int Pane = 0, SeriesNo = 0;
  double SecondsPerUnit = 0.0;  // 0: no total
  ThinBlock Block;
  float RunMax = -BlockValueLimit, RunMin = BlockValueLimit;
  std::int32_t PlotIndex = -1;
  std::int16_t GapCount = 0, BoxCountdown = 0;
  bool InBox = false, AfterBox = false;
  int BoxColour = 5;
  double ViewTotal = 0.0, TotalLastTime = 0.0;
  float TotalLastValue = 0.0f;
  bool TotalRestarts = false;   // a part began: the next reading starts the total
  std::vector<std::int32_t> Breaks;  // the samples after which a part ends (its channel's rows)
  std::size_t NextBreak = 0;    // the first of Breaks not passed yet
};

class ViewLoader {
 public:
  ViewLoader(const DataLog& log, const ZoomRequest& rq, ZoomedView& out) : log_(log), rq_(rq), out_(out) {}
  void Run();

 private:
  void setUp();
  void load(Walk& w);
  void visit(Walk& w, std::int32_t k);
  bool partEnds(Walk& w, std::int32_t k);
  void addPoint(Walk& w, const LoadedPoint& p) {
    if (w.Subset >= 0 && std::size_t(w.Subset) < out_.Points.size()) out_.Points[std::size_t(w.Subset)].push_back(p);
  }

  const DataLog& log_;
  const ZoomRequest& rq_;
  ZoomedView& out_;
  Walk walks_[(ChartTableSize - 1) * 3];
  int walkCount_ = 0;
};

// Every series finds its stretch by time in its own samples: the series of a
// log need not start together, so sample k of one series may lie well before
// or after sample k of another.
void ViewLoader::setUp() {
  const int panes = std::min<int>(log_.PaneCount(), ChartTableSize - 1);
  for (int p = 1; p <= panes; ++p) {
    const LogSeries* first = log_.FindSeries(p, 1, 1);
    const LogChannel* channel = log_.Panes[std::int16_t(p)].Channels.Find(1);
    const int kind = first && first->SeriesKind == 3 ? 3 : 1;
    const std::vector<std::int32_t> breaks = ChannelPartBreaks(log_, std::int16_t(p));
    for (int s = 1; s <= kind; ++s) {
      Walk& w = walks_[walkCount_++];
      w.Breaks = breaks;
      w.Pane = p;
      w.SeriesNo = s;
      w.Series = log_.FindSeries(p, 1, s);
      w.Count = w.Series ? w.Series->PointCount() : 0;
      if (w.Series) w.Stretch = FindZoomStretch(*w.Series, rq_.Low, rq_.High);
      const ZoomStretch& st = w.Stretch;
      w.ThinStep = std::abs(st.Last - st.First) / 300 + 1;
      w.Subset = rq_.SubsetOf[std::size_t(p)][std::size_t(s)];
      w.SecondsPerUnit = channel ? secondsPerUnit(channel->UnitCode) : 0.0;
      w.Block.PrevMax = -BlockValueLimit;
      w.Block.PrevMin = BlockValueLimit;
      // The total starts at the view's start, or at the series' own first
      // sample when that is later.
      const LogPoint* at = w.Series ? w.Series->PointList.Find(st.First) : nullptr;
      w.TotalLastTime = std::max(rq_.Low, at ? at->Time : rq_.Low);
      w.TotalLastValue = !at || at->Value == NoValue ? 0.0f : at->Value;
    }
  }
}

// One series over its stretch; it ends once its subset holds 10001 points.
void ViewLoader::load(Walk& w) {
  if (!w.Series) return;
  for (std::int32_t k = w.Stretch.First; k <= w.Stretch.Last && w.PlotIndex < MaxPlotIndex; ++k) visit(w, k);
}

void ViewLoader::Run() {
  out_.CursorIndex = rq_.CursorIndex;
  out_.Points.resize(std::size_t(std::max(0, rq_.SubsetCount)));
  for (auto& pts : out_.Points) pts.clear();
  setUp();
  out_.Stretch = ZoomStretch{};
  out_.ThinStep = 1;
  for (auto& row : out_.Stretches) row.fill(ZoomStretch{});
  for (int i = 0; i < walkCount_; ++i) {
    Walk& w = walks_[i];
    load(w);
    out_.Stretches[std::size_t(w.Pane)][std::size_t(w.SeriesNo)] = w.Stretch;
    if (w.Pane == 1 && w.SeriesNo == 1) {
      out_.Stretch = w.Stretch;
      out_.ThinStep = w.ThinStep;
    }
  }
  // The cursor stays on its sample, or goes to the nearest one the view shows.
  if (rq_.CursorSubset >= 0 && std::size_t(rq_.CursorSubset) < out_.Points.size())
    if (const std::int32_t i = NearestCursorStop(out_.Points[std::size_t(rq_.CursorSubset)], rq_.CursorDate); i >= 0)
      out_.CursorIndex = i;
  for (auto& row : out_.RunMax) row.fill(-BlockValueLimit);
  for (auto& row : out_.RunMin) row.fill(BlockValueLimit);
  for (auto& row : out_.PlotIndex) row.fill(-1);
  for (auto& row : out_.ViewTotal) row.fill(0.0);
  for (auto& row : out_.TotalLastTime) row.fill(0.0);
  for (auto& row : out_.TotalLastValue) row.fill(0.0f);
  for (int i = 0; i < walkCount_; ++i) {
    const Walk& w = walks_[i];
    const auto p = std::size_t(w.Pane), s = std::size_t(w.SeriesNo);
    out_.RunMax[p][s] = w.RunMax;
    out_.RunMin[p][s] = w.RunMin;
    out_.PlotIndex[p][s] = w.PlotIndex;
    out_.ViewTotal[p][s] = w.ViewTotal;
    out_.TotalLastTime[p][s] = w.TotalLastTime;
    out_.TotalLastValue[p][s] = w.TotalLastValue;
  }
}

void ViewLoader::visit(Walk& w, std::int32_t k) {
  const LogPoint& pt = w.Series->PointList[k];
  const double t = pt.Time;
  const float v = pt.Value;
  if (v != NoValue) {
    w.RunMax = std::max(w.RunMax, v);
    w.RunMin = std::min(w.RunMin, v);
    if (v != 0.0f) {
      w.Block.Take(t, v);
      if (w.GapCount == 0) {
        w.Block.SmoothSum += v;
        ++w.Block.SmoothCount;
      }
    }
    if (w.GapCount == 0 && w.TotalRestarts) {
      w.TotalLastTime = t;
      w.TotalLastValue = v;
      w.TotalRestarts = false;
    }
    if (w.GapCount == 0 && rq_.Low <= t && t <= rq_.High && w.SecondsPerUnit > 0.0) {
      // No trapezoid reaches back before the view, even from the end of an
      // event box or from a series' first sample that lies before it.
      const double from = std::max(w.TotalLastTime, rq_.Low);
      w.ViewTotal += (t - from) * kSecondsPerDay * ((double(v) + w.TotalLastValue) / 2.0 / w.SecondsPerUnit);
      w.TotalLastTime = t;
      w.TotalLastValue = v;
    }
  } else {
    if (++w.GapCount == 3) w.GapCount = 0;
    // At a box's last NoValue this is the first value after the event.
    w.TotalLastTime = t;
    w.TotalLastValue = k < 3 ? 0.0f : valueAt(*w.Series, k - 2);
    w.TotalRestarts = false;
  }
  if (k < w.Count && v == NoValue && w.BoxCountdown <= 1) {
    w.InBox = !w.InBox;
    if (w.InBox) {
      w.BoxCountdown = EventBoxSamples;
      const LogPoint* top = w.Series->PointList.Find(std::int64_t(k) + 2);
      w.BoxColour = top ? EventClassColour(EventBoxClass(top->Value)) : EventClassColour(EventClass::PowerOut);
    }
  }
  const bool partEnd = partEnds(w, k);
  if (w.BoxCountdown != 0) {
    --w.BoxCountdown;
    addPoint(w, {++w.PlotIndex, t, v, w.BoxColour, t, v});
    w.AfterBox = true;
    w.Block.ClearExtremes();
  } else if (partEnd || k == w.Stretch.Last || k % w.ThinStep == 0) {
    const int colour = w.AfterBox ? w.BoxColour : -1;
    w.AfterBox = false;
    const BlockPoints bp = CloseBlock(w.Block, {t, v}, rq_.Smoothing, w.ThinStep > 1, {&w.Series->PointList, k});
    addPoint(w, {++w.PlotIndex, bp.First.Time, bp.First.Value, colour, bp.FirstStop.Time, bp.FirstStop.Value});
    if (bp.HasSecond)
      addPoint(w, {++w.PlotIndex, bp.Second.Time, bp.Second.Value, -1, bp.SecondStop.Time, bp.SecondStop.Value});
  }
  // A part's last sample closes its block, and a gap point follows it; no
  // volume is counted across the stretch that did not come.
  if (!partEnd) return;
  addPoint(w, {++w.PlotIndex, t, NoValue, -1, t, NoValue});
  w.TotalRestarts = true;
}

bool ViewLoader::partEnds(Walk& w, std::int32_t k) {
  while (w.NextBreak < w.Breaks.size() && w.Breaks[w.NextBreak] < k) ++w.NextBreak;
  return w.NextBreak < w.Breaks.size() && w.Breaks[w.NextBreak] == k && k < w.Stretch.Last;
}

}  // namespace

ZoomStretch FindZoomStretch(const LogSeries& series, double low, double high) {
  ZoomStretch st;
  const std::int32_t count = series.PointCount();
  if (count == 0) return st;
  auto noValue = [&](std::int64_t k) { return valueAt(series, k) == NoValue && k >= 1 && k <= count; };

  std::int64_t last = std::int64_t(FindSampleByTime(series.PointList, high)) + StretchMargin;
  std::int64_t first = std::int64_t(FindSampleByTime(series.PointList, low)) - StretchMargin;
  if (first < 1) first = 1;
  // Two NoValue samples in a row end an event box: start before that box.
  if (first + 9 < count) {
    for (std::int64_t k = first; k <= first + 9; ++k) {
      if (noValue(k) && noValue(k + 1)) {
        first = k - 9;
        break;
      }
    }
  }
  if (first < 1) {
    first = 1;
  } else if (noValue(first)) {
    do first = std::max<std::int64_t>(1, first - 9);
    while (noValue(first) && first != 1);
    if (first != 1) ++first;
  }
  if (last > count) last = count;
  st.First = std::int32_t(first);
  st.Last = std::int32_t(std::max<std::int64_t>(last, 0));
  return st;
}

ZoomStretch FindZoomStretch(const DataLog& log, double low, double high) {
  const LogSeries* s11 = log.FindSeries(1, 1, 1);
  return s11 ? FindZoomStretch(*s11, low, high) : ZoomStretch{};
}

std::optional<int> ScrollPositionFor(double low, double high, double graphMin, double graphMax) {
  const double span = graphMax - graphMin;
  if (!(span > 0.0)) return std::nullopt;
  const double pos = std::floor(((low - graphMin) + (high - low) / 2.0) / span * ScrollUnits + 0.5);
  if (!std::isfinite(pos)) return std::nullopt;
  return int(std::clamp(pos, 0.0, double(ScrollUnits)));
}

std::optional<int> ScrollStepFor(double width, double span, double share) {
  if (!(span > 0.0)) return std::nullopt;
  const double step = std::floor(width * share / span * ScrollUnits) + 1.0;
  if (!std::isfinite(step)) return std::nullopt;
  return int(std::clamp(step, 1.0, double(ScrollUnits)));
}

double ScrollCentre(int value, double graphMin, double graphMax) {
  const float f = float(value) / float(ScrollUnits);
  return graphMin + double(f) * (graphMax - graphMin);
}

void LoadZoomedView(const DataLog& log, const ZoomRequest& request, ZoomedView& out) {
  ViewLoader(log, request, out).Run();
}

}  // namespace zurozi
