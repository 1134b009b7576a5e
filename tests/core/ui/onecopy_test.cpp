// One copy of the program per program folder: a later start on the folder
// hands its file to the copy that runs and writes none of the settings files.
// The later start is the real program, started as a process of its own.
#include "core/ui/onecopy.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "link/ui/comm.h"
#include "support/file_bytes.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(OneCopyCommandLine, TheFileAStartHandsOver) {
  struct Case {
    const char* commandLine;
    const char* file;  // read from /work/here; empty: only to the front
  } cases[] = {
      {"\"/logs/River A.Dat\"", "/logs/River A.Dat"},
      {"River A.DAT", "/work/here/River A.DAT"},
      {"old/../river.dat", "/work/here/river.dat"},
      {"-autodial /logs/a.Dat", ""},  // the switch alone counts, as at a first start
      {"-AUTODIAL", ""},
      {"/logs/notes.txt", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandLineLogFile(QString::fromUtf8(c.commandLine), QStringLiteral("/work/here")).toStdString(),
              c.file)
        << c.commandLine;
}

TEST(OneCopyNames, OneFolderHoweverWrittenHasOneLockInAFolderPrivateToTheUser) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("home")));
  const QString home = dir.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QFile::link(home, dir.filePath(QStringLiteral("link"))));
  const QString lock = CopyLockPath(home);
  ASSERT_FALSE(lock.isEmpty());
  for (const QString& same : {home + QStringLiteral("/"), home + QStringLiteral("/../home"),
                              dir.filePath(QStringLiteral("link"))})
    EXPECT_EQ(CopyLockPath(same), lock) << same.toStdString();
  EXPECT_NE(CopyLockPath(dir.path()), lock);
  EXPECT_NE(CopySocketPath(home), lock);
  const QFileInfo folder(QFileInfo(lock).absolutePath());
  EXPECT_EQ(folder.ownerId(), ::getuid());
  EXPECT_EQ(folder.permissions() & kOthers, QFileDevice::Permissions()) << folder.filePath().toStdString();
}

// A later start that the running copy does not answer (here its thread is
// the one waiting) gives up after its wait and leaves the folder to it.
TEST(OneCopy, AStartThatTheRunningCopyDoesNotAnswerEndsWithoutTheFolder) {
  test::TestHome home;
  RunningCopy first;
  ASSERT_EQ(first.Start(home.path(), {}, 0), CopyRole::First);
  const QFileInfo socket(CopySocketPath(home.path()));
  ASSERT_TRUE(socket.exists());
  EXPECT_EQ(socket.permissions() & kOthers, QFileDevice::Permissions());
  RunningCopy later;
  EXPECT_EQ(later.Start(home.path(), QStringLiteral("a.Dat"), 300), CopyRole::OtherBusy);
  RunningCopy again;
  EXPECT_EQ(again.Start(home.path(), {}, 0), CopyRole::OtherBusy);
}

// A copy that ends while a later start waits on it leaves the folder to that
// start, which then runs as the folder's copy.
TEST(OneCopy, AStartWaitingOnACopyThatEndsTakesTheFolder) {
  test::TestHome home;
  auto first = std::make_unique<RunningCopy>();
  ASSERT_EQ(first->Start(home.path(), {}, 0), CopyRole::First);
  std::atomic<int> role{-1};
  std::unique_ptr<QThread> later(QThread::create([&] {
    RunningCopy second;
    role = int(second.Start(home.path(), {}, 300000));
  }));
  later->start();
  first.reset();
  ASSERT_TRUE(later->wait());
  EXPECT_EQ(role, int(CopyRole::First));
}

// The test program is the copy that runs: its main window on the test's
// program folder; the later start is the program itself.
class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(copy_.Start(home_.path(), {}, 0), CopyRole::First);
    RunningCopy::OpenLog = [](const QString& path) { frm_main::OpenLogFromCommandLine(path); };
    test::StartTestMainWindow();
    ASSERT_TRUE(QDir(home_.path()).mkdir(QStringLiteral("logs")));
    logs_ = home_.file(QStringLiteral("logs"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZUROZI_FIXTURES "/dat/one-pane.Dat"), logs_ + "/River A.Dat"));
  }
  void TearDown() override {
    RunningCopy::OpenLog = nullptr;
    test::CloseTestMainWindow();
  }

  // Starts the program on the same program folder from the log folder, and
  // runs this copy's events until it has ended; its exit code.
  int StartLater(const QStringList& args, const std::function<void()>& whileRunning = {}) {
    QProcess later;
    later.setProgram(QStringLiteral(ZUROZI_PROGRAM));
    later.setArguments(args);
    later.setWorkingDirectory(logs_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    later.setProcessEnvironment(env);
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start();
    QElapsedTimer t;
    t.start();
    while (later.state() != QProcess::NotRunning && t.elapsed() < 240000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (whileRunning) whileRunning();
    }
    if (later.state() != QProcess::NotRunning) {
      later.kill();
      later.waitForFinished();
      ADD_FAILURE() << "the later start did not end";
      return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
  }

  static const DataLog* OpenLogOf(const QString& path) {
    for (std::int16_t s = 1; s <= DataLogCount(); ++s) {
      const DataLog* log = DataLogs().Find(s);
      if (log && log->InUse && QFileInfo(log->FilePath) == QFileInfo(path)) return log;
    }
    return nullptr;
  }

  static bool AnySettingsFile(const QString& folder) {
    for (const char* f : {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"})
      if (QFile::exists(folder + "/" + f)) return true;
    return false;
  }

  test::TestHome home_;
  RunningCopy copy_;
  QString logs_;
};

// The double start: the later one opens its file here (named from its own
// folder) and ends having written nothing; a site named here is kept at
// this copy's exit.
TEST_F(SecondStartTest, ALaterStartOpensItsFileInTheRunningCopyAndLeavesTheSettingsToIt) {
  test::ScriptedPrompts noBox;
  EXPECT_EQ(StartLater({QStringLiteral("River A.Dat")}), 0);
  EXPECT_NE(OpenLogOf(logs_ + "/River A.Dat"), nullptr);
  EXPECT_FALSE(AnySettingsFile(home_.path())) << "the later start wrote a settings file";

  const std::int16_t site = AddSensorSite(52001);
  CurrentSensorRegistry().sites[std::size_t(site)].Name = QStringLiteral("Brook Lane");
  MainForm()->mnu_fexit_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(test::ReadAll(home_.file(QStringLiteral("SMSites.cfg"))).contains("\"Brook Lane\""));
}

// What a later start passes changes nothing here but the file it names:
// "-autodial" only brings this copy to the front.
TEST_F(SecondStartTest, ALaterStartWithTheSwitchOnlyBringsTheRunningCopyToTheFront) {
  test::ScriptedPrompts noBox;
  EXPECT_EQ(StartLater({QStringLiteral("-autodial"), QStringLiteral("River A.Dat")}), 0);
  EXPECT_FALSE(MainForm()->comm()->cfg().AutoDialOn);
  EXPECT_EQ(DataLogCount(), 0);
}

// While a dialog is open here, the file waits: it opens once the dialog has
// closed, as if the user had opened it then.
TEST_F(SecondStartTest, AFileHandedOverWhileADialogIsOpenOpensWhenItCloses) {
  test::ScriptedPrompts noBox;
  QDialog dialog(MainForm());
  dialog.setModal(true);
  dialog.show();
  bool seenWaiting = false;
  EXPECT_EQ(StartLater({QStringLiteral("River A.Dat")},
                       [&] {
                         if (seenWaiting || copy_.Waiting() == 0) return;
                         seenWaiting = true;
                         EXPECT_EQ(OpenLogOf(logs_ + "/River A.Dat"), nullptr) << "opened under the dialog";
                         dialog.close();
                       }),
            0);
  EXPECT_TRUE(seenWaiting);
  EXPECT_NE(OpenLogOf(logs_ + "/River A.Dat"), nullptr);
}

}  // namespace
}  // namespace zurozi
