// Dial, Retrieve Log and the monitor after a modem call was lost, through the
// real windows on the real clock (see callloss_fixture.h): the one record of
// the lost call, which only the next CONNECT or the user's OK in the
// Connection Setup ends. Until then nothing meant for the instrument goes
// into the modem's command mode, and every command says that the call was
// lost; a redial connects wherever a dial on a port with no lost call
// connects, however the modem's CONNECT comes and whatever its
// carrier-detect line did after NO CARRIER.
#include "callloss_fixture.h"

#include "link/linktexts.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/loggerinstall.h"
#include "support/during_wait.h"

#include <QLabel>
#include <QPushButton>

namespace zurozi {
namespace {

using test::CallLossTest;
using test::RunUntil;

class DialAfterCallLossTest : public CallLossTest {
 protected:
  // The call the fixture dialled is lost: the far end hangs up.
  void LoseTheCall() {
    modem_->dropCall();
    ASSERT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
    ASSERT_TRUE(main_->comm()->CallLost());
    ASSERT_FALSE(main_->comm()->Comctrl().PortOpen());
  }
};

// The far end hangs up: the modem says NO CARRIER and goes to command mode
// but holds its carrier-detect line on. That line is no call until the next
// CONNECT: Dial hangs the modem up first (escape code, hang-up command) and
// dials, with no "Modem Already Connected", and a dial nobody answers is the
// time-out, not a call: its hang-up goes through the escape code, as the
// line held on cannot tell that no call came. Over a call that did come,
// Retrieve Log brings the whole log. Into the modem in command mode go its
// own commands alone.
TEST_F(DialAfterCallLossTest, ACarrierLineHeldAfterNoCarrierIsNoCallUntilTheNextConnect) {
  const std::string redial = "+++ATH\rAT &F\rATDT 555-9876\r";
  const struct {
    const char* what;
    sim::DialOutcome outcome;
    const char* box;  // of the dial
    std::string commands;
  } cases[] = {
      {"the far end answers", sim::DialOutcome::Connect, "Connection established", redial},
      {"nobody answers", sim::DialOutcome::Silence, "Timeout trying to establish a connection with the remote modem",
       redial + "+++ATH\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dial({}, true);
    if (HasFatalFailure()) return;
    modem_->dropCall();
    ASSERT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
    ASSERT_FALSE(main_->comm()->Comctrl().PortOpen());
    const std::size_t heard = modem_->commandModeInput().size();
    sim::ModemSetup next;
    next.outcome = c.outcome;
    modem_->setSetup(next);
    link().Timeouts = "3 Sec";
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, c.box);
      main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
      ASSERT_EQ(prompts.shown().size(), 1u);
    }
    const bool answered = c.outcome == sim::DialOutcome::Connect;
    EXPECT_EQ(link().Connected, answered);
    EXPECT_EQ(modem_->callUp(), answered);
    main_->MDIForm_Activate();
    EXPECT_EQ(main_->srb_dial()->Value(), answered);
    if (answered) {
      test::ScriptedPrompts none;
      Retrieve();
      EXPECT_TRUE(none.shown().empty());
      EXPECT_EQ(main_->DownloadError, "");
      ASSERT_EQ(DataLogCount(), 1);
      EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].Series[1].PointList.Count(), 5 * 288);
      ExpectCallUp();
    } else {
      EXPECT_FALSE(main_->comm()->Comctrl().PortOpen());
      EXPECT_EQ(ModemStatusWindow(), nullptr);
    }
    // The last command may still be on its way to the modem.
    RunUntil([&] { return modem_->commandModeInput().size() >= heard + c.commands.size(); }, 5000);
    EXPECT_EQ(modem_->commandModeInput().substr(heard), c.commands);
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
  }
}

// Exit while Dial hangs up a modem that held its carrier-detect line on
// after NO CARRIER: the program ends once the hang-up's wait gives way, and
// nothing is dialled.
TEST_F(DialAfterCallLossTest, ExitWhileDialHangsUpAHeldCarrierEndsTheProgramWithoutADial) {
  Dial({}, true);
  if (HasFatalFailure()) return;
  modem_->dropCall();
  ASSERT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
  const std::size_t heard = modem_->commandModeInput().size();
  int ended = 0;
  frm_main::EndProgram = [&] { ++ended; };
  test::ScriptedPrompts prompts;
  prompts.acceptOtherMessages();
  test::DuringWait during(
      [&] {
        frm_modemstatus* w = ModemStatusWindow();
        return w && w->Label1()->text() == "Hanging up modem";
      },
      [this] { main_->close(); });
  main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
  EXPECT_TRUE(during.done());
  EXPECT_TRUE(RunUntil([&] { return ended > 0; }, 30000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main_);
  EXPECT_EQ(modem_->commandModeInput().substr(heard).find("ATDT"), std::string::npos) << "nothing dialled";
  EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
  frm_main::EndProgram = [] {};
}

// A redial after the far end hung up, the carrier-detect line dropping with
// the call or held on after it (the parameter). The modem answers CONNECT in
// two parts that straddle one of the dial's one-second reads (at several
// delays and split points), or as a number (ATV0 in the dial command): the
// redial connects every time, with no time-out, and the call is up at the
// program and at the modem. Into the modem in command mode go the dial's own
// commands alone (after the hang-up a held line asks for): no hang-up
// command goes into the live call.
class RedialAfterCallLossTest : public DialAfterCallLossTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RedialAfterCallLossTest, ConnectsHoweverTheModemSaysConnect) {
  const bool heldOn = GetParam();
  const struct {
    const char* what;
    int firstMs;  // the echo and the first part of the result code, after the dial
    int splitAt;  // characters of the framed result code in the first part (-1: whole)
    int restMs;   // the rest, after the first part
    bool numbers;
  } cases[] = {
      {"CONNECT split after CONN, across the first read", 500, 6, 900, false},
      {"CONNECT split after its C, across the second read", 1400, 3, 1000, false},
      {"CONNECT split after CONNEC, across the third read", 2600, 8, 700, false},
      {"the number form: 12", 600, -1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dial({}, heldOn);
    if (HasFatalFailure()) return;
    LoseTheCall();
    if (HasFatalFailure()) return;
    const std::size_t heard = modem_->commandModeInput().size();
    sim::ModemSetup next;
    next.dialDelayMs = c.firstMs;
    next.connectSplitAt = c.splitAt;
    next.connectRestMs = c.restMs;
    next.connectCode = 12;
    modem_->setSetup(next);
    link().Timeouts = "10 Sec";
    link().Guard = "0 Sec";
    link().Dial = c.numbers ? "ATV0DT" : "ATDT";
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, "Connection established");
      main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
      ASSERT_EQ(prompts.shown().size(), 1u);
    }
    EXPECT_TRUE(link().Connected);
    EXPECT_FALSE(main_->comm()->CallLost());
    EXPECT_TRUE(main_->comm()->Comctrl().PortOpen());
    ASSERT_NE(ModemStatusWindow(), nullptr);
    EXPECT_EQ(ModemStatusWindow()->cancel()->text(), "Hang Up");
    main_->MDIForm_Activate();
    EXPECT_TRUE(main_->srb_dial()->Value());
    RunUntil([] { return false; }, 500);  // nothing more follows the dial
    EXPECT_TRUE(modem_->callUp());
    EXPECT_TRUE(modem_->onLine());
    const std::string dial = link().Dial.toStdString() + " 555-9876\r";
    EXPECT_EQ(modem_->commandModeInput().substr(heard), (heldOn ? "+++ATH\r" : "") + std::string("AT &F\r") + dial);
    EXPECT_EQ(modem_->escapesTaken(), 0) << "escaped from the call";
  }
}

INSTANTIATE_TEST_SUITE_P(CarrierLine, RedialAfterCallLossTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "HeldOn" : "Dropped"; });

// After a lost call, the carrier-detect line dropping or held on: Retrieve
// Log twice and a start of the monitor each say that the call was lost and
// send nothing (the modem in command mode hears nothing more), and the port
// stays closed. Once the user confirms the Connection Setup (OK), a logger
// put on the port on a cable is read at once.
TEST_F(DialAfterCallLossTest, EveryCommandSaysTheCallWasLostUntilTheConnectionSetupIsConfirmed) {
  for (const bool heldOn : {false, true}) {
    SCOPED_TRACE(heldOn ? "the carrier-detect line held on" : "the carrier dropped");
    Dial({}, heldOn);
    if (HasFatalFailure()) return;
    LoseTheCall();
    if (HasFatalFailure()) return;
    const std::size_t heard = modem_->commandModeInput().size();
    const std::size_t written = modem_->device().requests().size();
    enum class Command { Retrieve, Monitor };
    for (const Command command : {Command::Retrieve, Command::Retrieve, Command::Monitor}) {
      SCOPED_TRACE(command == Command::Retrieve ? "Retrieve Log" : "the monitor");
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, CallLostText());
      if (command == Command::Retrieve) {
        Retrieve();
        EXPECT_EQ(main_->DownloadError, "Comm Port Error");
      } else {
        mnu_Drtmonitor_Click(*main_);
        EXPECT_TRUE(main_->RealTimeWindow.isNull());
      }
      ASSERT_EQ(prompts.shown().size(), 1u);
      EXPECT_EQ(prompts.shown()[0].text, CallLostText());
      EXPECT_FALSE(main_->comm()->Comctrl().PortOpen());
    }
    EXPECT_EQ(modem_->commandModeInput().substr(heard), "");
    EXPECT_EQ(modem_->device().requests().size(), written);
    EXPECT_EQ(DataLogCount(), 0);

    // A logger on a cable in the modem's place, and the Connection Setup
    // confirmed.
    qputenv(PortMap::OverrideVariable,
            QByteArray::number(test::ModemPort) + "=" + QByteArray::fromStdString(direct_.devicePath()));
    main_->mnu_csetup_Click();
    main_->comm()->button("command1")->click();
    EXPECT_FALSE(main_->comm()->isVisible());
    EXPECT_FALSE(main_->comm()->CallLost());
    {
      test::ScriptedPrompts none;
      Retrieve();
      EXPECT_TRUE(none.shown().empty());
    }
    EXPECT_EQ(main_->DownloadError, "");
    ASSERT_EQ(DataLogCount(), 1);
    EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].Series[1].PointList.Count(), 5 * 288);
    EXPECT_EQ(modem_->commandModeInput().substr(heard), "");
  }
}

}  // namespace
}  // namespace zurozi
