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

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <atomic>
#include <memory>

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/waits.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "link/ui/comm.h"
#include "support/bad_locks.h"
#include "support/file_bytes.h"
#include "support/main_window.h"
#include "support/read_only_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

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

// The lock lives in the program folder, whichever way it is written; the
// socket's name is one per folder and short whatever the folder's length.
TEST(OneCopyNames, OneFolderHoweverWrittenHasOneLockThereAndOneShortSocketName) {
  QTemporaryDir dir;
  const QString home = dir.filePath(QString(120, QLatin1Char('h')));
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(QFile::link(home, dir.filePath(QStringLiteral("link"))));
  EXPECT_EQ(QFileInfo(CopyLockPath(home)).absolutePath(), home);
  const QString socket = CopySocketName(home);
  for (const QString& same : {home + QStringLiteral("/"), home + QStringLiteral("/../") + QFileInfo(home).fileName(),
                              dir.filePath(QStringLiteral("link"))})
    EXPECT_EQ(CopySocketName(same), socket) << same.toStdString();
  EXPECT_NE(CopySocketName(dir.path()), socket);
  EXPECT_LT(socket.toUtf8().size(), 100);
}

// A later start that the running copy does not answer (here its thread is
// the one waiting) gives up after its wait and leaves the folder to it, on
// every spelling of the folder.
TEST(OneCopy, AStartThatTheRunningCopyDoesNotAnswerEndsWithoutTheFolder) {
  test::TestHome home;
  RunningCopy first;
  ASSERT_EQ(first.Start(home.path(), {}, 0), CopyRole::First);
  EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral(".zurozi.lock"))));
  const QString link = home.path() + QStringLiteral("-link");
  ASSERT_TRUE(QFile::link(home.path(), link));
  for (const QString& folder : {home.path(), home.path() + QStringLiteral("/"), link}) {
    RunningCopy later;
    EXPECT_EQ(later.Start(folder, QStringLiteral("a.Dat"), 300), CopyRole::OtherBusy) << folder.toStdString();
  }
  RunningCopy again;
  EXPECT_EQ(again.Start(home.path(), {}, 0), CopyRole::OtherBusy);
  QFile::remove(link);
}

// The lock file of a copy that crashed stops no start; a copy that ends
// while a later start waits on it leaves the folder to that start.
TEST(OneCopy, AStaleLockStopsNoStartAndACopyThatEndsLeavesTheFolder) {
  test::TestHome home;
  QFile stale(home.file(QStringLiteral(".zurozi.lock")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("4242\n");
  stale.close();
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

// What the start says of a lock that is no file.
QString NoFileLockText(const QString& folder, const char* kind) {
  const QString lock = folder + QStringLiteral("/.zurozi.lock");
  return QStringLiteral("The lock file ") + lock + QStringLiteral(" is ") + QString::fromLatin1(kind) +
         QStringLiteral(", not a file, so this start cannot tell whether another copy of Torvik Zurozi is running "
                        "with the program folder ") +
         folder + QStringLiteral(".\n\nRemove ") + lock +
         QStringLiteral(" (the program makes a new lock file there at its next start), then start the program "
                        "again.\n\nThis copy ends and leaves the settings files as they are.");
}

// A lock that is no file would let a second copy run beside the first: the
// start ends, saying what the lock is and what to do. Nothing at the lock's
// name is followed, opened or changed, and a pipe there does not hold the
// start up.
TEST(OneCopy, ALockThatIsNoFileStopsTheStartWithAWord) {
  for (const test::BadLockKind& c : test::BadLockKinds()) {
    SCOPED_TRACE(c.what);
    const test::BadLockAt bad(c);
    ASSERT_TRUE(bad.made());
    RunningCopy copy;
    EXPECT_EQ(copy.Start(bad.home.path(), QStringLiteral("a.Dat"), 0), CopyRole::BadLock);
    EXPECT_EQ(copy.LockProblem(), NoFileLockText(bad.home.path(), c.kind));
    bad.ExpectUntouched();
  }

  // A lock file this user may not read cannot be locked either.
  test::TestHome home;
  const QString lock = home.file(QStringLiteral(".zurozi.lock"));
  QFile other(lock);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.setPermissions(QFileDevice::Permissions()));
  other.close();
  ASSERT_TRUE(test::OpenToEveryone(home.path()));
  RunningCopy copy;
  CopyRole role = CopyRole::First;
  ASSERT_TRUE(test::InReadOnlyFolder(home.path(), [&] { role = copy.Start(home.path(), {}, 0); }));
  EXPECT_EQ(role, CopyRole::BadLock);
  EXPECT_EQ(copy.LockProblem(),
            QStringLiteral("The lock file ") + lock +
                QStringLiteral(" cannot be opened (Permission denied), so this start cannot tell whether another copy "
                               "of Torvik Zurozi is running with the program folder ") +
                home.path() +
                QStringLiteral(".\n\nLet this user read and write it (or remove it), then start the program again."
                               "\n\nThis copy ends and leaves the settings files as they are."));
}

// In a folder where nothing can be written no lock can be made, nor any
// settings file: a copy runs there, and its socket alone keeps a second start
// (whether it could make the lock or not) from running beside it; once it
// has ended the next start runs.
TEST(OneCopy, InAFolderThatCannotBeWrittenTheRunningCopysSocketKeepsItTheOnlyOne) {
  test::TestHome home;
  ASSERT_TRUE(test::OpenToEveryone(home.path()));
  auto first = std::make_unique<RunningCopy>();
  CopyRole role = CopyRole::BadLock;
  ASSERT_TRUE(test::InReadOnlyFolder(home.path(), [&] { role = first->Start(home.path(), {}, 0); }));
  ASSERT_EQ(role, CopyRole::First);
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral(".zurozi.lock"))));
  {
    RunningCopy later;
    ASSERT_TRUE(test::InReadOnlyFolder(home.path(), [&] { role = later.Start(home.path(), {}, 300); }));
    EXPECT_EQ(role, CopyRole::OtherBusy) << "a second copy in the read-only folder";
  }
  {
    RunningCopy later;
    EXPECT_EQ(later.Start(home.path(), {}, 300), CopyRole::OtherBusy) << "a second copy that could lock";
  }
  first.reset();
  RunningCopy next;
  ASSERT_TRUE(test::InReadOnlyFolder(home.path(), [&] { role = next.Start(home.path(), {}, 0); }));
  EXPECT_EQ(role, CopyRole::First);
}

// The test program is the copy that runs: its main window on the test's
// program folder; the later start is the program itself.
class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(copy_->Start(home_.path(), {}, 0), CopyRole::First);
    RunningCopy::OpenLog = [](const QString& path) { frm_main::OpenLogFromCommandLine(path); };
    test::StartTestMainWindow();
    ASSERT_TRUE(QDir(home_.path()).mkdir(QStringLiteral("logs")));
    logs_ = home_.file(QStringLiteral("logs"));
    for (const char* name : {"River A.Dat", "River B.Dat", "River C.Dat"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(ZUROZI_FIXTURES "/dat/one-pane.Dat"), logs_ + "/" + name));
  }
  void TearDown() override {
    RunningCopy::OpenLog = nullptr;
    test::CloseTestMainWindow();
  }

  // Starts the program on the same program folder from the log folder, and
  // runs this copy's events until it has ended; its exit code.
  // `environment` changes the start's environment (an empty value unsets).
  int StartLater(const QStringList& args, const std::function<void()>& whileRunning = {},
                 const QList<QPair<QString, QString>>& environment = {}) {
    QProcess later;
    later.setProgram(QStringLiteral(ZUROZI_PROGRAM));
    later.setArguments(args);
    later.setWorkingDirectory(logs_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : environment) {
      if (value.isEmpty()) env.remove(name);
      else env.insert(name, value);
    }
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

  // The slot of the open log read from `path`; 0 when none.
  static int SlotOf(const QString& path) {
    for (std::int16_t s = 1; s <= DataLogCount(); ++s) {
      const DataLog* log = DataLogs().Find(s);
      if (log && log->InUse && QFileInfo(log->FilePath) == QFileInfo(path)) return s;
    }
    return 0;
  }

  // Runs this copy's events until the log read from `path` is open (the
  // later start ends once this copy has taken its file, before it opens).
  static bool OpensSoon(const QString& path) {
    QElapsedTimer t;
    t.start();
    while (!SlotOf(path) && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return SlotOf(path) > 0;
  }

  static int OpenLogs() {
    int n = 0;
    for (std::int16_t s = 1; s <= DataLogCount(); ++s)
      if (const DataLog* log = DataLogs().Find(s); log && log->InUse) ++n;
    return n;
  }

  static bool AnySettingsFile(const QString& folder) {
    for (const char* f : {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"})
      if (QFile::exists(folder + "/" + f)) return true;
    return false;
  }

  test::TestHome home_;
  std::unique_ptr<RunningCopy> copy_ = std::make_unique<RunningCopy>();
  QString logs_;
};

// The double start: the later one opens its file here (named from its own
// folder) and ends having written nothing, whatever runtime and temporary
// folders its environment names (a terminal, su, a cron job); a site named
// here is kept at this copy's exit.
TEST_F(SecondStartTest, ALaterStartOpensItsFileInTheRunningCopyAndLeavesTheSettingsToIt) {
  test::ScriptedPrompts noBox;
  QTemporaryDir elsewhere;
  const struct {
    const char* file;
    QList<QPair<QString, QString>> environment;
  } starts[] = {
      {"River A.Dat", {}},
      {"River B.Dat", {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}}},
      {"River C.Dat",
       {{QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.path()}, {QStringLiteral("TMPDIR"), elsewhere.path()}}},
  };
  for (const auto& start : starts) {
    EXPECT_EQ(StartLater({QString::fromLatin1(start.file)}, {}, start.environment), 0) << start.file;
    EXPECT_TRUE(OpensSoon(logs_ + "/" + start.file)) << start.file;
  }
  EXPECT_FALSE(AnySettingsFile(home_.path())) << "a later start wrote a settings file";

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

// While a box is open here or a handler waits in a yield, later starts hand
// their files over and end at once; the files wait, and open in the order
// given once nothing holds this copy, as if the user had opened them then.
TEST_F(SecondStartTest, FilesHandedOverWhileABoxOrAWaitHoldsTheCopyOpenOnceItEnds) {
  test::ScriptedPrompts noBox;
  using Hold = std::function<void(const std::function<void()>& during)>;
  const struct {
    const char* holder;
    Hold hold;
  } holders[] = {
      {"a modal box",
       [](const std::function<void()>& during) {
         QDialog box(MainForm());
         box.setModal(true);
         box.show();
         during();
         box.close();
       }},
      {"a wait in a yield",
       [](const std::function<void()>& during) {
         bool ran = false;
         QMetaObject::invokeMethod(
             qApp,
             [&] {
               EXPECT_TRUE(InYield());
               during();
               ran = true;
             },
             Qt::QueuedConnection);
         SafeYield();
         EXPECT_TRUE(ran);
       }},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.holder);
    h.hold([&] {
      EXPECT_EQ(StartLater({QStringLiteral("River A.Dat")}), 0);
      EXPECT_EQ(StartLater({QStringLiteral("River B.Dat")}), 0);
      EXPECT_EQ(copy_->Waiting(), 2);
      EXPECT_EQ(OpenLogs(), 0) << "opened while held";
    });
    QElapsedTimer t;
    t.start();
    while (copy_->Waiting() > 0 && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(OpenLogs(), 2);
    const int a = SlotOf(logs_ + "/River A.Dat"), b = SlotOf(logs_ + "/River B.Dat");
    EXPECT_TRUE(a > 0 && a < b) << "River A in slot " << a << ", River B in slot " << b;
    MainForm()->mnu_fcloseall_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(OpenLogs(), 0);
  }
}

// While the exit asks about an unsaved log, a later start is not taken: it
// waits. An exit called off lets it hand its file over; an exit that goes on
// ends this copy, which leaves the folder to the waiting start.
TEST_F(SecondStartTest, AStartDuringTheExitsQuestionWaitsForItsAnswer) {
  for (const int answer : {mb::Cancel, mb::No}) {
    SCOPED_TRACE(answer == mb::Cancel ? "Cancel" : "No");
    for (std::int16_t s = 1; s <= DataLogCount(); ++s) DataLogs()[s].Modified = VbFalse;
    const QString unsaved = logs_ + (answer == mb::Cancel ? "/River A.Dat" : "/River C.Dat");
    frm_main::OpenLogFromCommandLine(unsaved);
    const int slot = SlotOf(unsaved);
    ASSERT_GT(slot, 0);
    DataLogs()[std::int16_t(slot)].Modified = VbTrue;
    std::atomic<int> role{-1};
    std::unique_ptr<QThread> later(QThread::create([&] {
      RunningCopy start;
      role = int(start.Start(home_.path(), QLatin1Char('"') + logs_ + "/River B.Dat\"", 300000));
    }));
    {
      test::ScriptedPrompts prompts;
      prompts.answer(answer).whileShown([&] {
        later->start();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(later->isFinished()) << "taken while the exit asked";
        EXPECT_EQ(copy_->Waiting(), 0);
      });
      MainForm()->mnu_fexit_Click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (answer == mb::No) copy_.reset();  // the ended copy's process is gone
    QElapsedTimer t;
    t.start();
    while (!later->isFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(later->wait(1000));
    if (answer == mb::No) {
      EXPECT_EQ(role, int(CopyRole::First));
      continue;
    }
    EXPECT_EQ(role, int(CopyRole::HandedOver));
    EXPECT_TRUE(OpensSoon(logs_ + "/River B.Dat"));
    EXPECT_GT(SlotOf(unsaved), 0) << "the exit was called off";
  }
}

// Another user's process that reaches the socket hands nothing over: its
// connection is closed unanswered. (Needs the right to act as another user.)
TEST_F(SecondStartTest, AnotherUsersRequestIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::ScriptedPrompts noBox;
  const QByteArray name = CopySocketName(home_.path()).toUtf8();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls here: 0 = unanswered, 1 = answered, 2 = no contact.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), std::size_t(name.size()));
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0) ::_exit(2);
    const char request[] = {0, 0, 0, 5, 'a', '.', 'D', 'a', 't'};  // taken at once from this user
    if (::send(fd, request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request)) ::_exit(0);
    char answer = 0;
    ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0);
  }
  int status = 0;
  bool ended = false;
  QElapsedTimer t;
  t.start();
  while (!(ended = ::waitpid(child, &status, WNOHANG) == child) && t.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!ended) ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
  ASSERT_TRUE(ended && WIFEXITED(status)) << "the other user's start did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(copy_->Waiting(), 0);
}

}  // namespace
}  // namespace zurozi
