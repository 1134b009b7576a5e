// The program ends (its main window closes) while a link command waits on
// the simulated modem or a port that answers late: the auto-dialer's dial and
// the communication settings window's Connect, Hang up and port scan. A dial
// is stopped and a hang-up runs to its end before the program ends (the call
// ends with it); each command stops at its next wait without touching the
// windows, which go once it is off the stack; other commands started during
// the wait only beep.
#include "modem_fixture.h"

#include "core/paths.h"
#include "core/ui/frm_main.h"
#include "link/modemdialogue.h"
#include "link/ui/autodialer.h"
#include "logger/ui/loggerinstall.h"
#include "platform/beep.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"
#include "sim/instrument.h"
#include "support/during_wait.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

namespace zurozi {
namespace {

class LinkWaitsTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    SetSettingsFilePaths(ProgramFolder());
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    frm_main::EndProgram = [] {};
  }
  void TearDown() override {
    if (MainForm()) {
      MainForm()->comm()->ClosePort();
      test::DeleteWindowsAndMain(MainForm());
    }
    comm_ = nullptr;
    Comm::ListEditor = editor_;
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }
  // The main window, on the modem's port, dialling "555-0101" for entry 0.
  void startMain(const sim::ModemSetup& modem) {
    startModem(modem);
    main_ = Main(QString());
    comm_ = main_->comm();
    link().Port = test::ModemPort;
    link().Timeouts = "60 Sec";
    link().Numdials = 1;
    auto& phones = CurrentSettings().PhoneList;
    phones.fill(QString());
    phones[0] = "555-0101 ~$site one$~ ++now";
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      text = "555-0101";
      index = 0;
    };
  }
  // The communication window's three modem commands, each refused with a
  // beep while another exchange on the port waits; nothing is written.
  void otherCommandsOnlyBeep() {
    const int beeps = BeepCount();
    const std::size_t sent = written().size();
    comm_->scd_connect_Click();
    comm_->scd_hangup_Click();
    comm_->cmd_detect_Click();
    EXPECT_EQ(BeepCount(), beeps + 3);
    EXPECT_EQ(written().size(), sent);
  }
  // Ends the program. A dial under way is stopped and a hang-up under way
  // runs to its end first, so that the call the program made ends with it;
  // the main window stays until the waiting command returns.
  void endProgram() { main_->close(); }
  // After the command returned: the program is ending (at once, or once the
  // hang-up that held the exit back has ended), and the windows go at the
  // next deferred deletion.
  void expectGoneOnceOffTheStack(QPointer<frm_main> main) {
    EXPECT_TRUE(main);  // nothing deleted it under the waiting command
    QElapsedTimer t;
    t.start();
    // A close made again after the hang-up may unload the window and delete
    // it within one turn of the loop.
    while (main && !IsClosing(main) && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(!main || IsClosing(main));
    EXPECT_FALSE(link().Connected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main);
    main_ = nullptr;
    comm_ = nullptr;
  }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  sim::SimInstrument quiet_;  // answers nothing (see the port scan case)
  frm_main* main_ = nullptr;
  decltype(Comm::ListEditor) editor_ = Comm::ListEditor;
};

TEST_F(LinkWaitsTest, TheAutoDialerStopsWhenTheProgramEndsDuringADial) {
  sim::ModemSetup silence;
  silence.outcome = sim::DialOutcome::Silence;  // the dial is never answered
  startMain(silence);
  link().AutoDialOn = true;
  ASSERT_TRUE(QDir().mkpath(CurrentSettings().LogFolder));
  AutoDialer* dialer = InstallAutoDialer(*main_);
  dialer->CommandLine = [] { return QStringLiteral("-autodial"); };
  int downloads = 0, ended = 0;
  dialer->RunDownload = [&] { ++downloads; };
  dialer->EndProgram = [&] { ++ended; };
  const QPointer<AutoDialer> alive(dialer);
  const QPointer<frm_main> main(main_);
  test::ScriptedPrompts prompts;  // no box
  test::DuringWait during([&] { return written().size() >= 2; },
                          [&] {
                            otherCommandsOnlyBeep();
                            dialer->tmr_AutoDialer_Timer();  // a tick during the dial starts nothing
                            EXPECT_EQ(written().size(), 2u);
                            endProgram();
                          });
  dialer->tmr_AutoDialer_Timer();
  ASSERT_TRUE(during.done());
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(link().AutoDialOn);  // the run is not complete: no report, no settings written
  EXPECT_FALSE(QFile::exists(CurrentSettings().LogFolder + "/" + AutoDialReportName));
  expectGoneOnceOffTheStack(main);
  EXPECT_FALSE(alive);
}

TEST_F(LinkWaitsTest, CommunicationCommandsStopWhenTheProgramEndsDuringTheirWaits) {
  // Ports 1 to 16 for the scan: 1 a device that never answers, the rest
  // without a device.
  quiet_.injectFault(sim::SimFault::NoReply, 1000);
  watch(quiet_.device());
  const auto scanPorts = [&] {
    QByteArray ports = "1=" + QByteArray::fromStdString(quiet_.devicePath());
    for (int p = 2; p <= 16; ++p) ports += "," + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
    qputenv(PortMap::OverrideVariable, ports);
  };
  sim::ModemSetup silence;
  silence.outcome = sim::DialOutcome::Silence;
  bool hanging = false;
  const struct {
    const char* name;
    sim::ModemSetup modem;
    std::function<void(test::ScriptedPrompts&)> before;  // sets the scene
    std::function<bool()> waiting;                       // the command waits
    std::function<void()> command;
  } cases[] = {
      {"Connect: the dial waits for the modem", silence,
       [&](test::ScriptedPrompts&) { comm_->show(); },  // the window's boxes hold the modem strings
       [&] { return written().size() >= 2; }, [&] { comm_->scd_connect_Click(); }},
      {"Hang up: the guard time before the escape", {},
       [&](test::ScriptedPrompts& prompts) {
         ASSERT_EQ(comm_->Connect(0), connectresult::Connected);
         comm_->show();  // the window's boxes hold the modem strings the hang-up runs to its end with
         prompts.answer(mb::Ok, "Modem Disconnected");
         hanging = true;
       },
       [&] { return hanging; }, [&] { comm_->scd_hangup_Click(); }},
      {"Detect: the scan waits on a silent port", {},
       [&](test::ScriptedPrompts& prompts) {
         scanPorts();
         prompts.answer(mb::Yes, "This operation may take several minutes");
       },
       [&] { return quiet_.identifyRequests() > 0; }, [&] { comm_->cmd_detect_Click(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hanging = false;
    startMain(c.modem);
    test::ScriptedPrompts prompts;
    c.before(prompts);
    const QPointer<frm_main> main(main_);
    test::DuringWait during(c.waiting, [&] {
      otherCommandsOnlyBeep();
      endProgram();
    });
    c.command();
    ASSERT_TRUE(during.done());
    expectGoneOnceOffTheStack(main);
  }
}

// "Real Time Monitor" clicked while a dial waits for the modem: a beep, and
// nothing of the monitor's start happens (the mode stays off, the port is
// neither reopened nor closed), so the call still goes through.
TEST_F(LinkWaitsTest, TheMonitorClickedDuringADialIsRefusedAndTheCallGoesThrough) {
  const struct {
    const char* name;
    std::function<void()> dial;
  } cases[] = {
      {"the window's Connect", [&] { comm_->scd_connect_Click(); }},
      {"the toolbar's dial button", [&] { main_->toolbarButton("srb_dial")->setValue(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startMain({});
    comm_->show();
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Connection established");
    const int beeps = BeepCount();
    test::DuringWait during([&] { return written().size() >= 2; },
                            [&] {
                              mnu_Drtmonitor_Click(*main_);
                              EXPECT_EQ(BeepCount(), beeps + 1);
                              EXPECT_FALSE(main_->RealTimeModeON);
                              EXPECT_FALSE(main_->toolbarButton("srb_RT")->Value());
                              EXPECT_EQ(main_->menuItem("mnu_Drtmonitor")->text(), "Real Time Monitor ON");
                              EXPECT_TRUE(comm_->Comctrl().PortOpen());
                            });
    c.dial();
    ASSERT_TRUE(during.done());
    EXPECT_TRUE(link().Connected);
    EXPECT_TRUE(comm_->Comctrl().PortOpen());
    EXPECT_FALSE(main_->RealTimeModeON);
    link().Connected = false;
    comm_->ClosePort();
    test::DeleteWindowsAndMain(main_);
    comm_ = nullptr;  // went with the main window; the next case starts afresh
    main_ = nullptr;
  }
}

}  // namespace
}  // namespace zurozi
