// Dial and Hang up from the main window after a retrieval failed on an
// instrument line that holds the carrier (DCD tied high): the carrier kept
// that port open, but it carries no call. Port 1 is a silent pseudo-terminal that the port
// layer's test carrier seam gives a carrier; the simulated modem is on port 5
// (see modem_fixture.h), typed as a USB adapter's port.
#include "modem_fixture.h"

#include "core/ui/frm_main.h"
#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
#include "sim/linewrites.h"
#include "sim/simdevice.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace zurozi {
namespace {

class DialAfterRetrievalTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());  // no USB-serial driver
    // The silent line takes every request and answers none.
    silent_.setResponder([](std::span<const std::uint8_t> pending) { return sim::SimAnswer{pending.size(), {}}; });
    ASSERT_TRUE(silent_.ok());
    watch(silent_);
    silentPath_ = QString::fromStdString(silent_.devicePath());
    CommControl::SetTestCarrier(silentPath_, [] { return true; });
    qputenv(PortMap::OverrideVariable, "1=" + silentPath_.toUtf8() + "," + QByteArray::number(test::ModemPort) +
                                           "=" + QByteArray::fromStdString(modem_->devicePath()));
    editor_ = Comm::ListEditor;
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      text = "555-9876";
      index = 0;
    };
  }
  void TearDown() override {
    Comm::ListEditor = editor_;
    if (main_) {
      main_->comm()->ClosePort();
      test::CloseTestMainWindow();
    }
    ShowModemStatus({}, {}, {}, statusmode::Close);
    CommControl::SetTestCarrier(silentPath_, {});
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  sim::SimDevice silent_;
  sim::LineWrites toSilent_{silent_};  // what the program wrote to it
  QString silentPath_;
  Comm::ListEditorFn editor_;
  frm_main* main_ = nullptr;
};

TEST_F(DialAfterRetrievalTest, TheModemDialogueLeavesAPortOnlyACarrierKeptOpen) {
  main_ = test::StartTestMainWindow();
  ASSERT_NE(main_, nullptr);
  Comm* comm = main_->comm();
  // A retrieval from the instrument on port 1 that fails, then the link
  // switched to the modem.
  const auto failedRetrievalThenModem = [&] {
    comm->cfg().USBAdaptorInUse = false;
    comm->cfg().Port = 1;
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Unable to retrieve data logging info from the instrument");
    main_->DownloadError.clear();
    main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 &&
           !(main_->menuItem(QStringLiteral("mnu_dlog"))->isEnabled() && !main_->DownloadError.isEmpty()))
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(main_->DownloadError.isEmpty());
    ASSERT_EQ(comm->Comctrl().OpenDevice(), silentPath_);  // the carrier kept it open
    comm->cfg().USBAdaptorInUse = true;
    comm->cfg().Port = test::ModemPort;
  };

  failedRetrievalThenModem();
  std::uint64_t toTheLine = toSilent_.bytes();
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Connection established");
    main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);  // no "Already Connected" first
    EXPECT_EQ(prompts.shown()[0].title, "Connected");
  }
  EXPECT_TRUE(comm->cfg().Connected);
  EXPECT_EQ(modem_->lastDialled(), "555-9876");
  EXPECT_EQ(comm->Comctrl().OpenDevice(), QString::fromStdString(modem_->devicePath()));
  EXPECT_EQ(toSilent_.bytes(), toTheLine);  // nothing of the dialogue went down the instrument line
  EXPECT_EQ(comm->Hanger(-1), hangresult::Disconnected);

  // Hang up asks the modem, not the instrument line.
  failedRetrievalThenModem();
  toTheLine = toSilent_.bytes();
  const std::size_t toTheModem = written().size();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Cannot hang up becuase the Modem is currently not connected");
  main_->menuItem(QStringLiteral("mnu_chang"))->trigger();
  EXPECT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(toSilent_.bytes(), toTheLine);
  EXPECT_EQ(written().size(), toTheModem);
  EXPECT_FALSE(comm->Comctrl().PortOpen());
}

}  // namespace
}  // namespace zurozi
