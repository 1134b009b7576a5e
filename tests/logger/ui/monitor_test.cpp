// The real-time monitor against a simulated logger on a pseudo-terminal:
// starting and ending the mode, the status window's load and polls feeding
// the strip charts, units and colours by name from the main window.
#include "logger/ui/monitor_fixture.h"

#include "core/errors.h"
#include "link/linktexts.h"
#include "support/file_size_limit.h"

#include "platform/chartcontrol.h"
#include "platform/ribbonbutton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/ui/frm_units.h"

namespace zurozi::test {
namespace {

constexpr const char* kLockedItems[] = {"mnu_fsave", "mnu_vtable", "mnu_Dretrieve", "mnu_comm",
                                        "mnu_Tools", "mnu_dlog",   "mnu_Drtmonitor"};

bool CommandsLocked(frm_main* m) {
  for (const char* name : kLockedItems)
    if (m->menuItem(name)->isEnabled()) return false;
  return !m->toolbarButton("srb_dl")->isEnabled() && !m->toolbarButton("srb_RT")->isEnabled();
}
bool CommandsFree(frm_main* m) {
  for (const char* name : kLockedItems)
    if (!m->menuItem(name)->isEnabled()) return false;
  return m->toolbarButton("srb_dl")->isEnabled() && m->toolbarButton("srb_RT")->isEnabled();
}

TEST_F(MonitorTest, StartsPollsIntoTheChartsAndCloses) {
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  EXPECT_TRUE(main->RealTimeModeON);
  EXPECT_TRUE(CommandsLocked(main));
  EXPECT_TRUE(main->toolbarButton("srb_RT")->Value());
  EXPECT_EQ(main->menuItem("mnu_Drtmonitor")->text(), "Real Time Monitor OFF");

  // Load: header read, first status, site from the sensor ID.
  EXPECT_TRUE(CalBlockValid);
  EXPECT_EQ(CalBlock[8], 6);
  EXPECT_EQ(sim_->headerRequests(), 2);
  EXPECT_EQ(w->skin, 60);
  EXPECT_FLOAT_EQ(w->Version, 1.21f);
  EXPECT_EQ(w->DataCapacity, 524288);
  EXPECT_EQ(CurrentSensorRegistry().sites[std::size_t(RTSiteIndex)].Serial, 65537);
  EXPECT_EQ(w->txt_SiteName()->text(), "Quillfin SN 65537");
  EXPECT_EQ(w->lbl_ID()->text(), "v1.21  65537");
  EXPECT_EQ(w->lbl_ErrorStat()->text(), "Logging OK");
  EXPECT_FALSE(w->lbl_ErrorStat()->isHidden());
  EXPECT_EQ(w->lbl_UsedSpace()->text(), "1% Full");
  EXPECT_TRUE(w->tmr_RTDataPack()->isActive());
  EXPECT_EQ(w->tmr_RTDataPack()->interval(), 12000);
  ASSERT_TRUE(w->RTLevel && w->RTVelocity && w->RTTemperature && w->RTCalib);
  EXPECT_EQ(w->MainView, w->RTLevel);
  EXPECT_FALSE(w->RTLevel->SmallView);
  EXPECT_NEAR(w->RTLevel->yData(29), 9.983, 1e-3);
  EXPECT_NEAR(w->RTVelocity->yData(29), 10.0, 1e-4);
  EXPECT_EQ(w->RTLevel->yData(28), float(frm_RealTime::NoValue));
  EXPECT_NEAR(w->CurrentTemperature, 25.0, 1e-6);

  // A poll with a new reading moves the charts on by one point.
  sim::LoggerStatusFrame f = sim::LoggerReading(5204, 412, 98, 1);
  sim_->setStatus(f);
  w->tmr_RTDataPack_Timer();
  EXPECT_FALSE(w->RTUpdating);
  EXPECT_NEAR(w->RTVelocity->yData(29), 412 / 82.5, 1e-4);
  EXPECT_NEAR(w->RTVelocity->yData(28), 10.0, 1e-4);
  EXPECT_NEAR(w->RTVelocity->LastData, 412 / 82.5, 1e-4);
  EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
  EXPECT_FALSE(w->lbl_clickmess()->isHidden());

  // No reply: the first poll only repeats the points, the second says so.
  auto s = sim_->state();
  s.answersStatus = false;
  sim_->setState(s);
  fastClock();
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->NoResponseCount(), 1);
  EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
  EXPECT_NEAR(w->RTVelocity->yData(29), 412 / 82.5, 1e-4);
  EXPECT_NEAR(w->RTVelocity->yData(28), 412 / 82.5, 1e-4);
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->lbl_ErrorStat()->text(), "Quillfin not responding");
  EXPECT_FALSE(w->lbl_ErrorStat()->isHidden());
  setMonotonicClock(nullptr);
  s.answersStatus = true;
  sim_->setState(s);
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->NoResponseCount(), 0);
  EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());

  QPointer<frm_DataPackRT> gone = w;
  QPointer<frm_RealTime> chart = w->RTLevel;
  w->cmd_close()->click();
  flushDeletes();
  EXPECT_FALSE(gone);
  EXPECT_FALSE(chart);
  EXPECT_FALSE(main->RealTimeModeON);
  EXPECT_FALSE(main->RealTimeWindow);
  EXPECT_TRUE(CommandsFree(main));
  EXPECT_FALSE(main->toolbarButton("srb_RT")->Value());
  EXPECT_EQ(main->menuItem("mnu_Drtmonitor")->text(), "Real Time Monitor ON");
  EXPECT_FALSE(main->comm()->Comctrl().PortOpen());
}

// A logger that stops answering: both panels say so, and the strip charts
// mark the repeated points and the time of the last reading until it
// answers again.
TEST_F(MonitorTest, SilentLoggerShowsOnBothPanelsAndMarksTheCharts) {
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  w->tmr_RTDataPack_Timer();
  ASSERT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Logging OK");

  auto s = sim_->state();
  s.answersStatus = false;
  sim_->setState(s);
  fastClock();
  w->tmr_RTDataPack_Timer();
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->lbl_ErrorStat()->text(), "Quillfin not responding");
  EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Unknown");
  EXPECT_NE(w->RTCalib->lbl_CurrentStat()->palette().color(QPalette::Window), QColor(0, 255, 0));
  for (frm_RealTime* c : {w->RTLevel.data(), w->RTVelocity.data(), w->RTTemperature.data()}) {
    SCOPED_TRACE(c->MeasureLabel.toStdString());
    EXPECT_FLOAT_EQ(c->yData(29), c->yData(27)) << "the last reading repeated";
    EXPECT_FALSE(c->repeated(27));
    EXPECT_TRUE(c->repeated(28) && c->repeated(29));
    const double lastReading = c->xData(27);
    EXPECT_DOUBLE_EQ(c->silentSince(), lastReading);
    ChartControl* g = c->RTGraph();
    EXPECT_EQ(g->pointColors(0, 27), g->subsetColors(0));
    EXPECT_EQ(g->pointColors(0, 29), QColor(255, 255, 0)) << "the banner's colour";
    ASSERT_EQ(g->verticalLines().size(), 1u);
    EXPECT_DOUBLE_EQ(g->verticalLines()[0].x, lastReading);
    // The cursor passes over the repeats: it names the last reading that came.
    EXPECT_TRUE(g->isCursorStop(0, 27));
    EXPECT_FALSE(g->isCursorStop(0, 28) || g->isCursorStop(0, 29));
    g->setCursorPoint(29);
    EXPECT_EQ(g->cursorPoint(), 27);
  }
  EXPECT_TRUE(w->RTLevel->RTGraph()->subTitle().startsWith("No reading since "));
  EXPECT_TRUE(w->RTVelocity->RTGraph()->subTitle().isEmpty()) << "a small view has no sub title";

  // The panel's line follows every failure of the link, port errors too.
  for (std::int16_t lost : {loggerstatus::NoResponse, loggerstatus::BadResponse, std::int16_t(-8018)}) {
    w->RTUpdateStatus = lost;
    w->RTCalib->UpdateLoggingStatus();
    EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Unknown") << lost;
  }

  setMonotonicClock(nullptr);
  s.answersStatus = true;
  sim_->setState(s);
  w->tmr_RTDataPack_Timer();
  EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
  EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Logging OK");
  EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->palette().color(QPalette::Window), QColor(0, 255, 0));
  for (frm_RealTime* c : {w->RTLevel.data(), w->RTVelocity.data(), w->RTTemperature.data()}) {
    EXPECT_FALSE(c->repeated(29));
    EXPECT_TRUE(c->repeated(28)) << "the repeats stay marked as they scroll";
    EXPECT_EQ(c->silentSince(), 0.0);
    EXPECT_TRUE(c->RTGraph()->verticalLines().empty());
    EXPECT_EQ(c->RTGraph()->pointColors(0, 29), c->RTGraph()->subsetColors(0));
    EXPECT_TRUE(c->RTGraph()->isCursorStop(0, 29));
  }
  EXPECT_TRUE(w->RTLevel->RTGraph()->subTitle().isEmpty());
  w->cmd_Close_Click();
}

// A line lost under the monitor (the logger's end hangs up, between polls
// or instead of a reply) closes the port for good: the banner keeps the
// port's error and says in words that the connection was lost and what to
// do, whole in its place; closing the monitor and starting it again on the
// line back picks the logger up.
TEST_F(MonitorTest, ALostLineSaysSoAndWhatToDo) {
  for (const bool duringPoll : {false, true}) {
    SCOPED_TRACE(duringPoll ? "instead of a reply" : "between polls");
    frm_DataPackRT* w = start();
    ASSERT_TRUE(w);
    w->tmr_RTDataPack_Timer();
    ASSERT_TRUE(w->lbl_ErrorStat()->isHidden());
    if (duringPoll) {
      sim_->device().injectFault(sim::SimFault::DropLine);
    } else {
      sim_->device().dropLine();
      QTRY_VERIFY_WITH_TIMEOUT(!main->comm()->Comctrl().PortOpen(), 10000);
    }
    const QString lost = "Communication error 8018\nThe connection to the Quillfin was lost.\n"
                         "Close the monitor and start it again.";
    for (int poll = 0; poll < 3; ++poll) {
      w->tmr_RTDataPack_Timer();
      EXPECT_FALSE(main->comm()->Comctrl().PortOpen());
      EXPECT_EQ(w->lbl_ErrorStat()->text(), lost) << "poll " << poll;
      EXPECT_TRUE(w->lbl_ErrorStat()->isVisible());
    }
    EXPECT_TRUE(w->RTLevel->RTGraph()->subTitle().startsWith("No reading since "));
    const QLabel* banner = w->lbl_ErrorStat();
    const QFontMetrics fm = banner->fontMetrics();
    for (const QString& line : lost.split('\n'))
      EXPECT_GE(banner->contentsRect().width(), fm.horizontalAdvance(line)) << line.toStdString();
    EXPECT_GE(banner->contentsRect().height(), 3 * fm.lineSpacing());
    EXPECT_TRUE(banner->parentWidget()->rect().contains(banner->geometry()));

    w->cmd_close()->click();
    flushDeletes();
    EXPECT_FALSE(main->RealTimeModeON);
    // The line back, on the same port.
    sim_ = std::make_unique<sim::SimLogger>(LoggerAt());
    ASSERT_TRUE(sim_->ok());
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_->devicePath()));
    w = start();
    ASSERT_TRUE(w);
    w->tmr_RTDataPack_Timer();
    EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
    EXPECT_TRUE(main->comm()->Comctrl().PortOpen());
    w->cmd_close()->click();
    flushDeletes();
  }
}

TEST_F(MonitorTest, EventsFromThePollAndASensorChange) {
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  const std::int16_t firstSite = RTSiteIndex;
  sim::LoggerStatusFrame f = sim::LoggerReading(5204, 825, 98, 1);
  f.state = 0x21;  // memory full with the low-battery flag
  sim_->setStatus(f);
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->lbl_ErrorStat()->text(), "Quillfin battery has been low for \nan unknown amount of time");
  EXPECT_EQ(w->BatteryA, 0);
  EXPECT_EQ(w->lbl_BatteryPrCnt()->text(), "0%");
  EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Log File Full");

  // The logger's own event 61 with a run count of 7 ten-second intervals.
  f = sim::LoggerReading(0, 0, 0, 1);
  f.flags = 0x80 | 61;
  f.temperature = 7;
  f.velocityLow = 0;
  f.levelLow = 0;
  auto s = sim_->state();
  s.header[8] = 1;  // the header read at load holds 1 minute; the poll reads CalBlock
  CalBlock[8] = 1;
  s.status = f;
  sim_->setState(s);
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->lbl_ErrorStat()->text(), "Sensor has been disconnected for \n1 Minute 10 Seconds");

  // Another sensor: another site, charts cleared; an ID of 0 never switches.
  sim_->setStatus(sim::LoggerReading(1000, 100, 96, 300));
  w->tmr_RTDataPack_Timer();
  EXPECT_NE(RTSiteIndex, firstSite);
  EXPECT_EQ(w->txt_SiteName()->text(), "Quillfin SN 65836");
  EXPECT_EQ(w->RTLevel->Site, RTSiteIndex);
  EXPECT_EQ(w->RTLevel->yData(28), float(frm_RealTime::NoValue));
  const std::int16_t site = RTSiteIndex;
  sim_->setStatus(sim::LoggerReading(1000, 100, 96, 0));
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(RTSiteIndex, site);

  // The site name is taken over on a mouse move, unless it is empty.
  w->txt_SiteName()->setText("Weir 4");
  w->SiteNameMouseMove();
  EXPECT_EQ(CurrentSensorRegistry().sites[std::size_t(site)].Name, "Weir 4");
  EXPECT_EQ(w->RTLevel->MyMainTitle, "Weir 4 Level");
  w->txt_SiteName()->clear();
  w->SiteNameMouseMove();
  EXPECT_EQ(CurrentSensorRegistry().sites[std::size_t(site)].Name, "Weir 4");
}

TEST_F(MonitorTest, UnitsAndColoursByNameFromTheMainWindow) {
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  const float feet = w->RTLevel->yData(29);
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<frm_units*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->option(frm_units::Linear, 1)->click();       // inches
    d->option(frm_units::Temperature, 1)->click();  // Fahrenheit
    d->cmd_ok()->click();
  });
  main->mnu_vunits_Click();
  EXPECT_NEAR(w->RTLevel->yData(29), feet * 12, 1e-3);
  EXPECT_EQ(w->RTLevel->UnitsLabel, "in");
  EXPECT_NEAR(w->RTTemperature->yData(29), 77.0, 1e-4);
  EXPECT_EQ(w->RTVelocity->Unit, 1);
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(RTSiteIndex)];
  EXPECT_EQ(site.LevelUnit, 1);
  EXPECT_EQ(site.TemperatureUnit, 1);

  main->menuItem("mnu_vHiCont")->setChecked(true);
  main->mnu_vHiCont_Click();
  EXPECT_EQ(w->RTLevel->MyGraphColor, 1);
  EXPECT_EQ(w->RTTemperature->RTGraph()->subsetColors(0), QColor(128, 0, 0));
  EXPECT_EQ(w->RTVelocity->RTGraph()->graphBackColor(), QColor(255, 255, 255));
  w->cmd_Close_Click();
}

// From the first reading on, the panel of current values names the units the
// site's readings are converted to (a new site takes the default site's).
TEST_F(MonitorTest, PanelUnitsAreThoseInForceFromTheFirstReading) {
  struct Case {
    std::int16_t level, time, temperature;
    const char* labels[3];
  } cases[] = {
      {0, 0, 0, {"ft", "ft/s", "\u00B0C"}},
      {1, 1, 1, {"in", "in/min", "\u00B0F"}},
      {2, 2, 0, {"m", "m/h", "\u00B0C"}},
      {3, 3, 1, {"mm", "mm/d", "\u00B0F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[1]);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    SensorSite& defaults = CurrentSensorRegistry().sites[0];
    defaults.LevelUnit = c.level;
    defaults.TimeUnit = c.time;
    defaults.TemperatureUnit = c.temperature;
    frm_DataPackRT* w = start();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->MainView, w->RTLevel);
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(w->RTLevel->unitLabel(row)->text(), QString::fromUtf8(c.labels[row])) << row;
    EXPECT_EQ(w->RTVelocity->UnitsLabel, QString::fromUtf8(c.labels[1]));
    w->cmd_Close_Click();
    flushDeletes();
    ASSERT_FALSE(main->RealTimeModeON);
  }
}

TEST_F(MonitorTest, VelocityLoggerShowsOneWideChart) {
  useLogger(LoggerAt(61));
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->MainView, w->RTVelocity);
  EXPECT_FALSE(Forms::Host(w->RTVelocity)->isHidden());
  EXPECT_TRUE(Forms::Host(w->RTLevel)->isHidden());
  EXPECT_TRUE(Forms::Host(w->RTTemperature)->isHidden());
  EXPECT_EQ(Forms::Host(w->RTVelocity)->x(), Forms::Host(w)->x());
  EXPECT_GT(Forms::Host(w->RTVelocity)->width(), 2 * Forms::Host(w->RTTemperature)->width());
  EXPECT_EQ(w->lbl_DatLife()->text(), "181 Days Left") << "twice the memory for this model";
  w->cmd_Close_Click();
}

TEST_F(MonitorTest, RefusedAndUnansweredStarts) {
  useLogger(LoggerAt(62));
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "does not support the Real Time monitor");
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(prompts.shown().at(0).title, "Unsupported Function");
  }
  EXPECT_FALSE(main->RealTimeModeON);
  EXPECT_TRUE(CommandsFree(main));
  EXPECT_FALSE(main->comm()->Comctrl().PortOpen());

  // Nothing answers: Cancel leaves the mode off; OK runs on the defaults.
  auto s = LoggerAt();
  s.identifies = false;
  useLogger(s);
  fastClock();
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Cancel, "There is no response from the instrument");
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(prompts.shown().at(0).title, "No Serial Response");
  }
  EXPECT_FALSE(main->RealTimeModeON);
  EXPECT_EQ(main->menuItem("mnu_Drtmonitor")->text(), "Real Time Monitor ON");
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "There is no response from the instrument");
    frm_DataPackRT* w = start();
    ASSERT_TRUE(w);
    EXPECT_FALSE(CalBlockValid);
    EXPECT_EQ(w->DataCapacity, 524288);
    EXPECT_EQ(RTSiteIndex, 0);
    EXPECT_EQ(w->lbl_ErrorStat()->text(), "Check Serial Connection/Connection Setup");
    EXPECT_EQ(sim_->statusRequests(), 0) << "no status query at load";
    w->cmd_Close_Click();
  }
}

// Under a file-size limit too small for the port's lock file (ulimit -f 0)
// the port does not open though nobody holds it: the monitor says why, not
// that the port is in use, and does not start.
TEST_F(MonitorTest, AStartUnderAFileSizeLimitSaysWhyThePortDidNotOpen) {
  ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "file-size limit");
  frm_DataPackRT* w = nullptr;
  ASSERT_TRUE(WithinFileSizeLimit(0, [&] { w = start(); }));
  EXPECT_EQ(w, nullptr);
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, "Error: 27 (" + errorText(err::FileTooLarge) +
                                         ") occurred while trying to initialize the comm port. " + PortLockFileText());
  EXPECT_EQ(prompts.shown()[0].title, "Comm Port Error");
  EXPECT_FALSE(main->RealTimeModeON);
  EXPECT_TRUE(CommandsFree(main));
  EXPECT_FALSE(main->comm()->Comctrl().PortOpen());
  EXPECT_EQ(sim_->identifyRequests(), 0);
}

// A name typed in "Site Name:" is taken by every way out of the field and of
// the monitor, without the pointer passing over the window: Return, Read,
// Write (whose question names it), Close, closing the window from outside,
// and a poll that is about to show another logger's site.
TEST_F(MonitorTest, ATypedSiteNameIsTakenOnEveryPathWithoutThePointer) {
  struct Case {
    const char* path;
    std::function<void(frm_DataPackRT*, ScriptedPrompts&)> act;
  };
  const Case cases[] = {
      {"Return in the field",
       [](frm_DataPackRT* w, ScriptedPrompts&) { QTest::keyClick(w->txt_SiteName(), Qt::Key_Return); }},
      {"Read", [](frm_DataPackRT* w, ScriptedPrompts&) { w->RTCalib->cmd_ReadDPSetup()->click(); }},
      {"Write, answered No",
       [](frm_DataPackRT* w, ScriptedPrompts& prompts) {
         prompts.answer(mb::No, "Site: Weir 4\nSerial number: 65537");
         w->RTCalib->cmd_WriteDPsetup()->click();
       }},
      {"Close", [](frm_DataPackRT* w, ScriptedPrompts&) { w->cmd_close()->click(); }},
      {"the window closed from outside", [](frm_DataPackRT* w, ScriptedPrompts&) { Forms::Host(w)->close(); }},
      {"a poll that finds another logger",
       [this](frm_DataPackRT* w, ScriptedPrompts&) {
         sim_->setStatus(sim::LoggerReading(1000, 100, 96, 300));
         w->tmr_RTDataPack_Timer();
         EXPECT_EQ(w->txt_SiteName()->text(), "Quillfin SN 65836");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    sim_->setState(LoggerAt());
    QPointer<frm_DataPackRT> w = start();
    ASSERT_TRUE(w);
    const std::size_t site = std::size_t(RTSiteIndex);
    ASSERT_EQ(CurrentSensorRegistry().sites[site].Serial, 65537);
    w->txt_SiteName()->selectAll();
    QTest::keyClicks(w->txt_SiteName(), "Weir 4");
    EXPECT_EQ(CurrentSensorRegistry().sites[site].Name, "Quillfin SN 65537") << "taken while typing";
    {
      ScriptedPrompts prompts;
      c.act(w, prompts);
    }
    flushDeletes();
    EXPECT_EQ(CurrentSensorRegistry().sites[site].Name, "Weir 4");
    if (w && w->RTLevel && RTSiteIndex == std::int16_t(site)) EXPECT_EQ(w->RTLevel->MyMainTitle, "Weir 4 Level");
    if (w) w->cmd_Close_Click();
    flushDeletes();
    ASSERT_FALSE(main->RealTimeModeON);
  }
}

TEST_F(MonitorTest, ClosingTheWindowFromOutsideEndsTheMonitor) {
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  QPointer<frm_DataPackRT> gone = w;
  Forms::Host(w)->close();
  flushDeletes();
  EXPECT_FALSE(gone);
  EXPECT_FALSE(main->RealTimeModeON);
  EXPECT_TRUE(CommandsFree(main));
}

}  // namespace
}  // namespace zurozi::test
