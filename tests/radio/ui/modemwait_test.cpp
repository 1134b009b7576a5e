// The modem's reply wait and the message read on the real clock, against the
// simulated modem on a pseudo-terminal: a wait whose characters are already
// in ends at once with its time left, one that is short sleeps until they
// come or its time is up; a stored report is filed at every read, and the
// empty slots of a store with holes cost no more than their short answers.
// Time bounds are loose (a fraction of the time a full wait takes, beyond a
// yardstick measured in the same run), so they hold on a loaded machine.
#include "core/waits.h"
#include "platform/commcontrol.h"
#include "radio/ui/cellmodem.h"
#include "sim/cellmodem.h"
#include "support/scripted_prompts.h"
#include "../report_fixture.h"
#include "radio_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zurozi {
namespace {

sim::StoredSms Report(const std::string& sender) {
  return sim::StoredSms{sender, "20/03/01,00:10:00+00",
                        ("A5" + test::ReportText(test::MakeReport(43170, 65535)) + "5A").toStdString()};
}

// Real time throughout: the fixture's clock is put back to the system's.
class RealClockModemTest : public test::ModemWindowTest {
 protected:
  void SetUp() override {
    ModemWindowTest::SetUp();
    setMonotonicClock(nullptr);
  }
  // A new modem with this setup on port 2 and empty radio state.
  void Restart(const sim::CellModemSetup& setup = {}) {
    modem_ = std::make_unique<sim::SimCellModem>(setup);
    ASSERT_TRUE(modem_->ok());
    test::MapPorts(modem_->devicePath(), {});
    QFile::remove(CellSitesFilePath());
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
  }
  // Opens the window (its load reads the store) and stops its timer.
  void Open() {
    window_ = new frm_CellLogging;
    window_->Form_Load();
    window_->tmr_checkTexts()->stop();
  }
  void Close() {
    Forms::Unload(window_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_ = nullptr;
  }
};

// Lets the port take in characters until it holds at least n (bounded).
void AwaitCount(CommControl& port, int n) {
  for (int i = 0; i < 400 && port.InBufferCount() < n; ++i) YieldPause(5);
}

// Opens the modem's port in text mode and lets `already` characters of
// answers to "AT" come in before the wait under test starts.
void OpenWithRepliesIn(CommControl& port, int already) {
  port.setCommPort(2);
  port.setSettings(QString::fromLatin1(CellModem::PortSettings));
  port.setInputMode(InputModes::Text);
  ASSERT_EQ(port.setPortOpen(true), 0);
  for (int sent = 0; sent < already; sent += 6) {
    port.Output(QStringLiteral("AT\r"));
    AwaitCount(port, sent + 6);
  }
  ASSERT_EQ(port.InBufferCount(), already);
}

TEST_F(RealClockModemTest, AWaitLooksBeforeItSleepsAndSleepsOnlyWhileShort) {
  // "AT" is answered CR LF OK CR LF (6 characters) at once; "AT+LATE" the
  // same, 120 ms late.
  const struct {
    const char* name;
    int already;  // characters in before the wait: 0, 6 or 12
    bool later;   // 6 more arrive 120 ms after the wait began
    int wanted, limit;
    bool full;  // the count comes within the limit
  } cases[] = {
      {"6 in, 6 wanted, 20 ms", 6, false, 6, 10, true},
      {"6 in, 6 wanted, 200 ms", 6, false, 6, 100, true},
      {"12 in, 7 wanted, 20 ms", 12, false, 7, 10, true},
      {"12 in, 12 wanted, 1 s", 12, false, 12, 500, true},
      {"6 in, 6 later, 12 wanted, 1 s", 6, true, 12, 500, true},
      {"6 in, 6 later, 12 wanted, 20 ms", 6, true, 12, 10, false},
      {"none in, 6 later, 6 wanted, 1 s", 0, true, 6, 500, true},
      {"none, 6 wanted, 20 ms", 0, false, 6, 10, false},
      {"6 in, 7 wanted, 200 ms", 6, false, 7, 100, false},
  };
  sim::CellModemSetup setup;
  setup.lateOn = "AT+LATE";
  setup.lateMs = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A wait that finds its characters in may still lose its turn on a busy
    // machine: the best of three tries counts.
    int best = 0;
    for (int attempt = 0; attempt < (c.full ? 3 : 1); ++attempt) {
      Restart(setup);
      if (HasFatalFailure()) return;
      CommControl port;
      OpenWithRepliesIn(port, c.already);
      if (HasFatalFailure()) return;
      CellModem modem(port);
      if (c.later) port.Output(QStringLiteral("AT+LATE\r"));
      QElapsedTimer waited;
      waited.start();
      const int result = modem.WaitForModemReply(c.wanted, c.limit);
      const qint64 ms = waited.elapsed();
      if (!c.full) {
        EXPECT_EQ(result, 0);
        EXPECT_GE(ms, 2 * c.limit);  // it waited its whole time
        continue;
      }
      EXPECT_LE(result, c.limit);
      if (c.later) {
        EXPECT_GE(ms, 100) << "the late characters were awaited";
      }
      best = std::max(best, result);
      // Time left: at once when the characters were in (within half the
      // limit, however loaded the machine), else after they came.
      if (best > (c.later ? 0 : c.limit / 2)) break;
    }
    if (c.full) {
      EXPECT_GT(best, c.later ? 0 : c.limit / 2);
    }
  }
  // A limit whose 16-bit doubling overflows, and a closed port, fail at once.
  CommControl port;
  port.setCommPort(2);
  ASSERT_EQ(port.setPortOpen(true), 0);
  CellModem modem(port);
  EXPECT_EQ(modem.WaitForModemReply(6, 16384), -1);
  EXPECT_GT(modem.WaitForModemReply(0, 16383), 16383 / 2);  // nothing wanted: at once
  port.setPortOpen(false);
  EXPECT_EQ(modem.WaitForModemReply(0, 10), -1);
}

// Characters that are in when the wait looks are a reply, however late it
// looks: its result is at least 1, never 0 or less, which its callers take
// for no reply. A handler that runs during the wait's yield keeps it from
// looking until its deadline has passed (as a busy machine may), after the
// reply came before the wait or just at its deadline.
TEST_F(RealClockModemTest, AReplyInWhenTheWaitLooksAfterItsDeadlineIsAReply) {
  const struct {
    const char* name;
    int already;  // characters in before the wait
    int lateMs;   // "AT+LATE" answered this late (0: not sent)
    int wanted, limit;
    int looksAfterMs;  // the wait's first look after its deadline
  } cases[] = {
      {"in before, looked at just after the deadline", 6, 0, 6, 10, 1},
      {"in before, looked at well after the deadline", 6, 0, 6, 10, 15},
      {"12 in, 7 wanted, looked at after the deadline", 12, 0, 7, 10, 5},
      {"arriving at the deadline, looked at just after", 0, 20, 6, 10, 1},
      {"arriving at the deadline of a longer wait", 0, 100, 6, 50, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::CellModemSetup setup;
    setup.lateOn = "AT+LATE";
    setup.lateMs = c.lateMs;
    Restart(setup);
    if (HasFatalFailure()) return;
    CommControl port;
    OpenWithRepliesIn(port, c.already);
    if (HasFatalFailure()) return;
    CellModem modem(port);
    const int total = c.already + (c.lateMs > 0 ? 6 : 0);
    ASSERT_GE(total, c.wanted);
    if (c.lateMs > 0) port.Output(QStringLiteral("AT+LATE\r"));
    // Runs in the wait's first yield, so after the wait has set its deadline:
    // holds the thread until the reply is in and that deadline has passed.
    bool held = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
          const std::int64_t deadline = monotonicMs() + 2 * c.limit;  // the wait's, or later
          while (port.InBufferCount() < total && monotonicMs() < deadline + 2000) QThread::msleep(1);
          while (monotonicMs() < deadline + c.looksAfterMs) QThread::msleep(1);
          held = true;
        },
        Qt::QueuedConnection);
    const int result = modem.WaitForModemReply(c.wanted, c.limit);
    EXPECT_TRUE(held);
    ASSERT_EQ(port.InBufferCount(), total) << "the reply came";
    EXPECT_EQ(result, 1);
  }
}

TEST_F(RealClockModemTest, OneStoredReportIsFiledAtEveryRead) {
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    Restart();
    if (HasFatalFailure()) return;
    modem_->store(1, Report("+15551234567"));
    test::ScriptedPrompts prompts;
    Open();
    EXPECT_EQ(CellSiteCount(), 1);
    EXPECT_EQ(RadioState().TotalUpdates, 1);
    EXPECT_EQ(RadioState().TotalErrors, 0);
    EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1}));
    EXPECT_EQ(modem_->storedCount(), 0);
    Close();
  }
}

// Takes in what the modem sends until its line is quiet (bounded).
void TakeInUntilQuiet(CommControl& port, const sim::SimDevice& device) {
  QElapsedTimer t;
  t.start();
  for (port.InBufferCount(); device.lineBusy() && t.elapsed() < 10000; port.InBufferCount()) YieldPause(5);
}

// The time of the empty slots' exchanges made by hand on the modem's port:
// each request, its whole answer (taken as soon as it is in) and the read's
// settling wait, at the line rate of the read. The yardstick of a read in the
// same run, on a machine however loaded. The line is quiet afterwards.
qint64 EmptySlotExchangesMs(sim::SimDevice& device, int count) {
  CommControl port;
  port.setCommPort(2);
  port.setSettings(QString::fromLatin1(CellModem::PortSettings));
  port.setInputMode(InputModes::Text);
  if (port.setPortOpen(true) != 0) return -1;
  CellModem modem(port);
  // The length of an empty slot's whole answer.
  modem.Send(QStringLiteral("AT+CMGR=1"), 1, 1000);
  TakeInUntilQuiet(port, device);
  const int length = int(modem.ReadAll().size());
  if (length == 0) return -1;
  QElapsedTimer took;
  took.start();
  for (int n = 1; n <= count; ++n) {
    modem.Send(QStringLiteral("AT+CMGR=%1").arg(n), length, 1000);
    modem.WaitForModemReply(7, 10);
    modem.Discard();
  }
  const qint64 ms = took.elapsed();
  TakeInUntilQuiet(port, device);
  return ms;
}

TEST_F(RealClockModemTest, AStoreWithHolesIsReadWithoutWaitingOutItsEmptySlots) {
  // 50 slots, reports in 7 and 31 (a read that stopped early leaves such
  // holes). An empty slot's whole answer is one result line; a full wait for
  // 20 characters would cost 48 x 200 ms more than the exchanges themselves,
  // measured in the same run. A slow line paces every character of the
  // read's answers.
  const struct {
    const char* emptySlot;
    bool invalidIndex;
    int lineRate;
  } cases[] = {
      {"+CMS ERROR: 321", true, 0},
      {"+CMS ERROR: 321, 9600 bit/s", true, 9600},
      {"bare OK", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emptySlot);
    sim::CellModemSetup setup;
    setup.storeSize = 50;
    setup.emptySlotInvalid = c.invalidIndex;
    Restart(setup);
    if (HasFatalFailure()) return;
    modem_->device().setLineRate(c.lineRate);
    const qint64 exchanges = EmptySlotExchangesMs(modem_->device(), 48);
    ASSERT_GE(exchanges, 0);
    modem_->device().setLineRate(0);
    test::ScriptedPrompts prompts;
    Open();  // the load reads the empty store
    ASSERT_EQ(RadioState().CellModemPort, 2);
    modem_->device().setLineRate(c.lineRate);
    modem_->store(7, Report("+15550000007"));
    modem_->store(31, Report("+15550000031"));
    QElapsedTimer read;
    read.start();
    window_->GetInitialMessages();
    const qint64 ms = read.elapsed();
    EXPECT_EQ(CellSiteCount(), 2);
    EXPECT_EQ(RadioState().TotalUpdates, 2);
    EXPECT_EQ(RadioState().TotalErrors, 0);
    EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{7, 31}));
    EXPECT_EQ(modem_->storedCount(), 0);
    EXPECT_EQ(Count("AT+CMGR=50"), 2);
    EXPECT_FALSE(Took("AT+CMGR=51"));
    EXPECT_LT(ms, exchanges * 3 / 2 + 48 * 200 / 2)
        << "the empty slots' answers were waited out (" << ms << " ms against " << exchanges << " ms)";
    Close();
  }
}

}  // namespace
}  // namespace zurozi
