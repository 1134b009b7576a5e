// The monitor's and the setup panel's handlers that wait on the logger: the
// logger answers late, and during the wait the user closes the monitor (its
// Close button, File > Close, the program's exit) or starts a second command.
// The handler stops without touching what closed (the suite also runs under
// AddressSanitizer), the windows go once it is off the stack, and a second
// command on the port only beeps.
#include "logger/ui/monitor_fixture.h"

#include "platform/beep.h"
#include "support/counting_clock.h"
#include "support/during_wait.h"

#include <QElapsedTimer>
#include <QPointer>

namespace zurozi::test {
namespace {

constexpr int kLateMs = 250;

struct Handler {
  const char* name;
  std::function<void(frm_DataPackRT&, frm_setupDP&, ScriptedPrompts&)> run;
  // The logger has taken the handler's request: its wait has begun.
  std::function<bool(sim::SimLogger&, std::size_t frames, int headers, int polls)> waiting;
};

const Handler kHandlers[] = {
    {"Read",
     [](frm_DataPackRT&, frm_setupDP& p, ScriptedPrompts&) { p.cmd_ReadDPSetup_Click(); },
     [](sim::SimLogger& s, std::size_t, int headers, int) { return s.headerRequests() > headers; }},
    {"Write",
     [](frm_DataPackRT&, frm_setupDP& p, ScriptedPrompts& prompts) {
       prompts.answer(mb::Yes, "will erase the current log");
       p.cmd_WriteDPsetup_Click();
     },
     [](sim::SimLogger& s, std::size_t frames, int, int) { return s.serviceFrames().size() > frames; }},
    {"Sensor ID",
     [](frm_DataPackRT&, frm_setupDP& p, ScriptedPrompts& prompts) {
       prompts.input("300", "Please Enter a new Sensor ID number");
       p.cmd_Close_Click();
     },
     [](sim::SimLogger& s, std::size_t frames, int, int) { return s.serviceFrames().size() > frames; }},
    {"Memory test",
     [](frm_DataPackRT&, frm_setupDP& p, ScriptedPrompts&) { p.cmd_TestEEP_Click(); },
     [](sim::SimLogger& s, std::size_t frames, int, int) { return s.serviceFrames().size() > frames; }},
    {"Poll",
     [](frm_DataPackRT& w, frm_setupDP&, ScriptedPrompts&) { w.tmr_RTDataPack_Timer(); },
     [](sim::SimLogger& s, std::size_t, int, int polls) { return s.statusRequests() > polls; }},
};

class WaitingHandlersTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    window = start();
    ASSERT_TRUE(window);
    panel = window->RTCalib;
    ASSERT_TRUE(panel);
    window->tmr_RTDataPack()->stop();  // the test runs the poll itself
  }
  void TearDown() override {
    if (window) window->cmd_Close_Click();
    MonitorTest::TearDown();
  }
  // Runs the handler with the logger answering late; `during` runs inside
  // its wait.
  void RunWithLateLogger(const Handler& h, ScriptedPrompts& prompts, const std::function<void()>& during) {
    const std::size_t frames = sim_->serviceFrames().size();
    const int headers = sim_->headerRequests(), polls = sim_->statusRequests();
    sim_->device().injectFault(sim::SimFault::Late, 1, kLateMs);
    DuringWait act([&] { return h.waiting(*sim_, frames, headers, polls); }, during);
    h.run(*window, *panel, prompts);
    EXPECT_TRUE(act.done()) << "the handler did not wait on the logger";
  }

  // Lets the late reply of the last case arrive (and go nowhere) before the
  // next case opens the port again.
  static void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2 * kLateMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  QPointer<frm_DataPackRT> window;
  QPointer<frm_setupDP> panel;
};

TEST_F(WaitingHandlersTest, ClosingTheMonitorDuringAWaitStopsTheHandler) {
  const struct {
    const char* how;
    std::function<void()> close;
    bool ends;  // the program ends
  } closes[] = {
      {"status window's Close", [this] { window->cmd_Close_Click(); }, false},
      {"File > Close", [this] { Forms::Unload(window); }, false},
      {"program exit", [this] { main->close(); }, true},
  };
  for (const auto& c : closes) {
    for (const Handler& h : kHandlers) {
      SCOPED_TRACE(std::string(h.name) + " / " + c.how);
      if (!window) {  // the previous case closed it: start again
        if (!mainAlive_) {
          main = Main(QString());
          mainAlive_ = main;
          main->comm()->cfg().Port = 5;
          main->comm()->cfg().Settings = "28800,n,8,1";
        }
        window = start();
        ASSERT_TRUE(window);
        panel = window->RTCalib;
        window->tmr_RTDataPack()->stop();
      }
      {
        ScriptedPrompts prompts;
        prompts.acceptOtherMessages();
        RunWithLateLogger(h, prompts, c.close);
      }
      flushDeletes();
      settle();
      EXPECT_FALSE(window);
      EXPECT_FALSE(panel);
      if (c.ends) {
        EXPECT_FALSE(mainAlive_);
      } else {
        EXPECT_FALSE(main->RealTimeModeON);
        EXPECT_FALSE(main->comm()->Comctrl().PortOpen());
      }
    }
  }
}

TEST_F(WaitingHandlersTest, ASecondCommandDuringAWaitOnlyBeeps) {
  for (const Handler& h : kHandlers) {
    SCOPED_TRACE(h.name);
    const int beeps = BeepCount();
    const std::size_t frames = sim_->serviceFrames().size();
    const int headers = sim_->headerRequests();
    {
      ScriptedPrompts prompts;
      prompts.acceptOtherMessages();  // the first command's outcome, late or not
      // A read (or, during a read, a memory test) asked for while the first
      // command waits: it would send on the port in the middle of the reply.
      const bool read = std::string(h.name) == "Read";
      RunWithLateLogger(h, prompts, [&] {
        if (read) panel->cmd_TestEEP_Click();
        else panel->cmd_ReadDPSetup_Click();
      });
    }
    settle();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_TRUE(window && panel);
    // Nothing of the refused command reached the logger: no memory test
    // frame during a read, no header request during the others (a write
    // that is acknowledged reads the header itself afterwards).
    const std::string name = h.name;
    if (name == "Read") {
      EXPECT_EQ(sim_->serviceFrames().size(), frames);
    } else if (name != "Write") {
      EXPECT_EQ(sim_->headerRequests(), headers);
    }
    EXPECT_TRUE(panel->Picture1()->isEnabled()) << "the panel's commands come back";
  }
}

}  // namespace
}  // namespace zurozi::test

namespace zurozi::test {
namespace {

// Close during a poll waits for the poll on the real clock, asleep between
// events: the poll below it on the stack cannot end before Close returns, so
// the wait runs its whole 1.5 s, reading the clock no more than a sleeping
// wait does.
TEST_F(WaitingHandlersTest, CloseWaitsForARunningPollAsleep) {
  const CountingClock clock;  // real time, its readings counted
  ScriptedPrompts prompts;
  prompts.acceptOtherMessages();
  WaitMeasure m;
  RunWithLateLogger(kHandlers[4], prompts, [&] {
    EXPECT_TRUE(window->RTUpdating);
    m = MeasureWait(clock, [&] { window->cmd_Close_Click(); });
  });
  flushDeletes();
  settle();
  EXPECT_FALSE(window);
  EXPECT_GE(m.wallSeconds, 1.4);
  EXPECT_TRUE(m.slept()) << m.readings << " readings of the clock in " << m.wallSeconds << " s";
}

}  // namespace
}  // namespace zurozi::test
