// The communication settings window (connection types, baud and modem
// boxes, OK and Cancel) and its serial port scan, with the simulated modem
// and instruments on pseudo-terminals (see modem_fixture.h).
#include "modem_fixture.h"

#include "core/paths.h"
#include "core/ui/helpviewer.h"
#include "link/ui/frm_modemstatus.h"
#include "link/linktexts.h"
#include "sim/instrument.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zurozi {
namespace {

class CommWindowTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    SetSettingsFilePaths(ProgramFolder());
    comm_ = &window_;
    window_.setSysfsRoot(noUsb_.path());  // no USB-serial driver branch
    link().Port = 2;
    link().baud = 5;
  }
  void TearDown() override {
    window_.hide();
    ModemHarness::TearDown();
  }
  QTemporaryDir noUsb_;
  Comm window_;
};

TEST_F(CommWindowTest, ConnectionTypesChangeTheSettingsAndCancelRestoresThem) {
  link().AutoDialOn = true;
  window_.show();
  EXPECT_TRUE(window_.chk_NoAdapter()->isChecked());
  EXPECT_TRUE(window_.opt_comm(2)->isChecked());
  EXPECT_TRUE(window_.Opt_baud(5)->isChecked());
  EXPECT_TRUE(window_.chk_AutoDial()->isChecked());
  EXPECT_EQ(window_.txt_attn()->text(), "AT &F");
  EXPECT_EQ(window_.chk_HalveneUSB()->text(), "Torvik USB enabled Instruments");

  window_.chk_usbAdapter()->click();
  EXPECT_TRUE(link().USBAdaptorInUse);
  EXPECT_FALSE(link().AutoDialOn);  // the reset clears "Perform Autodial"
  EXPECT_FALSE(window_.Picture2()->isEnabled());
  EXPECT_FALSE(window_.opt_comm(2)->isChecked());
  EXPECT_TRUE(window_.Opt_baud(5)->isChecked());
  EXPECT_TRUE(window_.txt_USBComm()->isEnabled());
  window_.txt_USBComm()->setText("12");
  window_.txt_USBComm_KeyUp();
  EXPECT_EQ(link().Port, 12);
  window_.txt_USBComm()->setText("x");
  window_.txt_USBComm_KeyUp();
  EXPECT_EQ(link().Port, 12);

  window_.chk_485Adaptor()->click();
  EXPECT_TRUE(link().RS485AdaptorInUse);
  EXPECT_FALSE(link().USBAdaptorInUse);
  EXPECT_FALSE(window_.pct_Modem()->isEnabled());
  window_.Opt_baud(2)->click();
  EXPECT_EQ(link().baud, 2);

  window_.button("Command2")->click();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_FALSE(link().RS485AdaptorInUse || link().USBAdaptorInUse || link().BTAdaptorInUse || link().HalveneUSBOn);
  EXPECT_EQ(link().Port, 2);
  EXPECT_EQ(link().baud, 5);
  EXPECT_TRUE(link().AutoDialOn);
}

// Escape, in the window or in any of its controls, does what Cancel does.
TEST_F(CommWindowTest, EscapeRestoresWhatTheWindowShowedAsCancelDoes) {
  for (const char* focus : {"", "txt_attn", "opt_comm_4"}) {
    window_.show();
    window_.opt_comm(4)->click();
    window_.Opt_baud(2)->click();
    ASSERT_EQ(link().Port, 4);
    QWidget* target = *focus ? window_.findChild<QWidget*>(QString::fromLatin1(focus)) : &window_;
    ASSERT_NE(target, nullptr) << focus;
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window_.isVisible()) << focus;
    EXPECT_EQ(link().Port, 2) << focus;
    EXPECT_EQ(link().baud, 5) << focus;
    window_.show();
    EXPECT_TRUE(window_.opt_comm(2)->isChecked()) << focus;  // what is in use
    window_.hide();
  }
}

// Alt+H opens the help as H goes down, in the window or in any of its
// controls, whichever key is let go first; a box with the focus takes no "h".
TEST_F(CommWindowTest, AltHOpensTheHelpAsTheKeyGoesDown) {
  struct Case {
    const char* focus;
    bool altLetGoFirst;
  };
  const Case cases[] = {{"", true}, {"", false}, {"txt_attn", true}, {"txt_attn", false}, {"Opt_baud_3", false}};
  window_.show();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + (c.altLetGoFirst ? ", Alt let go first" : ", H let go first"));
    QWidget* target = *c.focus ? window_.findChild<QWidget*>(QString::fromLatin1(c.focus)) : &window_;
    ASSERT_NE(target, nullptr);
    target->setFocus();
    const QString attn = window_.txt_attn()->text();
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(target, Qt::Key_H, Qt::AltModifier);
    ASSERT_NE(OpenHelpViewer(), nullptr);
    EXPECT_EQ(OpenHelpViewer()->currentPage(), HelpPageForContext(120));
    if (c.altLetGoFirst) {
      QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
      QTest::keyRelease(target, Qt::Key_H, Qt::NoModifier);
    } else {
      QTest::keyRelease(target, Qt::Key_H, Qt::AltModifier);
      QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
    }
    EXPECT_EQ(window_.txt_attn()->text(), attn);
    HelpQuit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(OpenHelpViewer(), nullptr);
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
}

// The port box's number is the one OK takes, whether it was typed, pasted or
// left in the box from a cancelled visit; a box without a number shows the
// port in use once the adapter is chosen.
TEST_F(CommWindowTest, TheUsbAdapterBoxGivesThePortItShows) {
  QLineEdit* box = window_.txt_USBComm();
  window_.show();
  window_.chk_usbAdapter()->click();
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("5"));
  EXPECT_EQ(link().Port, 5);
  window_.button("Command2")->click();
  EXPECT_EQ(link().Port, 2);

  window_.show();
  ASSERT_EQ(box->text(), "5");  // left from the cancelled visit
  window_.chk_usbAdapter()->click();
  EXPECT_EQ(link().Port, 5);
  box->selectAll();
  box->insert(QStringLiteral("12"));  // a paste: no key is released in the box
  EXPECT_EQ(link().Port, 12);
  window_.button("command1")->click();
  EXPECT_FALSE(window_.isVisible());
  AppSettings saved;
  LoadSettings(SettingsFilePath, saved);
  EXPECT_EQ(saved.Comm.Port, 12);
  EXPECT_TRUE(saved.Comm.USBAdaptorInUse);

  // Back to Com 3; a box emptied meanwhile shows the port again.
  window_.show();
  window_.chk_NoAdapter()->click();
  window_.opt_comm(3)->click();
  box->clear();
  window_.chk_usbAdapter()->click();
  EXPECT_EQ(box->text(), "3");
  EXPECT_EQ(link().Port, 3);
}

TEST_F(CommWindowTest, OwnUsbTypeWithoutInstrumentsWarnsAndStaysChosen) {
  window_.show();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "No Torvik USB devices detected. Make sure the instrument");
  window_.chk_HalveneUSB_MouseUp();
  EXPECT_TRUE(link().HalveneUSBOn);
  EXPECT_FALSE(window_.Picture1()->isEnabled());
  EXPECT_FALSE(window_.pct_Modem()->isEnabled());
  // Chosen with the keyboard, the option runs none of its effects.
  window_.button("Command2")->click();
  window_.show();
  window_.chk_HalveneUSB()->setChecked(true);
  EXPECT_FALSE(link().HalveneUSBOn);
}

TEST_F(CommWindowTest, BoxesFollowBaudChoicesAndTimeOutEdits) {
  window_.show();
  window_.txt_attn()->setText("");
  window_.Opt_baud(2)->click();
  EXPECT_EQ(window_.txt_attn()->text(), "AT &D0 &N4 ");
  window_.Opt_baud(6)->click();
  EXPECT_EQ(window_.txt_attn()->text(), "AT &D0 ");
  window_.txt_timeout()->setText("1500");
  window_.txt_timeout_LostFocus();
  EXPECT_EQ(window_.txt_timeout()->text(), "150 Sec");
  window_.txt_guard()->setText("9 Sec");
  window_.ssc_default_Click();
  EXPECT_EQ(window_.txt_guard()->text(), "1 Sec");
  EXPECT_EQ(window_.txt_timeout()->text(), "60 Sec");
  EXPECT_EQ(link().Attn, "AT &F");  // the modem strings change only on OK, Connect, Hang up
}

TEST_F(CommWindowTest, OkChecksThePortAndSaves) {
  link().Port = 0;
  window_.show();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "A proper port number has not been selected");
  window_.button("command1")->click();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(QFile::exists(SettingsFilePath));

  window_.opt_comm(3)->click();
  window_.Opt_baud(3)->click();
  window_.txt_hang()->setText("ATH0");
  window_.button("command1")->click();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(link().Settings, "9600,n,8,1");
  EXPECT_EQ(link().Hangup, "ATH0");
  AppSettings saved;
  LoadSettings(SettingsFilePath, saved);
  EXPECT_EQ(saved.Comm.Port, 3);
  EXPECT_EQ(saved.Comm.Hangup, "ATH0");
}

TEST_F(CommWindowTest, ABluetoothLinkStaysUpUnlessItsChangeIsConfirmed) {
  link().BTAdaptorInUse = true;
  link().Port = test::ModemPort;
  link().Settings = "28800,n,8,1";
  ASSERT_EQ(window_.Initialize(), 0);
  window_.show();
  window_.Opt_baud(3)->click();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::No, "will disconnect the Bluetooth");
  window_.button("command1")->click();
  // Keeping the link is the default answer.
  EXPECT_EQ(prompts.shown().back().buttons, mb::YesNo | mb::Question | mb::DefaultButton2);
  EXPECT_TRUE(window_.Comctrl().PortOpen());
  EXPECT_EQ(link().Settings, "28800,n,8,1");
}

// Beside each port number on offer, the device it opens: the four options,
// and the port box, whose label follows what is typed into it.
TEST_F(CommWindowTest, PortNumbersShowTheirDevices) {
  const QString longPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  qputenv(PortMap::OverrideVariable, "3=/dev/pts/7,40=" + longPath.toLatin1());
  link().USBAdaptorInUse = true;
  link().Port = 33;
  window_.show();
  auto label = [this](const QString& name) { return window_.findChild<QLabel*>(name); };
  QLabel* typed = label(QStringLiteral("lbl_USBCommDevice"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->text(), "/dev/ttyUSB0");
  EXPECT_TRUE(typed->isEnabled());
  const char* options[] = {"", "/dev/ttyS0", "/dev/ttyS1", "/dev/pts/7", "/dev/ttyS3"};
  for (int i = 1; i <= 4; ++i) {
    QLabel* l = label(QStringLiteral("lbl_commDevice_%1").arg(i));
    ASSERT_NE(l, nullptr) << i;
    EXPECT_EQ(l->text(), options[i]) << i;
  }

  struct Case {
    const char* keys;
    const char* device;  // empty: no number in the box
  };
  const Case cases[] = {
      {"1", "/dev/ttyS0"},    {"32", "/dev/ttyS31"},   {"33", "/dev/ttyUSB0"}, {"64", "/dev/ttyUSB31"},
      {"65", "/dev/ttyACM0"}, {"96", "/dev/ttyACM31"}, {"97", "/dev/rfcomm0"}, {"99", "/dev/rfcomm2"},
      {"3", "/dev/pts/7"},    {"0", "no device"},      {"", ""},             {"x", ""},
      {"+5", ""},
  };
  QLineEdit* box = window_.txt_USBComm();
  for (const Case& c : cases) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromLatin1(c.keys));
    EXPECT_EQ(typed->text(), c.device) << c.keys;
    EXPECT_EQ(typed->toolTip(), c.device) << c.keys;
  }

  // A path longer than the label is shortened in the middle and whole in the tooltip.
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("40"));
  EXPECT_EQ(link().Port, 40);
  EXPECT_EQ(typed->toolTip(), longPath);
  EXPECT_TRUE(typed->text().startsWith(QStringLiteral("/dev"))) << typed->text().toStdString();
  EXPECT_TRUE(typed->text().contains(QChar(0x2026))) << typed->text().toStdString();
  EXPECT_LE(typed->fontMetrics().horizontalAdvance(typed->text()), typed->width());

  // The override is read again when the window is shown again; the label of
  // a box that is not in use is greyed with it.
  window_.hide();
  qputenv(PortMap::OverrideVariable, "1=/dev/pts/9");
  link().USBAdaptorInUse = false;
  link().Port = 1;
  window_.show();
  EXPECT_EQ(label(QStringLiteral("lbl_commDevice_1"))->text(), "/dev/pts/9");
  EXPECT_EQ(label(QStringLiteral("lbl_commDevice_3"))->text(), "/dev/ttyS2");
  EXPECT_FALSE(typed->isEnabled());
}

TEST_F(CommWindowTest, CancelKeepsACallDialledFromTheWindow) {
  link().Port = test::ModemPort;
  link().USBAdaptorInUse = true;  // a typed port number
  window_.show();
  const auto editor = Comm::ListEditor;
  Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString> items, const QString&,
                        const QString&, bool) {
    index = 3;
    text = items[3];
  };
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Connection established");
  window_.button("scd_connect")->click();
  Comm::ListEditor = editor;
  ASSERT_TRUE(link().Connected);
  EXPECT_EQ(link().Settings, "28800,n,8,1");  // choice 5 keeps the settings text

  window_.button("Command2")->click();
  EXPECT_TRUE(link().Connected);  // the call is up: Cancel does not drop it
  EXPECT_TRUE(window_.Comctrl().PortOpen());
  EXPECT_TRUE(modem_->carrier());

  window_.show();
  prompts.answer(mb::Ok, "Modem Disconnected");
  window_.button("scd_hangup")->click();
  EXPECT_FALSE(link().Connected);
  window_.button("Command2")->click();
  EXPECT_FALSE(link().Connected);  // and a call hung up stays down
  EXPECT_FALSE(window_.Comctrl().PortOpen());
}

// Ports 1 to 16 for the scan: 1 an instrument of model 40, 2 a free port
// without one, 3 held open by the window's own Bluetooth link, the rest
// without a device; no device on the USB lines (33 to 96) either.
class PortScanTest : public CommWindowTest {
 protected:
  void SetUp() override {
    CommWindowTest::SetUp();
    sim::InstrumentSetup setup;
    setup.model = 40;
    setup.logger = false;
    instrument_ = std::make_unique<sim::SimInstrument>(setup);
    quiet_ = std::make_unique<sim::SimDevice>();
    held_ = std::make_unique<sim::SimInstrument>();
    watch(instrument_->device());
    watch(*quiet_);
    watch(held_->device());
    mapPorts({{1, instrument_->devicePath()}, {2, quiet_->devicePath()}, {3, held_->devicePath()}});
  }
  // Points the scanned port numbers at the devices given and every other one
  // at a device that does not exist.
  static void mapPorts(const std::map<int, std::string>& devices) {
    QByteArray ports;
    for (int p = 1; p <= 96; ++p) {
      if (p > 16 && p < 33) continue;
      const auto it = devices.find(p);
      const QByteArray device = it != devices.end() ? QByteArray::fromStdString(it->second)
                                                    : "/dev/no-such-port" + QByteArray::number(p);
      ports += (ports.isEmpty() ? "" : ",") + QByteArray::number(p) + "=" + device;
    }
    for (const auto& [p, device] : devices)
      if (p > 16 && p < 33) ports += "," + QByteArray::number(p) + "=" + QByteArray::fromStdString(device);
    qputenv(PortMap::OverrideVariable, ports);
  }
  std::unique_ptr<sim::SimInstrument> instrument_, held_;
  std::unique_ptr<sim::SimDevice> quiet_;  // answers nothing
};

TEST_F(PortScanTest, ReportsFreeInUseAndIdentifiedPortsAndLeavesAHeldLinkAlone) {
  link().BTAdaptorInUse = true;
  link().Port = 3;
  ASSERT_EQ(window_.Initialize(), 0);
  const int heldRequests = held_->identifyRequests();

  test::ScriptedPrompts prompts;
  prompts.answer(mb::Yes, "This operation may take several minutes")
      .answer(mb::Ok, "2 available devices have been found on your computer\r\rPorts found:\r"
                      "COM1 -40\rCOM2\rCOM3 (in use)\r\r\r\rUSB Instruments found:\r- None -");
  window_.cmd_detect_Click();
  ASSERT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown()[1].title, "Communication Scan");
  EXPECT_EQ(prompts.shown()[1].buttons, mb::OkOnly | mb::Information);
  EXPECT_TRUE(window_.Comctrl().PortOpen());  // the Bluetooth link stays up
  EXPECT_EQ(window_.Comctrl().CommPort(), 3);
  EXPECT_EQ(held_->identifyRequests(), heldRequests);
}

// Under a file-size limit too small for a port's lock file (ulimit -f 0) no
// port opens: the free ones are not available, not in use, and the report
// says why; a port that another program holds is still in use.
TEST_F(PortScanTest, UnderAFileSizeLimitTheReportSaysWhyNoPortOpens) {
  const int fd = ::open(held_->devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto release = qScopeGuard([fd] { ::close(fd); });
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // as every copy of this program locks the ports it opens
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "All devices");
  ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] { window_.cmd_detect_Click(); }));
  ASSERT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown()[1].text, "All devices on your computer are in use or not available\r\rPorts found:\r"
                                     "COM1 (not avaliable)\rCOM2 (not avaliable)\rCOM3 (in use)\r\r\r\r"
                                     "USB devices found:\r- None -\r\r" + PortLockFileText() + ".");
  EXPECT_EQ(prompts.shown()[1].buttons, mb::OkOnly | mb::Exclamation);
  EXPECT_EQ(instrument_->identifyRequests(), 0);
}

// Instruments on the USB lines: behind a USB-serial adapter or a CDC-ACM
// line (a simulator on the mapped device), and the maker's own, found by the
// USB scan through a device tree, on port 33 or on a number outside every
// scanned range. Port 1 stays a free PC port.
TEST_F(PortScanTest, FindsInstrumentsOnUsbLines) {
  const QString hint = "\rFor ports higher than COM4 use the USB adapter option to specify the port number";
  struct Case {
    const char* what;
    std::vector<int> adapterPorts;   // a model-40 instrument behind each
    // The maker's instruments (QORX, tags 3 up), each on a port of its own;
    // the report lists them in the order of their ports.
    std::vector<std::string> ownTtys;
    std::vector<int> ownPorts;
    QString report;
    // Port 1 holds a model-40 instrument whose line has the carrier (DCD
    // tied high), and an exchange on it left the port open.
    bool carrierKeptPort1 = false;
  };
  const Case cases[] = {
      {"behind a USB-serial adapter on port 33", {33}, {}, {},
       "2 available devices have been found on your computer\r\rPorts found:\rCOM1\r\rCOM33 -40\r" + hint +
           "\r\rUSB Instruments found:\r- None -"},
      {"the maker's own on port 33", {}, {"ttyUSB0"}, {33},
       "2 available devices have been found on your computer\r\rPorts found:\rCOM1\r\r"
       "\r\rUSB Instruments found:\rQORX (Tag 0003)\r"},
      {"several: own on 33 and on port 20, adapters on 34 and 65", {34, 65}, {"ttyUSB0", "ttyS19"}, {33, 20},
       "5 available devices have been found on your computer\r\rPorts found:\rCOM1\r\r"
       "COM34 -40\rCOM65 -40\r" + hint +
           "\r\rUSB Instruments found:\rQORX (Tag 0004)\rQORX (Tag 0003)\r"},
      {"port 1 kept open by its carrier, an adapter on port 33", {33}, {}, {},
       "2 available devices have been found on your computer\r\rPorts found:\rCOM1 -40\r\rCOM33 -40\r" + hint +
           "\r\rUSB Instruments found:\r- None -",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<int, std::string> devices{{1, quiet_->devicePath()}};
    std::vector<std::unique_ptr<sim::SimInstrument>> sims;
    // The clock must stop watching a case's instruments before they go.
    struct AtEnd {
      std::function<void()> run;
      ~AtEnd() { run(); }
    } unwatchAtEnd{[&] {
      for (auto& s : sims) unwatch(s->device());
    }};
    const auto plugIn = [&](int port, int model, int tag) {
      sim::InstrumentSetup setup;
      setup.model = std::uint16_t(model);
      setup.tag = std::uint16_t(tag);
      setup.logger = false;
      sims.push_back(std::make_unique<sim::SimInstrument>(setup));
      watch(sims.back()->device());
      devices[port] = sims.back()->devicePath();
    };
    for (int port : c.adapterPorts) plugIn(port, 40, 1);
    std::vector<sim::UsbTreeDevice> tree;
    for (std::size_t i = 0; i < c.ownTtys.size(); ++i) {
      plugIn(c.ownPorts[i], 50, 3 + int(i));
      sim::UsbTreeDevice d;
      d.tty = c.ownTtys[i];
      d.serial = "HV" + std::to_string(i);
      tree.push_back(d);
    }
    QTemporaryDir sysfs;
    ASSERT_TRUE(sim::WriteUsbSerialTree(sysfs.path().toStdString(), tree));
    if (c.carrierKeptPort1) plugIn(1, 40, 1);
    window_.setSysfsRoot(sysfs.path());
    mapPorts(devices);
    const QString port1 = QString::fromStdString(devices[1]);
    if (c.carrierKeptPort1) {
      CommControl::SetTestCarrier(port1, [] { return true; });
      link().Port = 1;
      ASSERT_EQ(window_.Initialize(), 0);
      ASSERT_EQ(window_.shutdown(), shutresult::CarrierPresent);
    }
    const auto carrierOff = qScopeGuard([&] {
      CommControl::SetTestCarrier(port1, {});
      link().Port = 2;
    });

    test::ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, c.report);
    window_.cmd_detect_Click();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[1].text, c.report);
    EXPECT_EQ(prompts.shown()[1].buttons, mb::OkOnly | mb::Information);
    EXPECT_EQ(int(window_.USBDevices.size()), 1 + int(c.ownTtys.size()));
    EXPECT_FALSE(window_.Comctrl().PortOpen());
    window_.setSysfsRoot(noUsb_.path());
  }
}

TEST_F(PortScanTest, AnsweringNoRunsNothing) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::No, "COM Port scan");
  window_.cmd_detect_Click();
  EXPECT_EQ(instrument_->identifyRequests(), 0);
}

}  // namespace
}  // namespace zurozi
