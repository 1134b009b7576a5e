// Formatted graph, averaging, interval increase, "Zero" filter and the shared
// naming steps of the data tools, on small series.
#include <gtest/gtest.h>

#include <limits>

#include "core/units.h"
#include "tools/averaging.h"
#include "tools/derivedlog.h"
#include "tools/formatgraph.h"
#include "tools/zerofilter.h"
#include "tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

TEST(ChannelName, CutsTheUnitAndItsBrackets) {
  struct Case {
    QString title;
    std::int16_t measure, unit;
    QString name;
  } cases[] = {
      {QStringLiteral("Level (ft)"), 1, 0, QStringLiteral("Level")},
      {QStringLiteral("  Creek level  "), 1, 0, QStringLiteral("Creek level")},  // label missing: whole, trimmed
      {QStringLiteral("Flow (") + UnitLabel(4, 9) + QStringLiteral(")"), 4, 9, QStringLiteral("Flow")},
      {QStringLiteral("Level (m) at weir"), 1, 2, QStringLiteral("Level  at weir")},  // one blank each side kept
  };
  for (const Case& c : cases) {
    LogChannel ch;
    ch.Title = c.title;
    ch.MeasureCode = c.measure;
    ch.UnitCode = c.unit;
    EXPECT_EQ(ChannelNameOf(ch), c.name) << c.title.toStdString();
  }
}

TEST(TitleWithoutSlot, CutsOnlyItsOwnSlotNumber) {
  EXPECT_EQ(TitleWithoutSlot(QStringLiteral("Snapshot of Pump 3 "), 3), QStringLiteral("Snapshot of Pump"));
  EXPECT_EQ(TitleWithoutSlot(QStringLiteral("Snapshot of Pump 3"), 5), QStringLiteral("Snapshot of Pump 3"));
  EXPECT_EQ(TitleWithoutSlot(QStringLiteral("Pump 13"), 3), QStringLiteral("Pump 13"));
}

// ---- formatted graph ------------------------------------------------------

TEST(FormatSeries, HourlyIntervalsOfAMinuteSeries) {
  std::vector<float> v(199, 5.0f);
  v[30] = 2.0f;   // minimum of interval 1 (point 31)
  v[40] = 9.0f;   // maximum of interval 1 (point 41)
  v[100] = 9.0f;  // two equal maxima in interval 2: the earlier counts
  v[110] = 9.0f;
  LogSeries s = MakeSeries(v);
  int asked = 0;
  const FormattedSeries f = FormatSeries(s, 0, [&] { ++asked; return false; });
  ASSERT_EQ(f.Ave.Count(), 4);  // three intervals and the final copy
  EXPECT_EQ(asked, 0);
  const double t1 = s.PointList[1].Time;
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f.Ave[k].Time, t1 + k / 24.0, 1e-9);
  // interval 1 holds 61 readings (both ends), the later ones 60
  EXPECT_FLOAT_EQ(f.Ave[1].Value, (59 * 5.0f + 2 + 9) / 61.0f);
  EXPECT_FLOAT_EQ(f.Min[1].Value, 2.0f);
  EXPECT_DOUBLE_EQ(f.Min[1].Time, s.PointList[31].Time);
  EXPECT_DOUBLE_EQ(f.Max[1].Time, s.PointList[41].Time);
  EXPECT_DOUBLE_EQ(f.Max[2].Time, s.PointList[101].Time);
  EXPECT_DOUBLE_EQ(f.Min[3].Time, s.PointList[122].Time);  // ties: the earliest reading
  EXPECT_EQ(f.Ave[4].Time, f.Ave[3].Time);
  EXPECT_EQ(f.Max[4].Value, f.Max[3].Value);
}

// Readings every minute with a hole from minute 21 to 59 in the first hour,
// and another in the third hour.
LogSeries GappySeries() {
  LogSeries s;
  s.IntervalCode = 5;
  std::vector<LogPoint> pts;
  for (int m = 0; m <= 300; ++m) {
    if ((m > 20 && m < 60) || (m > 140 && m < 170)) continue;
    pts.push_back({Day0 + m * Minute, 10.0f});
  }
  s.PointList.Resize(std::int32_t(pts.size()));
  for (std::size_t k = 0; k < pts.size(); ++k) s.PointList[std::int32_t(k + 1)] = pts[k];
  return s;
}

TEST(FormatSeries, GapQuestionAskedOnceAndItsAnswerHolds) {
  for (bool yes : {true, false}) {
    int asked = 0;
    const FormattedSeries f = FormatSeries(GappySeries(), 0, [&] { ++asked; return yes; });
    EXPECT_EQ(asked, 1);
    ASSERT_GE(f.Ave.Count(), 4);
    if (yes) {
      EXPECT_NEAR(f.Ave[1].Value, 22 * 10.0f * 60 / 3600.0f, 1e-4);  // zero-filled
      EXPECT_GT(f.Ave[2].Value, 9.8f);  // a full hour: its mean, up to the rounding of the interval ends
      EXPECT_LT(f.Ave[3].Value, 6.0f);  // the later gap is zero-filled too
    } else {
      for (int k = 1; k <= f.Ave.Count(); ++k) EXPECT_FLOAT_EQ(f.Ave[k].Value, 10.0f);
    }
  }
}

TEST(FormatSeries, ZeroMeanNeverAsks) {
  LogSeries s = GappySeries();
  for (LogPoint& p : s.PointList) p.Value = 0;
  int asked = 0;
  FormatSeries(s, 0, [&] { ++asked; return true; });
  EXPECT_EQ(asked, 0);
}

TEST(FormatSeries, BoxIsCopiedWholeAndJoinedToTheIntervalValues) {
  // readings, a box in the first hour, more readings
  std::vector<float> v = Join({std::vector<float>(20, 4.0f), BoxValues(), std::vector<float>(170, 8.0f)});
  LogSeries s = MakeSeries(v);
  int asked = 0;
  const FormattedSeries f = FormatSeries(s, 0, [&] { ++asked; return true; });
  EXPECT_EQ(asked, 0);
  ASSERT_GE(f.Ave.Count(), 11);
  for (int k = 1; k <= 9; ++k) EXPECT_DOUBLE_EQ(f.Ave[k].Time, s.PointList[20 + k].Time);
  EXPECT_EQ(f.Min[1].Value, NoValue);
  EXPECT_EQ(f.Max[8].Value, NoValue);
  EXPECT_FLOAT_EQ(f.Min[2].Value, 4.0f);
  EXPECT_FLOAT_EQ(f.Max[7].Value, 8.0f);
  EXPECT_FLOAT_EQ(f.Ave[2].Value, f.Ave[10].Value);
  EXPECT_FLOAT_EQ(f.Min[3].Value, 12.3431f);  // the inner box points stay
  EXPECT_DOUBLE_EQ(f.Min[10].Time, f.Ave[10].Time);  // extremes dated at the interval end
  EXPECT_DOUBLE_EQ(f.Max[10].Time, f.Ave[10].Time);
}

TEST(FormatSeries, FaultyInputsGiveNoLogOrStopSafely) {
  EXPECT_TRUE(FormatSeries(MakeSeries({1, 2, 3}), 0, {}).Empty());
  // a box that runs past the end of the series is not read past its end
  std::vector<float> v = Join({std::vector<float>(150, 3.0f), {NoValue, 1, 2}});
  const FormattedSeries f = FormatSeries(MakeSeries(v), 0, {});
  EXPECT_EQ(f.Ave.Count(), 3);
  // an interval whose only content is a box gets no interval point
  LogSeries boxOnly = MakeSeries(Join({{4.0f}, BoxValues(), std::vector<float>(200, 4.0f)}));
  for (int k = 2; k <= 10; ++k) boxOnly.PointList[k].Time = Day0 + 1 + 0.2 + k * Minute;  // a later hour
  for (int k = 11; k <= boxOnly.PointList.Count(); ++k) boxOnly.PointList[k].Time = Day0 + 1.3 + k * Minute;
  const FormattedSeries g = FormatSeries(boxOnly, 0, {});
  for (const LogPoint& p : g.Ave) EXPECT_LT(std::abs(p.Value), 1e30f);
}

// ---- averaging and interval increase -------------------------------------

TEST(RunningAverage, StepsTowardsEachReading) {
  LogSeries s = MakeSeries({0, 10, 10, 10});
  ASSERT_TRUE(ApplyRunningAverage(s, 10));
  const auto v = Values(s.PointList);
  EXPECT_FLOAT_EQ(v[0], 0);
  EXPECT_FLOAT_EQ(v[1], 1);
  EXPECT_FLOAT_EQ(v[2], 1.9f);
  EXPECT_FLOAT_EQ(v[3], 2.71f);
  LogSeries c = MakeSeries({7, 7, 7});
  ApplyRunningAverage(c, 6);
  EXPECT_EQ(Values(c.PointList), (std::vector<float>{7, 7, 7}));
  EXPECT_FALSE(ApplyRunningAverage(c, 0));
}

TEST(RunningAverage, BoxUnchangedAndFirstReadingAfterItKept) {
  const std::vector<float> src = Join({{2, 4}, BoxValues(), {20, 30}});
  LogSeries s = MakeSeries(src);
  ApplyRunningAverage(s, 2);
  const auto v = Values(s.PointList);
  for (int k = 2; k < 11; ++k) EXPECT_EQ(v[k], src[k]);
  EXPECT_FLOAT_EQ(v[1], 3);
  EXPECT_FLOAT_EQ(v[11], 20);
  EXPECT_FLOAT_EQ(v[12], 25);
  LogSeries cut = MakeSeries({1, 2, NoValue, 3});  // a box cut by the end
  EXPECT_TRUE(ApplyRunningAverage(cut, 2));
}

TEST(IncreaseInterval, BlocksOfNReadings) {
  struct Case {
    std::vector<float> values;
    bool closingCopy;  // the last point once more, the same time and value
    std::int32_t n;
    std::vector<float> expect;
    std::vector<int> timesOf;  // source point of each result point
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true, 6, {3.5f, 9.5f}, {6, 12}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, 6, {3.5f, 9.5f}, {6, 12}},  // the last reading ends a block
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, 6, {3.5f, 9.5f}, {6, 12}},
      {Join({{1, 2, 3, 4}, BoxValues(), {6, 6, 6, 6, 6, 6, 6}}), true, 6, Join({BoxValues(), {6}}),
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 19}},
      {{1, 2, 3}, false, 6, {}, {}},
      {{1, 2, NoValue, 3, 3}, false, 1, {1, 2}, {1, 2}},  // a box cut by the end is not copied
  };
  for (const Case& c : cases) {
    LogSeries s = MakeSeries(c.values);
    if (c.closingCopy) {
      const std::int32_t n = s.PointCount();
      s.SetPointCount(n + 1);
      s.PointList[n + 1] = s.PointList[n];
    }
    const LogPointArray out = IncreaseIntervalPoints(s, c.n);
    EXPECT_EQ(Values(out), c.expect);
    for (std::size_t k = 0; k < c.timesOf.size() && k < std::size_t(out.Count()); ++k)
      EXPECT_DOUBLE_EQ(out[std::int32_t(k + 1)].Time, s.PointList[c.timesOf[k]].Time);
  }
}

// The most steps a block may hold is exactly where the interval increase
// stops giving every series of the log a point.
TEST(IncreaseInterval, TheMostStepsAreWhereEverySeriesStillGetsAPoint) {
  const std::int32_t any = std::numeric_limits<std::int32_t>::max();
  auto withCopy = [](const std::vector<float>& v) {  // the last point once more: same time, same value
    LogSeries s = MakeSeries(v);
    s.PointList.Append(s.PointList[s.PointCount()]);
    return s;
  };
  auto triple = [](const std::vector<float>& min, const std::vector<float>& avg, const std::vector<float>& max) {
    std::vector<LogSeries> s{MakeSeries(min), MakeSeries(avg), MakeSeries(max)};
    for (LogSeries& one : s) one.SeriesKind = 3;
    return s;
  };
  struct Case {
    const char* what;
    std::vector<PaneDef> panes;
    std::int32_t most;
  } cases[] = {
      {"two readings and their copy", {{"L", 1, 0, {withCopy({4, 5})}}}, 2},
      {"fourteen readings", {{"L", 1, 0, {withCopy(std::vector<float>(14, 1))}}}, 14},
      {"the shortest pane",
       {{"L", 1, 0, {MakeSeries(std::vector<float>(20, 1))}}, {"V", 5, 0, {MakeSeries({1, 2, 3, 4, 5})}}},
       5},
      {"a box after four readings", {{"L", 1, 0, {MakeSeries(Join({{1, 2, 3, 4}, BoxValues(), {6}}))}}}, any},
      {"a box cut by the end", {{"L", 1, 0, {MakeSeries({1, 2, 3, NoValue, 3, 3})}}}, 3},
      {"no points", {{"L", 1, 0, {MakeSeries({})}}}, 0},
      {"a triple walks its averages' rows",
       {{"F", 4, 0, triple(Join({{1, 2}, BoxValues(), {6, 6}}), {1, 2, 3, 4, 5, 6, 7}, std::vector<float>(9, 1))}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataLog log;
    FillLog(log, QStringLiteral("T"), c.panes);
    const std::int32_t most = IncreaseIntervalMostSteps(log);
    EXPECT_EQ(most, c.most);
    for (std::int32_t n = 1; n <= 20; ++n) {
      bool everySeries = true;
      for (const LogPane& pane : log.Panes)
        for (const LogChannel& ch : pane.Channels)
          for (std::int16_t s = 1; s <= ch.SeriesCount(); ++s)
            everySeries = everySeries && IncreaseIntervalPoints(ch, s, n).Count() > 0;
      EXPECT_EQ(everySeries, n <= most) << "N = " << n;
    }
  }
}

TEST(AveragingFactor, WholeStepsInThePeriod) {
  EXPECT_EQ(AveragingFactor(3, 5), 2);    // 2 minutes over 1 minute
  EXPECT_EQ(AveragingFactor(7, 15), 4);   // 60 minutes over 15
  EXPECT_EQ(AveragingFactor(6, 15), 2);   // 30 minutes over 15
  EXPECT_EQ(AveragingFactor(0, 16), 0);   // no such code
}

// ---- "Zero" filter ----------------------------------------------------------

TEST(ZeroFilter, RepairsShortRunsOnly) {
  struct Case {
    std::vector<float> in;
    double n;
    std::vector<float> out;
  } cases[] = {
      {{10, 0, 0, 0, 20, 5, 5}, 3, {10, 12.5f, 15, 17.5f, 20, 5, 5}},
      {{10, 0, 0, 0, 20, 5, 5}, 2, {10, 0, 0, 0, 20, 5, 5}},
      {{10, 0, 0, 0, 20}, 2, {10, 10, 10, 15, 20}},
      {{10, 0, 0, 0, 20}, 1, {10, 0, 0, 15, 20}},
      {{10, 0, 0, 0, 20, 20}, 3, {10, 10, 10, 10, 20, 20}},
      {{5, 4, 0, 8, 1, 1, 1}, 1, {5, 4, 6, 8, 1, 1, 1}},
      {{5, 4, 0, 0, 8, 1, 1}, 1, {5, 4, 0, 0, 8, 1, 1}},
      {{0, 0, 9, 1, 1, 1}, 2, {3, 6, 9, 1, 1, 1}},
      {Join({{7, 0, 0}, BoxValues(0, 0), {3, 3, 3}}), 3, Join({{7, 7, 7}, BoxValues(0, 0), {3, 3, 3}})},
      {{-2, 0, 1e-6f, 0, -4, 3, 3}, 4, {-2, -1, 1e-6f, -2, -4, 3, 3}},
      {{3, 1, 0, 0}, 4, {3, 1, 1, 1}},  // from the last-but-one over a zero last point
  };
  for (const Case& c : cases) {
    LogSeries s = MakeSeries(c.in);
    ASSERT_TRUE(ZeroFilterSeries(s, c.n));
    const auto got = Values(s.PointList);
    ASSERT_EQ(got.size(), c.out.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.out[k], 1e-5) << "point " << k + 1;
  }
}

TEST(ZeroFilter, RefusesWhatItCannotFilter) {
  LogSeries one = MakeSeries({0});
  EXPECT_FALSE(ZeroFilterSeries(one, 3));
  LogSeries s = MakeSeries({1, 0, 2});
  EXPECT_FALSE(ZeroFilterSeries(s, ZeroFilterLimit(0, 16)));  // the series' interval has no length
  EXPECT_DOUBLE_EQ(ZeroFilterLimit(2, 5), 1.0);
  EXPECT_DOUBLE_EQ(ZeroFilterLimit(7, 15), 4.0);
}

}  // namespace
}  // namespace zurozi
