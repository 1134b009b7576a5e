// The radio-logging window's message read against a simulated modem: which
// stored slots it reads, files and deletes, and what a close or a command
// during one of its waits does. The commands arrive from inside the read's
// waits (a timer of the test fires while the read yields), as a user's would.
#include "core/daynumber.h"
#include "core/waits.h"
#include "platform/beep.h"
#include "platform/ribbonbutton.h"
#include "sim/cellmodem.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"
#include "../report_fixture.h"
#include "radio_fixture.h"

#include <QFile>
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

class CellStoreTest : public test::ModemWindowTest {
 protected:
  // A new modem and empty radio state for the next case of a table (the
  // `instrument` device on port 5 when given).
  void Restart(const std::string& instrument = {}) {
    modem_ = std::make_unique<sim::SimCellModem>();
    ASSERT_TRUE(modem_->ok());
    test::MapPorts(modem_->devicePath(), instrument);
    QFile::remove(CellSitesFilePath());  // what the window of the last case wrote
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
  }
  // Opens the window; its load reads the store.
  void Open() {
    window_ = new frm_CellLogging;
    guard_ = window_;
    window_->Form_Load();
  }
  // Unloads the window before the next case of a table.
  void Close() {
    Forms::Unload(window_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_ = nullptr;
  }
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

TEST_F(CellStoreTest, OnlyTheModemsResultStopsAReadWhateverAMessageSays) {
  // Texts that hold the modem's own words, as lines or inside a line; none is
  // a report, each is counted and deleted; the reports around them are filed.
  const char* const texts[] = {
      "Status OK\r\nOK\r\nERROR\r\nbye",
      "Alarm at pump 2\r\n+CMS ERROR: 500",
      "+CME ERROR: 10",
      "He said \"fine\", then \"OK\",\",\" left",
      "line one\r\n\r\nline two\r\n",
  };
  sim::CellModemSetup setup;
  setup.storeSize = 12;
  modem_->setSetup(setup);
  int slot = 0;
  for (const char* text : texts) {
    modem_->store(++slot, sim::StoredSms{"+15550000000", "20/03/01,00:05:00+00", text});
    ++slot;
    modem_->store(slot, Report(("+155511111" + std::to_string(slot)).c_str()));
  }
  // A report followed by the same words after its frame is still a report.
  sim::StoredSms tail = Report("+15552222222");
  tail.text += "\r\n\r\nOK\r\nERROR";
  modem_->store(++slot, tail);
  test::ScriptedPrompts prompts;
  Open();
  EXPECT_EQ(CellSiteCount(), 6);
  EXPECT_EQ(RadioState().TotalUpdates, 6);
  EXPECT_EQ(RadioState().TotalErrors, 5);
  EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(modem_->storedCount(), 0);
}

TEST_F(CellStoreTest, EmptySlotsAnsweredAsInvalidIndexesAreSkippedWithinTheStore) {
  // A read that stopped early leaves holes below filled slots; the last slot
  // of the store is filled too.
  const struct {
    const char* modem;
    bool sizeKnown;
  } cases[] = {
      {"says the store's size", true},
      {"does not say the store's size", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modem);
    Restart();
    if (HasFatalFailure()) return;
    sim::CellModemSetup setup;
    setup.emptySlotInvalid = true;
    if (!c.sizeKnown) setup.errorOn = "AT+CPMS";
    modem_->setSetup(setup);
    for (int slot : {2, 5, 10}) modem_->store(slot, Report(("+1555000000" + std::to_string(slot % 10)).c_str()));
    test::ScriptedPrompts prompts;
    Open();
    if (c.sizeKnown) {
      EXPECT_EQ(CellSiteCount(), 3);
      EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{2, 5, 10}));
      EXPECT_EQ(modem_->storedCount(), 0);
      EXPECT_FALSE(Took("AT+CMGR=11"));
    } else {
      // An invalid index then marks the end of the store: nothing is read,
      // nothing deleted.
      EXPECT_FALSE(Took("AT+CMGR=2"));
      EXPECT_EQ(CellSiteCount(), 0);
      EXPECT_EQ(modem_->storedCount(), 3);
    }
    EXPECT_EQ(RadioState().TotalErrors, 0);
    Close();
  }
}

TEST_F(CellStoreTest, ConfigureModemLeftBeforeTheWriteKeepsPollingTheModemInUse) {
  const struct {
    const char* exit;
    bool secondModem;
  } cases[] = {
      {"the phone number cancelled", false},
      {"a second modem found", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    sim::SimCellModem second;
    ASSERT_TRUE(second.ok());
    Restart(c.secondModem ? second.devicePath() : std::string());
    if (HasFatalFailure()) return;
    test::ScriptedPrompts prompts;
    Open();
    window_->tmr_checkTexts()->stop();  // the test steps the ticks
    ASSERT_EQ(RadioState().CellModemPort, 2);
    modem_->store(1, Report("+15551111111"));
    modem_->store(2, Report("+15552222222"));
    second.store(1, Report("+15553333333"));

    if (c.secondModem) prompts.answer(mb::Ok, QStringLiteral("A second cellular modem has been found"));
    else prompts.cancelInput(QStringLiteral("phone number of the modem"));
    window_->cmd_ConfigModem_Click();
    EXPECT_EQ(RadioState().CellModemPort, 2);
    EXPECT_TRUE(window_->Comm_Cell().PortOpen());
    EXPECT_EQ(window_->Comm_Cell().CommPort(), 2);
    EXPECT_FALSE(Took("AT+CPBS=\"SM\""));

    // Characters the modem sends unasked: the tick after they stop arriving
    // reads the store, with no communication error in between.
    window_->Comm_Cell().Output(QStringLiteral("AT\r"));
    for (int i = 0; i < 200 && window_->Comm_Cell().InBufferCount() < 6; ++i) YieldPause(5);
    window_->tmr_checkTexts_Timer();
    window_->tmr_checkTexts_Timer();
    EXPECT_EQ(CellSiteCount(), 2);
    EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1, 2}));
    EXPECT_EQ(second.storedCount(), 1);  // the instrument's modem is not read
    Close();
  }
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
    Restart();
    if (HasFatalFailure()) return;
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
