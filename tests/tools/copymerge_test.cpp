// Extract, snapshot and merge: ranges, widening around event boxes, titles,
// the merge order, its shape checks and the appended points.
#include <gtest/gtest.h>

#include "tools/derivedlog.h"
#include "tools/extract.h"
#include "tools/merge.h"
#include "tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

// 60 points; boxes at 20..28 and (optionally) 29..37.
LogSeries BoxedSeries(bool second) {
  std::vector<float> v = Join({std::vector<float>(19, 1.0f), BoxValues()});
  if (second) v = Join({v, BoxValues()});
  while (v.size() < 60) v.push_back(2.0f);
  return MakeSeries(v);
}

TEST(SeriesRange, WidensAroundEventBoxes) {
  struct Case {
    bool second;
    int loPoint, hiPoint;
    RangeKind kind;
    PointRange expect;
  } cases[] = {
      {false, 22, 24, RangeKind::Extract, {18, 30}},   // both edges inside the box
      {false, 22, 24, RangeKind::Snapshot, {18, 30}},
      {false, 5, 45, RangeKind::Extract, {5, 45}},     // no box at the edges
      {false, 5, 45, RangeKind::Snapshot, {5, 46}},    // one point more at the end
      {true, 5, 22, RangeKind::Extract, {5, 37}},      // the box right after the first is taken whole
      {true, 5, 22, RangeKind::Snapshot, {5, 37}},
      {false, 1, 55, RangeKind::Extract, {1, 55}},     // edges at the start or within the last ten: kept
      {false, 40, 40, RangeKind::Extract, {40, 40}},   // a single point: empty
  };
  for (const Case& c : cases) {
    DataLog log;
    FillLog(log, QStringLiteral("L"), {{QStringLiteral("Level (ft)"), 1, 0, {BoxedSeries(c.second)}}});
    const LogPointArray& pts = log.Panes[1].Channels[1].Series[1].PointList;
    const PointRange r = SeriesRange(pts, true, pts[c.loPoint].Time, pts[c.hiPoint].Time, c.kind);
    EXPECT_EQ(r.a, c.expect.a) << c.loPoint << "-" << c.hiPoint;
    EXPECT_EQ(r.b, c.expect.b) << c.loPoint << "-" << c.hiPoint;
  }
  DataLog log;
  FillLog(log, QStringLiteral("L"), {{QStringLiteral("Level (ft)"), 1, 0, {BoxedSeries(false)}}});
  const LogPointArray& pts = log.Panes[1].Channels[1].Series[1].PointList;
  const PointRange whole = SeriesRange(pts, false, 0, 0, RangeKind::Snapshot);
  EXPECT_EQ(whole.a, 1);
  EXPECT_EQ(whole.b, 60);
  EXPECT_TRUE((PointRange{40, 40}).Empty());
  // A snapshot whose view ends on the last point stays inside the series.
  EXPECT_EQ(SeriesRange(pts, true, pts[50].Time, pts[60].Time, RangeKind::Snapshot).b, 60);
}

TEST(Captions, SnapshotAndExtract) {
  EXPECT_EQ(SnapshotCaption(QStringLiteral("Snapshot of Pump 3"), 3, 7), QStringLiteral("Snapshot of Pump 7"));
  EXPECT_EQ(SnapshotCaption(QStringLiteral("Snapshot of Pump 3"), 5, 7), QStringLiteral("Snapshot of Pump 3 7"));
  EXPECT_EQ(SnapshotCaption(QStringLiteral("Pump"), 2, 4), QStringLiteral("Snapshot of Pump 4"));
  LogChannel ch;
  ch.Title = QStringLiteral("Level (ft)");
  ch.MeasureCode = 1;
  LogSeries s;
  s.Name = QStringLiteral("Ave Level");
  EXPECT_EQ(ExtractCaption(s, ch, 5), QStringLiteral("Extracted Ave Level Level Data 5"));
}

TEST(FillSnapshot, CopiesEveryPaneAndAbandonsOnAnEmptyRange) {
  DataLog src;
  src.SensorSerial = 52001;
  FillLog(src, QStringLiteral("Creek"),
          {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 2, 3, 4, 4}, 5)}},
           {QStringLiteral("Velocity (ft/s)"), 5, 0, {MakeSeries({5, 6, 7, 8, 8}, 5)}}});
  DataLog dst;
  ASSERT_TRUE(FillSnapshot(src, false, 0, 0, dst));
  EXPECT_EQ(dst.SensorSerial, 52001);
  EXPECT_EQ(dst.PaneCount(), 2);
  EXPECT_EQ(Values(dst.Panes[2].Channels[1].Series[1].PointList), (std::vector<float>{5, 6, 7, 8, 8}));
  EXPECT_EQ(RangeSubtitle(dst, 1), LogRangeSubtitle(src.Panes[1].Channels[1].Series[1].PointList[1].Time,
                                                    src.Panes[1].Channels[1].Series[1].PointList[4].Time));
  const double t = src.Panes[1].Channels[1].Series[1].PointList[5].Time;
  DataLog none;
  EXPECT_FALSE(FillSnapshot(src, true, t, t, none));  // the last point alone: b - a = 0
}

TEST(FillSnapshot, EachSeriesIsCutToTheViewByItsOwnDates) {
  // Pane 2 started logging 10 minutes after pane 1 and stopped 5 minutes
  // before it: the zoomed view 20..40 minutes takes the same dates from both.
  std::vector<float> level, velocity;
  for (int k = 0; k < 60; ++k) level.push_back(float(k));
  for (int k = 10; k < 55; ++k) velocity.push_back(float(k));
  LogSeries late = MakeSeries(velocity, 5);
  late.PointList = MinutePoints(velocity, 11);
  DataLog src;
  FillLog(src, QStringLiteral("Creek"),
          {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(level, 5)}}, {QStringLiteral("Velocity (ft/s)"), 5, 0, {late}}});
  const LogPointArray& first = src.Panes[1].Channels[1].Series[1].PointList;
  DataLog dst;
  ASSERT_TRUE(FillSnapshot(src, true, first[21].Time, first[41].Time, dst));
  for (std::int16_t p = 1; p <= 2; ++p) {
    const LogPointArray& got = dst.Panes[p].Channels[1].Series[1].PointList;
    ASSERT_EQ(got.Count(), 22) << "pane " << p;  // 20..40 and one more at the end
    EXPECT_EQ(got[1].Time, first[21].Time) << "pane " << p;
    EXPECT_EQ(got[1].Value, 20.0f) << "pane " << p;
    EXPECT_EQ(got[22].Value, 41.0f) << "pane " << p;
  }
  // Extract of the late series alone: its own readings of the view.
  const PointRange r = SeriesRange(late.PointList, true, first[21].Time, first[41].Time, RangeKind::Extract);
  EXPECT_EQ(late.PointList[r.a].Value, 20.0f);
  EXPECT_EQ(late.PointList[r.b].Value, 40.0f);
}

// ---- merge ---------------------------------------------------------------

DataLog MinuteLog(const QString& title, int firstMinute, int n, std::int16_t unit = 0, std::int16_t measure = 1) {
  DataLog log;
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(float(firstMinute + k));
  LogSeries s = MakeSeries(v);
  s.PointList = MinutePoints(v, firstMinute);
  FillLog(log, title, {{QStringLiteral("Level (ft)"), measure, unit, {s}}});
  return log;
}

TEST(Merge, OrderByFirstDateKeepingSlotOrderOnTies) {
  EXPECT_EQ(MergeOrder({{1, 30}, {2, 10}, {3, 30}, {4, 20}, {5, 0}}), (std::vector<std::int16_t>{5, 2, 4, 1, 3}));
}

TEST(Merge, ShapeChecksNameTheFirstDifference) {
  const DataLog a = MinuteLog(QStringLiteral("A"), 0, 5);
  DataLog feet = a, metres = MinuteLog(QStringLiteral("B"), 0, 5, 2), flow = MinuteLog(QStringLiteral("C"), 0, 5, 0, 4);
  DataLog triple = a;
  triple.Panes[1].Channels[1].SetSeriesCount(3);
  DataLog two = a;
  two.SetPaneCount(2);
  two.Panes[2] = two.Panes[1];
  struct Case {
    const DataLog* b;
    const char* title;
  } cases[] = {{&feet, nullptr}, {&metres, "Mixed Plot Units"}, {&flow, "Mixed Data Types"},
               {&triple, "Mixed Formatted/Non-Formatted Graphs"}, {&two, "Mixed Graph types"}};
  for (const Case& c : cases) {
    const auto r = MergeShapeCheck({&a, &feet, c.b});
    if (!c.title)
      EXPECT_FALSE(r.has_value());
    else
      EXPECT_STREQ(r ? r->title : "", c.title);
  }
}

// The log with a closing copy ending every series: its last point once more.
DataLog WithClosingCopy(DataLog log) {
  for (LogPane& pane : log.Panes)
    for (LogChannel& ch : pane.Channels)
      for (LogSeries& s : ch.Series) {
        const std::int32_t n = s.PointCount();
        s.SetPointCount(n + 1);
        s.PointList[n + 1] = s.PointList[n];
      }
  return log;
}

// The date range of a derived log ends at its last reading, whether or not a
// closing copy follows it.
TEST(ReadingsSubtitle, EndsAtTheLastReading) {
  for (const bool copy : {false, true}) {
    DataLog log;
    FillLog(log, QStringLiteral("L"), {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 2, 3, 4})}}});
    if (copy) log = WithClosingCopy(log);
    const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
    EXPECT_EQ(ReadingsSubtitle(log), LogRangeSubtitle(p[1].Time, p[4].Time)) << copy;
  }
}

// Each log gives every reading once: a closing copy ending the merged log
// gives way to the next log's points, and a later log's own copy is not taken.
TEST(Merge, AppendsEveryReadingOfTheLaterLogsOnce) {
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies);
    DataLog merged = MinuteLog(QStringLiteral("A"), 0, 100);
    DataLog b = MinuteLog(QStringLiteral("B"), 200, 100);
    const DataLog early = MinuteLog(QStringLiteral("E"), 10, 50);  // all at or before the merged end
    if (copies) {
      merged = WithClosingCopy(merged);
      b = WithClosingCopy(b);
    }
    AppendMergedPoints({&early, &b}, merged);
    const LogPointArray& p = merged.Panes[1].Channels[1].Series[1].PointList;
    ASSERT_EQ(p.Count(), 200);
    EXPECT_FLOAT_EQ(p[100].Value, 99);
    EXPECT_FLOAT_EQ(p[101].Value, 200);
    EXPECT_FLOAT_EQ(p[200].Value, 299);
    EXPECT_NE(p[200].Time, p[199].Time);
  }
  EXPECT_EQ(MergedTitle(QStringLiteral("A")), QStringLiteral("A (Merged)"));
  EXPECT_EQ(MergedTitle(QStringLiteral("A (Merged)")), QStringLiteral("A (Merged)"));
}

// Every log after the first gives its readings after the merged end, in
// order, whether or not the logs end with closing copies.
TEST(Merge, ThreeOrMoreLogsKeepEveryRealReadingInOrder) {
  auto expected = [](std::initializer_list<std::pair<int, int>> runs) {
    std::vector<float> v;
    for (auto [from, to] : runs)
      for (int k = from; k <= to; ++k) v.push_back(float(k));
    return v;
  };
  const DataLog b = MinuteLog(QStringLiteral("B"), 200, 100);  // 200..299
  const DataLog c = MinuteLog(QStringLiteral("C"), 400, 100);  // 400..499
  const DataLog d = MinuteLog(QStringLiteral("D"), 600, 3);    // 600..602
  const DataLog lap = MinuteLog(QStringLiteral("O"), 290, 20);  // 290..309, overlaps B's end
  const DataLog early = MinuteLog(QStringLiteral("E"), 10, 50);  // gives nothing
  struct Case {
    std::vector<const DataLog*> others;
    std::vector<float> points;
  } cases[] = {
      {{&b, &c}, expected({{0, 99}, {200, 299}, {400, 499}})},
      {{&b, &c, &d}, expected({{0, 99}, {200, 299}, {400, 499}, {600, 602}})},
      {{&b, &lap, &c}, expected({{0, 99}, {200, 299}, {300, 309}, {400, 499}})},  // after B's 299: 300..309
      {{&early, &b, &c}, expected({{0, 99}, {200, 299}, {400, 499}})},  // a log giving nothing changes nothing
  };
  for (const bool copies : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << copies << " " << k.others.size());
      DataLog merged = MinuteLog(QStringLiteral("A"), 0, 100);  // 0..99
      if (copies) merged = WithClosingCopy(merged);
      std::vector<DataLog> others;
      for (const DataLog* o : k.others) others.push_back(copies ? WithClosingCopy(*o) : *o);
      std::vector<const DataLog*> list;
      for (const DataLog& o : others) list.push_back(&o);
      AppendMergedPoints(list, merged);
      EXPECT_EQ(Values(merged.Panes[1].Channels[1].Series[1].PointList), k.points);
    }
  }
}

TEST(Merge, OverlapTakesOnlyPointsAfterTheMergedEnd) {
  DataLog merged = MinuteLog(QStringLiteral("A"), 0, 10);  // minutes 0..9
  DataLog b = MinuteLog(QStringLiteral("B"), 5, 10);       // minutes 5..14
  b.SetPaneCount(1);
  // a second series shorter than the first is not read past its end
  DataLog m2 = merged, b2 = b;
  m2.Panes[1].Channels[1].SetSeriesCount(2);
  m2.Panes[1].Channels[1].Series[2] = m2.Panes[1].Channels[1].Series[1];
  b2.Panes[1].Channels[1].SetSeriesCount(2);
  b2.Panes[1].Channels[1].Series[2] = MakeSeries({1, 2, 3});
  AppendMergedPoints({&b}, merged);
  EXPECT_EQ(Values(merged.Panes[1].Channels[1].Series[1].PointList),
            (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  AppendMergedPoints({&b2}, m2);
  EXPECT_EQ(m2.Panes[1].Channels[1].Series[2].PointCount(), 10);  // nothing of it lies after the end
}

}  // namespace
}  // namespace zurozi
