// The Bluetooth button of the main window, retried until the simulated
// instrument answers, and the auto-dialer's runs over the simulated modem
// (see modem_fixture.h for the carrier seam and the clock).
#include "modem_fixture.h"

#include "core/datalog.h"
#include "core/paths.h"
#include "core/ui/frm_main.h"
#include "link/linktexts.h"
#include "link/ui/autodialer.h"
#include "link/ui/bluetoothlink.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "sim/instrument.h"
#include "platform/beep.h"
#include "support/during_wait.h"
#include "support/file_size_limit.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace zurozi {
namespace {

// SetUp points the environment variable at an empty temporary folder and keeps the old value to
// put back. It replaces EndProgram so that ending the program does not quit the test run, and it
// builds the main window over a simulated instrument. The link is set to Bluetooth on port 7 at
// 28800, and port 7 is mapped to the instrument's device. TearDown undoes each of these steps in
// reverse.
class BluetoothTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    // A test that ends the program then leaves the application running; TearDown restores
    // QCoreApplication::quit.
    frm_main::EndProgram = [] {};
    instrument_ = std::make_unique<sim::SimInstrument>();
    watch(instrument_->device());
    main_ = Main(QString());
    comm_ = main_->comm();
    link().BTAdaptorInUse = true;
    link().Port = 7;
    link().Settings = "28800,n,8,1";
    // The override "7=<device path>" makes opening port 7 reach the simulated instrument rather
    // than a real port.
    qputenv(PortMap::OverrideVariable, "7=" + QByteArray::fromStdString(instrument_->devicePath()));
    bt_ = main_->findChild<BluetoothLink*>();
  }
  void TearDown() override {
    if (MainForm()) {  // a test may have ended the program
      // The port is closed before the windows are deleted, so no open link outlives the window
      // that holds it.
      comm_->ClosePort();
      test::DeleteWindowsAndMain(MainForm());
    }
    comm_ = nullptr;
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }
  RibbonButton* button() const { return main_->srb_BTConnect(); }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  std::unique_ptr<sim::SimInstrument> instrument_;
  frm_main* main_ = nullptr;
  BluetoothLink* bt_ = nullptr;
};

TEST_F(BluetoothTest, TriesUntilTheInstrumentAnswersAndKeepsTheLinkOpen) {
  ASSERT_NE(bt_, nullptr);
  // Both values are checked as they stand, before any try runs.
  EXPECT_EQ(BluetoothCell(1), 0);
  EXPECT_EQ(BluetoothCell(11), 6);
  instrument_->injectFault(sim::SimFault::NoReply, 40);  // four tries of ten go unanswered
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Bluetooth communication successfully established");
  button()->setValue(true);
  // The cells shown are recorded in order, and the last one, BluetoothConnectedCell, shows once
  // the instrument answers.
  EXPECT_EQ(bt_->cellsShown(), (std::vector<int>{0, 0, 1, 2, 2, 2, BluetoothConnectedCell}));
  // The 40 unanswered identify requests plus the one answered make 41.
  EXPECT_EQ(instrument_->identifyRequests(), 41);
  EXPECT_TRUE(button()->Value());
  EXPECT_TRUE(comm_->Comctrl().PortOpen());
  // The open link serves the next exchanges and survives their shutdown.
  EXPECT_EQ(comm_->Initialize(), 0);
  EXPECT_EQ(comm_->shutdown(), 0);
  EXPECT_TRUE(comm_->Comctrl().PortOpen());

  // Letting the button up closes the port, clears Enagaged and puts the cell back to 0.
  button()->setValue(false);
  EXPECT_FALSE(comm_->Comctrl().PortOpen());
  EXPECT_FALSE(comm_->Enagaged);
  EXPECT_EQ(bt_->cellsShown().back(), 0);
}

// Under a file-size limit too small for the port's lock file (ulimit -f 0)
// the link does not come up, and the box says why.
TEST_F(BluetoothTest, UnderAFileSizeLimitTheBoxSaysWhyThePortDidNotOpen) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Bluetooth communication could not be established");
  // WithinFileSizeLimit runs the click under a limit of 0, so the port's lock file cannot be
  // written. The link then fails before any identify request is sent.
  ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] { button()->setValue(true); }));
  ASSERT_EQ(prompts.shown().size(), 1u);
  // The box joins the failure sentence, a blank line, PortLockFileText and a full stop.
  EXPECT_EQ(prompts.shown()[0].text, "Bluetooth communication could not be established.\n\n" + PortLockFileText() + ".");
  EXPECT_EQ(instrument_->identifyRequests(), 0);
  EXPECT_FALSE(button()->Value());
  EXPECT_FALSE(comm_->Comctrl().PortOpen());
}

TEST_F(BluetoothTest, ReleasingWhileTryingStopsWithoutAMessage) {
  instrument_->injectFault(sim::SimFault::NoReply, 1000);
  QTimer release;
  // The timer fires every millisecond but acts only once 20 requests have gone out. It then stops
  // itself and lets the button up, while the tries are still waiting.
  QObject::connect(&release, &QTimer::timeout, [&] {
    if (instrument_->identifyRequests() < 20) return;
    release.stop();
    button()->setValue(false);
  });
  release.start(1);
  test::ScriptedPrompts prompts;  // no box expected
  button()->setValue(true);
  EXPECT_FALSE(button()->Value());
  EXPECT_FALSE(comm_->Comctrl().PortOpen());
  EXPECT_EQ(bt_->cellsShown().back(), 0);
  // The tries must notice the release within 10 more requests.
  EXPECT_LE(instrument_->identifyRequests(), 30);
}

TEST_F(BluetoothTest, EndingTheProgramOrAnotherCommandDuringTheTries) {
  instrument_->injectFault(sim::SimFault::NoReply, 1000);
  // Another command on the port while the tries wait only beeps.
  {
    const int beeps = BeepCount();
    test::ScriptedPrompts prompts;  // released by the user: no box
    // DuringWait runs its action once its condition holds while the tries wait. Here a detect on
    // the port only beeps, once, and changes nothing.
    test::DuringWait other([&] { return instrument_->identifyRequests() >= 3; },
                           [&] {
                             comm_->cmd_detect_Click();
                             EXPECT_EQ(BeepCount(), beeps + 1);
                           });
    // Waiting for other.done() makes sure the release comes after the detect, never before it.
    test::DuringWait release([&] { return other.done() && instrument_->identifyRequests() >= 6; },
                             [&] { button()->setValue(false); });
    button()->setValue(true);
    EXPECT_TRUE(other.done());
  }
  // The program ends while the tries wait: they stop, and the main window
  // goes once they are off the stack.
  QPointer<frm_main> main = main_;
  test::ScriptedPrompts prompts;
  test::DuringWait exit([&] { return instrument_->identifyRequests() >= 9; }, [&] { main_->close(); });
  button()->setValue(true);
  ASSERT_TRUE(exit.done());
  // The window still exists right after the tries stop, since they were still on its stack when
  // close was called.
  EXPECT_TRUE(main);
  // Sending the deferred deletes removes the window, as the null QPointer then shows.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main);
  EXPECT_LE(instrument_->identifyRequests(), 12);
}

// SetUp roots the settings files in the program folder and clears the data logs. It fills the
// phone list with a due entry named "../../site one" and an entry that has only a comment, and
// sets two dials with auto-dial on. The dialer gets fixed Now and CommandLine hooks. Its
// EndProgram and RunDownload hooks only count their calls, and the download hook also runs
// onDownload_ and adds logsPerDownload_ new logs.
class AutoDialTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    SetSettingsFilePaths(ProgramFolder());
    comm_ = &window_;
    DataLogs().ResetForTests();
    auto& phones = CurrentSettings().PhoneList;
    phones.fill(QString());
    phones[0] = "555-0101 ~$../../site one$~ ++now";
    phones[1] = "555-0102 ~a comment only";
    link().Numdials = 2;
    link().AutoDialOn = true;
    ASSERT_TRUE(QDir().mkpath(CurrentSettings().LogFolder));
    // The dialer reads downloadError_ after each download, as the failure test shows, so setting
    // it in onDownload_ shapes the report.
    dialer_ = std::make_unique<AutoDialer>([this] { return &window_; }, downloadError_);
    dialer_->Now = [] { return QDateTime(QDate(2026, 12, 11), QTime(17, 5, 9)); };
    dialer_->CommandLine = [] { return QString(); };
    dialer_->EndProgram = [this] { ++ended_; };
    dialer_->RunDownload = [this] {
      ++downloads_;
      if (onDownload_) onDownload_();
      for (int i = 0; i < logsPerDownload_; ++i) newLog();
    };
  }
  void TearDown() override {
    dialer_.reset();
    DataLogs().ResetForTests();
    ModemHarness::TearDown();
  }
  // A log the retrieval has just built: complete, never saved.
  void newLog() {
    const SlotTaken t = DataLogs().TakeSlot();
    DataLog& log = DataLogs()[t.Slot];
    log.LogTitle = "Retrieved";
    log.SetPaneCount(1);
    log.Panes[1].SetChannelCount(1);
    LogChannel& channel = log.Panes[1].Channels[1];
    channel.Title = "Level (m)";
    channel.SetSeriesCount(1);
    channel.Series[1].Name = "Level";
    channel.Series[1].SeriesKind = 1;
    channel.Series[1].SetPointCount(1);
    channel.Series[1].PointList[1] = LogPoint{46000.5, 1.5f};
    DataLogs().MarkInUse(t.Slot);
    log.Modified = VbTrue;
  }

  Comm window_;
  QString downloadError_;
  std::unique_ptr<AutoDialer> dialer_;
  std::function<void()> onDownload_;
  int logsPerDownload_ = 2;
  int downloads_ = 0;
  int ended_ = 0;
};

TEST_F(AutoDialTest, StaysDormantAndClearsProgressWhenSwitchedOff) {
  // The timer is built inactive, at AutoDialerIntervalMs.
  EXPECT_FALSE(dialer_->tmr_AutoDialer()->isActive());
  EXPECT_EQ(dialer_->tmr_AutoDialer()->interval(), AutoDialerIntervalMs);
  link().AutoDialOn = false;
  dialer_->state().DialTries[0] = 2;
  dialer_->state().AutoDialStartLine = "x";
  dialer_->tmr_AutoDialer()->start();
  // The tick is called directly while the timer runs. With auto-dial off, the tick stops the
  // timer, clears the tries and the start line, and downloads nothing.
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_FALSE(dialer_->tmr_AutoDialer()->isActive());
  EXPECT_EQ(dialer_->state().DialTries[0], 0);
  EXPECT_TRUE(dialer_->state().AutoDialStartLine.isEmpty());
  EXPECT_EQ(downloads_, 0);
}

TEST_F(AutoDialTest, RetriesABusyEntrySavesItsLogsInTheLogFolderAndReports) {
  sim::ModemSetup busy;
  busy.outcome = sim::DialOutcome::Busy;
  startModem(busy);
  // Against a busy modem, the first tick makes one attempt for entry 0, and entry 1 is not tried.
  // The report's first line records the connect error.
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(downloads_, 0);
  EXPECT_EQ(dialer_->state().DialTries[0], 1);
  EXPECT_EQ(dialer_->state().DialTries[1], 0);
  EXPECT_EQ(dialer_->state().DialReport[0][0], "Dialing: ../../site one, Connect Error: -5");
  EXPECT_EQ(ended_, 0);

  startModem({});
  // A tick that comes while the download runs starts nothing.
  onDownload_ = [this] {
    // The state is copied before the nested tick, so its tries can be compared afterwards and
    // shown unchanged.
    const auto before = dialer_->state();
    dialer_->tmr_AutoDialer_Timer();
    EXPECT_EQ(dialer_->state().DialTries, before.DialTries);
    EXPECT_EQ(downloads_, 1);
  };
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(downloads_, 1);
  // The last write is the hang-up, so the call ends after the download.
  EXPECT_EQ(written().back(), "ATH\r");  // hung up after the download
  EXPECT_FALSE(link().Connected);

  const QString folder = CurrentSettings().LogFolder;
  // The log file names come from AutoDialLogName. "../../site one" loses its leading dots and
  // slashes, and the second log gets "( 1)".
  EXPECT_TRUE(QFile::exists(folder + "/site one 12'11'2026 17'5'9.Dat"));
  EXPECT_TRUE(QFile::exists(folder + "/site one 12'11'2026 17'5'9( 1).Dat"));
  EXPECT_EQ(DataLogs()[1].FilePath, folder + "/site one 12'11'2026 17'5'9.Dat");
  EXPECT_EQ(DataLogs()[1].Modified, VbFalse);

  // The next entry is looked at on the next tick; it takes no part, and the
  // run is complete.
  EXPECT_EQ(ended_, 0);
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(downloads_, 1);
  // The tick that finds no further entry taking part ends the run. It calls EndProgram once and
  // switches auto-dial off.
  EXPECT_EQ(ended_, 1);
  EXPECT_FALSE(link().AutoDialOn);
  QFile report(folder + "/" + AutoDialReportName);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QString when = GeneralDateText(dialer_->Now());
  EXPECT_EQ(QString::fromLatin1(report.readAll()),
            "Auto dialing Started: " + when + "\r\n\r\n" +
                "Dialing: ../../site one, Connect Error: -5\r\nDialing: ../../site one, \r\n"
                "Download completed: " + when + "\r\n\r\n");
  // Reloading the settings file shows that AutoDialOn was written as off there as well as in
  // memory.
  AppSettings saved;
  LoadSettings(SettingsFilePath, saved);
  EXPECT_FALSE(saved.Comm.AutoDialOn);
}

TEST_F(AutoDialTest, GivesUpAfterThreeAttemptsAndRecordsTheDownloadFailure) {
  // With no logs per download, each attempt's outcome rests on downloadError_ alone.
  logsPerDownload_ = 0;
  onDownload_ = [this] { downloadError_ = "Decompiling Error: 401"; };
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(dialer_->state().DialReport[0][0], "Dialing: ../../site one, ");  // 401 counts as clean
  EXPECT_EQ(dialer_->state().DialTries[0], 1);
  onDownload_ = [this] { downloadError_ = "Timeout Error"; };
  // The second and third ticks retry with "Timeout Error" set, which counts as a failure.
  dialer_->tmr_AutoDialer_Timer();
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(downloads_, 3);
  EXPECT_EQ(dialer_->state().DialReport[0][2], "Dialing: ../../site one, Timeout Error");
  EXPECT_TRUE(dialer_->state().DialReport[0][3].startsWith("Could not download: "));
  // After three attempts the entry is given up, so the next tick downloads nothing more and ends
  // the program.
  dialer_->tmr_AutoDialer_Timer();
  EXPECT_EQ(downloads_, 3);
  EXPECT_EQ(ended_, 1);
}

}  // namespace
}  // namespace zurozi
