// The data tools run from the main window's menu on an active chart window:
// new logs with their chart windows, the menu captions, Change Units in place
// and the Channel Setup dialog.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "support/main_window.h"

#include "core/datalog.h"
#include "core/datfile.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"
#include "core/units.h"
#include "tools/hydraulics.h"
#include "tools/ui/frm_chanparams.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"
#include "tools/tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

class ToolsUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = test::StartTestMainWindow();
  }
  void TearDown() override {
    test::CloseTestMainWindow();
    frm_main::ChangeUnitsOfLog = nullptr;
  }
  DLdata* openChart(const std::vector<PaneDef>& panes, const QString& title = QStringLiteral("Creek")) {
    const SlotTaken taken = DataLogs().TakeSlot();
    DataLog& log = DataLogs()[taken.Slot];
    FillLog(log, title, panes);
    DLdata* chart = NewChartWindow(taken.Slot);
    log.Window = chart;
    DataLogs().MarkInUse(taken.Slot);
    Forms::Host(chart)->show();
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
    return chart;
  }
  void trigger(const char* name) { main->menuItem(QString::fromLatin1(name))->trigger(); }
  void openToolsMenu() { emit main->menuOf(QStringLiteral("mnu_Tools"))->aboutToShow(); }
  QString text(const char* name) { return main->menuItem(QString::fromLatin1(name))->text(); }

  test::TestHome home;
  frm_main* main = nullptr;
};

std::vector<float> Ramp(int n) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(float(k % 17));
  return v;
}

TEST_F(ToolsUiTest, MenuCaptionsFollowTheCursorChannel) {
  openToolsMenu();
  EXPECT_EQ(text("mnu_TSnapshot"), QStringLiteral("Take SnapsEhot"));
  EXPECT_EQ(text("mnu_TExtract"), QStringLiteral("Extract Plot"));
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(Ramp(50), 5)}}});
  openToolsMenu();
  EXPECT_EQ(text("mnu_TExtract"), QStringLiteral("Extract Level Data"));
  EXPECT_EQ(text("mnu_vZeroFilter"), QStringLiteral("Apply \"Zero\" Filter to  Level Data"));
  EXPECT_TRUE(main->menuItem(QStringLiteral("mnu_TFlowLog"))->isEnabled());
  const auto inc = main->menuArray(QStringLiteral("mnu_TIncTime"));
  const auto zero = main->menuArray(QStringLiteral("mnu_vzFilteTime"));
  EXPECT_FALSE(inc[2]->isEnabled());  // 1 minute: not longer than the series' own
  EXPECT_TRUE(inc[3]->isEnabled());
  EXPECT_TRUE(zero[2]->isEnabled());  // the filter also offers the series' own interval
  EXPECT_FALSE(zero[1]->isEnabled());
}

TEST_F(ToolsUiTest, ExtractAndAveragingMakeNewLogsWithTheirWindows) {
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(Ramp(50), 5, Minute, QStringLiteral("North"))}},
             {QStringLiteral("Velocity (ft/s)"), 5, 0, {MakeSeries(Ramp(50), 5)}}});
  trigger("mnu_TExtract");
  ASSERT_EQ(DataLogCount(), 2);
  const DataLog& ex = DataLogs()[2];
  EXPECT_EQ(ex.InUse, VbTrue);
  EXPECT_EQ(ex.Modified, VbTrue);
  EXPECT_EQ(ex.LogTitle, QStringLiteral("Extracted North Level Data 2"));
  EXPECT_EQ(ex.PaneCount(), 1);
  EXPECT_EQ(ex.Panes[1].Channels[1].Series[1].PointCount(), 50);
  EXPECT_TRUE(ex.FilePath.endsWith(QStringLiteral("Data2.Dat")));
  auto* w = qobject_cast<DLdata*>(ex.Window.data());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Myidx, 2);
  EXPECT_EQ(w->windowTitle(), ex.LogTitle);
  EXPECT_TRUE(w->tmr_BuildGraph()->isActive());

  main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(qobject_cast<QWidget*>(DataLogs()[1].Window.data()))));
  main->menuArray(QStringLiteral("mnu_TApAveTime"))[3]->trigger();  // 2 minutes over 1-minute readings
  ASSERT_EQ(DataLogCount(), 3);
  const DataLog& av = DataLogs()[3];
  EXPECT_EQ(av.LogTitle, QStringLiteral("North (2 Minutes Averaged Level) 3"));
  EXPECT_EQ(av.PaneCount(), 2);
  EXPECT_FLOAT_EQ(av.Panes[1].Channels[1].Series[1].PointList[2].Value, 0.5f);
  EXPECT_FLOAT_EQ(av.Panes[2].Channels[1].Series[1].PointList[2].Value, 1.0f);  // other panes unchanged
  EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].Series[1].PointList[2].Value, 1.0f);  // the source too
}

TEST_F(ToolsUiTest, ToolsBeepOverNoLogAndSnapshotWorksOverATable) {
  const int before = BeepCount();
  trigger("mnu_TExtract");
  TSnapshot();
  EXPECT_EQ(BeepCount(), before + 2);
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(Ramp(30), 5)}}}, QStringLiteral("Pump"));
  auto* table = new QWidget;
  table->setProperty("Myidx", 1);
  table->setProperty("IsGraph", false);
  main->AddChild(table)->show();
  main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(table)));
  trigger("mnu_TExtract");
  EXPECT_EQ(BeepCount(), before + 3);
  TSnapshot();
  ASSERT_EQ(DataLogCount(), 2);
  EXPECT_EQ(DataLogs()[2].LogTitle, QStringLiteral("Snapshot of Pump 2"));
  // The whole log: its date range ends at its last reading.
  const LogPointArray& p = DataLogs()[1].Panes[1].Channels[1].Series[1].PointList;
  EXPECT_EQ(DataLogs()[2].LogSubtitle, LogRangeSubtitle(p[1].Time, p[30].Time));
}

TEST_F(ToolsUiTest, FormattedGraphFromTheMenu) {
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(std::vector<float>(300, 4.0f), 5)}}});
  main->menuArray(QStringLiteral("mnu_TFInterval"))[0]->trigger();
  ASSERT_EQ(DataLogCount(), 2);
  const LogChannel& ch = DataLogs()[2].Panes[1].Channels[1];
  EXPECT_EQ(ch.SeriesCount(), 3);
  EXPECT_EQ(ch.Series[1].Name, QStringLiteral("Min Level"));
  EXPECT_EQ(ch.Series[2].IntervalCode, 10);
  EXPECT_EQ(DataLogs()[2].LogTitle, QStringLiteral("Formatted S Level Data"));
}

// A log recorded at 5 minutes from 00:00 to 23:55 fills a day: the 24-hour
// item stays offered; one reading less and it is not.
TEST_F(ToolsUiTest, FormatMenuOffersAnIntervalTheLogFills) {
  QMenu* format = main->menuOf(QStringLiteral("mnu_TFormat"));
  const QList<QAction*> items = main->menuArray(QStringLiteral("mnu_TFInterval"));
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(std::vector<float>(288, 4.0f), 7, 5 * Minute)}}});
  emit format->aboutToShow();
  EXPECT_TRUE(items[4]->isEnabled());
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(std::vector<float>(287, 4.0f), 7, 5 * Minute)}}});
  emit format->aboutToShow();
  EXPECT_FALSE(items[4]->isEnabled());
  EXPECT_TRUE(items[3]->isEnabled());
}

// Increase Interval Duration offers only the intervals whose blocks leave
// every series a point: two 5-minute readings make one 10-minute block, not
// a 60-minute one. An interval offered gives its log.
TEST_F(ToolsUiTest, IncreaseIntervalMenuGreysIntervalsThatLeaveNoReading) {
  QMenu* increase = main->menuOf(QStringLiteral("mnu_TIncInterval"));
  ASSERT_NE(increase, nullptr);
  const QList<QAction*> items = main->menuArray(QStringLiteral("mnu_TIncTime"));
  LogSeries two = MakeSeries({4, 5}, 7, 5 * Minute);
  two.PointList.Append(two.PointList[2]);  // the closing copy
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {two}}});
  openToolsMenu();
  emit increase->aboutToShow();
  EXPECT_FALSE(items[4]->isEnabled());  // 5 minutes: not longer than the series' own
  EXPECT_TRUE(items[5]->isEnabled());   // 10 minutes: one block of two readings
  for (int i : {6, 7}) EXPECT_FALSE(items[i]->isEnabled()) << i;  // 30 and 60 minutes: none
  items[7]->trigger();  // greyed: nothing happens
  EXPECT_EQ(DataLogCount(), 1);
  items[5]->trigger();
  ASSERT_EQ(DataLogCount(), 2);
  EXPECT_EQ(DataLogs()[2].Panes[1].Channels[1].Series[1].PointCount(), 1);

  // A longer log: the menu offers them all again.
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries(std::vector<float>(30, 4.0f), 7, 5 * Minute)}}});
  openToolsMenu();
  emit increase->aboutToShow();
  for (int i = 5; i <= 7; ++i) EXPECT_TRUE(items[i]->isEnabled()) << i;
}

// Answers the units dialog once it is shown.
void AnswerUnitsDialog(std::function<void(frm_units*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* d = qobject_cast<frm_units*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    answer(d);
  });
}

TEST_F(ToolsUiTest, ChangeUnitsConvertsTheActiveLogInPlaceOnOk) {
  // velocity in feet per minute: OK on the units offered converts it to feet per second
  DLdata* chart = openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 2, 2}, 5)}},
                             {QStringLiteral("Velocity (ft/min)"), 5, 8, {MakeSeries({60, 120, 120}, 5)}},
                             {QStringLiteral("Delta Temp (C)"), 10, 0, {MakeSeries({1, 1, 1}, 5)}}});
  AnswerUnitsDialog([](frm_units* d) { d->cmd_ok()->click(); });
  trigger("mnu_vunits");
  const DataLog& log = DataLogs()[1];
  EXPECT_EQ(DataLogCount(), 1);
  EXPECT_EQ(log.Panes[2].Channels[1].UnitCode, 0);
  EXPECT_FLOAT_EQ(log.Panes[2].Channels[1].Series[1].PointList[2].Value, 2.0f);
  EXPECT_EQ(log.Panes[2].Channels[1].Title, QStringLiteral("Velocity (ft/s)"));
  EXPECT_EQ(log.Modified, VbTrue);
  EXPECT_TRUE(chart->tmr_BuildGraph()->isActive());
}

// Cancel, Escape and the dialog's close leave the log as it would be saved,
// its modified flag and the site registry exactly as they were.
TEST_F(ToolsUiTest, ChangeUnitsClosedWithoutOkChangesNothing) {
  const std::vector<PaneDef> panes = {
      {QStringLiteral("Level (in)"), 1, 1, {MakeSeries(Join({{12, 24}, BoxValues(24, 30), {30, 30}}))}},
      {QStringLiteral("Velocity (ft/min)"), 5, 8, {MakeSeries(Join({{60, 90}, BoxValues(90, 120), {120, 120}}))}},
      {QStringLiteral("Temperature (\u00b0F)"), 8, 1, {MakeSeries(Join({{50, 51}, BoxValues(51, 52), {52, 52}}))}}};
  struct Answer {
    const char* how;
    std::function<void(frm_units*)> act;
  } answers[] = {{"Cancel", [](frm_units* d) { d->cmd_cancel()->click(); }},
                 {"Escape", [](frm_units* d) { QTest::keyClick(d, Qt::Key_Escape); }},
                 {"close", [](frm_units* d) { d->close(); }}};
  for (std::size_t n = 1; n <= panes.size(); ++n) {
    for (const Answer& a : answers) {
      DLdata* chart = openChart(std::vector<PaneDef>(panes.begin(), panes.begin() + std::ptrdiff_t(n)));
      DataLog& log = DataLogs()[chart->Myidx];
      log.Modified = VbFalse;
      const QByteArray saved = DatBytes(log);
      const SensorRegistry registry = CurrentSensorRegistry();
      AnswerUnitsDialog([&a](frm_units* d) {
        d->option(frm_units::Linear, 2)->click();  // metres chosen, then not confirmed
        a.act(d);
      });
      trigger("mnu_vunits");
      EXPECT_EQ(DatBytes(log), saved) << n << " panes, " << a.how;
      EXPECT_EQ(log.Modified, VbFalse) << n << " panes, " << a.how;
      EXPECT_TRUE(CurrentSensorRegistry() == registry) << n << " panes, " << a.how;
      EXPECT_FALSE(chart->tmr_BuildGraph()->isActive()) << n << " panes, " << a.how;
    }
  }
}

// The dialog opens on the log's own units; OK on them keeps every value.
TEST_F(ToolsUiTest, ChangeUnitsOffersTheLogsOwnUnits) {
  openChart({{QStringLiteral("Level (in)"), 1, 1, {MakeSeries({12, 24, 24}, 5)}},
             {QStringLiteral("Velocity (ft/s)"), 5, 0, {MakeSeries({1, 2, 2}, 5)}},
             {QStringLiteral("Temperature (\u00b0F)"), 8, 1, {MakeSeries({50, 68, 68}, 5)}},
             {QStringLiteral("Flow (USG/min)"), 4, 9, {MakeSeries({100, 200, 200}, 5)}}});
  CurrentSensorRegistry() = DefaultSensorRegistry();
  CurrentSensorRegistry().sites[0].VolumeUnit = 5;  // not the log's own
  std::vector<const char*> unchecked;
  AnswerUnitsDialog([&unchecked](frm_units* d) {
    const struct {
      const char* what;
      frm_units::Group group;
      int index;
    } own[] = {{"inches", frm_units::Linear, 1},
               {"US gallons", frm_units::Volume, 1},
               {"minutes", frm_units::Time, 1},
               {"Fahrenheit", frm_units::Temperature, 1}};
    for (const auto& o : own)
      if (!d->option(o.group, o.index)->isChecked()) unchecked.push_back(o.what);
    d->cmd_ok()->click();
  });
  trigger("mnu_vunits");
  EXPECT_TRUE(unchecked.empty()) << unchecked.front();
  const DataLog& log = DataLogs()[1];
  const float kept[] = {24, 2, 68, 200};
  for (std::int16_t p = 1; p <= 4; ++p)
    EXPECT_FLOAT_EQ(log.Panes[p].Channels[1].Series[1].PointList[2].Value, kept[p - 1]) << p;
  EXPECT_EQ(log.Panes[3].Channels[1].Title, QStringLiteral("Supply Temp (\u00b0F)"));
  // Celsius chosen: the temperature pane follows it
  AnswerUnitsDialog([](frm_units* d) {
    d->option(frm_units::Temperature, 0)->click();
    d->cmd_ok()->click();
  });
  trigger("mnu_vunits");
  EXPECT_FLOAT_EQ(log.Panes[3].Channels[1].Series[1].PointList[2].Value, 20.0f);
  EXPECT_EQ(log.Panes[3].Channels[1].Title, QStringLiteral("Supply Temp (\u00b0C)"));
}

// The legend's total line as the chart draws it: the volume that flowed over
// the range on screen, in the volume unit of the log's flow unit, right after
// every build. A flow of 0.5 ft3/s read every minute for a day.
TEST_F(ToolsUiTest, FlowTotalFollowsTheViewAndTheUnits) {
  DLdata* chart = openChart({{QStringLiteral("Flow (cfs)"), 4, 0, {MakeSeries(std::vector<float>(1441, 0.5f), 5)}}});
  auto shownTotal = [&] {
    for (const QString& t : chart->dlgraph()->shownLegendTexts())
      if (t.startsWith(QStringLiteral("Total: "))) return t;
    return QString();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* total;
  } steps[] = {
      // 1440 minutes x 60 s x 0.5 ft3/s
      {"a new flow log", [&] { chart->tmr_BuildGraph_Timer(); }, "Total: 43,200 ft3"},
      // from 360.5 to the last reading inside, 720: 359.5 minutes x 60 s x 0.5 ft3/s
      {"zoomed", [&] { chart->extZoomIn(Day0 + 360.5 * Minute, Day0 + 720.5 * Minute); }, "Total: 10,785 ft3"},
      {"Esc to the full view",
       [&] {
         chart->Form_KeyPress(27);
         chart->tmr_BuildGraph_Timer();
       },
       "Total: 43,200 ft3"},
      // 43,200 ft3 x 28.316847 l/ft3
      {"Change Units to l/min",
       [&] {
         QTimer::singleShot(0, [] {
           auto* d = qobject_cast<frm_units*>(QApplication::activeModalWidget());
           ASSERT_TRUE(d);
           d->option(frm_units::Volume, 6)->click();  // litres
           d->option(frm_units::Time, 1)->click();    // per minute
           d->cmd_ok()->click();
         });
         trigger("mnu_vunits");
         chart->tmr_BuildGraph_Timer();
       },
       "Total: 1,223,288 l"},
      // 849.5054 l/min over 359.5 minutes
      {"zoomed in l/min", [&] { chart->extZoomIn(Day0 + 360.5 * Minute, Day0 + 720.5 * Minute); }, "Total: 305,397 l"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(shownTotal(), QString::fromLatin1(s.total)) << s.what;
  }
  EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].UnitCode, 14);
}

TEST_F(ToolsUiTest, FlowLogThroughTheChannelSetupAnswer) {
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 1, 1, 1}, 5, Minute, QStringLiteral("Weir"))}}},
            QStringLiteral("Snapshot of Creek 1"));
  CurrentSensorRegistry() = DefaultSensorRegistry();
  CurrentSensorRegistry().sites[0].ChannelParams = {4, 0, 0};  // 90 degree V notch, no offset
  auto saved = RunChannelSetup;
  RunChannelSetup = [](std::int16_t) { return false; };
  trigger("mnu_TFlowLog");
  EXPECT_EQ(DataLogCount(), 1);  // cancelled: nothing created
  EXPECT_EQ(CurrentSensorRegistry().sites[0].ChannelType, 10);
  RunChannelSetup = [](std::int16_t) { return true; };
  trigger("mnu_TFlowLog");
  RunChannelSetup = saved;
  ASSERT_EQ(DataLogCount(), 2);
  EXPECT_EQ(DataLogs()[2].LogTitle, QStringLiteral("Flow log of Creek 2"));
  EXPECT_NEAR(DataLogs()[2].Panes[1].Channels[1].Series[1].PointList[1].Value, 2.5, 1e-5);
  // The date range ends at the last reading, as the source's does.
  const LogPointArray& p = DataLogs()[1].Panes[1].Channels[1].Series[1].PointList;
  EXPECT_EQ(DataLogs()[2].LogSubtitle, LogRangeSubtitle(p[1].Time, p[4].Time));
}

TEST_F(ToolsUiTest, FlowLogOfANewLoggerEndsWhenItsNameIsCancelled) {
  openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 1, 1, 1}, 5)}}});
  DataLogs()[1].SensorSerial = 52123;
  CurrentSensorRegistry() = DefaultSensorRegistry();
  const SensorRegistry before = CurrentSensorRegistry();
  auto saved = RunChannelSetup;
  bool setupShown = false;
  RunChannelSetup = [&setupShown](std::int16_t) { return setupShown = true; };
  {
    test::ScriptedPrompts prompts;
    prompts.cancelInput(QStringLiteral("Please enter a site name for this sensor"));
    trigger("mnu_TFlowLog");
  }
  RunChannelSetup = saved;
  EXPECT_FALSE(setupShown);
  EXPECT_EQ(DataLogCount(), 1);
  EXPECT_TRUE(CurrentSensorRegistry() == before);
}

TEST_F(ToolsUiTest, ChannelSetupShowsLengthsInTheSiteUnitAndChecksThem) {
  CurrentSensorRegistry() = DefaultSensorRegistry();
  SensorSite& site = CurrentSensorRegistry().sites[0];
  site.LevelUnit = 1;  // inches
  site.LevelSource = 20;
  site.ChannelType = 0;
  site.ChannelParams = {2.5f, 0, 10};
  {
    frm_ChanParams dlg(0);
    EXPECT_EQ(dlg.txt_Parameters[0]->text(), QStringLiteral("30.000"));
    EXPECT_EQ(dlg.lbl_ParamLabels[2]->text(), QStringLiteral("Maximum Range (in)"));
    dlg.txt_Parameters[0]->setText(QStringLiteral("36"));
    dlg.cmd_OK_Click();
    EXPECT_FALSE(dlg.Cancelled);
  }
  EXPECT_FLOAT_EQ(site.ChannelParams[0], 3.0f);
  EXPECT_FLOAT_EQ(site.ChannelParams[2], 10.0f);  // unchanged box: the stored value stays
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, QStringLiteral("Slope must be greater than 0"));
    frm_ChanParams dlg(0);
    dlg.cmb_ChanType->setCurrentIndex(2);
    dlg.txt_Parameters[1]->setText(QStringLiteral("0"));
    dlg.cmd_OK_Click();
    EXPECT_TRUE(dlg.Cancelled);
  }
  site.ChannelType = 25;  // no such flume: the first kind
  site.ChannelParams = {7, 0, 10};
  frm_ChanParams flume(0);
  EXPECT_EQ(flume.cmb_ChanType->currentText(), QStringLiteral("V Notch"));
  EXPECT_EQ(flume.cmb_FlumeType->currentIndex(), 0);
}

// Cancel, Escape and the window's close leave the site's channel as it was,
// the edits and the clean-up made on opening alike.
TEST_F(ToolsUiTest, ChannelSetupClosedWithoutOkLeavesTheSite) {
  CurrentSensorRegistry() = DefaultSensorRegistry();
  SensorSite& site = CurrentSensorRegistry().sites[0];
  site.LevelSource = 10;
  site.ChannelType = -3;           // reset to 0 on opening
  site.ChannelParams = {2.5f, 0};  // grown to three on opening
  const SensorSite before = site;
  const struct {
    const char* how;
    std::function<void(frm_ChanParams&)> act;
  } ways[] = {{"Cancel", [](frm_ChanParams& d) { d.cmd_Cancel->click(); }},
              {"Escape", [](frm_ChanParams& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
              {"close", [](frm_ChanParams& d) { d.close(); }}};
  for (const auto& w : ways) {
    frm_ChanParams dlg(0);
    dlg.show();
    dlg.cmb_ChanType->setCurrentIndex(2);
    dlg.txt_Parameters[0]->setText(QStringLiteral("4"));
    w.act(dlg);
    EXPECT_TRUE(dlg.Cancelled) << w.how;
    EXPECT_TRUE(site == before) << w.how;
  }
}

// The level offset takes any number, 0 and negatives included, with blanks
// around it; any other text is refused with the dialog kept open and no log
// made. The text is typed key by key, so the box also sees its beginnings.
TEST_F(ToolsUiTest, ChannelSetupLevelOffsetMustBeANumber) {
  const struct {
    const char* text;
    bool accepted;
    float head;  // of a 1 ft level, when accepted
  } cases[] = {{"0", true, 1},       {"-2", true, 0},      {"1.5", true, 2.5f}, {" 2 ", true, 3},
               {"abc", false, 0},    {"1.5x", false, 0},   {"", false, 0},      {"inf", false, 0}};
  DLdata* level = openChart({{QStringLiteral("Level (ft)"), 1, 0, {MakeSeries({1, 1, 1, 1}, 5)}}});
  auto saved = RunChannelSetup;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(level)));
    CurrentSensorRegistry() = DefaultSensorRegistry();
    CurrentSensorRegistry().sites[0].ChannelParams = {4, 0, 0.25f};  // 90 degree V notch
    const int logsBefore = DataLogCount();
    bool stayedOpen = false;
    RunChannelSetup = [&](std::int16_t site) {
      frm_ChanParams dlg(site);
      dlg.show();
      EXPECT_EQ(dlg.lbl_ParamLabels[2]->text(), QStringLiteral("Level Offset (ft)"));
      dlg.txt_Parameters[2]->clear();
      QTest::keyClicks(dlg.txt_Parameters[2], QString::fromLatin1(c.text));
      dlg.cmd_OK->click();
      stayedOpen = dlg.isVisible();
      if (stayedOpen) dlg.cmd_Cancel->click();
      return !dlg.Cancelled;
    };
    {
      test::ScriptedPrompts prompts;
      if (!c.accepted) prompts.answer(mb::Ok, QStringLiteral("Level Offset (ft) must be a number"));
      trigger("mnu_TFlowLog");
      if (!c.accepted) {
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Invalid Parameter"));
      }
    }
    EXPECT_EQ(stayedOpen, !c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(DataLogCount(), logsBefore);
      EXPECT_FLOAT_EQ(CurrentSensorRegistry().sites[0].ChannelParams[2], 0.25f);
      continue;
    }
    ASSERT_EQ(DataLogCount(), logsBefore + 1);
    const SensorSite& site = CurrentSensorRegistry().sites[0];
    const LogChannel& flow = DataLogs()[DataLogCount()].Panes[1].Channels[1];
    EXPECT_FLOAT_EQ(flow.Series[1].PointList[1].Value, WeirFlumeFlow(site, c.head) * UnitFactor(4, flow.UnitCode));
  }
  RunChannelSetup = saved;
}

}  // namespace
}  // namespace zurozi
