// The Hayes modem dialogue of the communication settings window and the
// modem status window, through the real port to the simulated modem (see
// modem_fixture.h for the carrier seam and the clock).
#include "modem_fixture.h"

#include "core/errors.h"
#include "link/linktexts.h"
#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
#include "core/ui/frm_main.h"
#include "platform/beep.h"
#include "platform/commerrors.h"
#include "platform/forms.h"
#include "platform/twips.h"
#include "platform/waitguard.h"
#include "support/during_wait.h"
#include "support/file_size_limit.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zurozi {
namespace {

using sim::DialOutcome;
using sim::ModemSetup;

class ModemTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    comm_ = &window_;
  }
  Comm window_;
};

TEST_F(ModemTest, EachModemAnswerGivesItsResultAndTheExactCommands) {
  struct Case {
    const char* what;
    ModemSetup setup;
    int result;
    std::vector<std::string> written;
  };
  const std::string attn = "AT &F\r", dial = "ATDT 555-9876   \r";
  ModemSetup busy, noTone, noCarrier, silence, deaf, error;
  busy.outcome = DialOutcome::Busy;
  noTone.outcome = DialOutcome::NoDialtone;
  noCarrier.outcome = DialOutcome::NoCarrier;
  silence.outcome = DialOutcome::Silence;
  deaf.silent = true;
  error.errorOn = "&F";
  const Case cases[] = {
      {"busy", busy, connectresult::Busy, {attn, dial}},
      {"no dial tone", noTone, connectresult::NoDialtone, {attn, dial}},
      {"no carrier", noCarrier, connectresult::NoCarrier, {attn, dial}},
      {"time-out", silence, connectresult::Timeout, {attn, dial, "ATH\r"}},
      {"modem not answering", deaf, connectresult::NotOk, {attn}},
      {"error to the init string", error, connectresult::AttnError, {attn}},
  };
  for (const Case& c : cases) {
    startModem(c.setup);
    link().Connected = true;  // every failure clears it
    EXPECT_EQ(window_.Connect(3), c.result) << c.what;
    // The last command may still be on its way to the modem when the port closes.
    modem_->device().waitForRequests(c.written.size(), 10000);
    EXPECT_EQ(written(), c.written) << c.what;
    EXPECT_FALSE(link().Connected) << c.what;
    EXPECT_FALSE(window_.Comctrl().PortOpen()) << c.what;
    EXPECT_EQ(window_.Comctrl().InputMode(), InputModes::Binary) << c.what;
    EXPECT_EQ(ModemStatusWindow(), nullptr) << c.what;
  }
}

TEST_F(ModemTest, ConnectsHoldsTheCallForExchangesAndHangsUp) {
  modem_->setFarEnd(sim::IdentifyingFarEnd(40, 12));
  EXPECT_EQ(window_.Connect(3), connectresult::Connected);
  EXPECT_EQ(modem_->lastDialled(), "555-9876   ");
  EXPECT_TRUE(link().Connected);
  EXPECT_TRUE(window_.Comctrl().PortOpen());
  EXPECT_EQ(window_.Comctrl().InputMode(), InputModes::Binary);
  ASSERT_NE(ModemStatusWindow(), nullptr);
  EXPECT_EQ(ModemStatusWindow()->Label1()->text(), "Connected to 555-9876   ~$dial this site$~ at ++23:30");
  EXPECT_EQ(ModemStatusWindow()->cancel()->text(), "Hang Up");
  // While an operation holds the port over the call (a retrieval), the
  // status window's Hang Up says so and does nothing more.
  {
    const PortHold retrieval(&window_.Comctrl(), this);
    ASSERT_TRUE(retrieval);
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "A retrieval is using the call");
    ModemStatusWindow()->cancel()->click();
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(written().size(), 2u);  // the init string and the dial
    EXPECT_TRUE(link().Connected);
    EXPECT_TRUE(window_.Comctrl().PortOpen());
  }

  // The call carries the instrument exchanges: the port is not reopened.
  EXPECT_EQ(window_.Initialize(), initresult::ModemConnected);
  EXPECT_TRUE(window_.PortReady(initresult::ModemConnected));
  InstrumentIdentity id;
  EXPECT_EQ(window_.IdentifyInstrument(id, 2000), 1);
  EXPECT_EQ(id.Model, 40);
  EXPECT_EQ(window_.shutdown(), shutresult::ModemConnected);
  EXPECT_TRUE(window_.Comctrl().PortOpen());
  EXPECT_EQ(window_.Connect(3), connectresult::PortOpen);  // the call stays
  EXPECT_TRUE(window_.Comctrl().PortOpen());

  const std::size_t before = written().size();
  EXPECT_EQ(window_.Hanger(-1), hangresult::Disconnected);
  const auto all = written();
  ASSERT_GE(all.size(), before + 2);
  EXPECT_EQ(all[all.size() - 2], "+++");
  EXPECT_EQ(all.back(), "ATH\r");
  EXPECT_FALSE(link().Connected);
  EXPECT_FALSE(modem_->carrier());
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(ModemStatusWindow(), nullptr);
}

// The modem takes "+++" as its escape code only with a guard time of silence
// before and after it: bytes just before make it data, a command just after
// cancels it, and either way the call stays up. The program's two guard waits
// (2500 ms each for "2 Sec") are what keep the silence; the simulated modem
// asks for a guard far shorter, in real time, than the scaled waits give.
TEST_F(ModemTest, TheEscapeCodeHasTheGuardTimeOfSilenceOnBothSides) {
  ModemSetup setup;
  setup.guardMs = 60;
  startModem(setup);
  modem_->setFarEnd([](std::span<const std::uint8_t> pending) { return sim::SimAnswer{pending.size(), {}, 0}; });
  link().Guard = "2 Sec";
  ASSERT_EQ(window_.Connect(3), connectresult::Connected);
  ASSERT_EQ(window_.Comctrl().Output(QByteArray("data to the far end")), 0);  // right before the hang-up
  EXPECT_EQ(window_.Hanger(-1), hangresult::Disconnected);
  EXPECT_EQ(modem_->escapesTaken(), 1);
  EXPECT_EQ(modem_->escapesCancelled(), 0);
  EXPECT_FALSE(modem_->carrier());
  EXPECT_FALSE(link().Connected);
}

TEST_F(ModemTest, HangUpWithoutCarrierAndWithAFailingModem) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "currently not connected");
  link().Connected = true;
  EXPECT_EQ(window_.Hanger(0), hangresult::NotConnected);
  EXPECT_FALSE(link().Connected);
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_TRUE(written().empty());

  // The escape code unanswered, the hang-up answered: disconnected all the same.
  ModemSetup noEscape;
  noEscape.escapeOk = false;
  startModem(noEscape);
  ASSERT_EQ(window_.Connect(3), 0);
  prompts.answer(mb::Ok, "from the Escape code").answer(mb::Ok, "Modem Disconnected");
  EXPECT_EQ(window_.Hanger(0), hangresult::Disconnected);
  EXPECT_FALSE(link().Connected);

  // Neither answered: the port closes all the same, and a closed port (its
  // DTR dropped) carries no call, so the next command opens the port afresh.
  ModemSetup deaf = noEscape;
  deaf.hangupOk = false;
  startModem(deaf);
  ASSERT_EQ(window_.Connect(3), 0);
  EXPECT_EQ(window_.Hanger(-1), hangresult::EscapeAndHangupFailed);
  EXPECT_FALSE(link().Connected);
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(window_.Initialize(), 0);
  ASSERT_NE(ModemStatusWindow(), nullptr);
  EXPECT_EQ(ModemStatusWindow()->Label1()->text(), "Failed Hang up");
  ShowModemStatus({}, {}, {}, statusmode::Close);
}

TEST_F(ModemTest, CancelFromTheStatusWindowStopsTheDial) {
  ModemSetup silence;
  silence.outcome = DialOutcome::Silence;
  startModem(silence);
  link().Timeouts = "60 Sec";
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Connection Canceled");
  // Once the number is dialled, the user presses the window's Cancel.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (written().size() < 2 || !ModemStatusWindow()) return;
    press.stop();
    EXPECT_EQ(ModemStatusWindow()->cancel()->text(), "Cancel");
    EXPECT_EQ(ModemStatusWindow()->Label1()->text(), "Dialing: 555-9876   ");
    ModemStatusWindow()->cancel()->click();
  });
  press.start(5);
  EXPECT_EQ(window_.Connect(3), connectresult::Cancelled);
  EXPECT_EQ(written().back(), "ATH\r");  // the quick hang-up: the command alone, no escape
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_FALSE(link().Connected);
  EXPECT_EQ(ModemStatusWindow(), nullptr);
}

TEST_F(ModemTest, OtherCommandsOnThePortDuringADialOnlyBeep) {
  ModemSetup silence;
  silence.outcome = DialOutcome::Silence;  // the modem answers the dial late: never
  startModem(silence);
  link().Timeouts = "60 Sec";
  const auto editor = Comm::ListEditor;
  Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                        const QString&, bool) {
    text = "555-9876";
    index = 0;
  };
  link().USBAdaptorInUse = true;  // a typed port number
  window_.show();                 // the window's boxes hold the modem strings
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Connection Canceled");
  const int beeps = BeepCount();
  std::size_t sent = 0;
  // While the dial waits: Connect again, Hang up and the port scan are
  // refused; then the status window's Cancel, which is meant to break in.
  test::DuringWait others([&] { return written().size() >= 2 && ModemStatusWindow(); },
                          [&] {
                            sent = written().size();
                            window_.scd_connect_Click();
                            window_.scd_hangup_Click();
                            window_.cmd_detect_Click();
                            EXPECT_EQ(written().size(), sent);
                            ModemStatusWindow()->cancel()->click();
                          });
  window_.scd_connect_Click();
  Comm::ListEditor = editor;
  window_.hide();
  ASSERT_TRUE(others.done());
  EXPECT_EQ(BeepCount(), beeps + 3);
  EXPECT_EQ(written().back(), "ATH\r");
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(ModemStatusWindow(), nullptr);
}

TEST_F(ModemTest, StatusCountsDownTheSecondsLeft) {
  ModemSetup silence;
  silence.outcome = DialOutcome::Silence;
  startModem(silence);
  QStringList seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (ModemStatusWindow() && !seen.contains(ModemStatusWindow()->Label2()->text()))
      seen << ModemStatusWindow()->Label2()->text();
  });
  watch.start(1);
  EXPECT_EQ(window_.Connect(3), connectresult::Timeout);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.first(), "Timeout: 3 Sec");
  // Two blanks between "Timeout:" and a count that has not gone below 0.
  ASSERT_GE(seen.size(), 2);
  EXPECT_TRUE(QRegularExpression("^Timeout:  [0-2] Sec$").match(seen[1]).hasMatch()) << seen[1].toStdString();
}

// A port that another program holds: Dial and Hang up say so, in the words
// of a retrieval and the monitor, and send the modem nothing.
TEST_F(ModemTest, APortAnotherProgramHoldsIsSaidToBeInUse) {
  const int fd = ::open(modem_->devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto release = qScopeGuard([fd] { ::close(fd); });
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as every copy of this program locks the ports it opens
  const std::size_t before = written().size();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "in use by another program").answer(mb::Ok, "in use by another program");
  EXPECT_EQ(window_.Connect(-1), commerr::PortAlreadyOpen);
  EXPECT_EQ(window_.Hanger(0), commerr::PortAlreadyOpen);
  ASSERT_EQ(prompts.shown().size(), 2u);
  const QString error = "Error: 8005(" + commErrorText(commerr::PortAlreadyOpen) + ") occured while trying to ";
  EXPECT_EQ(prompts.shown()[0].text, error + "connect to the remote modem. " + PortHeldElsewhereText());
  EXPECT_EQ(prompts.shown()[1].text, error + "disconnect to the remote modem. " + PortHeldElsewhereText());
  EXPECT_EQ(prompts.shown()[0].title, "System Error");
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(written().size(), before);
}

// Under a file-size limit too small for the port's lock file (ulimit -f 0)
// the port does not open though nobody holds it: Dial and Hang up say why,
// not that it is in use, and send the modem nothing.
TEST_F(ModemTest, APortWhoseLockFileIsPastTheFileSizeLimitSaysSo) {
  const std::size_t before = written().size();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "file-size limit").answer(mb::Ok, "file-size limit");
  int dialled = 0, hungUp = 0;
  ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] {
    dialled = window_.Connect(-1);
    hungUp = window_.Hanger(0);
  }));
  EXPECT_EQ(dialled, err::FileTooLarge);
  EXPECT_EQ(hungUp, err::FileTooLarge);
  ASSERT_EQ(prompts.shown().size(), 2u);
  const QString error = "Error: 27(" + commErrorText(err::FileTooLarge) + ") occured while trying to ";
  EXPECT_EQ(prompts.shown()[0].text, error + "connect to the remote modem. " + PortLockFileText());
  EXPECT_EQ(prompts.shown()[1].text, error + "disconnect to the remote modem. " + PortLockFileText());
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(written().size(), before);
}

TEST_F(ModemTest, RefusalsBeforeDialling) {
  EXPECT_EQ(window_.Connect(69), err::SubscriptOutOfRange);  // no message box
  window_.ClosePort();
  link().HalveneUSBOn = true;
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "USB enabled Instruments\" connection type selected");
  EXPECT_EQ(window_.Connect(-1), connectresult::OwnUsbType);
  link().HalveneUSBOn = false;

  // A carrier already on the line.
  ModemSetup setup;
  startModem(setup);
  ASSERT_EQ(window_.Connect(3), 0);
  window_.ClosePort();
  link().Connected = false;
  EXPECT_EQ(window_.Connect(3), connectresult::AlreadyConnected);
  EXPECT_TRUE(link().Connected);
  EXPECT_TRUE(window_.Comctrl().PortOpen());
  window_.Hanger(-1);

  // The user cancels the list editor: no number, nothing dialled.
  const auto editor = Comm::ListEditor;
  Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                        const QString&, bool) {
    text.clear();
    index = -1;
  };
  const std::size_t before = written().size();
  EXPECT_EQ(window_.Connect(-1), connectresult::NoNumber);
  EXPECT_EQ(written().size(), before);
  Comm::ListEditor = editor;
}

TEST(ModemStatusWindow, PictureIntervalStaysWithinItsRange) {
  EXPECT_EQ(ModemPictureIntervalMs(0, 0, 0), 100);
  EXPECT_EQ(ModemPictureIntervalMs(0.99999, 0.99999, 0.99999), 1998);
  EXPECT_EQ(ModemPictureIntervalMs(0.5, 0.5, 0.5), 450 + 100 + 250);
}

TEST(ModemStatusWindow, ShowsOnceUpdatesAndCloses) {
  ShowModemStatus("a", "b", "Cancel", statusmode::Show);
  frm_modemstatus* w = ModemStatusWindow();
  ASSERT_NE(w, nullptr);
  ShowModemStatus("c", "d", "Hang Up", statusmode::Show);
  EXPECT_EQ(ModemStatusWindow(), w);
  EXPECT_EQ(w->Label1()->text(), "c");
  ShowModemStatus("e", "f", "x", 0);
  EXPECT_EQ(w->Label2()->text(), "f");
  const int before = w->pictureShown();
  w->Timer1_Timer();
  EXPECT_NE(w->pictureShown(), before);
  EXPECT_GE(w->Timer1()->interval(), 100);
  EXPECT_LE(w->Timer1()->interval(), 1998);
  ShowModemStatus({}, {}, {}, statusmode::Close);
  EXPECT_EQ(ModemStatusWindow(), nullptr);
}

// The window stands in the top right corner of the main window's work area,
// 30 twips from its right edge and 15 from its top, whatever the main
// window's size, whichever children opened before it, and as the main window
// changes size.
TEST(ModemStatusWindow, OpensInTheTopRightCornerOfTheWorkArea) {
  test::TestHome home;
  frm_main* main = test::StartTestMainWindow();
  ASSERT_NE(main, nullptr);
  const auto closeMain = qScopeGuard([] { test::CloseTestMainWindow(); });
  QMdiArea* area = main->mdiArea();
  const struct {
    QSize main;
    bool childBefore;  // another child window opened first
  } cases[] = {{{1200, 800}, false}, {{900, 640}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.childBefore ? "after another child" : "first child");
    main->resize(c.main);
    if (c.childBefore) main->AddChild(new QWidget)->show();
    QCoreApplication::processEvents();
    ShowModemStatus("Dialing: 555-9876", "Timeout: 60 Sec", "Cancel", statusmode::Show);
    QCoreApplication::processEvents();
    ASSERT_NE(ModemStatusWindow(), nullptr);
    const QWidget* sub = Forms::Host(ModemStatusWindow());
    ASSERT_NE(sub, ModemStatusWindow());
    EXPECT_TRUE(sub->isVisible());
    const auto expectInCorner = [&] {
      const int inner = area->viewport()->width();
      EXPECT_EQ(sub->x(), inner - sub->width() - TwipsToPixels(30, sub)) << "inner width " << inner;
      EXPECT_EQ(sub->y(), TwipsToPixels(15, sub));
    };
    expectInCorner();
    // The main window made narrower: the window keeps to the corner.
    main->resize(c.main - QSize(150, 0));
    QCoreApplication::processEvents();
    expectInCorner();
    ShowModemStatus({}, {}, {}, statusmode::Close);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace zurozi
