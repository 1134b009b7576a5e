// The program started on a program folder whose lock is no file (a link to a
// file, a link to nothing, a named pipe, a folder), under a real window
// manager: its one window is the box that tells of the lock (what it says is
// the OneCopy tests' part); answered, the program ends without having run,
// and the lock and the folder are as they were.
#include "support/test_home.h"
#include "wm/typed_keys.h"
#include "wm/xwindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace zurozi {
namespace {

using test::RunXTool;

// The windows of process `pid` that are shown.
QStringList ShownWindowsOf(qint64 pid) {
  return RunXTool(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")})
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString WindowName(const QString& id) {
  return RunXTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
}

// Runs events until `done` holds or the deadline passes.
bool Until(const std::function<bool()>& done, qint64 ms = 240000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST(BadLockStart, ALockThatIsNoFileStopsTheProgramAtABox) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";
  const struct {
    const char* what;
    std::function<bool(const QString& lock, const QString& beside)> make;
  } cases[] = {
      {"a link to a file", [](const QString& lock, const QString& beside) {
         QFile target(beside + "/target");
         return target.open(QIODevice::WriteOnly) && (target.close(), true) && QFile::link(beside + "/target", lock);
       }},
      {"a link to nothing", [](const QString& lock, const QString& beside) { return QFile::link(beside + "/nothing", lock); }},
      {"a named pipe", [](const QString& lock, const QString&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0; }},
      {"a folder", [](const QString& lock, const QString&) { return QDir().mkdir(lock); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestHome home;
    QTemporaryDir beside;
    const QString lock = home.file(QStringLiteral(".zurozi.lock"));
    ASSERT_TRUE(c.make(lock, beside.path()));
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);

    QProcess program;
    program.setProgram(QStringLiteral(ZUROZI_PROGRAM));
    program.setArguments({QStringLiteral("a.Dat")});
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    QStringList shown;
    ASSERT_TRUE(Until([&] {
      shown = ShownWindowsOf(program.processId());
      return !shown.isEmpty() || program.state() == QProcess::NotRunning;
    })) << "no window came";
    ASSERT_EQ(shown.size(), 1) << "the program ended or runs beside the box";
    EXPECT_EQ(WindowName(shown[0]).toStdString(), "Zurozi") << "the box, not the main window";

    RunXTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown[0]});
    test::Type("Return");
    ASSERT_TRUE(Until([&] { return program.state() == QProcess::NotRunning; })) << "the box did not end it";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(QFile::exists(beside.filePath(QStringLiteral("nothing")))) << "the link was followed";
    for (const char* f : {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"})
      EXPECT_FALSE(QFile::exists(home.file(QString::fromLatin1(f)))) << f;
  }
}

}  // namespace
}  // namespace zurozi
