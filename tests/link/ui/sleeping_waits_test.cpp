// Waits that let the message loop run sleep on the port or a timer: the
// radio modem's reply wait, the serial port scan's wait on a port that is
// not ready and the Bluetooth link's half-second wait between tries. Each
// runs its time on the real clock and reads it no more than a sleeping wait
// does.
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "platform/ribbonbutton.h"
#include "radio/ui/cellmodem.h"
#include "sim/simdevice.h"
#include "support/counting_clock.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zurozi {
namespace {

class SleepingWaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(silent_.ok());
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    clock_.emplace();  // real time, its readings counted
    savedLink_ = CurrentSettings().Comm;
    main_ = test::StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    comm_ = main_->comm();
  }
  void TearDown() override {
    if (comm_) comm_->ClosePort();
    test::CloseTestMainWindow();
    clock_.reset();
    CurrentSettings().Comm = savedLink_;
    qputenv(PortMap::OverrideVariable, savedPorts_);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
  }
  QByteArray silentPath() const { return QByteArray::fromStdString(silent_.devicePath()); }

  std::optional<test::CountingClock> clock_;
  test::TestHome home_;
  sim::SimDevice silent_;  // a line that never answers
  QTemporaryDir noUsb_;
  QTemporaryDir notADevice_;  // a port whose device cannot be made ready
  QByteArray savedPorts_, savedSysfs_;
  LinkSettings savedLink_;
  frm_main* main_ = nullptr;
  Comm* comm_ = nullptr;
};

TEST_F(SleepingWaitsTest, EachWaitSleepsThroughItsTime) {
  const struct {
    const char* name;
    double leastSeconds;  // the wait's own length
    std::function<void()> wait;
  } cases[] = {
      {"the radio modem's reply wait (1 s, no reply)", 0.9,
       [&] {
         qputenv(PortMap::OverrideVariable, "20=" + silentPath());
         CommControl port;
         port.setCommPort(20);
         port.setSettings("9600,n,8,1");
         port.setInputMode(InputModes::Text);
         ASSERT_EQ(port.setPortOpen(true), 0);
         CellModem modem(port);
         EXPECT_EQ(modem.WaitForModemReply(6, 500), 0);
       }},
      {"the port scan's wait on a port not ready (1 s)", 0.9,
       [&] {
         QByteArray ports = "1=" + notADevice_.path().toUtf8();
         for (int p = 2; p <= 16; ++p) ports += "," + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
         qputenv(PortMap::OverrideVariable, ports);
         test::ScriptedPrompts prompts;
         prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "(not ready)");
         comm_->cmd_detect_Click();
       }},
      {"the Bluetooth link's half-second waits (released after 1.2 s)", 1.2,
       [&] {
         qputenv(PortMap::OverrideVariable, "7=" + silentPath());
         comm_->cfg().BTAdaptorInUse = true;
         comm_->cfg().Port = 7;
         comm_->cfg().Settings = "28800,n,8,1";
         RibbonButton* button = main_->srb_BTConnect();
         ASSERT_NE(button, nullptr);
         test::ScriptedPrompts prompts;  // released by the user: no box
         QTimer::singleShot(1200, main_, [button] { button->setValue(false); });
         button->setValue(true);
         EXPECT_FALSE(button->Value());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::WaitMeasure m = test::MeasureWait(*clock_, c.wait);
    EXPECT_GE(m.wallSeconds, c.leastSeconds);
    EXPECT_TRUE(m.slept()) << m.readings << " readings of the clock in " << m.wallSeconds << " s";
  }
}

}  // namespace
}  // namespace zurozi
