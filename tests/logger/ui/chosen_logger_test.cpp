// Two simulated loggers attached as the maker's USB instruments (one device
// tree naming both, each on its own pseudo-terminal): the logger chosen in
// the toolbar's list is the one Retrieve Log, the monitor and its setup
// panel talk to; rescans keep that choice while it is attached and say so
// when it is gone.
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "link/linktexts.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/loggerinstall.h"
#include "platform/beep.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/loggersim.h"
#include "sim/quietclock.h"
#include "support/file_size_limit.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zurozi::test {
namespace {

constexpr std::uint16_t kSensorA = 69857, kSensorD = 67758;
const QString kNameA = QStringLiteral("Quillfin SN 69857");
const QString kNameD = QStringLiteral("Quillfin SN 67758");

// One logger of the device tree: its simulator, its tty and USB serial.
struct Attached {
  std::unique_ptr<sim::SimLogger> logger;
  std::string tty;
  std::string serial;
};

// How the chosen logger A is out of reach: unplugged; attached but silent
// (requests go unanswered); attached to a line that babbles and never
// answers (the wrong device on the port, a meter left printing); attached
// with its port held by another program.
enum class OutOfReach { Gone, Silent, Babbling, Held };

class ChosenLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", sysfs_.path().toUtf8());
    frm_main::EndProgram = [] {};
    CurrentSensorRegistry() = DefaultSensorRegistry();
    CurrentSettings().ShowSetupOnOpen = false;
    // Both loggers answer with the same tag: only the device tells them apart.
    a_ = plug(kSensorA, "ttyUSB0", "QF-A");
    d_ = plug(kSensorD, "ttyUSB1", "QF-D");
    writeTree({&a_, &d_});
    setMonotonicClock(&clock_);
    CurrentSettings().Comm.HalveneUSBOn = true;
    CurrentSettings().Comm.LastUSBSerial = 1;
    main_ = Main(QString());
    ShowDownloadWindow = [this](bool, QString) { ++downloads_; };
    comm_ = main_->comm();
    list_ = USBList(*main_);
  }
  void TearDown() override {
    if (MainForm()) {
      comm_->ClosePort();
      DeleteWindowsAndMain(main_);
    }
    ShowDownloadWindow = [](bool, QString) {};
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, savedPorts_);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
  }

  Attached plug(std::uint16_t sensor, std::string tty, std::string serial) {
    Attached at{std::make_unique<sim::SimLogger>(
                    sim::DemoLoggerState(60, 1, 121, sensor, QDateTime::currentDateTime())),
                std::move(tty), std::move(serial)};
    clock_.watch(&at.logger->device());
    return at;
  }
  // The device tree and the port numbers of the loggers attached now
  // (ttyUSBn is port 33 + n).
  void writeTree(const std::vector<const Attached*>& attached) {
    QTemporaryDir fresh;
    sysfs_.swap(fresh);
    qputenv("TORVIK_ZUROZI_SYSFS", sysfs_.path().toUtf8());
    std::vector<sim::UsbTreeDevice> tree;
    // The PC's own ports, which Detect tries, lead nowhere.
    QByteArray ports;
    for (int p = 1; p <= 16; ++p) ports += "," + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
    for (const Attached* at : attached) {
      sim::UsbTreeDevice d;
      d.tty = at->tty;
      d.serial = at->serial;
      tree.push_back(d);
      const int port = 33 + std::stoi(at->tty.substr(6));
      ports += "," + QByteArray::number(port) + "=" +
               QByteArray::fromStdString(at->logger->devicePath());
    }
    ASSERT_TRUE(sim::WriteUsbSerialTree(sysfs_.path().toStdString(), tree));
    qputenv(PortMap::OverrideVariable, ports.mid(1));
  }
  // Picks the list's entry named `name` as a user does.
  void pick(const QString& name) {
    const int index = list_->findText(name);
    ASSERT_GE(index, 2) << name.toStdString();
    list_->setCurrentIndex(index);
    emit list_->activated(index);
  }
  // The device the port opens for the connection chosen now.
  QString openedDevice() {
    EXPECT_EQ(comm_->Initialize(), 0) << comm_->ErrorMessage.toStdString();
    const QString device = comm_->Comctrl().OpenDevice();
    comm_->shutdown();
    return device;
  }
  // The list's own rescan.
  void rescan() {
    list_->setCurrentIndex(1);
    emit list_->activated(1);
  }
  // Puts logger A out of reach as `how` says (Gone: the tree without A);
  // what is returned brings a silent or held A back when it is destroyed.
  std::shared_ptr<void> outOfReach(OutOfReach how) {
    sim::SimDevice& line = a_.logger->device();
    switch (how) {
      case OutOfReach::Gone:
        writeTree({&d_});
        return nullptr;
      case OutOfReach::Silent:
        line.setAnswering(false);
        return std::shared_ptr<void>(nullptr, [&line](void*) { line.setAnswering(true); });
      case OutOfReach::Babbling:
        clock_.unwatch(&line);  // a line that never falls silent does not hold the clock
        line.setAnswering(false);
        line.setBabble(115200);
        return std::shared_ptr<void>(nullptr, [this, &line](void*) {
          line.setBabble(0);
          line.setAnswering(true);
          clock_.watch(&line);
        });
      case OutOfReach::Held: {
        const int fd = ::open(a_.logger->devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
      }
    }
    return nullptr;
  }
  static QString deviceOf(const Attached& at) { return QString::fromStdString(at.logger->devicePath()); }
  frm_DataPackRT* startMonitor() {
    mnu_Drtmonitor_Click(*main_);
    return qobject_cast<frm_DataPackRT*>(main_->RealTimeWindow.data());
  }
  static void stopMonitor(frm_DataPackRT* w) {
    w->cmd_close()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TestHome home_;
  QTemporaryDir sysfs_;
  QByteArray savedPorts_, savedSysfs_;
  // The scans' tries wait on a clock that stands still while a logger is
  // answering: a loaded machine never makes a reply miss its try.
  sim::QuietLineClock clock_;
  Attached a_, d_;
  frm_main* main_ = nullptr;
  Comm* comm_ = nullptr;
  QComboBox* list_ = nullptr;
  int downloads_ = 0;
};

TEST_F(ChosenLoggerTest, EveryCommandTalksToTheLoggerChosenInTheToolbar) {
  ASSERT_EQ(list_->count(), 4);
  EXPECT_EQ(list_->itemText(2), kNameD);  // loggers listed by name
  EXPECT_EQ(list_->itemText(3), kNameA);

  // Retrieve Log from A.
  pick(kNameA);
  mnu_Dretrieve_Click(*main_);
  ASSERT_EQ(downloads_, 1);
  EXPECT_EQ(list_->currentText(), kNameA);
  EXPECT_EQ(openedDevice(), deviceOf(a_));
  main_->SetDownloadCommandsEnabled(true);  // as the download window does when it closes

  // D chosen: the monitor opens D, and D's log alone is erased by Write.
  pick(kNameD);
  EXPECT_EQ(openedDevice(), deviceOf(d_));
  const std::size_t recordsA = a_.logger->state().records.size();
  ASSERT_GT(recordsA, 0u);
  frm_DataPackRT* w = startMonitor();
  ASSERT_TRUE(w);
  EXPECT_EQ(comm_->Comctrl().OpenDevice(), deviceOf(d_));
  EXPECT_TRUE(w->lbl_ID()->text().endsWith(QStringLiteral("67758"))) << w->lbl_ID()->text().toStdString();
  EXPECT_EQ(w->txt_SiteName()->text(), kNameD);

  // While the monitor talks to D the list keeps showing D: another pick only beeps.
  const int beeps = BeepCount();
  pick(kNameA);
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(list_->currentText(), kNameD);

  {
    ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "will erase the current log").answer(mb::Ok, "has accepted the new Data logging setup");
    w->RTCalib->cmd_WriteDPsetup()->click();
    ASSERT_GE(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text,
              "Writing a new Setup to the Quillfin will erase the current log and start a new one. Do you wish to "
              "continue?\n\nSite: " +
                  kNameD + "\nSerial number: 67758");
  }
  EXPECT_TRUE(d_.logger->state().records.empty());
  EXPECT_TRUE(a_.logger->serviceFrames().empty());
  EXPECT_GE(a_.logger->state().records.size(), recordsA);
  stopMonitor(w);

  // The settings window opened and cancelled, then Detect: D stays chosen.
  comm_->show();
  comm_->Form_Activate();
  comm_->Command2_Click();
  EXPECT_EQ(list_->currentText(), kNameD);
  {
    ScriptedPrompts prompts;  // no other box: the choice is still attached
    prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "USB Instruments found:");
    comm_->cmd_detect_Click();
  }
  EXPECT_EQ(list_->currentText(), kNameD);
  EXPECT_EQ(openedDevice(), deviceOf(d_));
  {
    ScriptedPrompts prompts;
    comm_->chk_HalveneUSB_MouseUp();  // the own-USB option rescans too
  }
  EXPECT_EQ(list_->currentText(), kNameD);
  mnu_Dretrieve_Click(*main_);
  EXPECT_EQ(downloads_, 2);
  EXPECT_EQ(openedDevice(), deviceOf(d_));
}

TEST_F(ChosenLoggerTest, AChosenLoggerOutOfReachIsToldSoAndNoOtherIsUsed) {
  struct Case {
    const char* what;
    bool stopped;
    std::function<void()> command;
  } cases[] = {
      {"Retrieve Log", true, [this] { mnu_Dretrieve_Click(*main_); }},
      {"the monitor", true, [this] { EXPECT_EQ(startMonitor(), nullptr); }},
      {"the list's rescan", false, [this] { rescan(); }},
      {"Detect", false, [this] { comm_->cmd_detect_Click(); }},
      {"the own-USB option", false, [this] { comm_->chk_HalveneUSB_MouseUp(); }},
  };
  const QChar cr(13);
  for (const OutOfReach how : {OutOfReach::Gone, OutOfReach::Silent, OutOfReach::Babbling, OutOfReach::Held}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(int(how)));
      // Both listed, A chosen, then A out of reach.
      writeTree({&a_, &d_});
      rescan();
      pick(kNameA);
      const auto back = outOfReach(how);
      const bool detect = std::string(c.what) == "Detect";
      ScriptedPrompts prompts;
      if (detect)  // its question and report first
        prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "USB Instruments found:");
      prompts.answer(mb::Ok, "The instrument chosen in the toolbar");
      c.command();
      ASSERT_EQ(prompts.shown().size(), detect ? 3u : 1u);
      const auto& told = prompts.shown().back();
      QString usbFound = kNameA + cr;  // A on port 33, then D
      if (how == OutOfReach::Gone) {
        EXPECT_EQ(told.text, ChosenUsbGoneMessage(kNameA, kNameD, c.stopped));
        EXPECT_EQ(told.title, ChosenUsbGoneTitle);
        EXPECT_EQ(list_->count(), 3);
        EXPECT_EQ(list_->currentText(), kNameD);
        EXPECT_EQ(openedDevice(), deviceOf(d_));
        usbFound.clear();
      } else {
        // Attached: it keeps its place in the list and stays chosen.
        const bool held = how == OutOfReach::Held;
        EXPECT_EQ(told.text, ChosenUsbUnreachedMessage(kNameA, held ? UsbReach::InUse : UsbReach::Silent, c.stopped));
        EXPECT_EQ(told.title, held ? ChosenUsbInUseTitle : ChosenUsbSilentTitle);
        EXPECT_EQ(list_->count(), 4);
        EXPECT_EQ(list_->currentText(), held ? kNameA + " (in use)" : kNameA);
        ASSERT_TRUE(comm_->ChosenUSBDevice());
        EXPECT_EQ(comm_->ChosenUSBDevice()->Name, kNameA);
        EXPECT_EQ(comm_->ChosenUSBDevice()->PortNumber, 33);
        if (held) usbFound = kNameA + QStringLiteral(" (in use)") + cr;
      }
      if (detect) {
        // The heading counts the listed ports that opened.
        const int available = how == OutOfReach::Silent || how == OutOfReach::Babbling ? 2 : 1;
        const QString heading = available == 1 ? QStringLiteral("1 available device has been found on your computer")
                                               : QStringLiteral("2 available devices have been found on your computer");
        EXPECT_EQ(prompts.shown()[1].text, heading + cr + cr + "Ports found:" + cr + "- None -" + cr + cr +
                                               "USB Instruments found:" + cr + usbFound + kNameD + cr);
      }
    }
  }
  EXPECT_EQ(downloads_, 0);
  EXPECT_FALSE(main_->RealTimeModeON);

  // With the serial line chosen no instrument is lost.
  writeTree({&a_, &d_});
  rescan();
  pick(kNameA);
  writeTree({&d_});
  list_->setCurrentIndex(0);
  emit list_->activated(0);
  ScriptedPrompts prompts;  // the report alone
  prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "USB Instruments found:");
  comm_->cmd_detect_Click();
  EXPECT_EQ(list_->currentIndex(), 0);
}

// Under a file-size limit too small for a port's lock file (ulimit -f 0) no
// port opens though nobody holds one: the loggers stay listed as not opened,
// and the commands say why the chosen one could not be opened, not that it
// is in use or silent; once the limit is gone it is used.
TEST_F(ChosenLoggerTest, UnderAFileSizeLimitTheChosenLoggerIsSaidNotToOpen) {
  pick(kNameA);
  struct Case {
    const char* what;
    bool stopped;
    std::function<void()> command;
  } cases[] = {
      {"the list's rescan", false, [this] { rescan(); }},
      {"Retrieve Log", true, [this] { mnu_Dretrieve_Click(*main_); }},
      {"the monitor", true, [this] { EXPECT_EQ(startMonitor(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "could not be opened");
    ASSERT_TRUE(WithinFileSizeLimit(0, c.command));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, ChosenUsbUnreachedMessage(kNameA, UsbReach::LockFileTooLarge, c.stopped));
    EXPECT_EQ(prompts.shown()[0].title, ChosenUsbUnopenedTitle);
    ASSERT_EQ(list_->count(), 4);
    EXPECT_EQ(list_->itemText(2), kNameD + " (not opened)");
    EXPECT_EQ(list_->currentText(), kNameA + " (not opened)");
  }
  EXPECT_EQ(downloads_, 0);
  EXPECT_FALSE(main_->RealTimeModeON);
  mnu_Dretrieve_Click(*main_);
  EXPECT_EQ(downloads_, 1);
  EXPECT_EQ(list_->currentText(), kNameA);
  EXPECT_EQ(openedDevice(), deviceOf(a_));
}

// A logger whose port another program held at every scan is listed in use
// under its port; once it answers it is named and stays chosen.
TEST_F(ChosenLoggerTest, ALoggerHeldAtEveryScanIsListedInUseUnderItsPort) {
  writeTree({&d_});
  rescan();
  writeTree({&a_, &d_});
  {
    const auto held = outOfReach(OutOfReach::Held);
    rescan();
    ASSERT_EQ(list_->count(), 4);
    EXPECT_EQ(list_->itemText(2), QStringLiteral("USB Instrument (COM33) (in use)"));
    pick(QStringLiteral("USB Instrument (COM33) (in use)"));
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "is in use by another program");
    mnu_Dretrieve_Click(*main_);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, ChosenUsbUnreachedMessage("USB Instrument (COM33)", UsbReach::InUse, true));
  }
  mnu_Dretrieve_Click(*main_);
  EXPECT_EQ(downloads_, 1);
  EXPECT_EQ(list_->currentText(), kNameA);
  EXPECT_EQ(openedDevice(), deviceOf(a_));
}

// A logger unplugged and plugged in again on another port is the same logger:
// the commands open it where it is now.
TEST_F(ChosenLoggerTest, AReplugOnAnotherPortKeepsTheChoice) {
  pick(kNameA);
  a_.tty = "ttyUSB2";
  writeTree({&a_, &d_});
  mnu_Dretrieve_Click(*main_);
  EXPECT_EQ(downloads_, 1);
  EXPECT_EQ(list_->currentText(), kNameA);
  EXPECT_EQ(comm_->ChosenUSBDevice()->PortNumber, 35);
  EXPECT_EQ(openedDevice(), deviceOf(a_));
}

// A site name typed in the monitor is the logger's name in the toolbar's
// list at once, and stays chosen; the next scan names it so too.
TEST_F(ChosenLoggerTest, ASiteNameTypedInTheMonitorIsListedAtOnce) {
  pick(kNameD);
  frm_DataPackRT* w = startMonitor();
  ASSERT_TRUE(w);
  w->txt_SiteName()->setText(QStringLiteral("Weir 2"));
  emit w->txt_SiteName()->editingFinished();
  EXPECT_EQ(list_->currentText(), QStringLiteral("Weir 2"));
  EXPECT_EQ(list_->findText(kNameA), 3);
  EXPECT_EQ(comm_->ChosenUSBDevice()->Name, QStringLiteral("Weir 2"));
  stopMonitor(w);
  rescan();
  EXPECT_EQ(list_->currentText(), QStringLiteral("Weir 2"));
  EXPECT_EQ(openedDevice(), deviceOf(d_));
}

}  // namespace
}  // namespace zurozi::test
