// The program started on a program folder whose lock is no file (a link to a
// file, a link to nothing, a named pipe, a folder), under a real window
// manager: its one window is the box that tells of the lock (what it says is
// the OneCopy tests' part); answered, the program ends without having run,
// and the lock and the folder are as they were.
#include "support/bad_locks.h"
#include "wm/typed_keys.h"
#include "wm/xwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>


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
  for (const test::BadLockKind& c : test::BadLockKinds()) {
    SCOPED_TRACE(c.what);
    const test::BadLockAt bad(c);
    ASSERT_TRUE(bad.made());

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
    bad.ExpectUntouched();
    for (const char* f : {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"})
      EXPECT_FALSE(QFile::exists(bad.home.file(QString::fromLatin1(f)))) << f;
  }
}

}  // namespace
}  // namespace zurozi
