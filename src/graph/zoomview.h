#pragma once
// A zoomed view of a log: the stretch of samples that covers a date range,
// loaded into chart points the way the full view is (thinned to about 300
// points a series, event boxes point for point in their class colour), with
// each series' value range and its volume total over the view, and the
// scroll-bar arithmetic that places the view in the whole log.
//
// A log whose readings came in parts has no line across the stretch between
// two parts, in a view as in the full view (pointloader.h).
//
// Everything here is computed before the chart is touched, so a view that
// cannot be drawn leaves the chart as it was.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/datalog.h"
#include "graph/pointloader.h"

namespace zurozi {

// The scroll bar stands for the whole log: value v is the view's centre at
// GraphMinTime + v / ScrollUnits x (GraphMaxTime - GraphMinTime).
inline constexpr int ScrollUnits = 30000;
inline constexpr double SmallScrollShare = 0.2;  // an arrow click moves a fifth of the view
inline constexpr double LargeScrollShare = 0.8;  // a click beside the thumb four fifths
inline constexpr int StretchMargin = 4;          // samples loaded beyond each end of the view

// Samples first..last (1-based) of one series that a view from low to high
// loads, found by time in that series' own samples: a few samples of margin
// at each end, and a box cut by the start taken whole. first > last when the
// series has no samples.
struct ZoomStretch {
  std::int32_t First = 1;
  std::int32_t Last = 0;
};
ZoomStretch FindZoomStretch(const LogSeries& series, double low, double high);
// The stretch of series 1 of pane 1.
ZoomStretch FindZoomStretch(const DataLog& log, double low, double high);

// Scroll value of the view from low to high, limited to 0..ScrollUnits;
// nothing when the log spans no time.
std::optional<int> ScrollPositionFor(double low, double high, double graphMin, double graphMax);
// Scroll step of a share of the view's width: Int(width x share / span x
// ScrollUnits) + 1, limited to 1..ScrollUnits; nothing when the log spans no time.
std::optional<int> ScrollStepFor(double width, double span, double share);
// The date a scroll value stands for (the value's share in single precision).
double ScrollCentre(int value, double graphMin, double graphMax);

struct ZoomRequest {
  double Low = 0.0, High = 0.0;
  bool Smoothing = false;
  PaneSeriesTable<int> SubsetOf{};  // subset of pane p, series s; -1 when not drawn
  int SubsetCount = 0;              // subsets of the chart
  int CursorSubset = 0;             // the subset the chart cursor is on
  double CursorDate = 0.0;          // date of the sample under the chart cursor
  std::int32_t CursorIndex = 0;     // the cursor's point before the redraw
};

struct ZoomedView {
  ZoomStretch Stretch;         // of series 1 of pane 1
  std::int32_t ThinStep = 1;   // of series 1 of pane 1: its stretch's length \ 300 + 1
  PaneSeriesTable<ZoomStretch> Stretches{};  // every series' own stretch
  std::vector<std::vector<LoadedPoint>> Points;  // per subset, indices from 0
  PaneSeriesTable<float> RunMax{}, RunMin{};     // -/+BlockValueLimit when nothing loaded
  PaneSeriesTable<std::int32_t> PlotIndex{};
  PaneSeriesTable<double> ViewTotal{}, TotalLastTime{};
  PaneSeriesTable<float> TotalLastValue{};
  // The point of the cursor's subset whose sample (cursor stop) lies nearest
  // the cursor date; the cursor's old index when that subset has no stop.
  std::int32_t CursorIndex = 0;
};

// Loads the request's range: every series over its own stretch, thinned by
// its own step, until the stretch's last sample or until its subset holds
// 10001 points. Totals integrate every series over its samples
// inside the range (its ends included), outside event boxes, from the range's
// start or the series' first loaded sample, whichever is later, with that
// series' own value there; a series whose channel has no time unit in the
// units table gets no total.
void LoadZoomedView(const DataLog& log, const ZoomRequest& request, ZoomedView& out);

}  // namespace zurozi
