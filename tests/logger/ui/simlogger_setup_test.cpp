// The setup panel against the simulated logger that zurozi-sim runs for a
// logger model: Read shows the logger's setup, Write starts a new log that
// the next Read shows, and the sensor-ID change reaches the sensor.
#include "logger/ui/monitor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zurozi::test {
namespace {

class SimLoggerSetupTest : public MonitorPanelTest {
 protected:
  void SetUp() override {
    // The logger state is chosen before the base SetUp runs, so the monitor and panel start
    // against this simulated logger.
    useLogger(sim::DemoLoggerState(60, 1, 121, 1234, now_));
    MonitorPanelTest::SetUp();
  }
  // Initialised when the fixture is built, before SetUp, so the demo state and demoStart in the
  // test come from the same instant.
  const QDateTime now_ = QDateTime::currentDateTime();
};

TEST_F(SimLoggerSetupTest, ReadWriteReadAgree) {
  // The expected start of the demo log is three days before now, cut to the whole minute.
  const QDateTime demoStart(now_.date().addDays(-3), QTime(now_.time().hour(), now_.time().minute()));
  {
    ScriptedPrompts prompts;  // any box fails the test
    panel->cmd_ReadDPSetup()->click();
  }
  ASSERT_TRUE(CalBlockValid);
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "5 Minutes");
  EXPECT_FALSE(panel->chk_Wrapping()->isChecked());
  EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(demoStart, 5));
  // At 5-minute logging a day holds 288 records, so three days give 864; one fewer is still
  // accepted.
  EXPECT_GE(sim_->state().records.size(), 3u * 288 - 1);

  panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes
  panel->chk_Wrapping()->setChecked(true);
  {
    ScriptedPrompts prompts;
    // The answers are scripted in order: Yes to the erase warning, then Ok to the acceptance
    // message.
    prompts.answer(mb::Yes, "will erase the current log").answer(mb::Ok, "has accepted the new Data logging setup");
    panel->cmd_WriteDPsetup()->click();
  }
  const sim::LoggerSimState written = sim_->state();
  EXPECT_TRUE(written.records.empty()) << "a new log starts empty";
  EXPECT_EQ(written.status.logUsed, 0u);

  // Clearing the block and its flag means the second Read has to fill them again; stale bytes from
  // the first Read could not pass.
  CalBlock.fill(0);
  CalBlockValid = false;
  {
    ScriptedPrompts prompts;
    panel->cmd_ReadDPSetup()->click();
  }
  ASSERT_TRUE(CalBlockValid);
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "30 Minutes");
  EXPECT_TRUE(panel->chk_Wrapping()->isChecked());
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(CalBlock[std::size_t(i)], written.header[std::size_t(i)]) << "byte " << i;
  // Bytes 1 to 6 are read as seconds, minutes, hours, day, month and years after 2000, so a write
  // now gives a start within a minute of the clock.
  const QDateTime newStart(QDate(2000 + CalBlock[6], CalBlock[5], CalBlock[4]),
                           QTime(CalBlock[3], CalBlock[2], CalBlock[1]));
  EXPECT_LE(std::abs(newStart.secsTo(QDateTime::currentDateTime())), 60);
  EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(newStart, 5));

  {
    ScriptedPrompts prompts;
    // The Close handler asks for the new ID; 300 is typed and the confirmation gets Ok.
    prompts.input("300", "Please Enter a new Sensor ID number").answer(mb::Ok, "Sensor has received the new Site ID");
    panel->cmd_Close_Click();
  }
  EXPECT_EQ(sim_->state().status.sensorId, 300);
  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Bank 2: EEPRom 0, 3 is Bad");
    panel->cmd_TestEEP_Click();
  }
}

}  // namespace
}  // namespace zurozi::test
