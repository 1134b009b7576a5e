// The chart is given points only where its log holds a reading: thinned
// points of a merged log whose logs lie 18 months apart, in the full view and
// zoomed across the stretch without readings, with and without smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/datfile.h"
#include "graph/pointloader.h"
#include "graph/thinning.h"
#include "graph/zoomview.h"
#include "tools/derivedlog.h"
#include "tools/merge.h"

namespace zurozi {
namespace {

const QString kSamples = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/");

// Data Tools > Merge of the two logger logs (the earlier first).
DataLog MergedLoggerLogs() {
  DataLog early, late, merged;
  EXPECT_TRUE(ReadDatFile(kSamples + QStringLiteral("Quillfin log of Tessarn River.Dat"), early));
  EXPECT_TRUE(ReadDatFile(kSamples + QStringLiteral("Quillfin log of Dornveld road.Dat"), late));
  CopyRecord(early, merged);
  AppendMergedPoints({&late}, merged);
  return merged;
}

PaneSeriesTable<int> OneSubsetAPane(int panes) {
  PaneSeriesTable<int> t;
  for (auto& row : t) row.fill(-1);
  for (int p = 1; p <= panes; ++p) t[std::size_t(p)][1] = p - 1;
  return t;
}

bool IsSampleTime(const LogSeries& s, double t) {
  const auto items = s.PointList.Items();
  const auto at = std::lower_bound(items.begin(), items.end(), t,
                                   [](const LogPoint& p, double x) { return p.Time < x; });
  return at != items.end() && at->Time == t;
}

// Every point of every pane stands at the time of a reading of its pane's
// series; none lies between the last reading before the stretch and the first
// after it.
void ExpectPointsOnReadings(const DataLog& log, const std::vector<std::vector<LoadedPoint>>& subsets,
                            double lastBefore, double firstAfter, const std::string& what) {
  for (int p = 1; p <= log.PaneCount(); ++p) {
    const LogSeries& s = *log.FindSeries(p, 1, 1);
    const std::vector<LoadedPoint>& points = subsets[std::size_t(p - 1)];
    EXPECT_GT(points.size(), 20u) << what << ", pane " << p;
    for (const LoadedPoint& pt : points) {
      EXPECT_TRUE(IsSampleTime(s, pt.Time)) << what << ", pane " << p << ": point " << pt.Index << " at day "
                                            << pt.Time << " (" << pt.Value << ") where no reading is";
      EXPECT_FALSE(pt.Time > lastBefore && pt.Time < firstAfter) << what << ", pane " << p << ": point " << pt.Index;
    }
  }
}

TEST(ReadingsOnlyTest, AMergedLogGetsNoPointWhereItHoldsNoReading) {
  const DataLog log = MergedLoggerLogs();
  ASSERT_EQ(log.PaneCount(), 3);
  const LogSeries& level = *log.FindSeries(1, 1, 1);
  // The stretch without readings: after the Tessarn log, before the Dornveld one.
  double lastBefore = 0, firstAfter = 0;
  for (std::int32_t i = 2; i <= level.PointCount(); ++i)
    if (level.PointList[i].Time - level.PointList[i - 1].Time > 365) {
      lastBefore = level.PointList[i - 1].Time;
      firstAfter = level.PointList[i].Time;
    }
  ASSERT_GT(firstAfter, lastBefore);
  for (const bool smoothing : {false, true}) {
    const std::string how = smoothing ? "smoothed" : "not smoothed";
    PointLoader loader(log, smoothing, OneSubsetAPane(3));
    std::vector<std::vector<LoadedPoint>> full(3);
    LoadStep step;
    while (loader.Next(step)) {
      EXPECT_EQ(step.Error, 0);
      for (int k = 0; k < step.PointCount; ++k) full[std::size_t(step.Subset)].push_back(step.Points[std::size_t(k)]);
    }
    ASSERT_GT(loader.ThinStep(), 1);
    ExpectPointsOnReadings(log, full, lastBefore, firstAfter, "full view, " + how);

    ZoomRequest rq;
    rq.SubsetOf = OneSubsetAPane(3);
    rq.SubsetCount = 3;
    rq.Smoothing = smoothing;
    rq.Low = lastBefore - 20;
    rq.High = firstAfter + 20;
    ZoomedView zoomed;
    LoadZoomedView(log, rq, zoomed);
    ASSERT_GT(zoomed.ThinStep, 1);
    ExpectPointsOnReadings(log, zoomed.Points, lastBefore, firstAfter, "zoomed across the stretch, " + how);
  }
}

// A middle or a mean stands at the sample nearest it, the earlier of two as
// near, never beyond the block's closing sample.
TEST(ReadingsOnlyTest, SampleTimeNearPicksTheNearestSampleOfTheBlock) {
  LogPointArray points;
  for (const double t : {1.0, 2.0, 10.0, 400.0, 401.0}) *points.Append() = LogPoint{t, 1.0f};
  struct Case {
    std::int32_t closing;
    double time, expected;
  };
  const Case cases[] = {{5, 0.5, 1.0},   {5, 1.5, 1.0},   {5, 1.6, 2.0},     {5, 205.0, 10.0},
                        {5, 206.0, 400.0}, {3, 206.0, 10.0}, {5, 900.0, 401.0}, {0, 7.0, 7.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(SampleTimeNear(points, c.closing, c.time), c.expected) << c.time << " up to " << c.closing;
}

}  // namespace
}  // namespace zurozi
