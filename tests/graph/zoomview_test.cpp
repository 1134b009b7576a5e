#include "graph/zoomview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graph/hotregion.h"
#include "graph/viewtotal.h"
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

double Minute(double m) { return kDay0 + m * kMinute; }

std::vector<float> Ramp(int n, float base = 1.0f) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(base + float(k % 7));
  return v;
}

ZoomRequest Request(double low, double high, int subsets = 1) {
  ZoomRequest rq;
  for (auto& row : rq.SubsetOf) row.fill(-1);
  for (int p = 1; p <= subsets; ++p) rq.SubsetOf[std::size_t(p)][1] = p - 1;
  rq.SubsetCount = subsets;
  rq.Low = low;
  rq.High = high;
  return rq;
}

TEST(ZoomStretchTest, MarginOfFourSamplesLimitedToTheLog) {
  DataLog log;
  FillLog(log, "L", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(1000))}}});
  struct Case {
    double low, high;
    std::int32_t first, last;
  };
  const Case cases[] = {
      {Minute(100), Minute(200), 96, 204},  // samples at whole minutes: sample k at minute k
      {Minute(-50), Minute(10), 1, 14},     // before the log
      {Minute(990), Minute(1500), 986, 1000},
  };
  for (const Case& c : cases) {
    const ZoomStretch st = FindZoomStretch(log, c.low, c.high);
    EXPECT_EQ(st.First, c.first) << c.low;
    EXPECT_EQ(st.Last, c.last) << c.high;
  }
}

TEST(ZoomStretchTest, AViewStartingInsideAnEventBoxTakesTheWholeBox) {
  std::vector<Sample> s = Minutes(Ramp(100));
  AppendBox(s, 101, 110, 1.0f, 12.31f, 0.0f, 1.0f);  // samples 101 to 109
  for (Sample x : Minutes(Ramp(100), 111)) s.push_back(x);
  DataLog log;
  FillLog(log, "L", {PaneSpec{"Level (ft)", 1, 0, {s}}});
  const ZoomStretch st = FindZoomStretch(log, Minute(112), Minute(150));
  EXPECT_LE(st.First, 101);
  ZoomedView v;
  LoadZoomedView(log, Request(Minute(112), Minute(150)), v);
  // The whole box is drawn in the download grey, and the point after it too.
  int boxPoints = 0;
  for (const LoadedPoint& p : v.Points[0]) boxPoints += p.Colour == 8 ? 1 : 0;
  EXPECT_EQ(boxPoints, 10);
}

TEST(ZoomedViewTest, ShortStretchPointForPointLongerOneThinned) {
  DataLog log;
  FillLog(log, "L", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(2000))}}});
  ZoomedView v;
  // first 96, last 96 + 299: 300 samples, ThinStep 1, each sample a point.
  LoadZoomedView(log, Request(Minute(100), Minute(391)), v);
  EXPECT_EQ(v.Stretch.Last - v.Stretch.First, 299);
  EXPECT_EQ(v.ThinStep, 1);
  ASSERT_EQ(v.Points[0].size(), 300u);
  for (std::size_t k = 0; k < v.Points[0].size(); ++k) {
    const LogPoint& src = log.Panes[1].Channels[1].Series[1].PointList[v.Stretch.First + std::int32_t(k)];
    EXPECT_EQ(v.Points[0][k].Time, src.Time);
    EXPECT_EQ(v.Points[0][k].Value, src.Value);
  }
  LoadZoomedView(log, Request(Minute(101), Minute(397)), v);
  EXPECT_EQ(v.Stretch.Last - v.Stretch.First, 304);
  EXPECT_EQ(v.ThinStep, 2);
  // The stretch's last sample is always drawn (the second point of its block).
  const LogPoint& last = log.Panes[1].Channels[1].Series[1].PointList[v.Stretch.Last];
  EXPECT_EQ(v.Points[0].back().Time, last.Time);
  // The first block (samples 97 and 98: 6 and 7) compares with no previous
  // block and is drawn by its lowest value.
  EXPECT_EQ(v.Points[0][0].Value, 6.0f);
  EXPECT_EQ(v.Points[0][0].Time, Minute(97));
}

TEST(ZoomedViewTest, CursorLandsOnTheReadingNearestItsDate) {
  DataLog log;
  FillLog(log, "L", {PaneSpec{"Level (ft)", 1, 0, {Minutes(Ramp(200))}}});
  struct Case {
    double cursorDate;
    std::int32_t expected;
  };
  // The view loads samples 46 to 154, point k is sample 46 + k; a date
  // between two samples takes the nearer one, a date beyond the stretch its
  // nearest end.
  const Case cases[] = {{Minute(60), 14}, {Minute(60.4), 14}, {Minute(60.6), 15},
                        {Minute(500), 108}, {Minute(10), 0}};
  for (const Case& c : cases) {
    ZoomRequest rq = Request(Minute(50), Minute(150));
    rq.CursorDate = c.cursorDate;
    rq.CursorIndex = 77;
    ZoomedView v;
    LoadZoomedView(log, rq, v);
    EXPECT_EQ(v.CursorIndex, c.expected) << c.cursorDate;
  }
}

TEST(ZoomedViewTest, FlowTotalOverTheSamplesInsideTheView) {
  // 0.5 cubic feet a second, one sample a minute; an event box in the view adds nothing.
  std::vector<Sample> s = Minutes(std::vector<float>(100, 0.5f));
  AppendBox(s, 101, 131, 0.5f, 7.61f, 0.0f, 0.5f);
  for (Sample x : Minutes(std::vector<float>(100, 0.5f), 132)) s.push_back(x);
  DataLog log;
  FillLog(log, "F", {PaneSpec{"Flow (cfs)", 4, 0, {s}}});
  ZoomedView v;
  LoadZoomedView(log, Request(Minute(50.5), Minute(150.5)), v);
  // From the view's start to minute 100, then from the box's end (131) to minute 150.
  const double seconds = (100 - 50.5) * 60 + (150 - 131) * 60;
  EXPECT_NEAR(v.ViewTotal[1][1], 0.5 * seconds, 1e-3);
  EXPECT_FLOAT_EQ(v.RunMax[1][1], 7.61f);  // box values count for the range
}

// The total starts at the view's start even where the stretch reaches back
// before it: to a series' first reading or to the end of an event box.
TEST(ZoomedViewTest, TheTotalStartsAtTheViewsStart) {
  struct Case {
    const char* what;
    std::vector<Sample> samples;
    double low, high;
  };
  std::vector<Sample> afterBox = Minutes(std::vector<float>(4, 0.5f));
  AppendBox(afterBox, 5, 6, 0.5f, 7.61f, 0.0f, 0.5f);
  for (Sample x : Minutes(std::vector<float>(100, 0.5f), 7)) afterBox.push_back(x);
  const Case cases[] = {
      {"first reading one before the view", Minutes(std::vector<float>(200, 0.5f)), Minute(2), Minute(50)},
      {"first reading three before the view", Minutes(std::vector<float>(200, 0.5f)), Minute(4), Minute(50)},
      {"the view starting between readings", Minutes(std::vector<float>(200, 0.5f)), Minute(3.5), Minute(50)},
      {"an event box ending three readings before the view", afterBox, Minute(9), Minute(50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataLog log;
    FillLog(log, "F", {PaneSpec{"Flow (cfs)", 4, 0, {c.samples}}});
    ZoomedView v;
    LoadZoomedView(log, Request(c.low, c.high), v);
    EXPECT_NEAR(v.ViewTotal[1][1], 0.5 * (c.high - c.low) * 86400.0, 1e-6);  // 0.5 cubic feet a second
  }
}

// Readings every five minutes from minute `start` on, a flow that rises and
// falls, different for every series.
std::vector<Sample> EveryFiveMinutes(int n, int start, float base) {
  std::vector<Sample> s;
  for (int k = 0; k < n; ++k) s.push_back({Minute(start + 5.0 * k), base + float((k * 7) % 23) * 0.25f});
  return s;
}

// The area under the line through a series' readings between low and high,
// clipped to the readings it has there, in cubic feet (cubic feet a second).
double ClippedTrapezoid(const LogSeries& s, double low, double high) {
  double area = 0.0;
  for (std::int32_t k = 1; k < s.PointCount(); ++k) {
    const LogPoint a = s.PointList[k], b = s.PointList[k + 1];
    const double t0 = std::max(a.Time, low), t1 = std::min(b.Time, high);
    if (t1 <= t0) continue;
    auto at = [&](double t) { return a.Value + (b.Value - a.Value) * (t - a.Time) / (b.Time - a.Time); };
    area += (at(t0) + at(t1)) / 2.0 * (t1 - t0) * 86400.0;
  }
  return area;
}

// The series of a log need not start together: each series is loaded over its
// own readings in the view, so none loses readings at either end of it.
TEST(ZoomedViewTest, SeriesStartingApartAreEachDrawnAndTotalledOverTheWholeView) {
  struct Case {
    const char* what;
    std::vector<PaneSpec> panes;
    double low, high;  // on the five-minute grid of every series
  };
  const std::vector<Sample> min = EveryFiveMinutes(400, 45, 1.0f), ave = EveryFiveMinutes(400, 0, 2.0f),
                            max = EveryFiveMinutes(400, 0, 3.0f);
  // Whole span: minute 0 to 45 + 399 x 5 = 2040.
  const Case cases[] = {
      {"triple, minima 45 minutes late, middle third", {PaneSpec{"Flow (cfs)", 4, 0, {min, ave, max}}},
       Minute(680), Minute(1360)},
      {"triple, the view past the averages' end", {PaneSpec{"Flow (cfs)", 4, 0, {min, ave, max}}},
       Minute(1700), Minute(2100)},
      {"triple, a wide view thinned", {PaneSpec{"Flow (cfs)", 4, 0, {EveryFiveMinutes(1200, 45, 1.0f),
                                                                     EveryFiveMinutes(1200, 0, 2.0f),
                                                                     EveryFiveMinutes(1200, 0, 3.0f)}}},
       Minute(1500), Minute(4500)},
      {"triple, the view starting two readings after the averages' first", {PaneSpec{"Flow (cfs)", 4, 0, {min, ave, max}}},
       Minute(10), Minute(100)},
      {"triple, the view starting one reading after the averages' first", {PaneSpec{"Flow (cfs)", 4, 0, {min, ave, max}}},
       Minute(5), Minute(95)},
      {"pane 2 two hours late", {PaneSpec{"Flow (cfs)", 4, 0, {ave}}, PaneSpec{"Flow (cfs)", 4, 0, {EveryFiveMinutes(400, 120, 5.0f)}}},
       Minute(700), Minute(1400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataLog log;
    FillLog(log, "F", c.panes);
    ZoomRequest rq = Request(c.low, c.high, 0);
    const bool triple = c.panes[0].series.size() == 3;
    int subsets = 0;
    for (int p = 1; p <= log.PaneCount(); ++p)
      for (int s = 1; s <= (triple ? 3 : 1); ++s) rq.SubsetOf[std::size_t(p)][std::size_t(s)] = subsets++;
    rq.SubsetCount = subsets;
    ZoomedView v;
    LoadZoomedView(log, rq, v);
    for (int p = 1; p <= log.PaneCount(); ++p) {
      for (int s = 1; s <= (triple ? 3 : 1); ++s) {
        SCOPED_TRACE(testing::Message() << "pane " << p << " series " << s);
        const LogSeries& series = log.Panes[std::int16_t(p)].Channels[1].Series[std::int16_t(s)];
        const std::vector<LoadedPoint>& pts = v.Points[std::size_t(rq.SubsetOf[std::size_t(p)][std::size_t(s)])];
        ASSERT_FALSE(pts.empty());
        const double expected = ClippedTrapezoid(series, c.low, c.high);
        EXPECT_NEAR(v.ViewTotal[std::size_t(p)][std::size_t(s)], expected, expected * 1e-9);
        // The drawn line reaches both ends of the view, or the series' own ends.
        EXPECT_LE(pts.front().Time, std::max(c.low, series.PointList[1].Time));
        EXPECT_GE(pts.back().Time, std::min(c.high, series.PointList[series.PointCount()].Time));
        if (v.Stretches[std::size_t(p)][std::size_t(s)].Last - v.Stretches[std::size_t(p)][std::size_t(s)].First >= 300)
          continue;  // thinned: not every reading is a point
        for (const LogPoint& r : series.PointList.Items()) {
          if (r.Time < c.low || r.Time > c.high) continue;
          const bool drawn = std::any_of(pts.begin(), pts.end(),
                                         [&](const LoadedPoint& q) { return q.Time == r.Time && q.Value == r.Value; });
          EXPECT_TRUE(drawn) << "reading at minute " << (r.Time - kDay0) / kMinute;
        }
      }
    }
  }
}

TEST(ZoomScrollTest, PositionAndStepsOfAView) {
  // A view a quarter as wide as the log, centred at three eighths.
  EXPECT_EQ(ScrollPositionFor(2.0, 4.0, 0.0, 8.0), 11250);
  EXPECT_EQ(ScrollStepFor(2.0, 8.0, SmallScrollShare), 1501);
  EXPECT_EQ(ScrollStepFor(2.0, 8.0, LargeScrollShare), 6001);
  EXPECT_EQ(ScrollPositionFor(-1.0, 1.0, 0.0, 8.0), 0);      // centred on the first date
  EXPECT_EQ(ScrollPositionFor(7.0, 9.5, 0.0, 8.0), 30000);   // limited to the bar
  EXPECT_EQ(ScrollStepFor(20.0, 8.0, LargeScrollShare), 30000);  // a view wider than the log
  EXPECT_FALSE(ScrollPositionFor(1.0, 2.0, 5.0, 5.0));       // a log of one date: no position
  EXPECT_FALSE(ScrollStepFor(1.0, 0.0, SmallScrollShare));
  EXPECT_DOUBLE_EQ(ScrollCentre(0, 10.0, 18.0), 10.0);
  EXPECT_DOUBLE_EQ(ScrollCentre(30000, 10.0, 18.0), 18.0);
  EXPECT_DOUBLE_EQ(ScrollCentre(15000, 10.0, 18.0), 14.0);
}

TEST(ViewTotalTest, TextsOfTheLegendTotal) {
  const std::pair<double, const char*> cases[] = {{5.5, "5.50"}, {0.1234, "0.123"}, {12.3, "12.30"}, {1234.4, "1,234"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(FormatViewTotal(t), QLatin1String(text)) << t;
}

TEST(HotRegionTest, RegionsByLayout) {
  struct Case {
    double x, y;
    HotRegionLayout layout;
    std::int16_t region;
  };
  const HotRegionLayout onePane{1, false, false, 0};
  const Case cases[] = {
      {0.5, 0.01, onePane, hot::Title},
      {0.5, 0.05, onePane, hot::Subtitle},
      {0.5, 0.035, onePane, hot::None},
      {0.2, 0.1, onePane, hot::Series1},
      {0.4, 0.1, onePane, hot::None},
      {0.4, 0.1, HotRegionLayout{1, false, true, 0}, hot::Series1},  // flow without a legend line: the later band
      {0.3, 0.1, HotRegionLayout{1, true, true, 1}, 2},              // flow triple with one legend line
      {0.3, 0.1, HotRegionLayout{1, true, false, 0}, 1},             // level triple without legend lines
      {0.3, 0.1, HotRegionLayout{2, false, false, 0}, hot::None},    // no series labels on stacked panes
      {0.01, 0.3, HotRegionLayout{2, false, false, 0}, 20},
      {0.01, 0.6, HotRegionLayout{2, false, false, 0}, 21},
      {0.01, 0.5, HotRegionLayout{3, false, false, 0}, 21},
      {0.01, 0.8, HotRegionLayout{6, false, false, 0}, 23},
      {0.01, 0.95, HotRegionLayout{6, false, false, 0}, hot::None},
  };
  for (const Case& c : cases) EXPECT_EQ(HotRegionAt(c.x, c.y, c.layout), c.region) << c.x << "," << c.y;
}

}  // namespace
}  // namespace zurozi
