// One owner at a time on the instrument port. While a retrieval, the live
// monitor, a modem dial or the port scan (Detect) has the port, every command
// that would open, close or set it up either beeps and changes nothing (its
// menu item and button locked too, where the owner locks them), or works
// without touching the port (an instrument log file). The owners run on the
// real clock against simulators on pseudo-terminals: port 1 an instrument
// that never answers, port 2 a Quillfin logger, port 3 a modem whose dial is
// never answered.
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "link/ui/comm.h"
#include "link/ui/frm_modemstatus.h"
#include "link/ui/linkcommands.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/loggerinstall.h"
#include "platform/beep.h"
#include "platform/portmap.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"
#include "sim/linewrites.h"
#include "sim/loggersim.h"
#include "sim/modem.h"
#include "sim/simdevice.h"
#include "support/during_wait.h"
#include "support/main_window.h"
#include "support/run_until.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zurozi {
namespace {

enum Owner { Retrieval, Monitor, Dial, Scan, OwnerCount };
constexpr const char* kOwnerNames[] = {"retrieval", "monitor", "dial", "scan"};

// Beep: refused with a beep. Locked: its controls are off, and reached anyway
// it beeps. Works: no beep, the port untouched. Own: the owner's own command
// (how the owner ends), not run as a bystander. Told: refused with a box that
// names what uses the port and how to end it, no beep.
enum Outcome { Beep, Locked, Works, Own, Told };

struct PortState {
  bool open;
  int port;
  QString settings;
  InputModes mode;
  bool operator==(const PortState&) const = default;
};

std::vector<frm_dwnStatus*> OpenDownloadWindows() {
  std::vector<frm_dwnStatus*> out;
  for (frm_dwnStatus* w : MainForm()->findChildren<frm_dwnStatus*>())
    if (!w->closed()) out.push_back(w);
  return out;
}

// Runs the message loop until `done` holds (a minute at most).
bool SpinUntil(const std::function<bool()>& done) { return test::RunUntil(done, 60000); }

class PortOwnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(quiet_.ok() && logger_.ok() && modem_.ok());
    quiet_.setResponder([](std::span<const std::uint8_t> pending) {
      sim::SimAnswer a;  // takes every request, answers none
      a.consumed = pending.size();
      return a;
    });
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    QByteArray ports = "1=" + QByteArray::fromStdString(quiet_.devicePath()) + ",2=" +
                       QByteArray::fromStdString(logger_.devicePath()) + ",3=" +
                       QByteArray::fromStdString(modem_.devicePath());
    for (int p = 4; p <= 16; ++p) ports += "," + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
    qputenv(PortMap::OverrideVariable, ports);
    savedEditor_ = Comm::ListEditor;
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      index = 0;
      text = QStringLiteral("555-1234");
    };
    CurrentDownloadLink() = CommDownloadLink();
    main_ = test::StartTestMainWindow();
    comm_ = main_->comm();
    LinkSettings& link = comm_->cfg();
    link.HalveneUSBOn = link.USBAdaptorInUse = link.BTAdaptorInUse = link.RS485AdaptorInUse = false;
    link.Settings = QStringLiteral("28800,n,8,1");
    link.baud = 5;
    link.Timeouts = QStringLiteral("30 Sec");
    CurrentSettings().ShowSetupOnOpen = false;
    main_->mnu_csetup_Click();  // the communication settings window is open throughout
  }
  void TearDown() override {
    if (comm_) comm_->ClosePort();
    test::CloseTestMainWindow();
    Comm::ListEditor = savedEditor_;
    qputenv(PortMap::OverrideVariable, savedPorts_);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
  }

  PortState portState() {
    CommControl& c = comm_->Comctrl();
    return {c.PortOpen(), c.CommPort(), c.Settings(), c.InputMode()};
  }
  bool controlEnabled(const char* name) const {
    const QString n = QString::fromLatin1(name);
    if (n.startsWith(QLatin1String("srb_"))) return main_->toolbarButton(n)->isEnabled();
    return main_->menuItem(n)->isEnabled();
  }

  struct Command {
    const char* name;
    std::vector<const char*> controls;  // what locks it
    std::function<void()> run;
    std::array<Outcome, OwnerCount> outcome;
  };

  std::vector<Command> commands() {
    frm_main* m = main_;
    Comm* c = comm_;
    auto button = [m](const char* name) { return m->toolbarButton(QString::fromLatin1(name)); };
    return {
        {"Retrieve Log", {"mnu_dlog", "srb_dl"}, [m] { mnu_Dretrieve_Click(*m); }, {Locked, Locked, Beep, Beep}},
        {"Instrument Log", {"mnu_FOintlog", "srb_FilLog"},
         [m] {
           const std::size_t before = OpenDownloadWindows().size();
           m->mnu_FOintlog_Click();
           // Its window asks for the file at its first tick; the dialog is cancelled.
           EXPECT_TRUE(SpinUntil([&] { return OpenDownloadWindows().size() == before; }));
         },
         {Locked, Locked, Works, Works}},
        {"Real Time Monitor", {"mnu_dlog", "srb_RT"}, [m] { mnu_Drtmonitor_Click(*m); }, {Locked, Own, Beep, Beep}},
        {"Dial...", {"mnu_comm", "srb_dial"}, [m] { m->mnu_cdial_Click(); }, {Locked, Locked, Beep, Beep}},
        {"Hang up", {"mnu_comm"}, [m] { m->mnu_chang_Click(); }, {Locked, Locked, Beep, Beep}},
        {"the dial button", {"srb_dial"},
         [button] {
           button("srb_dial")->setValue(true);
           EXPECT_FALSE(button("srb_dial")->Value());
         },
         {Locked, Locked, Beep, Beep}},
        {"Communication Settings OK", {}, [c] { c->button("command1")->click(); }, {Beep, Beep, Beep, Beep}},
        {"Detect", {}, [c] { c->cmd_detect_Click(); }, {Beep, Beep, Beep, Beep}},
        {"the own USB instruments option", {}, [c] { c->chk_HalveneUSB_MouseUp(); }, {Beep, Beep, Beep, Beep}},
        {"Connect", {}, [c] { c->button("scd_connect")->click(); }, {Beep, Beep, Beep, Beep}},
        {"Hang up of the settings window", {}, [c] { c->button("scd_hangup")->click(); }, {Beep, Beep, Beep, Beep}},
        {"Scan for USB Instruments", {},
         [m] {
           QComboBox* list = USBList(*m);
           list->setCurrentIndex(1);
           cmb_USBList_Click(*m);
           EXPECT_EQ(list->currentIndex(), 0);
         },
         {Beep, Beep, Beep, Beep}},
        {"the Bluetooth button pressed", {},
         [button] {
           button("srb_BTConnect")->setValue(true);
           EXPECT_FALSE(button("srb_BTConnect")->Value());
         },
         {Beep, Beep, Beep, Beep}},
        {"the Bluetooth button released", {},
         [button] {
           RibbonButton* b = button("srb_BTConnect");
           {
             const QSignalBlocker quiet(b);  // shown down, as after an earlier link
             b->setValue(true);
           }
           b->setValue(false);
           EXPECT_TRUE(b->Value());
           const QSignalBlocker quiet(b);
           b->setValue(false);
         },
         {Beep, Beep, Beep, Beep}},
        {"the modem status window's button", {},
         [c] {
           ShowModemStatus(QStringLiteral("Connected to 555-1234"), {}, QStringLiteral("Hang Up"), statusmode::Show, c);
           ModemStatusWindow()->cancel()->click();
           ShowModemStatus({}, {}, {}, statusmode::Close, c);
         },
         {Told, Told, Own, Beep}},
    };
  }

  // Every command but the owner's own, while `owner` has the port.
  void runCommandsDuring(Owner owner) {
    SCOPED_TRACE(kOwnerNames[owner]);
    for (const Command& command : commands()) {
      const Outcome expected = command.outcome[owner];
      if (expected == Own) continue;
      SCOPED_TRACE(command.name);
      if (expected == Locked) {
        for (const char* control : command.controls) EXPECT_FALSE(controlEnabled(control)) << control;
      }
      const PortState before = portState();
      const std::size_t windows = OpenDownloadWindows().size();
      const int beeps = BeepCount();
      std::optional<test::ScriptedPrompts> told;
      if (expected == Told) told.emplace().answer(mb::Ok, "is using the call");
      command.run();
      EXPECT_EQ(BeepCount(), beeps + (expected == Works || expected == Told ? 0 : 1));
      if (told) EXPECT_EQ(told->shown().size(), 1u);
      EXPECT_TRUE(portState() == before) << "the port was opened, closed or set up";
      EXPECT_EQ(OpenDownloadWindows().size(), windows);
    }
  }

  sim::SimDevice quiet_;  // answers nothing
  sim::LineWrites toQuiet_{quiet_};  // what the program wrote to it
  sim::SimLogger logger_{[] {
    sim::LoggerSimState s;
    s.header = sim::SampleLoggerHeader();
    return s;
  }()};
  sim::SimModem modem_{[] {
    sim::ModemSetup s;
    s.outcome = sim::DialOutcome::Silence;
    return s;
  }()};
  test::TestHome home_;
  QTemporaryDir noUsb_;
  QByteArray savedPorts_, savedSysfs_;
  Comm::ListEditorFn savedEditor_;
  frm_main* main_ = nullptr;
  Comm* comm_ = nullptr;
};

TEST_F(PortOwnersTest, EveryCommandBeepsOrWorksBesideEachOwnerAndLeavesThePortAlone) {
  // A retrieval from the instrument on port 1, which never answers: it holds
  // the port between its ticks.
  {
    comm_->cfg().Port = 1;
    test::ScriptedPrompts prompts;  // no box, Cancel included
    mnu_Dretrieve_Click(*main_);
    ASSERT_TRUE(SpinUntil([&] { return PortHeldByOperation(&comm_->Comctrl()) && comm_->Comctrl().PortOpen(); }));
    runCommandsDuring(Retrieval);
    ASSERT_EQ(OpenDownloadWindows().size(), 1u);
    OpenDownloadWindows()[0]->cmd_cancel()->click();
    ASSERT_TRUE(SpinUntil([] { return OpenDownloadWindows().empty(); }));
    EXPECT_FALSE(comm_->Comctrl().PortOpen());  // the retrieval closed the port it held
  }
  // The live monitor of the logger on port 2, ended by its Close.
  {
    comm_->cfg().Port = 2;
    test::ScriptedPrompts prompts;
    mnu_Drtmonitor_Click(*main_);
    auto* monitor = qobject_cast<frm_DataPackRT*>(main_->RealTimeWindow.data());
    ASSERT_TRUE(monitor && comm_->Comctrl().PortOpen());
    runCommandsDuring(Monitor);
    const int beeps = BeepCount();
    monitor->cmd_close()->click();
    EXPECT_EQ(BeepCount(), beeps);
    EXPECT_FALSE(main_->RealTimeModeON);
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A dial on port 3 that the modem never completes, ended by the modem
  // status window's Cancel: the one command that works inside the dial.
  {
    comm_->cfg().Port = 3;
    test::ScriptedPrompts prompts;
    prompts.cancelDialog(test::PromptAnswer::Open).answer(mb::Ok, "Connection Canceled");
    auto dialling = [&] {
      for (const auto& r : modem_.device().requests())
        if (std::string(r.begin(), r.end()).find("ATDT") != std::string::npos) return ModemStatusWindow() != nullptr;
      return false;
    };
    int beeps = 0;
    test::DuringWait during(dialling, [&] {
      runCommandsDuring(Dial);
      EXPECT_TRUE(comm_->Comctrl().PortOpen());
      beeps = BeepCount();
      ModemStatusWindow()->cancel()->click();
    });
    main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
    ASSERT_TRUE(during.done());
    EXPECT_EQ(BeepCount(), beeps);
    EXPECT_FALSE(comm_->Comctrl().PortOpen());
    EXPECT_FALSE(comm_->cfg().Connected);
    EXPECT_EQ(prompts.pending(), 0u);
  }
  // Detect, while it waits for an answer on port 1.
  {
    comm_->cfg().Port = 1;
    const std::uint64_t asked = toQuiet_.bytes();
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "This operation may take several minutes")
        .cancelDialog(test::PromptAnswer::Open)
        .answer(mb::Ok, "Communication Scan");
    test::DuringWait during([&] { return toQuiet_.bytes() > asked; }, [&] { runCommandsDuring(Scan); });
    comm_->cmd_detect_Click();
    ASSERT_TRUE(during.done());
    EXPECT_EQ(prompts.pending(), 0u);
  }
  EXPECT_FALSE(PortInUse(&comm_->Comctrl()));
}

}  // namespace
}  // namespace zurozi
