// Every data tool run from the menu on a log that came in two parts, a month
// between them that never came, and on the same readings as a whole log: the
// derived log of the part keeps the break where it falls in its range (as the
// times of its own points on either side), draws no line and forms no value
// across it, and carries the mark; one whose range leaves the break out
// holds none. The derived log of the whole log has no facts and a file
// without their section.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include "core/datfile.h"
#include "core/logparts.h"
#include "core/sensorregistry.h"
#include "core/units.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "graph/ui/dldata.h"
#include "graph/viewtotal.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "tools/tools_fixtures.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"

namespace zurozi {
namespace {

using namespace tooltest;

constexpr int kOlder = 200, kNewer = 200;  // readings of the two parts, five minutes apart
constexpr double kFive = 5 * Minute;
constexpr double kMonth = 30.0;
const QString kMark = QStringLiteral(" (incomplete: 12.0 of 64.0 KB retrieved)");

// Reading k (from 0) of the log: the older part from Day0, the newer part
// from five minutes after a month later.
double TimeOf(int k) { return k < kOlder ? Day0 + k * kFive : Day0 + kMonth + (k - kOlder + 1) * kFive; }
const double kLastBefore = TimeOf(kOlder - 1), kFirstAfter = TimeOf(kOlder);

float LevelOf(int k) { return 1.0f + 0.1f * float(k % 7) + (k >= kOlder ? 2.0f : 0.0f); }
// Zeros at the end of the older part and the start of the newer one.
float VelocityOf(int k) { return k >= kOlder - 2 && k <= kOlder + 1 ? 0.0f : 2.0f + 0.1f * float(k % 5); }

LogSeries Readings(const QString& name, float (*value)(int), double shift = 0) {
  LogSeries s;
  s.Name = name;
  s.SeriesKind = 1;
  s.IntervalCode = 7;  // five minutes
  s.SetPointCount(kOlder + kNewer + 1);
  for (int k = 0; k < kOlder + kNewer; ++k) s.PointList[k + 1] = {TimeOf(k) + shift, value(k)};
  s.PointList[kOlder + kNewer + 1] = s.PointList[kOlder + kNewer];  // the closing copy
  return s;
}
float TemperatureOf(int) { return 12.0f; }

// Level, velocity and temperature; `shift` days later.
std::vector<PaneDef> Panes(double shift = 0) {
  return {{QStringLiteral("Level (ft)"), 1, 0, {Readings(QStringLiteral("Level"), LevelOf, shift)}},
          {QStringLiteral("Velocity (ft/s)"), 5, 0, {Readings(QStringLiteral("Velocity"), VelocityOf, shift)}},
          {QStringLiteral("Delta Temp (C)"), 10, 0, {Readings(QStringLiteral("Temp"), TemperatureOf, shift)}}};
}

struct ToolRow {
  const char* name;
  std::function<void(class PartedToolsTest&)> run;  // on the active chart of the log in slot 1
  bool keepsBreak;     // the part end lies in the derived log's range
  bool pointForPoint;  // the derived log of the part holds the points the one of the whole log holds
  std::function<void(const DataLog& derived)> check = {};  // what the tool forms next to the break
};

std::ostream& operator<<(std::ostream& o, const ToolRow& r) { return o << r.name; }

class PartedToolsTest : public ::testing::TestWithParam<ToolRow> {
 public:
  void trigger(const char* name) { main_->menuItem(QString::fromLatin1(name))->trigger(); }
  void item(const char* array, int index) { main_->menuArray(QString::fromLatin1(array))[index]->trigger(); }
  DLdata* chart(std::int16_t slot) { return qobject_cast<DLdata*>(DataLogs()[slot].Window.data()); }
  void activate(std::int16_t slot) {
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart(slot))));
  }
  // A log shown in a built chart window, active.
  std::int16_t open(const std::vector<PaneDef>& panes, bool cut, const QString& title) {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    DataLog& log = DataLogs()[slot];
    FillLog(log, title, panes);
    const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
    log.LogSubtitle = LogRangeSubtitle(p[1].Time, p[p.Count()].Time);
    if (cut) {
      log.PartEnds = PartEndsAfter(p, p.Count(), std::vector<std::int32_t>{kOlder});
      log.IncompleteMark = kMark;
    }
    DLdata* w = NewChartWindow(slot);
    log.Window = w;
    DataLogs().MarkInUse(slot);
    Forms::Host(w)->show();
    w->tmr_BuildGraph_Timer();
    activate(slot);
    return slot;
  }
  void zoom(double low, double high) { chart(1)->extZoomIn(low, high); }

 protected:
  // The tool's log made from the part (cut) or from the whole log.
  DataLog Derive(bool cut) {
    main_ = test::StartTestMainWindow();
    open(Panes(), cut, QStringLiteral("Creek"));
    CurrentSensorRegistry() = DefaultSensorRegistry();
    {
      test::ScriptedPrompts prompts;  // no box: no gap question about the stretch that did not come
      if (!cut) prompts.acceptOtherMessages();
      GetParam().run(*this);
    }
    const std::int16_t slot = DataLogCount();
    EXPECT_TRUE(DataLogs()[slot].InUse);
    DLdata* w = chart(slot);
    if (w && w->tmr_BuildGraph()->isActive()) w->tmr_BuildGraph_Timer();
    if (cut && w) ExpectTheChart(DataLogs()[slot], *w->dlgraph());
    DataLog derived = DataLogs()[slot];
    test::CloseTestMainWindow();
    return derived;
  }

  // One gap point in every subset where the break is kept, none else, and no
  // line across the stretch; a one-pane flow log totals each part alone.
  void ExpectTheChart(const DataLog& log, const ChartControl& g) {
    const bool kept = GetParam().keepsBreak;
    for (int s = 0; s < g.subsets(); ++s) {
      int gaps = 0;
      for (int p = 0; p < g.subsetPoints(s); ++p) {
        if (g.yData(s, p) == g.nullDataValueY()) {
          ++gaps;
          continue;
        }
        if (p + 1 < g.subsetPoints(s) && g.yData(s, p + 1) != g.nullDataValueY()) {
          EXPECT_FALSE(g.xDataII(s, p) <= kLastBefore && g.xDataII(s, p + 1) >= kFirstAfter)
              << "subset " << s << ": a line across the stretch at point " << p;
        }
      }
      EXPECT_EQ(gaps, kept ? 1 : 0) << "subset " << s;
    }
    const LogChannel& ch = log.Panes[1].Channels[1];
    if (log.PaneCount() != 1 || ch.MeasureCode != measure::Flow) return;
    const LogPointArray& f = ch.Series[1].PointList;
    const double perUnit = *UnitsTableFactor(unitgroup::Time, ch.UnitCode / 8);
    double total = 0;
    for (std::int32_t i = 1; i < f.Count(); ++i)
      if (!(f[i].Time <= kLastBefore && f[i + 1].Time >= kFirstAfter))
        total += (f[i + 1].Time - f[i].Time) * 86400.0 * (double(f[i].Value) + double(f[i + 1].Value)) / 2.0 / perUnit;
    const QStringList legend = g.shownLegendTexts();
    EXPECT_TRUE(legend.join('|').contains(QStringLiteral("Total: ") + FormatViewTotal(total) + QLatin1Char(' ')))
        << legend.join('|').toStdString() << " against " << total;
  }

  frm_main* main_ = nullptr;
  test::TestHome home_;
};

TEST_P(PartedToolsTest, TheDerivedLogKeepsTheBreakWithinItsRange) {
  const ToolRow& row = GetParam();
  auto savedSetup = RunChannelSetup;
  RunChannelSetup = [](std::int16_t) { return true; };
  const DataLog part = Derive(true);
  const DataLog whole = Derive(false);
  RunChannelSetup = savedSetup;
  if (HasFailure()) return;

  EXPECT_EQ(part.IncompleteMark, kMark);
  ASSERT_EQ(part.PartEnds.size(), row.keepsBreak ? 1u : 0u);
  for (std::int16_t p = 1; p <= part.PaneCount(); ++p) {
    const std::vector<std::int32_t> breaks = ChannelPartBreaks(part, p);
    ASSERT_EQ(breaks.size(), row.keepsBreak ? 1u : 0u) << "pane " << p;
    const LogSeries& rows = *ChannelRowSeries(part.Panes[p].Channels[1]);
    for (const LogPoint& x : rows.PointList)
      EXPECT_TRUE(x.Time <= kLastBefore || x.Time >= kFirstAfter) << "pane " << p << ": a point in the stretch";
    if (!row.keepsBreak) continue;
    // The break is the step between the derived log's own points on either side.
    const std::int32_t k = breaks[0];
    EXPECT_EQ(rows.PointList[k].Time, part.PartEnds[0].Last) << "pane " << p;
    EXPECT_EQ(rows.PointList[k + 1].Time, part.PartEnds[0].Next) << "pane " << p;
    EXPECT_LE(part.PartEnds[0].Last, kLastBefore);
    EXPECT_GE(part.PartEnds[0].Next, kFirstAfter);
  }
  EXPECT_EQ(ShownSubtitle(part), part.LogSubtitle + PartsText(part));
  if (row.check) row.check(part);

  // Saved and opened again, the part keeps its facts.
  DataLog reread;
  ASSERT_TRUE(ReadDatBytes(DatBytes(part), reread));
  EXPECT_EQ(reread.PartEnds.size(), part.PartEnds.size());
  EXPECT_EQ(reread.IncompleteMark, kMark);
  EXPECT_EQ(ShownSubtitle(reread), ShownSubtitle(part));

  // The whole log's derived log: no facts, and its file as it always was.
  EXPECT_FALSE(IsPart(whole));
  EXPECT_FALSE(DatBytes(whole).contains("Log parts"));
  if (!row.pointForPoint) return;
  DataLog samePoints = part;
  samePoints.PartEnds.clear();
  samePoints.IncompleteMark.clear();
  EXPECT_EQ(DatBytes(samePoints), DatBytes(whole)) << "the break changes no reading";
}

// The level readings k..k+n-1 of the source, averaged.
float MeanLevel(int k, int n) {
  double sum = 0;
  for (int i = k; i < k + n; ++i) sum += LevelOf(i);
  return float(sum / n);
}

const LogPointArray& PointsOf(const DataLog& log, int pane = 1, int series = 1) {
  return log.Panes[std::int16_t(pane)].Channels[1].Series[std::int16_t(series)].PointList;
}

// Answers the units dialog once it is shown: metres, OK.
void MetresInTheUnitsDialog() {
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<frm_units*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->option(frm_units::Linear, 2)->click();
    d->cmd_ok()->click();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Tools, PartedToolsTest,
    ::testing::Values(
        ToolRow{"ExtractPlot", [](PartedToolsTest& t) { t.trigger("mnu_TExtract"); }, true, true},
        ToolRow{"ExtractPlotZoomedWithinTheNewerPart",
                [](PartedToolsTest& t) {
                  t.zoom(kFirstAfter + 10 * Minute, kFirstAfter + 500 * Minute);
                  t.trigger("mnu_TExtract");
                },
                false, true},
        ToolRow{"SnapshotZoomedAcrossTheStretch",
                [](PartedToolsTest& t) {
                  t.zoom(kLastBefore - 100 * Minute, kFirstAfter + 100 * Minute);
                  TSnapshot();
                },
                true, true},
        ToolRow{"SnapshotZoomedWithinTheOlderPart",
                [](PartedToolsTest& t) {
                  t.zoom(Day0 + 100 * Minute, kLastBefore - 100 * Minute);
                  TSnapshot();
                },
                false, true},
        ToolRow{"MergeWithALaterWholeLog",
                [](PartedToolsTest& t) {
                  t.open(Panes(2 * kMonth), false, QStringLiteral("Creek later"));
                  t.trigger("mnu_TMerge");
                },
                true, true},
        // One hour: the interval the stretch cuts ends at the part's last
        // reading; the next holds the newer part's first twelve readings.
        ToolRow{"FormattedGraphOfOneHour", [](PartedToolsTest& t) { t.item("mnu_TFInterval", 0); }, true, false,
                [](const DataLog& d) {
                  const LogPointArray& ave = PointsOf(d, 1, 2);
                  const std::int32_t k = LogPartBreaks(d)[0];
                  EXPECT_EQ(ave[k].Time, kLastBefore);
                  EXPECT_FLOAT_EQ(ave[k].Value, MeanLevel(193, 7));
                  EXPECT_NEAR(ave[k + 1].Time, TimeOf(kOlder + 11), 1e-9);
                  EXPECT_FLOAT_EQ(ave[k + 1].Value, MeanLevel(kOlder, 12));
                  EXPECT_FLOAT_EQ(PointsOf(d, 1, 1)[k + 1].Value, LevelOf(kOlder + 3));  // the smallest after
                }},
        // Ten minutes: the first reading after the stretch keeps its own value.
        ToolRow{"AveragingOfTenMinutes", [](PartedToolsTest& t) { t.item("mnu_TApAveTime", 5); }, true, false,
                [](const DataLog& d) {
                  EXPECT_FLOAT_EQ(PointsOf(d)[kOlder + 1].Value, LevelOf(kOlder));
                  EXPECT_FLOAT_EQ(PointsOf(d)[kOlder + 2].Value, (LevelOf(kOlder) + LevelOf(kOlder + 1)) / 2);
                }},
        // Thirty minutes: blocks of six; the older part's last two readings
        // make no block with the newer part's first four.
        ToolRow{"IntervalIncreaseToThirtyMinutes", [](PartedToolsTest& t) { t.item("mnu_TIncTime", 6); }, true, false,
                [](const DataLog& d) {
                  const std::int32_t k = LogPartBreaks(d)[0];
                  EXPECT_EQ(k, kOlder / 6);
                  EXPECT_EQ(PointsOf(d)[k].Time, TimeOf(kOlder / 6 * 6 - 1));
                  EXPECT_EQ(PointsOf(d)[k + 1].Time, TimeOf(kOlder + 5));
                  EXPECT_FLOAT_EQ(PointsOf(d)[k + 1].Value, MeanLevel(kOlder, 6));
                }},
        // Ten minutes on the velocity: the zeros before the stretch end flat
        // with the reading before them, those after it rise from 0.
        ToolRow{"ZeroFilterOfTenMinutes",
                [](PartedToolsTest& t) {
                  t.chart(1)->dlgraph()->setCursor(1, 0);
                  t.item("mnu_vzFilteTime", 5);
                },
                true, false,
                [](const DataLog& d) {
                  const LogPointArray& v = PointsOf(d, 2);
                  EXPECT_FLOAT_EQ(v[kOlder - 1].Value, VelocityOf(kOlder - 3));
                  EXPECT_FLOAT_EQ(v[kOlder].Value, VelocityOf(kOlder - 3));
                  EXPECT_FLOAT_EQ(v[kOlder + 1].Value, VelocityOf(kOlder + 2) / 3);
                  EXPECT_FLOAT_EQ(v[kOlder + 2].Value, VelocityOf(kOlder + 2) * 2 / 3);
                }},
        ToolRow{"FlowLog", [](PartedToolsTest& t) { t.trigger("mnu_TFlowLog"); }, true, false},
        ToolRow{"ChangeUnitsInPlace",
                [](PartedToolsTest& t) {
                  MetresInTheUnitsDialog();
                  t.trigger("mnu_vunits");
                },
                true, true}),
    [](const ::testing::TestParamInfo<ToolRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
