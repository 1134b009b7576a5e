// The modem's reply wait and the message read on the real clock, against the
// simulated modem on a pseudo-terminal: a wait whose characters are already
// in ends at once with its time left, one that is short sleeps until they
// come or its time is up; a stored report is filed at every read, and the
// empty slots of a store with holes cost no more than their short answers.
// Time bounds are loose (a fraction of the time a full wait takes), and a
// read is judged by the modem's shortest turn, which load cannot shorten, so
// they hold on a loaded machine.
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
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// Lets the port take in characters until it holds at least n. The modem's
// answers come when a loaded machine lets its thread and the terminal run,
// so no time is set for them: the bound only keeps a broken run from hanging.
void AwaitCount(CommControl& port, int n) {
  constexpr qint64 kBrokenRunMs = 60000;
  QElapsedTimer t;
  t.start();
  while (port.InBufferCount() < n && t.elapsed() < kBrokenRunMs) QThread::msleep(1);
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
    // holds the thread until the reply is in, however long the modem and the
    // terminal take on a loaded machine, and that deadline has passed.
    bool held = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
          const std::int64_t deadline = monotonicMs() + 2 * c.limit;  // the wait's, or later
          AwaitCount(port, total);
          while (monotonicMs() < deadline + c.looksAfterMs) QThread::msleep(1);
          held = true;
        },
        Qt::QueuedConnection);
    const int result = modem.WaitForModemReply(c.wanted, c.limit);
    EXPECT_TRUE(held);
    ASSERT_EQ(port.InBufferCount(), total) << "the reply came: the modem sent "
                                           << modem_->device().counts().sent << " characters";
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

// The modem's turns since `turnsBefore` that end in an "AT+CMGR=n" whose slot
// n - 1 is not one of `full`: the time the read spent on an empty slot's
// answer, from its last character to the next request.
std::vector<std::chrono::nanoseconds> EmptySlotTurns(const sim::SimDevice& device, std::size_t turnsBefore,
                                                     const std::vector<int>& full) {
  const std::vector<sim::Bytes> requests = device.requests();
  const std::vector<sim::SimDevice::Turn> turns = device.turns();
  std::vector<std::chrono::nanoseconds> out;
  for (std::size_t i = turnsBefore; i < turns.size(); ++i) {
    if (turns[i].request >= requests.size()) continue;
    const sim::Bytes& r = requests[turns[i].request];
    const std::string line(r.begin(), r.end());
    int slot = 0;
    if (std::sscanf(line.c_str(), "AT+CMGR=%d\r", &slot) != 1 || slot < 2) continue;
    if (std::find(full.begin(), full.end(), slot - 1) == full.end()) out.push_back(turns[i].length);
  }
  return out;
}

TEST_F(RealClockModemTest, AStoreWithHolesIsReadWithoutWaitingOutItsEmptySlots) {
  // 50 slots, reports in 7 and 31 (a read that stopped early leaves such
  // holes). An empty slot's whole answer is one result line; a wait for 20
  // characters runs to its end (200 ms) whatever the load, so an empty slot
  // that was waited out costs the modem a turn at least that long, less the
  // line time of its answer, which the wait may start before. Load only
  // stretches turns: the shortest turn of a read tells whether every empty
  // slot was waited out; a busy machine may stretch them all once, never
  // three times in a row. A slow line paces every character of the read's
  // answers.
  const struct {
    const char* emptySlot;
    bool invalidIndex;
    int lineRate;
  } cases[] = {
      {"+CMS ERROR: 321", true, 0},
      {"+CMS ERROR: 321, 9600 bit/s", true, 9600},
      {"bare OK", false, 0},
  };
  const std::vector<int> full = {7, 31};
  // An empty slot's answer takes under 50 ms on the slowest line.
  const auto waitedTurn = std::chrono::milliseconds(200 - 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emptySlot);
    std::chrono::nanoseconds shortest{0};
    for (int attempt = 0; attempt < 3; ++attempt) {
      sim::CellModemSetup setup;
      setup.storeSize = 50;
      setup.emptySlotInvalid = c.invalidIndex;
      Restart(setup);
      if (HasFatalFailure()) return;
      test::ScriptedPrompts prompts;
      Open();  // the load reads the empty store
      ASSERT_EQ(RadioState().CellModemPort, 2);
      modem_->device().setLineRate(c.lineRate);
      modem_->store(7, Report("+15550000007"));
      modem_->store(31, Report("+15550000031"));
      const std::size_t turnsBefore = modem_->device().turns().size();
      window_->GetInitialMessages();
      EXPECT_EQ(CellSiteCount(), 2);
      EXPECT_EQ(RadioState().TotalUpdates, 2);
      EXPECT_EQ(RadioState().TotalErrors, 0);
      EXPECT_EQ(modem_->deletedSlots(), full);
      EXPECT_EQ(modem_->storedCount(), 0);
      EXPECT_EQ(Count("AT+CMGR=50"), 2);
      EXPECT_FALSE(Took("AT+CMGR=51"));
      Close();
      const std::vector<std::chrono::nanoseconds> turns = EmptySlotTurns(modem_->device(), turnsBefore, full);
      ASSERT_GE(turns.size(), 40u) << "the empty slots' turns";
      shortest = *std::min_element(turns.begin(), turns.end());
      if (shortest < waitedTurn) break;
    }
    EXPECT_LT(shortest, waitedTurn) << "every empty slot's answer was waited out: the shortest turn took "
                                    << double(shortest.count()) / 1e6 << " ms";
  }
}

}  // namespace
}  // namespace zurozi
