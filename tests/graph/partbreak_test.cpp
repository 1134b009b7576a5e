// A log whose readings came in parts, with months between them that never
// came: no chart line and no volume crosses that stretch, in the full view
// and in zoomed views, in every pane and in a triple, smoothed or not; every
// other chart point is the one the log of one part gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logparts.h"
#include "graph/pointloader.h"
#include "graph/zoomview.h"
#include "graph_fixtures.h"

namespace zurozi {
namespace {

using test::FillLog;
using test::kDay0;
using test::kMinute;
using test::Minutes;
using test::PaneSpec;
using test::Sample;

constexpr std::int32_t kOlder = 703;  // readings of the first part (a block is cut by the stretch)
constexpr std::int32_t kNewer = 497;
constexpr int kStretchMinutes = 300 * 1440;

// Readings a minute apart, kOlder of them, then kNewer more after the stretch.
std::vector<Sample> TwoParts(float base) {
  std::vector<float> v;
  for (int k = 0; k < kOlder + kNewer; ++k) v.push_back(base + float((k * 7) % 23));
  std::vector<Sample> s = Minutes(std::vector<float>(v.begin(), v.begin() + kOlder));
  for (const Sample& x : Minutes(std::vector<float>(v.begin() + kOlder, v.end()), kOlder + 1 + kStretchMinutes))
    s.push_back(x);
  return s;
}

// Three panes, or one triple; in two parts or whole.
DataLog Log(bool triple, bool parts) {
  DataLog log;
  if (triple)
    FillLog(log, "T", {PaneSpec{"Flow (cfs)", 4, 0, {TwoParts(1), TwoParts(5), TwoParts(9)}}});
  else
    FillLog(log, "P", {PaneSpec{"Level (ft)", 1, 0, {TwoParts(1)}}, PaneSpec{"Velocity (ft/s)", 5, 0, {TwoParts(2)}},
                       PaneSpec{"Temperature (F)", 10, 0, {TwoParts(3)}}});
  const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
  if (parts) log.PartEnds = PartEndsAfter(points, points.Count(), std::vector<std::int32_t>{kOlder});
  return log;
}

PaneSeriesTable<int> Subsets(bool triple) {
  PaneSeriesTable<int> t;
  for (auto& row : t) row.fill(-1);
  for (int i = 1; i <= 3; ++i) (triple ? t[1][std::size_t(i)] : t[std::size_t(i)][1]) = i - 1;
  return t;
}

using Subsets3 = std::vector<std::vector<LoadedPoint>>;

Subsets3 FullView(const DataLog& log, bool triple, bool smoothing, double* total = nullptr) {
  PointLoader loader(log, smoothing, Subsets(triple));
  Subsets3 out(3);
  LoadStep st;
  while (loader.Next(st)) {
    EXPECT_EQ(st.Error, 0);
    for (int k = 0; k < st.PointCount; ++k) out[std::size_t(st.Subset)].push_back(st.Points[std::size_t(k)]);
  }
  PaneSeriesTable<double> viewTotal{}, lastTime{};
  PaneSeriesTable<float> lastValue{};
  loader.CopyTotals(viewTotal, lastTime, lastValue);
  if (total) *total = viewTotal[1][1];
  return out;
}

Subsets3 Zoomed(const DataLog& log, bool triple, bool smoothing, double low, double high, double* total = nullptr) {
  ZoomRequest rq;
  rq.SubsetOf = Subsets(triple);
  rq.SubsetCount = 3;
  rq.Low = low;
  rq.High = high;
  rq.Smoothing = smoothing;
  ZoomedView v;
  LoadZoomedView(log, rq, v);
  if (total) *total = v.ViewTotal[1][1];
  return v.Points;
}

bool IsGap(const LoadedPoint& p) { return p.Value == NoValue && p.StopValue == NoValue; }

// Every subset: points of the first part, one gap point, points of the
// second part; no two successive points with values lie on both sides of
// the stretch.
void ExpectBreak(const Subsets3& subsets, double lastBefore, double firstAfter, const std::string& what) {
  for (std::size_t s = 0; s < subsets.size(); ++s) {
    const std::vector<LoadedPoint>& pts = subsets[s];
    int gaps = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
      if (IsGap(pts[i])) ++gaps, at = i;
    ASSERT_EQ(gaps, 1) << what << ", subset " << s;
    ASSERT_GT(at, 0u) << what << ", subset " << s;
    ASSERT_LT(at + 1, pts.size()) << what << ", subset " << s;
    for (std::size_t i = 0; i < at; ++i) EXPECT_LE(pts[i].Time, lastBefore) << what << ", subset " << s << " point " << i;
    for (std::size_t i = at + 1; i < pts.size(); ++i)
      EXPECT_GE(pts[i].Time, firstAfter) << what << ", subset " << s << " point " << i;
  }
}

// The points of the parted log that stand outside the samples next to the
// stretch are those of the log of one part: the block the stretch cuts, and
// the block after it, whose peak is weighed against the range of the part of
// the cut block before it.
void ExpectTheRestUnmoved(const Subsets3& parted, const Subsets3& whole, double from, double to, const std::string& what) {
  for (std::size_t s = 0; s < parted.size(); ++s) {
    std::vector<LoadedPoint> a, b;
    for (const LoadedPoint& p : parted[s])
      if ((p.Time < from || p.Time > to) && !IsGap(p)) a.push_back(p);
    for (const LoadedPoint& p : whole[s])
      if (p.Time < from || p.Time > to) b.push_back(p);
    ASSERT_EQ(a.size(), b.size()) << what << ", subset " << s;
    ASSERT_FALSE(a.empty()) << what << ", subset " << s;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].Time, b[i].Time) << what << ", subset " << s << " point " << i;
      EXPECT_EQ(a[i].Value, b[i].Value) << what << ", subset " << s << " point " << i;
      EXPECT_EQ(a[i].StopTime, b[i].StopTime) << what << ", subset " << s << " point " << i;
    }
    for (const LoadedPoint& p : whole[s]) EXPECT_FALSE(IsGap(p)) << what << ": the log of one part has no gap";
  }
}

TEST(PartBreakTest, NoLineCrossesTheStretchThatDidNotCome) {
  const double lastBefore = kDay0 + kOlder * kMinute;
  const double firstAfter = kDay0 + (kOlder + 1 + kStretchMinutes) * kMinute;
  struct View {
    const char* name;
    double low, high;  // 0: the full view
    int step;          // samples a thinned point stands for
  };
  const View views[] = {
      {"full view", 0, 0, (kOlder + kNewer) / 300 + 1},
      {"zoomed point for point", lastBefore - 100 * kMinute, firstAfter + 100 * kMinute, 1},
      {"zoomed and thinned", lastBefore - 500 * kMinute, firstAfter + 400 * kMinute, 3},
  };
  for (const bool triple : {false, true}) {
    const DataLog parted = Log(triple, true), whole = Log(triple, false);
    ASSERT_EQ(LogPartBreaks(parted), std::vector<std::int32_t>{kOlder});
    for (const bool smoothing : {false, true}) {
      for (const View& v : views) {
        const std::string what = std::string(v.name) + (triple ? ", triple" : ", three panes") +
                                 (smoothing ? ", smoothed" : "");
        const bool full = v.low == 0;
        const Subsets3 a = full ? FullView(parted, triple, smoothing) : Zoomed(parted, triple, smoothing, v.low, v.high);
        const Subsets3 b = full ? FullView(whole, triple, smoothing) : Zoomed(whole, triple, smoothing, v.low, v.high);
        ExpectBreak(a, lastBefore, firstAfter, what);
        ExpectTheRestUnmoved(a, b, lastBefore - v.step * kMinute, firstAfter + 2 * v.step * kMinute, what);
      }
    }
  }
}

// A flow's volume: the whole log's total and a view's total count each part
// alone (1 cubic foot a second in the triple's averages).
TEST(PartBreakTest, NoVolumeIsCountedAcrossTheStretch) {
  DataLog log;
  std::vector<Sample> s = TwoParts(1);
  for (Sample& x : s) x.v = 1.0f;
  FillLog(log, "F", {PaneSpec{"Flow (cfs)", 4, 0, {s}}});
  const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
  log.PartEnds = PartEndsAfter(points, points.Count(), std::vector<std::int32_t>{kOlder});
  const double lastBefore = points[kOlder].Time, firstAfter = points[kOlder + 1].Time;
  double total = 0;
  FullView(log, false, false, &total);
  EXPECT_NEAR(total, ((kOlder - 1) + (kNewer - 1)) * 60.0, 1e-3);
  const double low = lastBefore - 100.5 * kMinute, high = firstAfter + 50.5 * kMinute;
  Zoomed(log, false, false, low, high, &total);
  // From the view's start to the first part's end, from the second part's
  // start to its last reading in the view.
  EXPECT_NEAR(total, (100.5 + 50) * 60.0, 1e-3);
}

}  // namespace
}  // namespace zurozi
