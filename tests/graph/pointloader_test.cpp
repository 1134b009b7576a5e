/*
 * Tests the point loader, which turns the series of a log into chart points one step at a time.
 * Each test fills a log through the graph fixtures and builds a PointLoader with smoothing on or
 * off and a table from [pane][series] to chart subset. It drains the loader with LoadAll, then
 * checks the points collected per subset. It also checks what the loader holds afterwards: its
 * thin step, plot indexes, running ranges, graph times, events seen and flow totals, all read only
 * after Next has returned false.
 */
#include "graph/pointloader.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "graph_fixtures.h"

namespace zurozi {
namespace {

using test::AppendBox;
using test::FillLog;
using test::kDay0;
using test::kMinute;
using test::Minutes;
using test::PaneSpec;
using test::Sample;

// What one drained loader gave: the points of each subset in the order Next produced them (seven
// subsets, indexed by LoadStep::Subset), every nonzero step error in order, and how many steps
// were flagged Thinned.
struct Loaded {
  std::vector<std::vector<LoadedPoint>> subsets = std::vector<std::vector<LoadedPoint>>(7);
  std::vector<int> errors;
  int thinned = 0;
};

// Maps series 1 of panes 1 to panes onto subsets 0 to panes - 1 and leaves every other cell -1;
// with panes 2, t[1][1] is 0 and t[2][1] is 1. Row and column 0 stay -1 because panes and series
// are counted from 1.
PaneSeriesTable<int> PaneSubsets(int panes) {
  PaneSeriesTable<int> t;
  for (auto& row : t) row.fill(-1);
  for (int p = 1; p <= panes; ++p) t[std::size_t(p)][1] = p - 1;
  return t;
}

// Maps series 1 to 3 of pane 1 onto subsets 0 to 2, the layout of a triple.
PaneSeriesTable<int> TripleSubsets() {
  PaneSeriesTable<int> t;
  for (auto& row : t) row.fill(-1);
  for (int s = 1; s <= 3; ++s) t[1][std::size_t(s)] = s - 1;
  return t;
}

// Calls Next until it returns false. A step with a negative Subset adds no points, but its error
// and its Thinned flag are still counted.
Loaded LoadAll(PointLoader& l) {
  Loaded out;
  LoadStep st;
  while (l.Next(st)) {
    if (st.Error) out.errors.push_back(st.Error);
    if (st.Thinned) ++out.thinned;
    for (int k = 0; k < st.PointCount; ++k)
      if (st.Subset >= 0) out.subsets[std::size_t(st.Subset)].push_back(st.Points[std::size_t(k)]);
  }
  return out;
}

// Values k % 17 + 1 for k from 1: 2, 3, ..., 17, then 1, 2, ...; none is zero and none is NoValue.
std::vector<float> Ramp(int n) {
  std::vector<float> v;
  for (int k = 1; k <= n; ++k) v.push_back(float(k % 17) + 1.0f);
  return v;
}

// 299 samples is one below the 300 at which ThinStepFor rises to 2, so each sample is its own
// point. Points carry a zero-based Index while PointList counts from 1, hence the k + 1.
TEST(PointLoaderTest, ShortSeriesArePlottedSampleForSample) {
  DataLog log;
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(299))}}});
  PointLoader l(log, false, PaneSubsets(1));
  const Loaded r = LoadAll(l);
  EXPECT_EQ(l.ThinStep(), 1);
  ASSERT_EQ(r.subsets[0].size(), 299u);
  for (int k = 0; k < 299; ++k) {
    EXPECT_EQ(r.subsets[0][std::size_t(k)].Index, k);
    EXPECT_FLOAT_EQ(r.subsets[0][std::size_t(k)].Value, log.Panes[1].Channels[1].Series[1].PointList[k + 1].Value);
    EXPECT_DOUBLE_EQ(r.subsets[0][std::size_t(k)].Time, log.Panes[1].Channels[1].Series[1].PointList[k + 1].Time);
  }
  // After loading, the plot index of pane 1, series 1 is the zero-based index of its last point,
  // 298.
  EXPECT_EQ(l.PlotIndex(1, 1), 298);
  EXPECT_TRUE(r.errors.empty());
}

// 900 samples give a thin step of 4 (n / 300 + 1, which fits every ThinStepFor case in
// ThinningTest), so 225 blocks of four. Minutes puts sample k at minute k, so block 1 is minutes 1
// to 4 and block 2 is minutes 5 to 8, with its 9 at minute 7.
TEST(PointLoaderTest, ThinnedPointsAndTheirSecondPointLieWithinTheirBlock) {
  DataLog log;
  std::vector<float> v(900, 1.0f);
  v[6] = 9.0f;  // block 2 = samples 5..8: [1, 1, 9, 1]
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes(v)}}});
  PointLoader l(log, false, PaneSubsets(1));
  const Loaded r = LoadAll(l);
  ASSERT_EQ(l.ThinStep(), 4);
  const auto& pts = r.subsets[0];
  ASSERT_EQ(pts.size(), 450u);  // 225 blocks, two points each
  // Block 1 is flat, so its first point is the middle at the block's first sample, minute 1, and
  // its second point is the closing sample, minute 4.
  EXPECT_FLOAT_EQ(pts[0].Value, 1.0f);
  EXPECT_DOUBLE_EQ(pts[0].Time, kDay0 + 1 * kMinute);
  EXPECT_DOUBLE_EQ(pts[1].Time, kDay0 + 4 * kMinute);  // the block's closing sample, not day 0
  // In block 2 the 9 moved furthest, so the first point is that sample, minute 7, and the second
  // is the closing sample, minute 8.
  EXPECT_FLOAT_EQ(pts[2].Value, 9.0f);
  EXPECT_DOUBLE_EQ(pts[2].Time, kDay0 + 7 * kMinute);
  EXPECT_DOUBLE_EQ(pts[3].Time, kDay0 + 8 * kMinute);
  // Times never go backwards, neither between blocks nor between a block's two points.
  for (std::size_t k = 1; k < pts.size(); ++k) EXPECT_GE(pts[k].Time, pts[k - 1].Time) << k;
  // Each of the 225 blocks comes from a step flagged Thinned.
  EXPECT_EQ(r.thinned, 225);
}

// 600 samples give a thin step of 3 and 200 blocks, each drawn as one smoothed point. Block 1, [2,
// 0, 4], averages its nonzero samples to 3 and stands at minute 2. Block 2 is all zero and so
// gives 0 at its closing sample, minute 6.
TEST(PointLoaderTest, SmoothingDrawsOnePointPerBlock) {
  DataLog log;
  std::vector<float> v(600, 0.0f);
  v[0] = 2.0f;
  v[2] = 4.0f;  // block 1 = [2, 0, 4], block 2 all zero
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes(v)}}});
  PointLoader l(log, true, PaneSubsets(1));
  const Loaded r = LoadAll(l);
  ASSERT_EQ(l.ThinStep(), 3);
  ASSERT_EQ(r.subsets[0].size(), 200u);
  EXPECT_FLOAT_EQ(r.subsets[0][0].Value, 3.0f);
  EXPECT_DOUBLE_EQ(r.subsets[0][0].Time, kDay0 + 2 * kMinute);
  EXPECT_FLOAT_EQ(r.subsets[0][1].Value, 0.0f);
  EXPECT_DOUBLE_EQ(r.subsets[0][1].Time, kDay0 + 6 * kMinute);
}

// Each case gives a box's top value, the class colour its points are expected in, and the
// EventsSeen member that must be set. 12.0 and 5.47 both read as power events, as EventBoxTest
// also expects.
TEST(PointLoaderTest, EventBoxesArePlottedPointForPointInTheirClassColour) {
  struct Case {
    float top;
    int colour;
    bool EventsSeen::*flag;
  };
  const Case cases[] = {{12.31f, 8, &EventsSeen::Download},  {7.61f, 0, &EventsSeen::Sensor},
                        {3.91f, 5, &EventsSeen::Battery},    {3.92f, 0, &EventsSeen::DeadBatteries},
                        {12.0f, 5, &EventsSeen::Power},      {5.47f, 5, &EventsSeen::Power}};
  for (const Case& c : cases) {
    std::vector<Sample> s = Minutes({1, 2, 3});
    AppendBox(s, 3, 10, 3.0f, c.top, 0.0f, 4.0f);
    for (Sample x : Minutes({4, 5, 6}, 11)) s.push_back(x);
    DataLog log;
    FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {s}}});
    PointLoader l(log, false, PaneSubsets(1));
    const Loaded r = LoadAll(l);
    const auto& pts = r.subsets[0];
    // 15 points: three samples before the box, the box's nine at indexes 3 to 11, and three after.
    // With so few samples nothing is thinned, so each sample is a point.
    ASSERT_EQ(pts.size(), 15u) << c.top;
    for (int k = 3; k < 12; ++k) {
      EXPECT_EQ(pts[std::size_t(k)].Colour, c.colour) << c.top << " point " << k;
      EXPECT_FLOAT_EQ(pts[std::size_t(k)].Value, s[std::size_t(k)].v);
    }
    EXPECT_EQ(pts[12].Colour, c.colour) << "first point after the box";
    EXPECT_EQ(pts[13].Colour, -1) << "then the subset colour";
    // The sample before the box keeps the subset colour, -1.
    EXPECT_EQ(pts[2].Colour, -1);
    // Seen() keeps which event classes were met while loading; the member pointer picks the case's
    // flag.
    EXPECT_TRUE(l.Seen().*c.flag) << c.top;
    EXPECT_TRUE(r.errors.empty());
  }
}

// The expected 1800 covers only the first hour, so the box from minute 60 to minute 600 adds no
// volume. lastTime still moves to the box's end at minute 600.
TEST(PointLoaderTest, FlowTotalIntegratesOverTimeAndSkipsTheGapOfABox) {
  // Cubic feet per second (unit code 0): 0.5 for one hour is 1800 cubic feet.
  std::vector<Sample> s = {{kDay0, 0.5f}, {kDay0 + 1.0 / 24, 0.5f}};
  AppendBox(s, 60, 600, 0.5f, 12.0f, 0.0f, 0.5f);
  DataLog log;
  FillLog(log, "t", {PaneSpec{"Flow (cfs)", 4, 0, {s}}});
  PointLoader l(log, false, PaneSubsets(1));
  LoadAll(l);
  PaneSeriesTable<double> total{}, lastTime{};
  PaneSeriesTable<float> lastValue{};
  l.CopyTotals(total, lastTime, lastValue);
  EXPECT_NEAR(total[1][1], 1800.0, 1e-6);
  EXPECT_DOUBLE_EQ(lastTime[1][1], kDay0 + 600 * kMinute);
}

// Pane 1 ends in a NoValue sample at minute 5. It counts neither in pane 1's range nor in
// GraphMaxTime, which is minute 4, the last valued time of both panes. Pane 2's -1 sets RunMin(2,
// 1) and HasNegative.
TEST(PointLoaderTest, RangesTimesAndNegatives) {
  DataLog log;
  std::vector<Sample> s = Minutes({0.5f, 3.0f, 1.0f});
  s.push_back({kDay0 + 5 * kMinute, NoValue});
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {s}}, PaneSpec{"Temp (C)", 10, 0, {Minutes({2, -1, 4, 5})}}});
  PointLoader l(log, false, PaneSubsets(2));
  LoadAll(l);
  EXPECT_FLOAT_EQ(l.RunMin(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(l.RunMax(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(l.RunMin(2, 1), -1.0f);
  EXPECT_TRUE(l.HasNegative());
  EXPECT_DOUBLE_EQ(l.GraphMinTime(), kDay0 + kMinute);
  EXPECT_DOUBLE_EQ(l.GraphMaxTime(), kDay0 + 4 * kMinute);
}

// An empty series gets no points, no error and a plot index of -1.
TEST(PointLoaderTest, SeriesWithoutSamplesGivesAnEmptySubsetWithoutError) {
  DataLog log;
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2, 3})}}, PaneSpec{"Velocity (ft/s)", 5, 0, {{}}}});
  PointLoader l(log, false, PaneSubsets(2));
  const Loaded r = LoadAll(l);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.subsets[0].size(), 3u);
  EXPECT_TRUE(r.subsets[1].empty());
  EXPECT_EQ(l.PlotIndex(2, 1), -1);

  // With pane 1 empty the longest series drives the loading.
  DataLog first;
  FillLog(first, "t", {PaneSpec{"Level (ft)", 1, 0, {{}}}, PaneSpec{"Temp (C)", 10, 0, {Minutes({1, 2, 3, 4})}}});
  PointLoader l2(first, false, PaneSubsets(2));
  const Loaded r2 = LoadAll(l2);
  EXPECT_TRUE(r2.errors.empty());
  EXPECT_EQ(r2.subsets[1].size(), 4u);
  EXPECT_DOUBLE_EQ(l2.GraphMinTime(), kDay0 + kMinute);
}

// Pane 2 ends five samples before pane 1, so each pass from 16 to 20 reports
// err::SubscriptOutOfRange, five errors in all. Pane 1 still gets all 20 points and pane 2 keeps
// its 15.
TEST(PointLoaderTest, ShorterSeriesFailsEachPassBeyondItsEnd) {
  DataLog log;
  FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(20))}}, PaneSpec{"Temp (C)", 10, 0, {Minutes(Ramp(15))}}});
  PointLoader l(log, false, PaneSubsets(2));
  const Loaded r = LoadAll(l);
  EXPECT_EQ(r.errors, std::vector<int>(5, err::SubscriptOutOfRange));
  EXPECT_EQ(r.subsets[0].size(), 20u);
  EXPECT_EQ(r.subsets[1].size(), 15u);
}

// A series with more readings than series 1 of pane 1 (one that started
// earlier) is loaded to its last reading, thinned by its own count, and its
// total covers all of it.
TEST(PointLoaderTest, ALongerSeriesIsLoadedToItsEndAndThinnedByItsOwnCount) {
  // Pane 1 starts at minute 11 and pane 2 at minute 1. With 30 readings nothing is thinned. With
  // 900, pane 2 is thinned by 4 into 225 blocks of two points, 450 in all, while pane 1's 100
  // readings stay point for point. GraphMaxTime is the later end, minute 30 or minute 900. The
  // total is 0.5 cfs × 60 s × (second - 1) intervals, e.g. 0.5 × 60 × 29 = 870 cubic feet.
  struct Case {
    int first, second;                 // readings of pane 1 and pane 2
    std::size_t points1, points2;      // chart points of each
  };
  const Case cases[] = {{20, 30, 20, 30}, {100, 900, 100, 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    DataLog log;
    // Pane 2 starts ten minutes before pane 1, one reading a minute, 0.5 cfs.
    FillLog(log, "t", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(c.first), 11)}},
                       PaneSpec{"Flow (cfs)", 4, 0, {Minutes(std::vector<float>(std::size_t(c.second), 0.5f))}}});
    PointLoader l(log, false, PaneSubsets(2));
    const Loaded r = LoadAll(l);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.subsets[0].size(), c.points1);
    ASSERT_EQ(r.subsets[1].size(), c.points2);
    EXPECT_DOUBLE_EQ(r.subsets[1].back().Time, kDay0 + c.second * kMinute);
    EXPECT_DOUBLE_EQ(l.GraphMinTime(), kDay0 + kMinute);
    EXPECT_DOUBLE_EQ(l.GraphMaxTime(), kDay0 + std::max(c.first + 10, c.second) * kMinute);
    PaneSeriesTable<double> total{}, lastTime{};
    PaneSeriesTable<float> lastValue{};
    l.CopyTotals(total, lastTime, lastValue);
    EXPECT_NEAR(total[2][1], 0.5 * 60.0 * (c.second - 1), 1e-6);
  }
}

// A triple loads three series of pane 1 together, two points each; RunMax(1, 3) is series 3's
// largest value, 6.
TEST(PointLoaderTest, TripleWalksItsThreeSeriesInStep) {
  DataLog log;
  FillLog(log, "t", {PaneSpec{"Flow (cfs)", 4, 0, {Minutes({1, 2}), Minutes({3, 4}), Minutes({5, 6})}}});
  PointLoader l(log, false, TripleSubsets());
  const Loaded r = LoadAll(l);
  for (int s = 0; s < 3; ++s) ASSERT_EQ(r.subsets[std::size_t(s)].size(), 2u);
  EXPECT_FLOAT_EQ(r.subsets[2][1].Value, 6.0f);
  EXPECT_FLOAT_EQ(l.RunMax(1, 3), 6.0f);
  EXPECT_FLOAT_EQ(l.RunMin(1, 1), 1.0f);
}

}  // namespace
}  // namespace zurozi
