/*
 * Walks every drawn series of a log in step and turns its samples into chart points, one cell (one
 * sample of one series) per Next call. The constructor builds one Walk per series and picks the
 * driving one. Next visits the walks in turn, starts pass i_ whenever cell_ wraps to 0, and runs
 * addStatistics, detectBox and addChartPoints on sample i_. Ranges, plot indices, event classes
 * and totals gather in the walks and are read through the accessors and CopyTotals.
 */
#include "graph/pointloader.h"

#include <cmath>

#include "core/errors.h"
#include "core/logparts.h"
#include "core/units.h"

namespace zurozi {
namespace {

void markSeen(EventsSeen& seen, EventClass c) {
  switch (c) {
    case EventClass::Download: seen.Download = true; break;
    case EventClass::NoSensorResponse: seen.Sensor = true; break;
    case EventClass::LowBattery: seen.Battery = true; break;
    case EventClass::DeadBatteries: seen.DeadBatteries = true; break;
    case EventClass::PowerOut: seen.Power = true; break;
  }
}

// Seconds per time unit of a flow unit code (time unit x 8 + volume unit);
// the error number when the time unit has no entry.
int secondsPerUnit(std::int16_t unitCode, double& seconds) {
  // The time unit is the code divided by 8, rounded down: code 19 gives 2.375, so unit 2. On
  // either error `seconds` keeps its old value; a zero factor is refused because the volume total
  // divides by it.
  const int timeUnit = int(std::floor(unitCode / 8.0));
  const std::optional<float> f = UnitsTableFactor(unitgroup::Time, timeUnit);
  if (!f) return err::SubscriptOutOfRange;
  if (*f == 0.0f) return err::DivisionByZero;
  seconds = *f;
  return 0;
}

}  // namespace

PointLoader::PointLoader(const DataLog& log, bool smoothing, const PaneSeriesTable<int>& subsetOf)
    : log_(log), smoothing_(smoothing) {
  const int panes = std::min<int>(log.PaneCount(), ChartTableSize - 1);
  for (int p = 1; p <= panes; ++p) {
    const LogSeries* first = log.FindSeries(p, 1, 1);
    // Only a pane whose series 1 is of kind 3 walks series 2 and 3; every other pane walks series
    // 1 alone.
    const int kind = first && first->SeriesKind == 3 ? 3 : 1;
    const LogChannel* channel = log.Panes[std::int16_t(p)].Channels.Find(1);
    const std::vector<std::int32_t> breaks = ChannelPartBreaks(log, std::int16_t(p));
    for (int s = 1; s <= kind; ++s) {
      Walk w;
      w.Breaks = breaks;
      w.Pane = std::int16_t(p);
      w.SeriesNo = std::int16_t(s);
      w.Series = log.FindSeries(p, 1, s);
      w.Count = w.Series ? w.Series->PointCount() : 0;
      w.ThinStep = ThinStepFor(w.Count);
      passes_ = std::max(passes_, w.Count);
      w.Subset = subsetOf[std::size_t(p)][std::size_t(s)];
      if (channel) w.TimeError = secondsPerUnit(channel->UnitCode, w.SecondsPerUnit);
      // walks_ is not resized after this loop, so drive_ may point into it.
      walks_.push_back(w);
    }
  }
  // The driving series: series 1 of pane 1, or the longest one when that is empty.
  for (const Walk& w : walks_) {
    if (!w.Series || w.Series->PointCount() == 0) continue;
    if (w.Pane == 1 && w.SeriesNo == 1) {
      drive_ = &w;
      break;
    }
    // Until series 1 of pane 1 is met, the longest series with samples leads; of two as long, the
    // earlier walk stays.
    if (!drive_ || w.Series->PointCount() > drive_->Series->PointCount()) drive_ = &w;
  }
  if (drive_) {
    driveCount_ = drive_->Series->PointCount();
    // PointList is 1-based: entry 1 is the first sample, which seeds the time range and the totals
    // of series that never start their own.
    const LogPoint& p1 = drive_->Series->PointList[1];
    startTime_ = p1.Time;
    startValue_ = p1.Value;
  }
  minTime_ = maxTime_ = startTime_;
  thinStep_ = ThinStepFor(driveCount_);
  if (!drive_) done_ = true;
}

const PointLoader::Walk* PointLoader::walk(int p, int s) const {
  for (const Walk& w : walks_)
    if (w.Pane == p && w.SeriesNo == s) return &w;
  return nullptr;
}

bool PointLoader::Running() const {
  // PlotIndex starts at -1, so the driving subset is full after 10001 points (indices 0 to 10000).
  return !done_ && drive_ && i_ < passes_ && drive_->PlotIndex < MaxPlotIndex;
}

bool PointLoader::Next(LoadStep& out) {
  if (done_) return false;
  // Loading is checked only at the start of a pass, so a begun pass visits all its cells even if
  // the driving subset fills during it; pass 1 reads sample 1.
  if (cell_ == 0) {
    if (!Running()) {
      done_ = true;
      return false;
    }
    ++i_;
  }
  Walk& w = walks_[cell_];
  cell_ = (cell_ + 1) % walks_.size();
  out = LoadStep{};
  out.Pane = w.Pane;
  out.Series = w.SeriesNo;
  out.Subset = w.Subset;
  if (!w.Series) {
    out.Error = err::SubscriptOutOfRange;
    return true;
  }
  const std::int32_t n = w.Count;
  if (n == 0) return true;  // a series without samples: an empty subset
  // Example: driving series of 500 samples, this one of 300: passes 301 to 500 fail; passes from
  // 501 on, left for a longer series, return empty cells.
  if (i_ > n) {
    // Within the driving series' passes a shorter series fails; beyond them
    // only longer series are left, and one that has ended simply waits.
    if (i_ <= driveCount_) out.Error = err::SubscriptOutOfRange;
    return true;
  }
  const LogPoint& pt = w.Series->PointList[i_];
  if (pt.Value != NoValue) {
    addStatistics(w, pt.Time, pt.Value);
    if (w.GapCount == 0 && pt.Time != 0.0 && w.TimeError) out.Error = w.TimeError;
  } else {
    // Each third NoValue returns GapCount to 0; while it is 1 or 2, readings stay out of the
    // smoothing sum and the total.
    if (++w.GapCount == 3) w.GapCount = 0;
    w.TotalLastTime = pt.Time;
    w.TotalLastValue = i_ < 3 ? 0.0f : w.Series->PointList[i_ - 2].Value;
    w.TotalStarted = true;
  }
  // detectBox runs first, so a box starting at this sample already colours its point.
  detectBox(w, pt.Value, out);
  addChartPoints(w, pt.Time, pt.Value, out, partEnds(w));
  return true;
}

bool PointLoader::partEnds(Walk& w) {
  while (w.NextBreak < w.Breaks.size() && w.Breaks[w.NextBreak] < i_) ++w.NextBreak;
  // No part end is reported at the series' last sample, which closes its block anyway and needs no
  // gap after it.
  return w.NextBreak < w.Breaks.size() && w.Breaks[w.NextBreak] == i_ && i_ < w.Count;
}

void PointLoader::addStatistics(Walk& w, double t, float v) {
  if (t > maxTime_) maxTime_ = t;
  else if (t < minTime_) minTime_ = t;
  if (v > w.RunMax) w.RunMax = v;
  if (v < w.RunMin) w.RunMin = v;
  if (v != 0.0f) {
    w.Block.Take(t, v);
    if (w.GapCount == 0 && smoothing_) {
      w.Block.SmoothSum += v;
      ++w.Block.SmoothCount;
    }
  }
  if (v < 0.0f) hasNegative_ = true;
  // The series' first reading starts its total; each later one adds the
  // trapezoid from the reading before.
  if (w.GapCount == 0 && t != 0.0) {
    if (!w.TimeError && w.TotalStarted)
      w.ViewTotal += (double(v) + w.TotalLastValue) / 2.0 / w.SecondsPerUnit * (t - w.TotalLastTime) * 86400.0;
    w.TotalLastTime = t;
    w.TotalLastValue = v;
    w.TotalStarted = true;
  }
}

// A NoValue met while no box is being drawn turns InBox over; turning it on
// starts a box, whose class the sample two further on carries.
void PointLoader::detectBox(Walk& w, float v, LoadStep& out) {
  // Only a NoValue that is not the series' last sample toggles, and not while more than one box
  // sample is left to draw.
  if (i_ >= w.Count || v != NoValue || w.BoxCountdown > 1) return;
  w.InBox = !w.InBox;
  if (!w.InBox) return;
  w.BoxCountdown = EventBoxSamples;
  const LogPoint* top = w.Series->PointList.Find(std::int64_t(i_) + 2);
  if (!top) {
    out.Error = err::SubscriptOutOfRange;
    return;
  }
  const EventClass c = EventBoxClass(top->Value);
  w.BoxColour = EventClassColour(c);
  markSeen(seen_, c);
}

// A part's last sample closes its block, and a gap point follows it.
void PointLoader::addChartPoints(Walk& w, double t, float v, LoadStep& out, bool partEnd) {
  // Each box sample is its own point in the box colour and its own cursor stop; clearing the
  // extremes starts the next block after the box.
  if (w.BoxCountdown != 0) {
    --w.BoxCountdown;
    out.Points[0] = {++w.PlotIndex, t, v, w.BoxColour, t, v};
    out.PointCount = 1;
    w.AfterBox = true;
    w.Block.ClearExtremes();
  } else if (partEnd || i_ % w.ThinStep == 0 || i_ == w.Count) {
    const int colour = w.AfterBox ? w.BoxColour : -1;
    w.AfterBox = false;
    const BlockPoints bp = CloseBlock(w.Block, {t, v}, smoothing_, w.ThinStep > 1, {&w.Series->PointList, i_});
    out.Points[0] = {++w.PlotIndex, bp.First.Time, bp.First.Value, colour, bp.FirstStop.Time, bp.FirstStop.Value};
    out.PointCount = 1;
    if (bp.HasSecond) {
      out.Points[1] = {++w.PlotIndex, bp.Second.Time, bp.Second.Value, -1, bp.SecondStop.Time, bp.SecondStop.Value};
      out.PointCount = 2;
    }
    out.Thinned = true;
  }
  if (!partEnd) return;
  // The gap point may be the third point after a block's two; its NoValue stop keeps the cursor
  // off it.
  out.Points[std::size_t(out.PointCount++)] = {++w.PlotIndex, t, NoValue, -1, t, NoValue};
  w.TotalStarted = false;  // no volume across the stretch that did not come
}

void PointLoader::CopyTotals(PaneSeriesTable<double>& viewTotal, PaneSeriesTable<double>& lastTime,
                             PaneSeriesTable<float>& lastValue) const {
  for (int p = 0; p < ChartTableSize; ++p)
    for (int s = 0; s < ChartTableSize; ++s) {
      const Walk* w = p >= 1 && s >= 1 ? walk(p, s) : nullptr;
      const bool own = w && w->TotalStarted;
      viewTotal[std::size_t(p)][std::size_t(s)] = w ? w->ViewTotal : 0.0;
      lastTime[std::size_t(p)][std::size_t(s)] = own ? w->TotalLastTime : startTime_;
      lastValue[std::size_t(p)][std::size_t(s)] = own ? w->TotalLastValue : startValue_;
    }
}

std::int32_t NearestCursorStop(const std::vector<LoadedPoint>& points, double date) {
  std::int32_t best = -1;
  double bestDistance = 0.0;
  for (const LoadedPoint& pt : points) {
    // With the strict comparison the first of equally near stops in list order wins; its Index,
    // not its position, is returned.
    if (pt.StopValue == NoValue) continue;
    const double d = std::abs(pt.StopTime - date);
    if (best < 0 || d < bestDistance) {
      best = pt.Index;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace zurozi
