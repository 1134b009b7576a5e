#pragma once
// Loading a log's samples into chart points for its full view. The samples of
// every drawn series are walked once, in step: pass i visits sample i of each
// pane's series (1, or 1 to 3 for a minimum/average/maximum triple). Long
// series are thinned to about 300 points (ThinStep samples a point); event
// boxes are drawn point for point in their class colour and the first point
// after a box continues that colour. Each series keeps the colour of its own
// box, also where several series have boxes of different classes at once.
// On the way the loader gathers the log's time range, each series' value
// range and its running volume total, which starts at that series' own first
// reading (the series of a triple need not start together).
//
// Every series is thinned by its own step (its sample count \ 300 + 1) and
// walked to its own last sample: the series of a log need not start or end
// together. Loading ends when every series is walked, or when the subset of
// the driving series (series 1 of pane 1; when that one has no samples, the
// longest drawn series) holds 10001 points. A series without samples gives
// an empty subset, not a failure; a series shorter than the driving one
// fails each pass beyond its end up to the driving series' last sample.
//
// A log whose readings came in parts (logparts.h) has no line across the
// stretch between two parts: every series closes its block at a part's last
// sample, found on its channel's rows, and writes a gap point (the null
// value, no cursor stop) before the next part, and its volume total starts
// again after the gap. A log of one part is loaded exactly as it always was.
#include <array>
#include <cstdint>
#include <vector>

#include "core/datalog.h"
#include "graph/eventbox.h"
#include "graph/thinning.h"

namespace zurozi {

inline constexpr int ChartTableSize = 7;           // pane and series entries 0 to 6
inline constexpr std::int32_t MaxPlotIndex = 10000;

template <typename T>
using PaneSeriesTable = std::array<std::array<T, ChartTableSize>, ChartTableSize>;

// One chart point to write: subset, index, date, value, its colour as a
// palette number (-1: the subset's own colour), and the sample the data
// cursor shows there (StopValue NoValue: the cursor passes over the point).
struct LoadedPoint {
  std::int32_t Index = 0;
  double Time = 0.0;
  float Value = 0.0f;
  int Colour = -1;
  double StopTime = 0.0;
  float StopValue = NoValue;
};

// The outcome of one cell (one sample of one series).
struct LoadStep {
  std::int16_t Pane = 0;
  std::int16_t Series = 0;
  int Subset = -1;      // the series' subset; -1 when it is not drawn
  int Error = 0;        // run-time error number when the cell failed
  int PointCount = 0;   // points to write: 0 to 3 (a block's two and a gap)
  std::array<LoadedPoint, 3> Points{};
  bool Thinned = false; // a thinned point was written (the build yields)
};

// The point of a subset whose cursor stop lies nearest `date` (the earlier
// of two as near); -1 when no point of the subset is a stop.
std::int32_t NearestCursorStop(const std::vector<LoadedPoint>& points, double date);

struct EventsSeen {
  bool Download = false, Sensor = false, Battery = false, DeadBatteries = false, Power = false;
};

class PointLoader {
 public:
  // subsetOf(p, s) is the subset the set-up gave series s of pane p, -1 when
  // it is not drawn. The log must outlive the loader.
  PointLoader(const DataLog& log, bool smoothing, const PaneSeriesTable<int>& subsetOf);

  // Walks the next cell; false when loading has ended (nothing done).
  bool Next(LoadStep& out);
  // Ends loading early (too many errors).
  void Stop() { done_ = true; }
  bool Done() const { return done_; }

  std::int32_t ThinStep() const { return thinStep_; }  // of the driving series
  std::int32_t Pass() const { return i_; }
  std::int32_t DrivingCount() const { return driveCount_; }
  // Loading is still under way: passes left and the driving subset not full.
  bool Running() const;

  // Results, indexed by pane and series (1-based; entries 0 unused).
  std::int32_t PlotIndex(int p, int s) const { return walk(p, s) ? walk(p, s)->PlotIndex : -1; }
  float RunMax(int p, int s) const { return walk(p, s) ? walk(p, s)->RunMax : -BlockValueLimit; }
  float RunMin(int p, int s) const { return walk(p, s) ? walk(p, s)->RunMin : BlockValueLimit; }
  bool HasNegative() const { return hasNegative_; }
  const EventsSeen& Seen() const { return seen_; }
  double GraphMinTime() const { return minTime_; }
  double GraphMaxTime() const { return maxTime_; }
  // Totals: every entry, drawn or not, for the window's tables.
  void CopyTotals(PaneSeriesTable<double>& viewTotal, PaneSeriesTable<double>& lastTime,
                  PaneSeriesTable<float>& lastValue) const;

 private:
  struct Walk {
    std::int16_t Pane = 0, SeriesNo = 0;
    const LogSeries* Series = nullptr;  // nullptr: missing from the log
    std::int32_t Count = 0;             // samples of the series
    std::int32_t ThinStep = 1;          // samples a thinned point of the series
    int Subset = -1;
    int TimeError = 0;                  // a flow total's time unit is not in the table
    double SecondsPerUnit = 1.0;
    ThinBlock Block;
    float RunMax = -BlockValueLimit, RunMin = BlockValueLimit;
    std::int32_t PlotIndex = -1;
    std::int16_t GapCount = 0, BoxCountdown = 0;
    bool InBox = false, AfterBox = false;
    int BoxColour = 0;                  // palette number of the series' current box
    double ViewTotal = 0.0, TotalLastTime = 0.0;
    float TotalLastValue = 0.0f;
    bool TotalStarted = false;          // TotalLastTime/Value hold a sample of this series
    std::vector<std::int32_t> Breaks;   // the samples after which a part ends (its channel's rows)
    std::size_t NextBreak = 0;          // the first of Breaks not passed yet
  };

  const Walk* walk(int p, int s) const;
  void addStatistics(Walk& w, double t, float v);
  void detectBox(Walk& w, float v, LoadStep& out);
  void addChartPoints(Walk& w, double t, float v, LoadStep& out, bool partEnd);
  // Whether a part ends at sample i_ of the series (the walk passes it).
  bool partEnds(Walk& w);

  const DataLog& log_;
  bool smoothing_;
  std::vector<Walk> walks_;
  std::size_t cell_ = 0;
  const Walk* drive_ = nullptr;
  std::int32_t driveCount_ = 0;
  std::int32_t passes_ = 0;  // samples of the longest series
  std::int32_t thinStep_ = 1;
  std::int32_t i_ = 0;
  bool done_ = false;
  bool hasNegative_ = false;
  EventsSeen seen_;
  double minTime_ = 0.0, maxTime_ = 0.0;
  double startTime_ = 0.0;
  float startValue_ = 0.0f;
};

}  // namespace zurozi
