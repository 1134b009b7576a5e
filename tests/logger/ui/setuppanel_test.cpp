// The logger setup panel on a running monitor: the header block read into
// the panel, a new logging setup written and read back, the refused and
// unanswered writes, and the other service commands.
#include "logger/ui/monitor_fixture.h"

#include "logger/loggerservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace zurozi::test {
namespace {

using SetupPanelTest = MonitorPanelTest;

TEST_F(SetupPanelTest, ShowsTheHeaderBlock) {
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "1 Minute");
  EXPECT_EQ(panel->cmb_Interval()->count(), 9);
  EXPECT_EQ(panel->cmb_Interval()->itemText(8), "60 Minutes");
  EXPECT_FALSE(panel->chk_Wrapping()->isChecked());
  EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 3, 1), QTime(8, 30)), 5));
  // 131072 records of a minute: 91 days and 32 minutes later.
  EXPECT_EQ(panel->lbl_EndTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 5, 31), QTime(9, 2)), 5));
  EXPECT_EQ(panel->lbl_CurrentStat()->text(), "Logging OK");
  EXPECT_TRUE(panel->cmd_Close()->text().isEmpty()) << "the disabled sensor-ID button loses its caption";

  panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes: 1800 s a record
  EXPECT_EQ(panel->lbl_EndTime()->text(),
            LongDateTimeText(QDateTime(QDate(2024, 3, 1), QTime(8, 30)).addSecs(131072LL * 1800), 5));
  panel->chk_Wrapping()->setChecked(true);
  EXPECT_EQ(panel->lbl_estimate()->text(), "Estimated Wrapping Time");
}

TEST_F(SetupPanelTest, WritesANewSetupAndReadsItBack) {
  panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes
  panel->chk_Wrapping()->setChecked(true);
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "will erase the current log").answer(mb::Ok, "has accepted the new Data logging setup");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    panel->cmd_WriteDPsetup()->click();
    EXPECT_EQ(prompts.shown().at(1).title, "Setup Acknowledged");
    const auto frames = sim_->serviceFrames();
    ASSERT_EQ(frames.size(), 1u);
    const sim::Bytes& f = frames[0];
    ASSERT_EQ(f.size(), 17u);
    EXPECT_EQ(f[9], 0xFF);
    EXPECT_EQ(f[10], 121);
    EXPECT_EQ(f[11], 0x01);
    const QDateTime sent(QDate(2000 + f[8], f[7], f[6]), QTime(f[5], f[4], f[3]));
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, QDateTime::currentDateTime());
  }
  // Read back from the logger's own account.
  EXPECT_EQ(CalBlock[8], 121);
  EXPECT_EQ(CalBlock[7], 0xFF);
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "30 Minutes");
  EXPECT_TRUE(window->tmr_RTDataPack()->isActive()) << "the poll resumes";

  // "No" sends nothing.
  ScriptedPrompts prompts;
  prompts.answer(mb::No, "will erase the current log");
  panel->cmd_WriteDPsetup()->click();
  EXPECT_EQ(prompts.shown().back().buttons, mb::YesNo | mb::Critical | mb::DefaultButton2);  // No by default
  EXPECT_EQ(sim_->serviceFrames().size(), 1u);
  EXPECT_TRUE(window->tmr_RTDataPack()->isActive());
}

// The sample logger's setup: logging every minute since 2024-03-01 08:30,
// 131072 records of a minute to 2024-05-31 09:02, no wrap-around.
void ExpectSampleSetup(frm_setupDP* panel) {
  EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 3, 1), QTime(8, 30)), 5));
  EXPECT_EQ(panel->lbl_EndTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 5, 31), QTime(9, 2)), 5));
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "1 Minute");
  EXPECT_FALSE(panel->chk_Wrapping()->isChecked());
  EXPECT_EQ(panel->lbl_estimate()->text(), "Estimated Ending Time");
}

// A write that is not acknowledged leaves the logger as it was, and so the
// panel: the choices made for it and the time of the tries go.
TEST_F(SetupPanelTest, UnansweredAndRefusedWrites) {
  struct Case {
    sim::ServiceAnswer answer;
    std::size_t frames;  // service frames received after the write
    const char* why;
  } cases[] = {
      {sim::ServiceAnswer::NoReply, 6, "no answer: every try"},
      {sim::ServiceAnswer::Refuse, 7, "a reply other than OK ends the tries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto s = sim_->state();
    s.service = c.answer;
    sim_->setState(s);
    fastClock();
    panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes
    panel->chk_Wrapping()->setChecked(true);
    {
      ScriptedPrompts prompts;
      prompts.answer(mb::Yes, "will erase").answer(mb::Ok, "did not receive the new Data logging setup");
      panel->cmd_WriteDPsetup()->click();
      EXPECT_EQ(prompts.shown().at(1).title, "Setup Not Acknowledged");
    }
    EXPECT_EQ(sim_->serviceFrames().size(), c.frames);
    EXPECT_EQ(sim_->state().header[7], 0) << "the logger keeps its setup";
    ExpectSampleSetup(panel);
    EXPECT_TRUE(window->tmr_RTDataPack()->isActive());
    setMonotonicClock(nullptr);
  }
}

// Read shows the wrap-around the logger holds, whatever the box said before.
TEST_F(SetupPanelTest, ReadSetsTheWrapBoxFromTheHeaderBothWays) {
  for (const std::uint8_t wrap : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(255)}) {
    for (const bool tickedBefore : {false, true}) {
      SCOPED_TRACE(testing::Message() << "byte 7 = " << int(wrap) << ", ticked before: " << tickedBefore);
      auto s = sim_->state();
      s.header[7] = wrap;
      sim_->setState(s);
      panel->chk_Wrapping()->setChecked(tickedBefore);
      panel->cmd_ReadDPSetup()->click();
      ASSERT_TRUE(CalBlockValid);
      EXPECT_EQ(panel->chk_Wrapping()->isChecked(), wrap != 0);
      EXPECT_EQ(panel->lbl_estimate()->text(), wrap != 0 ? "Estimated Wrapping Time" : "Estimated Ending Time");
    }
  }
}

TEST_F(SetupPanelTest, FailedReadKeepsThePanel) {
  auto s = sim_->state();
  s.headerRepliesToSkip = 100;
  s.header[8] = 30;
  sim_->setState(s);
  fastClock();
  ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Could not retrieve the current logging setup");
  panel->cmd_ReadDPSetup()->click();
  EXPECT_EQ(prompts.shown().at(0).title, "Setup Not Received");
  EXPECT_FALSE(CalBlockValid);
  ExpectSampleSetup(panel);
  EXPECT_TRUE(window->tmr_RTDataPack()->isActive());
  // The end is still worked out from the logger's start, not from the
  // defaults the failed read left in the header.
  panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes
  EXPECT_EQ(panel->lbl_EndTime()->text(),
            LongDateTimeText(QDateTime(QDate(2024, 3, 1), QTime(8, 30)).addSecs(131072LL * 1800), 5));
  // And a write that fails after it goes back to that setup.
  s.service = sim::ServiceAnswer::NoReply;
  sim_->setState(s);
  {
    ScriptedPrompts failed;
    failed.answer(mb::Yes, "will erase").answer(mb::Ok, "did not receive the new Data logging setup");
    panel->cmd_WriteDPsetup()->click();
  }
  ExpectSampleSetup(panel);

  // A good read brings the new interval in.
  setMonotonicClock(nullptr);
  s.headerRepliesToSkip = 0;
  sim_->setState(s);
  panel->cmd_ReadDPSetup()->click();
  EXPECT_TRUE(CalBlockValid);
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "5 Minutes");
}

TEST_F(SetupPanelTest, WeakBatteriesCannotBeProfiled) {
  window->BatteryA = 229;
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "too weak to be used in a Battery Profile");
    panel->chk_BatProfile()->click();
    EXPECT_EQ(prompts.shown().at(0).title, "Cannot Profile Batteries");
  }
  EXPECT_FALSE(panel->chk_BatProfile()->isChecked());
  window->BatteryA = 230;
  panel->chk_BatProfile()->click();
  EXPECT_TRUE(panel->chk_BatProfile()->isChecked());
}

TEST_F(SetupPanelTest, SensorIdAndMemoryTest) {
  {
    ScriptedPrompts prompts;
    prompts.input("300", "Please Enter a new Sensor ID number").answer(mb::Ok, "Sensor has received the new Site ID");
    panel->cmd_Close_Click();
  }
  ASSERT_EQ(sim_->serviceFrames().size(), 1u);
  EXPECT_EQ(sim_->serviceFrames()[0][9], 0x01);
  EXPECT_EQ(sim_->serviceFrames()[0][10], 0x2C);
  {
    ScriptedPrompts prompts;
    prompts.input("70000").answer(mb::Ok, "Sensor ID Range must be between 1 and 65535");
    panel->cmd_Close_Click();
  }
  EXPECT_EQ(sim_->serviceFrames().size(), 1u);
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Bank 2: EEPRom 0, 3 is Bad");
    panel->cmd_TestEEP_Click();
    EXPECT_EQ(prompts.shown().at(0).title, "EEP Test Results");
  }
}

}  // namespace
}  // namespace zurozi::test
