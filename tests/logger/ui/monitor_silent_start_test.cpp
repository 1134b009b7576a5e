// The monitor started on a line where nothing answers, after an earlier
// status query left a logging state behind: it shows no state, reading or
// gauge until its own logger answers, and then the logger's first reading.
#include "logger/ui/monitor_fixture.h"

#include "core/daynumber.h"
#include "logger/ui/loggerlink.h"
#include "platform/chartcontrol.h"
#include "platform/palette.h"
#include "sim/loggersim.h"

#include <QDateTime>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zurozi::test {
namespace {

class MonitorSilentStartTest : public MonitorTest {
 protected:
  // A status query of an instrument that was there before: it leaves the
  // state "logging normally".
  void queryAnotherLogger() {
    Comm& comm = *main->comm();
    ASSERT_EQ(comm.Initialize(), 0);
    LoggerStatusValues v;
    ASSERT_EQ(ReadLoggerStatus(comm, v, false, 121), 0);
    comm.shutdown();
    ASSERT_EQ(LoggerStateByte, 0xE0);
  }
  // Waits run fast while the line is quiet; each call watches the line
  // afresh.
  void quietClock() {
    clock_.unwatch(&sim_->device());
    fastClock();
  }
  frm_DataPackRT* startUnidentified(const char* question) {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, question);
    frm_DataPackRT* w = start();
    return w;
  }
  static std::vector<frm_RealTime*> charts(frm_DataPackRT* w) {
    return {w->RTLevel.data(), w->RTVelocity.data(), w->RTTemperature.data()};
  }
  // Nothing plotted, marked or quoted: every point a gap, no repeat, no mark
  // of a last reading, no current value.
  static void expectNoReading(frm_DataPackRT* w) {
    for (frm_RealTime* c : charts(w)) {
      SCOPED_TRACE(c->MeasureLabel.toStdString());
      for (int i = 0; i < frm_RealTime::PointCount; ++i) {
        EXPECT_EQ(c->yData(i), float(frm_RealTime::NoValue)) << i;
        EXPECT_FALSE(c->repeated(i)) << i;
      }
      EXPECT_EQ(c->silentSince(), 0.0);
      EXPECT_TRUE(c->RTGraph()->verticalLines().empty());
      EXPECT_FALSE(c->RTGraph()->subTitle().contains("No reading since"));
    }
    for (QLabel* value : {w->RTLevel->lbl_RTlevel(), w->RTLevel->lbl_RTvelocity(), w->RTLevel->lbl_RTtemp()})
      EXPECT_TRUE(value->text().isEmpty()) << value->text().toStdString();
    for (QLabel* gauge : {w->lbl_BatteryPrCnt(), w->lbl_BatLife(), w->lbl_UsedSpace(), w->lbl_DatLife()})
      EXPECT_TRUE(gauge->text().isEmpty()) << gauge->text().toStdString();
  }
  static double nowDay() { return toDayNumber(QDateTime::currentDateTime()); }
  // Every chart's time axis shows five minutes that end between `from` and
  // now (day numbers).
  static void expectFiveMinutesUpToNow(frm_DataPackRT* w, double from) {
    constexpr double kFiveMinutes = 5.0 / 1440, kSecond = 1.0 / 86400;
    const double to = nowDay();
    for (frm_RealTime* c : charts(w)) {
      SCOPED_TRACE(c->MeasureLabel.toStdString());
      const ChartControl& g = *c->RTGraph();
      EXPECT_GE(g.visibleMaxX(), from - kSecond);
      EXPECT_LE(g.visibleMaxX(), to + kSecond);
      EXPECT_NEAR(g.visibleMaxX() - g.visibleMinX(), kFiveMinutes, kSecond);
    }
  }
};

TEST_F(MonitorSilentStartTest, NoStateOrReadingUntilTheLoggerAnswersThenItsFirstReading) {
  struct Case {
    const char* name;
    bool answersIdentification;  // with bytes that are no identification reply
    const char* question;
  } cases[] = {
      {"nothing answers", false, "There is no response from the instrument"},
      {"bytes that are no identification", true, "Bad Data Received from the instrument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = LoggerAt();
    s.status.batteryA = s.status.batteryB = 200;
    s.status.logUsed = 65536;
    useLogger(s);
    queryAnotherLogger();

    s.identifies = false;
    if (c.answersIdentification) s.wrongIdentifyReply = sim::Bytes(12, 0x11);
    s.answersStatus = false;
    useLogger(s);
    quietClock();
    frm_DataPackRT* w = startUnidentified(c.question);
    ASSERT_TRUE(w);
    const ColouredText none = LoggingStateBanner(0);
    EXPECT_EQ(w->lbl_ErrorStat()->text(), "Check Serial Connection/Connection Setup");
    EXPECT_EQ(w->lbl_ErrorStat()->palette().color(QPalette::Window), PaletteColor(none.back));
    EXPECT_EQ(w->lbl_ErrorStat()->palette().color(QPalette::WindowText), PaletteColor(none.fore));
    EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Check Serial Connection/Connection Setup");
    expectNoReading(w);

    // Polls that get no answer repeat nothing and quote no time.
    w->tmr_RTDataPack_Timer();
    w->tmr_RTDataPack_Timer();
    EXPECT_EQ(w->lbl_ErrorStat()->text(), "Quillfin not responding");
    expectNoReading(w);

    // The logger answers, on the real clock: its first reading is shown.
    setMonotonicClock(nullptr);
    s.answersStatus = true;
    useLogger(s);
    w->tmr_RTDataPack_Timer();
    EXPECT_TRUE(w->HasReading());
    EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
    EXPECT_EQ(w->RTCalib->lbl_CurrentStat()->text(), "Logging OK");
    frm_RealTime* level = w->RTLevel;
    EXPECT_NEAR(level->yData(29), 9.983, 1e-3);
    EXPECT_EQ(level->yData(28), float(frm_RealTime::NoValue)) << "no point before the first reading";
    EXPECT_FALSE(level->repeated(29));
    EXPECT_NEAR(w->RTTemperature->yData(29), 25.0, 1e-4);
    EXPECT_NE(w->RTVelocity->yData(29), float(frm_RealTime::NoValue));
    EXPECT_EQ(level->lbl_RTlevel()->text(), "9.983");
    EXPECT_EQ(level->lbl_RTtemp()->text(), "25.0");
    EXPECT_EQ(w->lbl_BatteryPrCnt()->text(), "78%");
    EXPECT_EQ(w->lbl_UsedSpace()->text(), "13% Full");

    // A silent poll after it repeats that reading and says since when.
    s.answersStatus = false;
    useLogger(s);
    quietClock();
    w->tmr_RTDataPack_Timer();
    EXPECT_TRUE(level->repeated(29));
    EXPECT_DOUBLE_EQ(level->silentSince(), level->xData(28));
    setMonotonicClock(nullptr);
    w->cmd_Close_Click();
    flushDeletes();
    ASSERT_FALSE(main->RealTimeModeON);
  }
}

TEST_F(MonitorSilentStartTest, TimeAxisShowsTheLastFiveMinutesBeforeAndAfterTheFirstReading) {
  auto s = LoggerAt();
  s.identifies = false;
  s.answersStatus = false;
  useLogger(s);
  quietClock();
  double from = nowDay();
  frm_DataPackRT* w = startUnidentified("There is no response from the instrument");
  ASSERT_TRUE(w);
  expectNoReading(w);
  expectFiveMinutesUpToNow(w, from);

  // Silent polls move the window on with the clock.
  for (int poll = 0; poll < 2; ++poll) {
    from = nowDay();
    w->tmr_RTDataPack_Timer();
    expectNoReading(w);
    expectFiveMinutesUpToNow(w, from);
  }

  // The first reading, alone on the chart, ends the same window.
  setMonotonicClock(nullptr);
  s.answersStatus = true;
  useLogger(s);
  from = nowDay();
  w->tmr_RTDataPack_Timer();
  ASSERT_TRUE(w->HasReading());
  expectFiveMinutesUpToNow(w, from);
  w->cmd_Close_Click();
  flushDeletes();
}

// The site, the firmware and serial and the logging setup shown are the
// logger's answers: until they come, the fields are blank, whatever the
// defaults or an earlier logger left; once the logger answers, they show its
// own.
TEST_F(MonitorSilentStartTest, SetupFieldsStayBlankUntilTheLoggerAnswersThenShowItsSetup) {
  struct Case {
    const char* name;
    bool identifies;     // at the start
    const char* question;  // asked when it does not
    const char* idBeforeAnswer;
  } cases[] = {
      {"nothing answers", false, "There is no response from the instrument", ""},
      {"identified, then no header and no status", true, nullptr, "v1.21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    auto s = LoggerAt();
    // What an earlier logger left: its header, read well.
    CalBlock = sim::SampleLoggerHeader();
    CalBlock[hdr::Interval] = 60;
    CalBlock[hdr::Wrap] = 0xFF;
    CalBlockValid = true;
    s.identifies = c.identifies;
    s.headerRepliesToSkip = 1000;
    s.answersStatus = false;
    useLogger(s);
    quietClock();
    frm_DataPackRT* w = c.question ? startUnidentified(c.question) : start();
    ASSERT_TRUE(w);
    frm_setupDP* panel = w->RTCalib;
    ASSERT_TRUE(panel);
    const auto expectBlankSetup = [&] {
      EXPECT_EQ(w->txt_SiteName()->text(), "");
      EXPECT_EQ(w->lbl_ID()->text(), c.idBeforeAnswer);
      EXPECT_EQ(panel->cmb_Interval()->currentIndex(), -1);
      EXPECT_EQ(panel->cmb_Interval()->currentText(), "");
      EXPECT_FALSE(panel->chk_Wrapping()->isChecked());
      EXPECT_EQ(panel->lbl_StartTime()->text(), "");
      EXPECT_EQ(panel->lbl_EndTime()->text(), "");
      EXPECT_FALSE(panel->cmd_WriteDPsetup()->isEnabled()) << "no interval to write";
    };
    expectBlankSetup();
    // A silent poll leaves them so.
    w->tmr_RTDataPack_Timer();
    expectBlankSetup();

    // An interval chosen by hand can be written; the times stay blank.
    panel->cmb_Interval()->setCurrentIndex(2);
    EXPECT_TRUE(panel->cmd_WriteDPsetup()->isEnabled());
    EXPECT_EQ(panel->lbl_StartTime()->text(), "");
    EXPECT_EQ(panel->lbl_EndTime()->text(), "");

    // The logger answers, on the real clock: its site, firmware, serial and
    // setup are shown.
    setMonotonicClock(nullptr);
    s.identifies = true;
    s.headerRepliesToSkip = 0;
    s.answersStatus = true;
    useLogger(s);
    w->tmr_RTDataPack_Timer();
    ASSERT_TRUE(w->HasSetup());
    const SensorSite& site = CurrentSensorRegistry().sites.at(std::size_t(RTSiteIndex));
    EXPECT_EQ(site.Serial, 65537) << "the sensor ID under firmware 1.21's serial rule";
    EXPECT_EQ(w->txt_SiteName()->text(), "Quillfin SN 65537");
    EXPECT_EQ(w->lbl_ID()->text(), "v1.21  65537");
    EXPECT_EQ(panel->cmb_Interval()->currentText(), "1 Minute");
    EXPECT_FALSE(panel->chk_Wrapping()->isChecked());
    const QDateTime started(QDate(2024, 3, 1), QTime(8, 30, 0));
    EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(started, 5));
    // 512 KiB of 4-byte records, one a minute.
    EXPECT_EQ(panel->lbl_EndTime()->text(), LongDateTimeText(started.addSecs(qint64(131072) * 60), 5));
    EXPECT_TRUE(panel->cmd_WriteDPsetup()->isEnabled());
    EXPECT_EQ(panel->lbl_CurrentStat()->text(), "Logging OK");

    // A name typed by the user is not overwritten by later polls.
    w->txt_SiteName()->setText(QStringLiteral("Weir 4"));
    w->tmr_RTDataPack_Timer();
    EXPECT_EQ(w->txt_SiteName()->text(), "Weir 4");
    w->cmd_Close_Click();
    flushDeletes();
    ASSERT_FALSE(main->RealTimeModeON);
  }
}

}  // namespace
}  // namespace zurozi::test
