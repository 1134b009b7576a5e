#pragma once
// A modem call to a simulated logger, on the real clock: the simulated modem
// (port 5, see modem_fixture.h; its carrier handed to the port layer's test
// seam, as a pseudo-terminal has no carrier line) relays the call to a
// simulated logger on a pseudo-terminal of its own; a second simulated
// logger sits on a cable at port 6. When the far end hangs up the modem says
// "NO CARRIER" and drops its carrier; a modem set to hold its carrier-detect
// line on (or a line whose DCD lags) is played by holding the seam on.
#include "modem_fixture.h"

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/downloadprotocol.h"
#include "link/linktexts.h"
#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
#include "platform/ribbonbutton.h"
#include "sim/linewrites.h"
#include "sim/loggersim.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>

namespace zurozi::test {

inline constexpr std::int32_t Serial = 66770;
inline constexpr int Block = 128;            // a logger's memory block
inline constexpr int ReplyBytes = Block + 5;  // its reply
inline constexpr int DirectPort = 6;        // a logger on a cable
inline constexpr int BaudOption = 3;        // 9600 bit/s, the line's rate

// When the port the call ran on closes, from its making on: the program has
// seen the call end.
class CallEndSeen {
 public:
  explicit CallEndSeen(CommControl& port)
      : connection_(QObject::connect(&port, &CommControl::Closed, [this] {
          if (at_ == std::chrono::steady_clock::time_point{}) at_ = std::chrono::steady_clock::now();
        })) {}
  ~CallEndSeen() { QObject::disconnect(connection_); }
  CallEndSeen(const CallEndSeen&) = delete;
  CallEndSeen& operator=(const CallEndSeen&) = delete;
  // The first closing; the epoch while none came.
  std::chrono::steady_clock::time_point at() const { return at_; }

 private:
  std::chrono::steady_clock::time_point at_{};
  QMetaObject::Connection connection_;
};

class CallLossTest : public ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    setMonotonicClock(nullptr);  // the real clock
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());  // no USB-serial driver
    editor_ = Comm::ListEditor;
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      text = "555-9876";
      index = 0;
    };
    ASSERT_TRUE(logger_.ok());
    ASSERT_TRUE(direct_.ok());
    for (sim::SimLogger* l : {&logger_, &direct_}) {
      sim::LoggerSimState s = sim::DemoLoggerState(60, 1, 121, 1234, now_);
      s.header[7] = 0x00;
      s.header[8] = 30;
      sim::StartSoThatLogged(s, now_, 5 * 288);
      l->setState(s);
    }
  }
  void TearDown() override {
    Comm::ListEditor = editor_;
    closeMain();
    ShowModemStatus({}, {}, {}, statusmode::Close);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }
  void closeMain() {
    if (!main_) return;
    main_->comm()->ClosePort();
    CloseTestMainWindow();
    main_ = nullptr;
  }

  // The program's main window dials the modem, whose call reaches the logger;
  // `heldOn`: the carrier-detect line stays on whatever becomes of the call.
  void Dial(const sim::ModemSetup& setup, bool heldOn) {
    StartOnModem(setup);
    if (HasFatalFailure()) return;
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Connection established");
    main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
    ASSERT_TRUE(modem_->carrier());
    main_->MDIForm_Activate();  // the dial button shows the call
    ASSERT_TRUE(main_->srb_dial()->Value());
    if (heldOn) holdCarrierOn();
  }

  // As Dial, but the modem's call is up before the program opens its port
  // (brought up without a dial) and the program takes the call it finds
  // there (Connect's "already connected"): no dialogue and its fixed waits,
  // for tests that take many calls. `lineRate`: the modem's pace.
  void TakeCall(const sim::ModemSetup& setup, bool heldOn, int lineRate = 9600) {
    StartOnModem(setup, lineRate);
    if (HasFatalFailure()) return;
    modem_->connectNow();
    if (heldOn) holdCarrierOn();
    ASSERT_EQ(main_->comm()->Connect(0), connectresult::AlreadyConnected);
    main_->MDIForm_Activate();  // the dial button shows the call
    ASSERT_TRUE(main_->srb_dial()->Value());
  }

  // A new main window on the modem at port 5, the logger at the far end of
  // its calls, the logger on a cable at port 6.
  void StartOnModem(const sim::ModemSetup& setup, int lineRate = 9600) {
    closeMain();
    startModem(setup);
    modem_->device().setLineRate(lineRate);
    ASSERT_TRUE(modem_->relayTo(logger_.devicePath()));
    qputenv(PortMap::OverrideVariable, QByteArray::number(ModemPort) + "=" +
                                           QByteArray::fromStdString(modem_->devicePath()) + "," +
                                           QByteArray::number(DirectPort) + "=" +
                                           QByteArray::fromStdString(direct_.devicePath()));
    main_ = StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    SensorRegistry& reg = CurrentSensorRegistry();
    reg.sites[std::size_t(AddSensorSite(reg, Serial))].Name = QStringLiteral("Creek");
    DataLogs().ResetForTests();
    main_->comm()->cfg().USBAdaptorInUse = true;
    main_->comm()->cfg().Port = ModemPort;
    main_->comm()->cfg().Settings = "9600,n,8,1";
    main_->comm()->cfg().baud = BaudOption;
  }

  // Retrieve Log, run until the commands are back and the retrieval has
  // ended one way or the other.
  void Retrieve() {
    main_->DownloadError.clear();
    const int logs = DataLogCount();
    main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
    RunUntil([&] {
      return main_->menuItem(QStringLiteral("mnu_dlog"))->isEnabled() &&
             (!main_->DownloadError.isEmpty() || DataLogCount() > logs);
    }, 60000);
  }

  // The call is up, at the program and at the modem, as the dial left it:
  // never escaped nor hung up.
  void ExpectCallUp() {
    EXPECT_TRUE(link().Connected);
    EXPECT_NE(ModemStatusWindow(), nullptr);
    EXPECT_TRUE(main_->srb_dial()->Value());
    EXPECT_TRUE(main_->comm()->Comctrl().PortOpen());
    EXPECT_FALSE(main_->comm()->CallLost());
    EXPECT_TRUE(modem_->callUp());
    EXPECT_TRUE(modem_->onLine());
    EXPECT_EQ(modem_->escapesTaken(), 0);
  }

  // The call is over everywhere: its state, the status window, the dial
  // button and the port; and the record of the lost call stands.
  void ExpectCallOver() {
    EXPECT_FALSE(link().Connected);
    EXPECT_EQ(ModemStatusWindow(), nullptr);
    EXPECT_FALSE(main_->srb_dial()->Value());
    EXPECT_FALSE(main_->comm()->Comctrl().PortOpen());
    EXPECT_TRUE(main_->comm()->CallLost());
  }

  // Retrieve Log over a call the far end hangs up: it ends with one box,
  // "Download Incomplete", and no question.
  void RetrieveToOneLostCallBox() {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, CallLostText());
    Retrieve();
    ASSERT_EQ(prompts.shown().size(), 1u) << "one box, and no question";
    EXPECT_EQ(prompts.shown()[0].title, "Download Incomplete");
  }

  // The program saw the call end before the reply time of the last request
  // written could have run out: the modem's words ended the exchange, not its
  // time-out. (The box comes after what came has been decoded and shown,
  // which a loaded machine may take a second or more over.)
  static void ExpectCallEndSeenWithinTheReplyTime(const CallEndSeen& seen, const sim::LineWrites& sent) {
    ASSERT_NE(seen.at(), std::chrono::steady_clock::time_point{}) << "the port of the call never closed";
    EXPECT_LT(seen.at() - sent.lastWriteAt(), std::chrono::milliseconds(DownloadReplyTimeout(BaudOption)));
  }

  // Block requests that reached the modem once the call was gone: it takes
  // them as command lines.
  int RequestsIntoTheDeadLine() const {
    int n = 0;
    for (const std::string& line : modem_->taken()) n += line.find("$!") != std::string::npos;
    return n;
  }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  Comm::ListEditorFn editor_;
  QPointer<frm_main> main_;  // Exit takes it
  const QDateTime now_ = QDateTime::currentDateTime();
  sim::SimLogger logger_;  // at the far end of the call
  sim::SimLogger direct_;  // on a cable at port 6
};

}  // namespace zurozi::test
