// A retrieval holds the instrument port from its first step to its end: the
// toolbar list's USB rescan, Detect and the own-USB option of the
// communication settings window, and releasing the Bluetooth button, done
// between two of its ticks, only beep and change nothing, and the transfer
// arrives whole. The retrieval runs over
// the program's own link (the communication form's port 41, a pseudo-terminal).
#include "download/ui/frm_dwnstatus.h"

#include "core/errors.h"
#include "download/ui/downloadlink.h"
#include "download/ui/retrieval_fixture.h"
#include "link/linktexts.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "platform/beep.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"
#include "sim/memorycases.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

class RetrievalPortTest : public test::PtyRetrievalTest {
 protected:
  RetrievalPortTest() : PtyRetrievalTest(41) {}

  void SetUp() override {
    PtyRetrievalTest::SetUp();
    if (HasFatalFailure()) return;
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    CurrentDownloadLink() = CommDownloadLink();
    comm_ = MainForm()->comm();
    savedLink_ = comm_->cfg();
    LinkSettings& link = comm_->cfg();
    link.HalveneUSBOn = link.USBAdaptorInUse = link.BTAdaptorInUse = link.RS485AdaptorInUse = false;
    link.Port = 41;
    link.Settings = "38400,n,8,1";
    link.baud = 6;
    RefreshUSBList(*MainForm());
  }
  void TearDown() override {
    if (comm_) {
      comm_->ClosePort();
      comm_->cfg() = savedLink_;
    }
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    PtyRetrievalTest::TearDown();
  }
  void InstallDecoders() override {
    frm_dwnStatus::DecoderStep = [](frm_dwnStatus&, std::int16_t, bool) { return true; };
  }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  LinkSettings savedLink_;
  Comm* comm_ = nullptr;
};

TEST_F(RetrievalPortTest, OtherCommandsOnThePortOnlyBeepAndTheTransferArrivesWhole) {
  const test::ModeCase c = test::SessionsCase();
  server_ = std::make_unique<sim::MemoryServer>(c.info, c.image);
  server_->setEcho(c.echo);
  server_->setLoggerHeader(c.header);
  device_.setResponder(server_->responder());
  device_.setLineRate(38400);  // paced, so the commands fall between blocks
  QComboBox* list = USBList(*MainForm());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->currentIndex(), 0);
  RibbonButton* bluetooth = MainForm()->srb_BTConnect();
  ASSERT_NE(bluetooth, nullptr);
  {
    const QSignalBlocker quiet(bluetooth);  // shown down, as after an earlier link
    bluetooth->setValue(true);
  }
  test::ScriptedPrompts prompts;  // no box: neither the commands' nor a port error
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus&) {
    if (clicked || server_->blockAddresses().size() < 6) return;
    clicked = true;
    const int beeps = BeepCount();
    list->setCurrentIndex(1);  // "Scan for USB Instruments"
    cmb_USBList_Click(*MainForm());
    comm_->cmd_detect_Click();
    comm_->chk_HalveneUSB_MouseUp();
    bluetooth->setValue(false);
    EXPECT_EQ(BeepCount(), beeps + 4);
    EXPECT_TRUE(bluetooth->Value());
    EXPECT_FALSE(comm_->cfg().HalveneUSBOn);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(comm_->Comctrl().PortOpen());
    device_.setLineRate(0);  // the rest at once
  });
  ASSERT_TRUE(clicked);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_TRUE(LastRetrievedImage()->Complete);
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  // Its end gives the port back.
  EXPECT_FALSE(comm_->Comctrl().PortOpen());
  EXPECT_FALSE(PortInUse(&comm_->Comctrl()));
}

// Cancelled while another command's exchange still has the port, the
// retrieval never took it: it neither sends nor closes anything.
TEST_F(RetrievalPortTest, CancelledBeforeItGotThePortItLeavesThePortAlone) {
  ASSERT_EQ(comm_->Initialize(), 0);  // opened by the other command
  const PortClaim other(&comm_->Comctrl());
  ASSERT_TRUE(other);
  test::ScriptedPrompts prompts;
  QElapsedTimer waited;
  waited.start();
  bool cancelled = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (cancelled || waited.elapsed() < 700) return;  // a few of its first step's ticks
    cancelled = true;
    w.cmd_cancel()->click();
  });
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(comm_->Comctrl().PortOpen());
  EXPECT_TRUE(device_.requests().empty());
}

// Under a file-size limit too small for the port's lock file (ulimit -f 0)
// the port does not open though nobody holds it: the retrieval says why, not
// that the port is in use, and asks the logger nothing.
TEST_F(RetrievalPortTest, APortWhoseLockFileIsPastTheFileSizeLimitSaysSo) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "file-size limit");
  ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] { Retrieve(false); }));
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, "Error: 27 (" + errorText(err::FileTooLarge) +
                                         ") occurred while trying to initialize the comm port. " + PortLockFileText());
  EXPECT_EQ(prompts.shown()[0].title, "Comm Port Error");
  EXPECT_EQ(MainForm()->DownloadError, "Comm Port Error");
  EXPECT_FALSE(comm_->Comctrl().PortOpen());
  EXPECT_TRUE(device_.requests().empty());
}

}  // namespace
}  // namespace zurozi
