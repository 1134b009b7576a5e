// The radio-logging window's message read against a simulated modem: which
// stored slots it reads, files and deletes, and what a close or a command
// during one of its waits does. The commands arrive from inside the read's
// waits (a timer of the test fires while the read yields), as a user's would.
#include "core/daynumber.h"
#include "platform/beep.h"
#include "platform/ribbonbutton.h"
#include "sim/cellmodem.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"
#include "../report_fixture.h"
#include "radio_fixture.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zurozi {
namespace {

std::string Framed(const QString& reportText) { return ("A5" + reportText + "5A").toStdString(); }

sim::StoredSms Report(const char* sender) {
  return sim::StoredSms{sender, "20/03/01,00:10:00+00", Framed(test::ReportText(test::MakeReport(43170, 65535)))};
}

class CellStoreTest : public test::RadioWindowTest {
 protected:
  void SetUp() override {
    RadioWindowTest::SetUp();
    frm_CellLogging::Now = [] { return toDayNumber(QDate(2020, 3, 1), QTime(0, 12)); };
    modem_ = std::make_unique<sim::SimCellModem>();
    ASSERT_TRUE(modem_->ok());
    test::MapPorts(modem_->devicePath(), {});
  }
  // Opens the window; its load reads the store.
  void Open() {
    window_ = new frm_CellLogging;
    guard_ = window_;
    window_->Form_Load();
  }
  int Count(const std::string& command) const {
    const auto c = modem_->commands();
    return int(std::count(c.begin(), c.end(), command));
  }
  bool Took(const std::string& command) const { return Count(command) > 0; }

  std::unique_ptr<sim::SimCellModem> modem_;
  QPointer<frm_CellLogging> guard_;
};

TEST_F(CellStoreTest, AMessageSayingErrorIsReadLikeAnyOtherAndEverySlotReadIsDeleted) {
  modem_->store(1, sim::StoredSms{"+15550000000", "20/03/01,00:05:00+00", "FREE PRIZE! Reply now. ERROR-free offer"});
  modem_->store(2, Report("+15551111111"));
  modem_->store(3, Report("+15552222222"));
  test::ScriptedPrompts prompts;
  Open();
  EXPECT_EQ(CellSiteCount(), 2);  // both reports filed, each under its site
  EXPECT_EQ(RadioState().TotalUpdates, 2);
  EXPECT_EQ(RadioState().TotalErrors, 1);  // the text is no report
  EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(Took("AT+CMGD=1,4"));
  EXPECT_EQ(modem_->storedCount(), 0);
}

TEST_F(CellStoreTest, AReadThatStopsEarlyKeepsTheSlotsItDidNotReach) {
  sim::CellModemSetup setup;
  setup.errorOn = "AT+CMGR=2";
  setup.errorReply = "\r\n+CMS ERROR: 314 SIM busy\r\n";  // the modem's own error
  modem_->setSetup(setup);
  modem_->store(1, Report("+15551111111"));
  modem_->store(2, Report("+15552222222"));
  modem_->store(3, Report("+15553333333"));
  test::ScriptedPrompts prompts;
  Open();
  EXPECT_FALSE(Took("AT+CMGR=3"));
  EXPECT_EQ(CellSiteCount(), 1);
  EXPECT_EQ(RadioState().TotalErrors, 0);
  EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1}));
  EXPECT_EQ(modem_->storedCount(), 2);  // slots 2 and 3 wait for the next read
}

TEST_F(CellStoreTest, ConfigureModemDuringAReadIsRefusedAndTheReadFilesEveryReport) {
  modem_->store(1, Report("+15551111111"));
  modem_->store(2, Report("+15552222222"));
  test::ScriptedPrompts prompts;  // a configuration that ran would ask for a number
  const int beeps = BeepCount();
  test::DuringWait click([&] { return Took("AT+CMGR=1"); }, [&] { window_->cmd_ConfigModem_Click(); });
  Open();
  ASSERT_TRUE(click.done());
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(Count("AT+CMGF=1"), 1);  // no second modem search
  EXPECT_EQ(CellSiteCount(), 2);
  EXPECT_EQ(RadioState().TotalErrors, 0);
  EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(window_->Comm_Cell().PortOpen());
}

TEST_F(CellStoreTest, ClosingTheWindowDuringAReadStopsItAndKeepsWhatWasNotRead) {
  const struct {
    const char* how;
    std::function<void(frm_CellLogging&)> close;
  } cases[] = {
      {"Exit button", [](frm_CellLogging& w) { w.ssr_Exit()->setValue(true); }},
      {"unloaded (Radio Logging OFF, program exit)", [](frm_CellLogging& w) { Forms::Unload(&w); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    modem_ = std::make_unique<sim::SimCellModem>();
    ASSERT_TRUE(modem_->ok());
    test::MapPorts(modem_->devicePath(), {});
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    for (int slot = 1; slot <= 3; ++slot) modem_->store(slot, Report("+15551111111"));
    test::ScriptedPrompts prompts;
    test::DuringWait close([&] { return Took("AT+CMGR=2"); }, [&] { c.close(*window_); });
    Open();
    ASSERT_TRUE(close.done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard_.isNull());  // unloaded once the read was off the stack
    window_ = nullptr;
    EXPECT_FALSE(Took("AT+CMGR=3"));
    EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1}));
    EXPECT_EQ(modem_->storedCount(), 2);
  }
}

}  // namespace
}  // namespace zurozi
