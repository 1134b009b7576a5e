// The toolbar's instrument list and the Retrieve Log command on the main
// window, with simulated USB instruments found through a sysfs tree
// (TORVIK_ZUROZI_SYSFS) and reached through TORVIK_ZUROZI_PORTS.
#include "link/ui/linkcommands.h"

#include "core/types.h"
#include "core/waits.h"
#include "core/ui/frm_main.h"
#include "link/linktexts.h"
#include "link/ui/comm.h"
#include "platform/beep.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/quietclock.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace zurozi {
namespace {

using sim::InstrumentSetup;
using sim::SimInstrument;

InstrumentSetup Instrument(int model, int tag) {
  InstrumentSetup s;
  s.model = std::uint16_t(model);
  s.tag = std::uint16_t(tag);
  s.logger = false;
  return s;
}

class LinkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", root_.path().toUtf8());
    qputenv(PortMap::OverrideVariable, "33=/dev/no-such-device");
    frm_main::EndProgram = [] {};
    setMonotonicClock(&clock_);
  }
  // Stands in for the download window, which the main window installs.
  void recordDownloads() {
    ShowDownloadWindow = [this](bool silent, QString logFile) {
      ++downloads;
      lastSilent = silent;
      lastLogFile = logFile;
    };
  }
  void TearDown() override {
    if (MainForm()) {
      for (QWidget* w : Forms::All()) delete Forms::Host(w);
      delete MainForm();
    }
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    ShowDownloadWindow = [](bool, QString) {};
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, savedPorts_);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
  }
  // Simulated instruments on ttyUSB0 up, ports 33 up.
  void plugIn(const std::vector<InstrumentSetup>& setups) {
    std::vector<sim::UsbTreeDevice> tree;
    QByteArray ports;
    for (std::size_t i = 0; i < setups.size(); ++i) {
      sims_.push_back(std::make_unique<SimInstrument>(setups[i]));
      clock_.watch(&sims_.back()->device());
      ports += (i ? "," : "") + QByteArray::number(33 + int(i)) + "=" +
               QByteArray::fromStdString(sims_.back()->devicePath());
      sim::UsbTreeDevice d;
      d.tty = "ttyUSB" + std::to_string(i);
      d.serial = "HV" + std::to_string(i);
      tree.push_back(d);
    }
    ASSERT_TRUE(sim::WriteUsbSerialTree(root_.path().toStdString(), tree));
    qputenv(PortMap::OverrideVariable, ports);
  }
  frm_main* start() {
    frm_main* m = Main(QString());
    recordDownloads();
    list = USBList(*m);
    comm = m->comm();
    return m;
  }
  QStringList entries() const {
    QStringList e;
    for (int i = 0; i < list->count(); ++i) e << list->itemText(i);
    return e;
  }
  bool locked(frm_main* m) const { return !m->menuItem("mnu_dlog")->isEnabled(); }

  test::TestHome home_;
  QTemporaryDir root_;
  QByteArray savedPorts_, savedSysfs_;
  // The scans' tries wait on a clock that stands still while an instrument
  // is answering: a loaded machine never makes a reply miss its try.
  sim::QuietLineClock clock_;
  std::vector<std::unique_ptr<SimInstrument>> sims_;
  QComboBox* list = nullptr;
  Comm* comm = nullptr;
  int downloads = 0;
  bool lastSilent = true;
  QString lastLogFile = "unset";
};

TEST_F(LinkCommandsTest, ListsTheSerialLineTheScanEntryAndTheInstruments) {
  plugIn({Instrument(100, 7), Instrument(50, 3)});
  frm_main* m = start();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->parentWidget(), m->toolbarPanel());
  EXPECT_EQ(entries(), QStringList({"Standard PC Serial Port (COM1, 28.8Kbs)", ScanEntry, "QORX (Tag 0003)",
                                    "NXH (Tag 0007)"}));
  EXPECT_EQ(list->itemData(2).toInt(), 3);
  EXPECT_EQ(list->itemData(3).toInt(), 7);
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_FALSE(comm->cfg().HalveneUSBOn);

  comm->cfg().LastUSBSerial = 7;
  list->setCurrentIndex(1);
  emit list->activated(1);  // the scan entry: rescan, then the last used one
  EXPECT_TRUE(comm->cfg().HalveneUSBOn);
  EXPECT_EQ(comm->USBInUseIdx, 2);
  EXPECT_EQ(list->currentIndex(), 3);

  list->setCurrentIndex(0);
  emit list->activated(0);
  EXPECT_FALSE(comm->cfg().HalveneUSBOn);
  list->setCurrentIndex(2);
  emit list->activated(2);
  EXPECT_TRUE(comm->cfg().HalveneUSBOn);
  EXPECT_EQ(comm->USBInUseIdx, 1);  // the entry picked is the instrument the commands open
  EXPECT_EQ(comm->cfg().LastUSBSerial, 7);

  comm->USBInUseIdx = 9;  // outside the list: the first instrument, shown and chosen
  m->RefreshUSBList();
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(comm->USBInUseIdx, 1);
  EXPECT_TRUE(comm->cfg().HalveneUSBOn);
}

TEST_F(LinkCommandsTest, NoInstrumentsDetected) {
  frm_main* m = start();
  comm->cfg().HalveneUSBOn = true;
  comm->cfg().LastUSBSerial = 0;
  m->RefreshUSBList();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentText(), "--No Torvik USB Instruments detected--");
  EXPECT_EQ(list->currentData().toInt(), 0);
  EXPECT_TRUE(comm->cfg().HalveneUSBOn);

  // Retrieve Log: the message, no rebuild for a tag of 0, nothing locked.
  list->setItemText(0, "not rebuilt");
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Could not detect any USB enabled instruments");
    m->menuItem("mnu_Dretrieve")->trigger();
    EXPECT_EQ(prompts.shown().at(0).title, NoUsbDeviceTitle);
  }
  EXPECT_EQ(list->itemText(0), "not rebuilt");
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(locked(m));

  comm->cfg().LastUSBSerial = 42;  // the entry carries the last tag: rebuilt
  m->RefreshUSBList();
  EXPECT_EQ(list->currentData().toInt(), 42);
  list->setItemText(0, "not rebuilt");
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Could not detect any USB enabled instruments");
    mnu_Dretrieve_Click(*m);
  }
  EXPECT_NE(list->itemText(0), "not rebuilt");
  EXPECT_EQ(downloads, 0);
}

TEST_F(LinkCommandsTest, SerialConnectionGoesStraightToTheDownload) {
  frm_main* m = start();
  comm->cfg().HalveneUSBOn = false;
  m->menuItem("mnu_Dretrieve")->trigger();
  EXPECT_EQ(downloads, 1);
  EXPECT_FALSE(lastSilent);
  EXPECT_TRUE(lastLogFile.isEmpty());
  for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor"})
    EXPECT_FALSE(m->menuItem(name)->isEnabled()) << name;
  // (srb_dial too, but the main window's activate handler, which the yield
  // at the end may run, sets that one from the connection type.)
  for (const char* name : {"srb_dl", "srb_RT", "srb_FilLog"}) {
    if (auto* b = m->toolbarPanel()->findChild<QWidget*>(name)) {
      EXPECT_FALSE(b->isEnabled()) << name;
    }
  }
}

// The instrument chosen is gone while another is attached: said so, the
// other one shown in its place, and nothing downloaded from it.
TEST_F(LinkCommandsTest, AnUnpluggedChoiceIsToldAndNothingIsDownloaded) {
  plugIn({Instrument(50, 3), Instrument(50, 7)});
  frm_main* m = start();
  comm->cfg().HalveneUSBOn = true;
  comm->cfg().LastUSBSerial = 7;
  m->RefreshUSBList();
  list->setCurrentIndex(3);  // the tag-7 instrument chosen
  emit list->activated(3);
  ASSERT_EQ(comm->USBInUseIdx, 2);

  sims_[1]->setSetup(Instrument(50, 8));  // the tag-7 instrument is gone, another in its place
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "QORX (Tag 0007), is no longer attached, so nothing was started.");
    mnu_Dretrieve_Click(*m);
    EXPECT_EQ(prompts.shown().at(0).text, ChosenUsbGoneMessage("QORX (Tag 0007)", "QORX (Tag 0003)", true));
  }
  EXPECT_EQ(comm->cfg().LastUSBSerial, 7);
  EXPECT_EQ(comm->USBInUseIdx, 1);
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(locked(m));

  mnu_Dretrieve_Click(*m);  // the one shown now
  EXPECT_EQ(comm->cfg().LastUSBSerial, 3);
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(locked(m));
}

TEST_F(LinkCommandsTest, TheLastUsedInstrumentPluggedBackInIsFoundAtOnce) {
  plugIn({Instrument(50, 42)});
  const QByteArray ports = qgetenv(PortMap::OverrideVariable);
  qputenv(PortMap::OverrideVariable, "33=/dev/no-such-device");  // not attached at start-up
  frm_main* m = start();
  comm->cfg().HalveneUSBOn = true;
  comm->cfg().LastUSBSerial = 42;
  m->RefreshUSBList();
  ASSERT_EQ(list->currentText(), "--No Torvik USB Instruments detected--");

  qputenv(PortMap::OverrideVariable, ports);
  mnu_Dretrieve_Click(*m);
  EXPECT_EQ(entries().at(2), "QORX (Tag 0042)");
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(comm->cfg().LastUSBSerial, 42);
  EXPECT_EQ(comm->USBInUseIdx, 1);
  EXPECT_EQ(sims_[0]->identifyRequests(), 1);  // one scan
  EXPECT_EQ(downloads, 1);
}

// An instrument whose tag changes from scan to scan is another instrument at
// every scan: the one chosen is gone, and the index stored is the one the
// scan chose, never -1.
TEST_F(LinkCommandsTest, AnInstrumentThatChangesItsTagIsNotTakenForTheChosenOne) {
  plugIn({Instrument(50, 100)});
  frm_main* m = start();
  int n = 0;
  sims_[0]->device().setResponder([&n](std::span<const std::uint8_t> pending) {
    sim::SimAnswer a;
    const sim::Bytes req = sim::IdentifyRequest();
    const auto at = std::search(pending.begin(), pending.end(), req.begin(), req.end());
    if (at == pending.end()) return a;
    a.consumed = std::size_t(at - pending.begin()) + req.size();
    a.reply = sim::IdentifyReplyModelForm(50, 121, 0, std::uint16_t(200 + ++n));
    return a;
  });
  comm->cfg().HalveneUSBOn = true;
  comm->ScanForUSBs(0);
  m->RefreshUSBList();
  ASSERT_EQ(list->currentData().toInt(), 201);
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "QORX (Tag 0201), is no longer attached");
    mnu_Dretrieve_Click(*m);
  }
  EXPECT_EQ(comm->USBInUseIdx, 1);
  EXPECT_EQ(list->currentData().toInt(), 202);
  EXPECT_EQ(downloads, 0);
  EXPECT_EQ(comm->Initialize(), 0);  // the port opens on the one chosen now
}

// Waits until the instrument has read every byte sent to it and answered.
void LineQuiet(const sim::SimDevice& device) {
  QElapsedTimer t;
  t.start();
  while (device.lineBusy() && t.elapsed() < 10000) QThread::msleep(2);
  EXPECT_FALSE(device.lineBusy());
}

TEST_F(LinkCommandsTest, EndingTheProgramDuringAUsbScanStopsItAndOtherCommandsBeep) {
  const struct {
    const char* name;
    std::function<void(frm_main&)> command;
  } cases[] = {
      {"the toolbar list's scan entry",
       [this](frm_main&) {
         list->setCurrentIndex(1);
         emit list->activated(1);
       }},
      {"Retrieve Log on a USB instrument", [](frm_main& m) { m.menuItem("mnu_Dretrieve")->trigger(); }},
  };
  plugIn({Instrument(100, 7)});
  SimInstrument& instrument = *sims_[0];
  instrument.injectFault(sim::SimFault::NoReply, 1000);  // the scans' questions are never answered in time
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frm_main* m = start();
    comm->cfg().HalveneUSBOn = true;
    comm->cfg().LastUSBSerial = 7;  // the list's entry carries the tag: Retrieve Log scans again
    m->RefreshUSBList();
    // Count from a quiet line: a loaded machine may carry the earlier
    // questions to the instrument late.
    LineQuiet(instrument.device());
    const int asked = instrument.identifyRequests();
    const QPointer<frm_main> main(m);
    const int beeps = BeepCount();
    test::ScriptedPrompts prompts;  // no box
    test::DuringWait during([&] { return instrument.identifyRequests() > asked; },
                            [&] {
                              // Retrieve Log, the list's scan and the port scan use the port: refused.
                              m->menuItem("mnu_Dretrieve")->trigger();
                              list->setCurrentIndex(1);
                              emit list->activated(1);
                              comm->cmd_detect_Click();
                              EXPECT_EQ(BeepCount(), beeps + 3);
                              m->close();
                            });
    c.command(*m);
    ASSERT_TRUE(during.done());
    EXPECT_EQ(downloads, 0);
    // The scan stopped at that wait (one more question at most, when the
    // first one reached the instrument only as its wait ran out).
    LineQuiet(instrument.device());
    EXPECT_LE(instrument.identifyRequests(), asked + 2);
    EXPECT_TRUE(main);  // the main window goes once the command is off the stack
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main);
  }
}

}  // namespace
}  // namespace zurozi
