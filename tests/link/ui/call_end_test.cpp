// How a telephone call ends, through the real windows on the real clock: the
// simulated modem (its carrier handed to the port layer, see
// modem_fixture.h) relays the call to a simulated instrument. It keeps a call
// up when the port closes (a modem set to ignore DTR) and passes an "ATH"
// sent while it is on line to the far end as data, so only the escape code,
// the guard times and "ATH" end a call the program made. The far end may
// hang up, and the modem may end a dial with NO ANSWER or ERROR or say
// CONNECT without raising its carrier-detect line. A modem set to hold its
// carrier-detect line on is played by holding the seam on.
#include "modem_fixture.h"

#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/decoder_test_support.h"
#include "download/ui/frm_dwnstatus.h"
#include "link/linktexts.h"
#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
#include "platform/ribbonbutton.h"
#include "sim/instrument.h"
#include "sim/linewrites.h"
#include "sim/memoryserver.h"
#include "support/during_wait.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace zurozi {
namespace {

using sim::DialOutcome;
using sim::ModemSetup;

const std::string kAttn = "AT &F\r", kDial = "ATDT 555-0101 \r";

using test::RunUntil;

class CallEndTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    setMonotonicClock(nullptr);  // the real clock: nothing stands still
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    editor_ = Comm::ListEditor;
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      text = "555-0101 ~$pump station$~";
      index = 0;
    };
  }
  void TearDown() override {
    Comm::ListEditor = editor_;
    if (MainForm()) {
      MainForm()->comm()->ClosePort();
      test::CloseTestMainWindow();
    }
    ShowModemStatus({}, {}, {}, statusmode::Close);
    DataLogs().Reset();
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }
  // The main window on the modem's port; the modem relays the call to a
  // simulated instrument with a logged session.
  void startMain(const ModemSetup& setup) {
    startModem(setup);
    ASSERT_TRUE(instrument_.ok());
    ASSERT_TRUE(modem_->relayTo(instrument_.devicePath()));
    main_ = test::StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    comm_ = main_->comm();
    link().Port = test::ModemPort;
    link().Timeouts = "60 Sec";
    auto& phones = CurrentSettings().PhoneList;
    phones.fill(QString());
    phones[0] = "555-0101 ~$pump station$~";
  }
  void dial() {
    ASSERT_EQ(comm_->Connect(0), connectresult::Connected);
    ASSERT_TRUE(modem_->carrier());
  }
  frm_main* main_ = nullptr;
  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  Comm::ListEditorFn editor_;
  sim::SimInstrument instrument_{[] {
    sim::InstrumentSetup s;
    s.model = 50;
    s.tag = 3;
    s.logger = false;
    return s;
  }()};
};

// File > Exit while connected: the hang-up runs as Hang Up runs it, the
// status window saying so, and only then does the program end. A second
// Exit meanwhile is refused (the hang-up is not started twice); a modem that
// answers nothing holds the exit no longer than the hang-up's waits, and the
// user is told what failed, that the call may still be up and what to do.
TEST_F(CallEndTest, ExitWhileConnectedHangsUpBeforeTheProgramEnds) {
  ModemSetup mute, deafToHangUp;
  mute.escapeOk = false;
  mute.hangupOk = false;
  deafToHangUp.hangupOk = false;
  const struct {
    const char* what;
    ModemSetup setup;
    const char* title;  // of the box expected at the end; null: none
    const char* box;
  } cases[] = {
      {"the modem answers", {}, nullptr, nullptr},
      {"the modem answers nothing", mute, "Escape Code Failed",
       "Could not hang up: the modem did not respond OK to the Escape code, so the call may still be up. Hang up "
       "the modem, or switch it off."},
      {"the modem takes the escape code only", deafToHangUp, "Hang Up Failed",
       "Could not disconnect. Modem did not respond OK from the Hang Up string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startMain(c.setup);
    dial();
    int ended = 0;
    frm_main::EndProgram = [&] { ++ended; };
    test::ScriptedPrompts prompts;
    if (c.box) prompts.answer(mb::Ok, c.box);
    const std::size_t before = written().size();
    // While the hang-up waits: the status window says so, and Exit again.
    test::DuringWait during(
        [&] {
          frm_modemstatus* w = ModemStatusWindow();
          return w && w->Label1()->text() == "Hanging up modem" && Forms::Host(w)->isVisible();
        },
        [&] {
          main_->menuItem(QStringLiteral("mnu_fexit"))->trigger();
          EXPECT_EQ(ended, 0);
        });
    QElapsedTimer t;
    t.start();
    main_->menuItem(QStringLiteral("mnu_fexit"))->trigger();
    ASSERT_TRUE(RunUntil([&] { return ended > 0; }, 30000));
    EXPECT_LT(t.elapsed(), 15000);  // two guard times and the hang-up's wait
    EXPECT_TRUE(during.done());
    if (c.box) {
      ASSERT_EQ(prompts.shown().size(), 1u);
      EXPECT_EQ(prompts.shown()[0].title, c.title);
      EXPECT_EQ(prompts.shown()[0].text, c.box);
    }
    const auto sent = written();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before], "+++");
    EXPECT_EQ(sent[before + 1], "ATH\r");
    EXPECT_FALSE(modem_->callUp());
    EXPECT_EQ(ended, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frm_main::EndProgram = [] {};
  }
}

// The dial's final results end it at once with their own words; a CONNECT
// whose carrier-detect line does not follow, within the time-out or at its
// very end (the carrier then has its while to follow past the time-out), is
// told with what to check and hung up with the escape code first (an "ATH"
// alone would go to the far end as data and keep the call).
TEST_F(CallEndTest, DialResultsEndTheDialWithTheirOwnWords) {
  ModemSetup noAnswer, refused, noDcd, noDcdLate;
  noAnswer.outcome = DialOutcome::NoAnswer;
  refused.outcome = DialOutcome::Error;
  noDcd.raisesCarrier = false;
  noDcdLate = noDcd;
  noDcdLate.dialDelayMs = 2600;
  const struct {
    const char* what;
    ModemSetup setup;
    const char* timeouts;
    int result;
    const char* title;
    const char* words;
    std::vector<std::string> written;
  } cases[] = {
      {"NO ANSWER", noAnswer, "60 Sec", connectresult::NoAnswer, "No Answer", "remote modem did not answer",
       {kAttn, kDial}},
      {"ERROR to the dial", refused, "60 Sec", connectresult::DialRefused, "Dial Refused",
       "modem refused the dial command", {kAttn, kDial}},
      {"CONNECT without carrier detect", noDcd, "60 Sec", connectresult::NoCarrierDetect, "No Carrier Detect",
       "carrier-detect line did not follow", {kAttn, kDial, "+++", "ATH\r"}},
      {"CONNECT without carrier detect at the time-out", noDcdLate, "3 Sec", connectresult::NoCarrierDetect,
       "No Carrier Detect", "AT&C1", {kAttn, kDial, "+++", "ATH\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startMain(c.setup);
    link().Timeouts = c.timeouts;
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, c.words);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(comm_->Connect(-1), c.result);
    // At most the initialisation's second, the time-out, once CONNECT came
    // the carrier's 3 s to follow, two guard times and the hang-up's 2 s.
    EXPECT_LT(t.elapsed(), 15000);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, c.title);
    modem_->device().waitForRequests(c.written.size(), 10000);
    EXPECT_EQ(written(), c.written);
    EXPECT_FALSE(modem_->callUp());
    EXPECT_FALSE(link().Connected);
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    EXPECT_EQ(ModemStatusWindow(), nullptr);
    test::CloseTestMainWindow();
  }
}

// A call lost while idle (the far end hangs up: NO CARRIER and the carrier
// gone; or the modem says NO CARRIER alone): the call state and the status
// window follow at once, the port is freed, and the next Retrieve Log says
// that the telephone connection was lost; it asks nothing of the line, and
// the record of the lost call stands.
TEST_F(CallEndTest, ALostCallIsNoticedAndTheNextCommandSaysSo) {
  const struct {
    const char* what;
    std::function<void(sim::SimModem&)> lose;
  } cases[] = {
      {"the far end hangs up", [](sim::SimModem& m) { m.dropCallAfter(300); }},
      {"the modem says NO CARRIER", [](sim::SimModem& m) {
         const std::string words = "\r\nNO CARRIER\r\n";
         m.device().sendUnasked(sim::Bytes(words.begin(), words.end()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startMain({});
    dial();
    ASSERT_NE(ModemStatusWindow(), nullptr);
    EXPECT_EQ(ModemStatusWindow()->cancel()->text(), "Hang Up");
    main_->MDIForm_Activate();
    EXPECT_TRUE(main_->srb_dial()->Value());
    c.lose(*modem_);
    EXPECT_TRUE(RunUntil([&] { return !link().Connected; }, 3000));
    EXPECT_EQ(ModemStatusWindow(), nullptr);
    EXPECT_FALSE(main_->srb_dial()->Value());  // let up, with no hang-up after it
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    // Another port or connection type is no longer the call's: nothing to say
    // there.
    EXPECT_TRUE(comm_->CallLost());
    link().Port = test::ModemPort + 1;
    EXPECT_FALSE(comm_->CallLost());
    link().Port = test::ModemPort;
    link().RS485AdaptorInUse = !link().RS485AdaptorInUse;
    EXPECT_FALSE(comm_->CallLost());
    link().RS485AdaptorInUse = !link().RS485AdaptorInUse;
    const std::size_t before = written().size();
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, CallLostText());
      main_->DownloadError.clear();
      main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
      EXPECT_TRUE(RunUntil([&] { return prompts.pending() == 0 && main_->menuItem("mnu_dlog")->isEnabled(); },
                           20000));
      ASSERT_EQ(prompts.shown().size(), 1u);
      EXPECT_EQ(prompts.shown()[0].text, CallLostText());
    }
    EXPECT_EQ(written().size(), before);
    EXPECT_TRUE(comm_->CallLost());
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    test::CloseTestMainWindow();
  }
}

// The far end hangs up while the "Connection established" box of a dial
// from the toolbar's dial button is open: the carrier drops, or the modem
// says NO CARRIER with its carrier-detect line held on. The call is watched
// from CONNECT on, so when the box closes the call is over: the call state,
// the status window, the dial button and the port. The next command (Retrieve
// Log, or Hang up) sends nothing into the modem and says so.
TEST_F(CallEndTest, ACallLostWhileTheConnectedBoxIsOpenIsOverWhenItCloses) {
  const struct {
    const char* what;
    bool heldOn;
    bool hangUpNext;
  } cases[] = {
      {"the carrier drops; Retrieve Log next", false, false},
      {"the carrier-detect line held on; Retrieve Log next", true, false},
      {"the carrier drops; Hang up next", false, true},
      {"the carrier-detect line held on; Hang up next", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startMain({});
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, "Connection established").whileShown([&] {
        if (c.heldOn) holdCarrierOn();
        modem_->dropCall();
        RunUntil([&] { return !link().Connected; }, 3000);
      });
      main_->srb_dial()->setValue(true);
      ASSERT_EQ(prompts.shown().size(), 1u);
    }
    EXPECT_FALSE(modem_->callUp());
    EXPECT_FALSE(link().Connected);
    EXPECT_EQ(ModemStatusWindow(), nullptr);
    EXPECT_FALSE(main_->srb_dial()->Value());
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    EXPECT_TRUE(comm_->CallLost());

    sim::LineWrites sent(modem_->device());
    {
      test::ScriptedPrompts prompts;
      if (c.hangUpNext) {
        prompts.answer(mb::Ok, "Cannot hang up becuase the Modem is currently not connected");
        main_->menuItem(QStringLiteral("mnu_chang"))->trigger();
      } else {
        prompts.answer(mb::Ok, CallLostText());
        main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
        EXPECT_TRUE(RunUntil([&] { return prompts.pending() == 0 && main_->menuItem("mnu_dlog")->isEnabled(); },
                             20000));
      }
      EXPECT_EQ(prompts.shown().size(), 1u);
    }
    EXPECT_EQ(sent.bytes(), 0u);
    EXPECT_EQ(modem_->escapesTaken(), 0);
    EXPECT_TRUE(comm_->CallLost());
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    EXPECT_FALSE(link().Connected);
    // Hang up again: still nothing to hang up, nothing sent.
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, "Cannot hang up becuase the Modem is currently not connected");
      main_->menuItem(QStringLiteral("mnu_chang"))->trigger();
      EXPECT_EQ(prompts.shown().size(), 1u);
    }
    EXPECT_EQ(sent.bytes(), 0u);
    EXPECT_EQ(modem_->escapesTaken(), 0);
    test::CloseTestMainWindow();
  }
}

// File > Exit at the "Connection established" box: once the box has closed
// the program hangs up the call it made with the escape code first (an
// "ATH" alone would go to the far end as data and leave the modem on line),
// then ends.
TEST_F(CallEndTest, ExitAtTheConnectedBoxHangsUpBeforeTheProgramEnds) {
  startMain({});
  int ended = 0;
  frm_main::EndProgram = [&] { ++ended; };
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Connection established").whileShown([&] {
    main_->menuItem(QStringLiteral("mnu_fexit"))->trigger();
  });
  main_->srb_dial()->setValue(true);
  ASSERT_TRUE(RunUntil([&] { return ended > 0; }, 30000));
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(modem_->callUp());
  const auto taken = modem_->taken();
  ASSERT_GE(taken.size(), 2u);
  EXPECT_EQ(taken[taken.size() - 2], "+++");
  EXPECT_EQ(taken.back(), "ATH\r");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  frm_main::EndProgram = [] {};
}

// A modem call on the port of the Bluetooth connection type: the Bluetooth
// button and the settings window's OK (a new baud rate, which would close a
// Bluetooth link) leave it alone, since closing its port would leave the
// modem on line; only Hang up ends it.
TEST_F(CallEndTest, TheBluetoothCommandsLeaveAModemCallOnItsPortAlone) {
  startMain({});
  link().BTAdaptorInUse = true;
  dial();
  sim::LineWrites sent(modem_->device());
  {
    test::ScriptedPrompts none;  // a beep, and the button back up
    main_->srb_BTConnect()->setValue(true);
    EXPECT_TRUE(none.shown().empty());
  }
  EXPECT_FALSE(main_->srb_BTConnect()->Value());
  comm_->Form_Activate();
  link().baud = link().baud == 3 ? 4 : 3;
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "will disconnect the Bluetooth");
    comm_->Command1_Click();
  }
  EXPECT_EQ(sent.bytes(), 0u);
  EXPECT_TRUE(link().Connected);
  EXPECT_TRUE(comm_->Comctrl().PortOpen());
  EXPECT_TRUE(modem_->callUp());
  EXPECT_EQ(modem_->escapesTaken(), 0);
}

// Hang Up in the status window while a retrieval runs over the call: a box
// says that the retrieval uses the call and that Cancel ends it first; the
// call stays up and the retrieval goes on.
TEST_F(CallEndTest, HangUpDuringARetrievalSaysCancelEndsItFirst) {
  const sim::DeclaredSession session = test::SampleSession(
      2000, test::At(2026, 3, 2, 6, 0, 0), 8, [](int i) { return std::uint16_t(12000 + 40 * (i % 50)); });
  sim::SessionImageBuilder builder;
  builder.Add(session);
  const std::vector<std::uint8_t> image = builder.Build();
  const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
  sim::MemoryServer memory(sim::SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 2000), image);
  instrument_.setFallback(memory.responder());
  instrument_.device().setLineRate(28800);
  startMain({});
  dial();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "A retrieval is using the call. Press Cancel").acceptOtherMessages();
  main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
  ASSERT_TRUE(RunUntil([&] { return memory.blockAddresses().size() >= 2; }, 30000));
  const std::size_t before = written().size();
  ModemStatusWindow()->cancel()->click();
  ASSERT_GE(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].title, "Call In Use");
  EXPECT_TRUE(modem_->carrier());
  EXPECT_TRUE(link().Connected);
  EXPECT_EQ(modem_->escapesTaken(), 0);
  const std::size_t blocks = memory.blockAddresses().size();
  EXPECT_TRUE(RunUntil([&] { return memory.blockAddresses().size() > blocks; }, 10000));  // it goes on
  EXPECT_GT(written().size(), before);
  main_->findChild<frm_dwnStatus*>("frm_dwnStatus")->cmd_cancel()->click();
  RunUntil([&] { return main_->menuItem("mnu_dlog")->isEnabled(); }, 30000);
}

}  // namespace
}  // namespace zurozi
