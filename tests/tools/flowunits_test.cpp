// Flow log preparation and points, the zero-filter advice, unit conversion of
// a log, data analysis and the scatter data.
#include <gtest/gtest.h>

#include "core/units.h"
#include "tools/analysis.h"
#include "tools/flowlog.h"
#include "tools/unitconvert.h"
#include "tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

DataLog LevelLog(std::vector<float> level, std::int16_t measure = 1, std::int16_t unit = 0) {
  DataLog log;
  FillLog(log, QStringLiteral("Creek"), {{QStringLiteral("Level (ft)"), measure, unit, {MakeSeries(level, 5, Minute, QStringLiteral("Creek"))}}});
  return log;
}

DataLog ThreePaneLog(std::int16_t velocityUnit = 0) {
  DataLog log;
  FillLog(log, QStringLiteral("Pipe"),
          {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 1, 0.5f, 0.5f}, 5)}},
           {QStringLiteral("Velocity (ft/s)"), 5, velocityUnit, {MakeSeries({2, 2, 4, 4}, 5)}},
           {QStringLiteral("Delta Temp (C)"), 10, 0, {MakeSeries({10, 10, 20, 20}, 5)}}});
  return log;
}

// A default registry with no callback fills the scratch entry sites[0] and returns 0. The entry's
// channel kind, name, sources and units follow the log's panes: a level-only log gets 10, a
// level-and-velocity log gets 0, and a user kind such as 101 is left alone.
TEST(FlowSite, ScratchEntryTakesTheLogsUnitsAndAChannelKind) {
  SensorRegistry reg = DefaultSensorRegistry();
  reg.sites[0].ChannelType = 2;
  DataLog one = LevelLog({1, 2, 2});
  // The serial is left unset and no name callback is given, so the scratch slot 0 is used.
  EXPECT_EQ(PrepareFlowSite(reg, one, {}), 0);
  EXPECT_EQ(reg.sites[0].ChannelType, 10);  // flume and weir list
  EXPECT_EQ(reg.sites[0].Name, QStringLiteral("Creek"));
  EXPECT_EQ(reg.sites[0].LevelSource, 10);
  reg.sites[0].ChannelType = 12;
  EXPECT_EQ(PrepareFlowSite(reg, ThreePaneLog(8), {}), 0);
  EXPECT_EQ(reg.sites[0].ChannelType, 0);
  // Velocity in unit 8 (feet per minute) makes the site's time unit 1.
  EXPECT_EQ(reg.sites[0].TimeUnit, 1);
  reg.sites[0].ChannelType = 101;
  PrepareFlowSite(reg, ThreePaneLog(), {});
  EXPECT_EQ(reg.sites[0].ChannelType, 101);  // a user channel stays
  // With no level pane, the level unit falls back to 0 and the level source becomes 40 instead of
  // the 10 a level pane gives.
  DataLog velocityOnly = LevelLog({1, 2, 2}, 5, 8);  // feet per minute
  PrepareFlowSite(reg, velocityOnly, {});
  EXPECT_EQ(reg.sites[0].LevelUnit, 0);
  EXPECT_EQ(reg.sites[0].LevelSource, 40);
}

// An unregistered serial triggers one name question, with a proposal built from the serial.
// Returning a name adds a new entry at an index of at least 1. Later calls for the same serial
// find that entry without asking.
TEST(FlowSite, UnknownLoggerIsRegisteredOnceWithTheNameGiven) {
  SensorRegistry reg = DefaultSensorRegistry();
  DataLog log = ThreePaneLog();
  log.SensorSerial = 52123;
  int asked = 0;
  auto ask = [&](const QString& proposed) {
    ++asked;
    EXPECT_EQ(proposed, QStringLiteral("Quillfin SN 52123"));
    return QStringLiteral("North Creek");
  };
  // the name question cancelled: nothing registered, nothing changed
  const SensorRegistry before = reg;
  // An empty optional cancels the question: the result is -1, and the registry still equals the
  // copy taken before the call.
  EXPECT_EQ(PrepareFlowSite(reg, log, [](const QString&) { return std::optional<QString>(); }), -1);
  EXPECT_TRUE(reg == before);
  const std::int16_t site = PrepareFlowSite(reg, log, ask);
  EXPECT_GE(site, 1);
  EXPECT_EQ(reg.sites[std::size_t(site)].Name, QStringLiteral("North Creek"));
  // The second call returns the same index and never calls ask, so asked stays 1.
  EXPECT_EQ(PrepareFlowSite(reg, log, ask), site);
  EXPECT_EQ(asked, 1);
}

// "Snapshot of" and the matching slot number 4 are dropped, and the new slot 6 goes after "Flow
// log of".
TEST(FlowLogCaption, TitlesWithoutSlotAndSnapshotMarks) {
  EXPECT_EQ(FlowLogCaption(QStringLiteral("Snapshot of Creek 4"), 4, 6), QStringLiteral("Flow log of Creek 6"));
  const QString longTitle(44, QLatin1Char('x'));  // "Flow log of " (12) + 44 + " 7" = 58
  const QString c = FlowLogCaption(longTitle, 1, 7);
  // 58 characters are over the 55 limit, so the caption is cut to 55 and ends in "...".
  EXPECT_EQ(c.size(), 55);
  EXPECT_TRUE(c.endsWith(QStringLiteral("...")));
  // 12 + 41 + 2 = 55, so the caption is kept whole.
  EXPECT_EQ(FlowLogCaption(QString(41, QLatin1Char('y')), 1, 7).size(), 55);  // exactly 55: kept
}

// Each head is 12 minus the range reading. A reading of 11 gives a 1 ft head, which the test
// expects as 150 cubic feet per minute (2.5 per second times 60). Readings at or past 12 clamp to
// a zero head and are counted in zeros and runs.
TEST(FlowPoints, HeadsThroughAWeirWithZeroCountingAndBoxes) {
  // range log with maximum range 12 ft through a 90 degree V notch
  DataLog log = LevelLog(Join({{11, 12.5f, 12, 12, 11}, BoxValues(1, 1), {11, 11}}), 0, 0);
  SensorSite site;
  site.Name = QStringLiteral("Weir");
  site.ChannelType = 10;
  site.ChannelParams = {4, 0, 12};
  site.LevelSource = LevelSourceOf(0);
  site.TimeUnit = 1;    // per minute
  site.VolumeUnit = 0;  // cubic feet
  const LogSeries& cursor = log.Panes[1].Channels[1].Series[1];
  const FlowPoints f = ComputeFlowPoints(log, cursor, site, {});
  ASSERT_EQ(f.points.Count(), cursor.PointCount());
  EXPECT_NEAR(f.points[1].Value, 2.5 * 60, 1e-3);  // head 1 ft, in cubic feet per minute
  EXPECT_EQ(f.points[2].Value, 0);                 // 12.5 ft of range: head clamped to 0
  // Box marks pass through as NoValue, keeping the cursor series' time.
  EXPECT_EQ(f.points[6].Value, NoValue);           // the box's marks copied
  EXPECT_DOUBLE_EQ(f.points[6].Time, cursor.PointList[6].Time);
  // the box's inner points count too: its tops (12.3431 ft of range) are zero heads
  EXPECT_EQ(f.zeros, 5);
  EXPECT_EQ(f.runs, 3);
  DataLog out;
  // FillFlowLog writes a single flow channel: measure 4, with unit 8 taken from the site's
  // per-minute, cubic-foot choice. Its title is built from UnitLabel, and the series is named
  // after the site.
  FillFlowLog(log, site, f, out);
  EXPECT_EQ(out.Panes[1].Channels[1].MeasureCode, 4);
  EXPECT_EQ(out.Panes[1].Channels[1].UnitCode, 8);
  EXPECT_EQ(out.Panes[1].Channels[1].Title, QStringLiteral("Flow (") + UnitLabel(4, 8) + QStringLiteral(")"));
  EXPECT_EQ(out.Panes[1].Channels[1].Series[1].Name, QStringLiteral("Weir"));
}

// Channel kind 0 multiplies level, width and velocity. At point 1 that is 1 × 2 × 2 = 4, and at
// point 3 it is 0.5 × 2 × 4 = 4, so the halved level and doubled velocity cancel.
TEST(FlowPoints, AreaVelocityAndMissingPanes) {
  DataLog log = ThreePaneLog();
  SensorSite site;
  site.ChannelType = 0;  // square, 2 ft wide
  site.ChannelParams = {2, 0, 0};
  site.LevelSource = 10;
  const FlowPoints f = ComputeFlowPoints(log, log.Panes[1].Channels[1].Series[1], site, {});
  EXPECT_FLOAT_EQ(f.points[1].Value, 4);  // 1 ft x 2 ft x 2 ft/s
  EXPECT_FLOAT_EQ(f.points[3].Value, 4);
  // A log with no velocity pane gives zero flow rather than a failure.
  DataLog onePane = LevelLog({1, 1, 1});
  const FlowPoints g = ComputeFlowPoints(onePane, onePane.Panes[1].Channels[1].Series[1], site, {});
  EXPECT_EQ(g.points[1].Value, 0);  // no velocity pane: no flow, and no failure
}

// Moving from (5, 15) to (6, 18) for the same 1000 points and last argument 5 brings advice for
// item 5. (10, 300) with 8 brings the stronger item 6 text. The last arguments 15 and 9 give no
// advice even at (50, 150).
TEST(ZeroAdvice, ThresholdsAndTheNamedItem) {
  EXPECT_FALSE(ZeroFilterAdvice(5, 15, 1000, 5).has_value());
  const auto six = ZeroFilterAdvice(6, 18, 1000, 5);
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(six->item, 5);
  EXPECT_EQ(six->text, QStringLiteral("This flow graph includes several zero data points.  A \"zero\" filter of 10 Minutes is recommended"));
  const auto many = ZeroFilterAdvice(10, 300, 1000, 8);
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->item, 6);
  EXPECT_TRUE(many->text.startsWith(QStringLiteral("This flow graph contains many zero data points. A \"zero\" filter of 30 Minutes")));
  EXPECT_FALSE(ZeroFilterAdvice(50, 150, 1000, 15).has_value());
  EXPECT_FALSE(ZeroFilterAdvice(50, 150, 1000, 9).has_value());
}

// ---- unit conversion --------------------------------------------------------

TEST(UnitConversion, OnePaneFlowToCubicMetresPerHour) {
  DataLog log;
  FillLog(log, QStringLiteral("F"), {{QStringLiteral("Flow (USG/min)"), 4, 9, {MakeSeries({100, 200}, 5)}}});
  SensorRegistry reg = DefaultSensorRegistry();
  UnitsExchange ex;
  // For a one-pane log, site 0 sets mode to the pane's measure code 4 and result to its current
  // unit 9.
  ProposeUnits(log, 0, reg, ex);
  EXPECT_EQ(ex.mode, 4);
  EXPECT_EQ(ex.result, 9);
  // Deciding on the unchanged unit gives nullopt, so nothing is converted.
  EXPECT_FALSE(DecideNewUnits(log, ex, 0, reg).has_value());  // OK on the current unit
  ex.result = 21;
  // Choosing unit 21 returns the new units and also stores time unit 2 and volume unit 5 in the
  // registry's scratch site.
  const auto units = DecideNewUnits(log, ex, 0, reg);
  ASSERT_TRUE(units.has_value());
  EXPECT_EQ(reg.sites[0].TimeUnit, 2);
  EXPECT_EQ(reg.sites[0].VolumeUnit, 5);
  // Each value is scaled by UnitFactor(4, 21) / UnitFactor(4, 9). The title is rebuilt and the log
  // is marked modified.
  ConvertLogUnits(log, *units);
  const double ratio = double(UnitFactor(4, 21)) / UnitFactor(4, 9);
  EXPECT_FLOAT_EQ(log.Panes[1].Channels[1].Series[1].PointList[2].Value, float(200 * ratio));
  EXPECT_EQ(log.Panes[1].Channels[1].Title, QStringLiteral("Flow (") + UnitLabel(4, 21) + QStringLiteral(")"));
  EXPECT_EQ(log.Modified, VbTrue);
}

TEST(UnitConversion, TemperaturesAndPercentAndBoxDigits) {
  // Temperature measure 10: unit 0 to 1 maps 100 to 212 and back, and a conversion within one unit
  // returns the value unchanged.
  EXPECT_DOUBLE_EQ(ConvertValue(10, 0, 1, 100), 212);
  EXPECT_DOUBLE_EQ(ConvertValue(10, 1, 0, 212), 100);
  EXPECT_DOUBLE_EQ(ConvertValue(10, 1, 1, 5), 5);
  // A level log in unit 4 is refused, while unit 0 is accepted.
  EXPECT_TRUE(PercentRefused(LevelLog({1, 2}, 1, 4)));
  EXPECT_FALSE(PercentRefused(LevelLog({1, 2}, 1, 0)));
  // a box top of 12.3431 ft in metres keeps its event class 31
  const float top = ConvertBoxValue(1, 0, 2, 12.3431f);
  EXPECT_TRUE(QString::number(double(top), 'g', 7).endsWith(QStringLiteral("31")));
  EXPECT_NEAR(top, 12.3431 * 0.3048, 1e-4);
  EXPECT_FLOAT_EQ(ConvertBoxValue(1, 0, 1, 1.5f), 18.0f);  // short text: plain conversion
  // Converting feet to inches (unit 1) turns the readings of 10 into 120. The box's NoValue marks
  // at points 2, 9 and 10 stay, and its inner point 1 becomes 12.
  DataLog log = LevelLog(Join({{10}, BoxValues(1, 2), {10}}));
  ConvertLogUnits(log, {1});  // feet to inches
  const auto v = Values(log.Panes[1].Channels[1].Series[1].PointList);
  EXPECT_EQ(v[0], 120);
  EXPECT_EQ(v[1], NoValue);
  EXPECT_EQ(v[8], NoValue);
  EXPECT_EQ(v[9], NoValue);
  EXPECT_EQ(v[2], 12);
  EXPECT_EQ(v[10], 120);
}

TEST(UnitConversion, SeveralPanesFollowTheDefaultsAndAB) {
  DataLog log = ThreePaneLog(8);  // velocity in feet per minute
  SensorRegistry reg = DefaultSensorRegistry();
  UnitsExchange ex;
  ex.volume = 3;
  // Mode -1 covers every pane. The ft/min velocity sets time to 1, and volume 3 survives because
  // the log's site is not registered.
  ProposeUnits(log, -1, reg, ex);
  EXPECT_EQ(ex.mode, -1);
  EXPECT_EQ(ex.time, 1);
  EXPECT_EQ(ex.volume, 3);  // an unregistered site leaves it
  ex.linear = 3;            // millimetres
  ex.temperature = 1;
  const auto units = DecideNewUnits(log, ex, -1, reg);
  ASSERT_TRUE(units.has_value());
  // Level goes to millimetres (3), velocity to metres per second (2) and temperature to unit 1.
  EXPECT_EQ(*units, (std::vector<std::int16_t>{3, 2, 1}));  // velocity: metres per second
  ConvertLogUnits(log, *units);
  // 2 ft/min becomes 2 / 60 × 0.3048 m/s, and the delta temperature of 10 becomes 50.
  EXPECT_NEAR(log.Panes[2].Channels[1].Series[1].PointList[1].Value, 2.0 / 60 * 0.3048, 1e-6);
  EXPECT_FLOAT_EQ(log.Panes[3].Channels[1].Series[1].PointList[1].Value, 50);
  EXPECT_EQ(log.Panes[3].Channels[1].Title, QStringLiteral("Delta Temp (") + UnitLabel(10, 1) + QStringLiteral(")"));
  // Three level panes, each converted to metres: their units are swapped in the titles, and "Diff"
  // is written out as "Difference".
  DataLog ab;
  FillLog(ab, QStringLiteral("AB"), {{QStringLiteral("A Level (ft)"), 1, 0, {MakeSeries({1, 1})}},
                                      {QStringLiteral("B Level (ft)"), 1, 0, {MakeSeries({1, 1})}},
                                      {QStringLiteral("Diff (ft)"), 1, 0, {MakeSeries({1, 1})}}});
  ConvertLogUnits(ab, {2, 2, 2});
  EXPECT_EQ(ab.Panes[1].Channels[1].Title, QStringLiteral("A Level (m)"));
  EXPECT_EQ(ab.Panes[2].Channels[1].Title, QStringLiteral("B Level (m)"));
  EXPECT_EQ(ab.Panes[3].Channels[1].Title, QStringLiteral("Difference (m)"));
}

// ---- analysis and scatter -----------------------------------------------------

TEST(Analysis, CountsPerPane) {
  DataLog log;
  LogSeries level = MakeSeries({1, 2, 20, 2, 1, 1, 0, 5, 6});
  level.PointList[9].Time += 1;  // a leap in time
  FillLog(log, QStringLiteral("A"), {{QStringLiteral("Level (ft)"), 1, 0, {level}},
                                     {QStringLiteral("Delta Temp (C)"), 10, 0, {MakeSeries({0, 0, 0, 3, 3, 3, 3, 3, 3})}}});
  LogItemRef cursor{1, 1, 1, 0};
  // Code 2 selects the one-minute check. The counts are kept per pane, and index 0 holds the sum
  // of the panes.
  const AnalysisResult r = AnalyzeLog(log, cursor, 2);  // 1 minute: U = 4
  EXPECT_EQ(r.refusal, AnalysisRefusal::None);
  EXPECT_EQ(r.spikes[1], 1);      // the rise to 20; the way back right after it is not counted
  EXPECT_EQ(r.repeats[1], 1);     // 1, 1
  EXPECT_EQ(r.zeros[1], 1);       // 0 -> 5
  EXPECT_EQ(r.timeErrors[1], 1);  // 5 -> 6 a day later
  EXPECT_EQ(r.zeros[2], 0);       // kind 10: never zeros or repeats
  EXPECT_EQ(r.repeats[2], 0);
  EXPECT_EQ(r.simultaneous, 1);   // pane 2 repeats 3, 3 at the same pair
  EXPECT_EQ(r.spikes[0], r.spikes[1] + r.spikes[2]);
  // 12 of 1000 is shown with three decimals, followed by the raw count.
  EXPECT_EQ(ShareText(12, 1000), QStringLiteral("1.200% (12)"));
}

TEST(Analysis, BoxesAndRefusals) {
  DataLog log = LevelLog(Join({{1, 2, 3}, BoxValues(3, 4), {4, 5, 6}}));
  LogItemRef cursor{1, 1, 1, 0};
  const AnalysisResult r = AnalyzeLog(log, cursor, 2);
  // A box counts as one power outage, and its points add to none of the other counts.
  EXPECT_EQ(r.powerOuts[1], 1);
  EXPECT_EQ(r.spikes[1] + r.repeats[1] + r.zeros[1] + r.timeErrors[1], 0);
  // Three points are refused and four are enough.
  EXPECT_EQ(AnalyzeLog(LevelLog({1, 2, 3}), cursor, 2).refusal, AnalysisRefusal::TooFewPoints);
  EXPECT_EQ(AnalyzeLog(LevelLog({1, 2, 3, 4}), cursor, 2).refusal, AnalysisRefusal::None);
  // Series 2 of the channel is a formatted series, so analysis refuses it.
  LogItemRef average{1, 1, 2, 0};
  EXPECT_EQ(AnalyzeLog(log, average, 2).refusal, AnalysisRefusal::Formatted);
}

// Level 1..100 is plotted as y against velocity 1001..1100 as x, with points 10..18 of the level
// replaced by a box.
TEST(Scatter, PointsOfPaneOneAgainstPaneTwo) {
  std::vector<float> lv(100), vv(100);
  for (int k = 0; k < 100; ++k) {
    lv[std::size_t(k)] = float(k + 1);
    vv[std::size_t(k)] = float(1000 + k + 1);
  }
  for (int k = 9; k < 18; ++k) lv[std::size_t(k)] = BoxValues()[std::size_t(k - 9)];
  DataLog log;
  FillLog(log, QStringLiteral("LV"), {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(lv)}},
                                      {QStringLiteral("Velocity (ft/s)"), 5, 0, {MakeSeries(vv)}}});
  const ScatterData d = ScatterPoints(log);
  EXPECT_EQ(d.error, 0);
  ASSERT_EQ(d.y.size(), 91u);  // every point less the box's nine
  // y[0..8] hold 1..9. The box's nine points are skipped, so y[9] is point 19, paired with 1019.
  EXPECT_EQ(d.y[9], 19);
  EXPECT_EQ(d.x[9], 1019);
  EXPECT_EQ(d.y.back(), 100);
  // A closing copy of the last point (the same time and value) is no point of its own.
  DataLog copied = log;
  // Both panes get their last point repeated, and the count must stay 91.
  for (std::int16_t p = 1; p <= 2; ++p) {
    LogPointArray& pts = copied.Panes[p].Channels[1].Series[1].PointList;
    pts.Resize(101);
    pts[101] = pts[100];
  }
  EXPECT_EQ(ScatterPoints(copied).y.size(), 91u);
  // A log with only one pane returns a nonzero error.
  EXPECT_NE(ScatterPoints(LevelLog({1, 2, 3})).error, 0);
  std::vector<float> big(30000, 1.0f);
  DataLog large;
  FillLog(large, QStringLiteral("L"), {{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(big)}},
                                       {QStringLiteral("Velocity (ft/s)"), 5, 0, {MakeSeries(big)}}});
  // Thirty thousand pairs are capped at 10000 scatter points.
  EXPECT_EQ(ScatterPoints(large).y.size(), 10000u);
}

}  // namespace
}  // namespace zurozi
