// The real-time monitor holds the instrument port from its start to its
// stop: between its polls the toolbar list's USB rescan, Detect and the
// own-USB option only beep and change nothing, while its own poll and its
// setup panel's commands go on using the port.
#include "logger/ui/monitor_fixture.h"

#include "link/ui/linkcommands.h"
#include "platform/beep.h"
#include "platform/waitguard.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace zurozi::test {
namespace {

TEST_F(MonitorTest, OtherCommandsOnThePortOnlyBeepWhileTheMonitorRuns) {
  QTemporaryDir noUsb;
  const QByteArray savedSysfs = qgetenv("TORVIK_ZUROZI_SYSFS");
  qputenv("TORVIK_ZUROZI_SYSFS", noUsb.path().toUtf8());
  frm_DataPackRT* w = start();
  ASSERT_TRUE(w);
  Comm* comm = main->comm();
  QComboBox* list = USBList(*main);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->currentIndex(), 0);

  const int beeps = BeepCount();
  {
    ScriptedPrompts prompts;  // no box
    list->setCurrentIndex(1);  // "Scan for USB Instruments"
    cmb_USBList_Click(*main);
    comm->cmd_detect_Click();
    comm->chk_HalveneUSB_MouseUp();
  }
  EXPECT_EQ(BeepCount(), beeps + 3);
  EXPECT_FALSE(comm->cfg().HalveneUSBOn);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_TRUE(comm->Comctrl().PortOpen());

  // The monitor's own exchanges: the poll reads the new reading, the setup
  // panel reads the header.
  sim_->setStatus(sim::LoggerReading(5204, 412, 98, 1));
  w->tmr_RTDataPack_Timer();
  EXPECT_EQ(w->NoResponseCount(), 0);
  EXPECT_NEAR(w->RTVelocity->yData(29), 412 / 82.5, 1e-4);
  const int headers = sim_->headerRequests();
  {
    ScriptedPrompts prompts;
    w->RTCalib->cmd_ReadDPSetup_Click();
  }
  EXPECT_GT(sim_->headerRequests(), headers);
  EXPECT_EQ(BeepCount(), beeps + 3);

  // Its stop gives the port back.
  w->cmd_close()->click();
  flushDeletes();
  EXPECT_FALSE(comm->Comctrl().PortOpen());
  EXPECT_FALSE(PortInUse(&comm->Comctrl()));
  qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs);
}

}  // namespace
}  // namespace zurozi::test
