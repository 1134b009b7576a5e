// The program as a user starts it from a shell whose file-size limit is set
// (ulimit -f) and whose SIGXFSZ is at its default: the real program, on a
// display with a window manager, driven by keys typed through the X server.
// A write past the limit fails: the writer says that the file is larger
// than this session may write, nothing cut short is left, and the program
// lives on.
#include "platform/portmap.h"
#include "wm/typed_keys.h"
#include "wm/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace zurozi {
namespace {

using test::RunXTool;

constexpr qint64 WaitMs = 120000;  // a loaded machine starts the program slowly

class FileSizeLimitUnderWm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display with a window manager (run_under_openbox.sh)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "needs xdotool to type keys";
    ASSERT_TRUE(root_.isValid());
    for (const char* d : {"home", "program", "nousb", "logs"}) ASSERT_TRUE(QDir(root_.path()).mkpath(d));
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
  }

  QString path(const QString& name) const { return root_.filePath(name); }

  // Starts the program with the file-size limit `bytes`, from a parent whose
  // SIGXFSZ is at its default, on a program folder and documents of its own.
  void Start(rlim_t bytes, const QStringList& args = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("TORVIK_ZUROZI_HOME"), path(QStringLiteral("program")));
    env.insert(QStringLiteral("TORVIK_ZUROZI_SYSFS"), path(QStringLiteral("nousb")));
    QString ports;
    for (int p = 1; p <= 96; ++p)
      if (p <= 16 || p >= 33) ports += QStringLiteral("%1%2=/dev/no-such-port%2").arg(p > 1 ? "," : "").arg(p);
    env.insert(QString::fromLatin1(PortMap::OverrideVariable), ports);
    program_.setProgram(QStringLiteral(ZUROZI_PROGRAM));
    program_.setArguments(args);
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.setChildProcessModifier([bytes] {
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit r{};
      getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &r);
    });
    program_.start();
    ASSERT_TRUE(program_.waitForStarted());
  }

  // The program's shown top-level window whose title starts with `title`,
  // other than `other`; 0 when there is none.
  WId Window(const QString& title, WId other = 0) {
    const QString ids = RunXTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(program_.processId())});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (WId(id.toULongLong()) != other &&
          RunXTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).startsWith(title))
        return WId(id.toULongLong());
    return 0;
  }

  // Waits while the program runs for its window titled `title` (other than
  // `other`); 0 when the program ended first or the wait ran out.
  WId AwaitWindow(const QString& title, WId other = 0) {
    QElapsedTimer t;
    t.start();
    while (program_.state() == QProcess::Running && t.elapsed() < WaitMs) {
      if (const WId w = Window(title, other)) return w;
      program_.waitForFinished(100);  // also tells when it has ended
    }
    return 0;
  }

  bool AwaitNoWindow(const QString& title) {
    QElapsedTimer t;
    t.start();
    while (program_.state() == QProcess::Running && t.elapsed() < WaitMs) {
      if (!Window(title)) return true;
      program_.waitForFinished(100);  // also tells when it has ended
    }
    return false;
  }

  // The window made active, once the window manager says it is.
  void Activate(WId w) {
    RunXTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(w)});
    QElapsedTimer t;
    t.start();
    while (test::ActiveXWindow() != w && program_.state() == QProcess::Running && t.elapsed() < 10000)
      program_.waitForFinished(50);
  }

  // Keys typed into the window once the window manager has given it the keys.
  void TypeInto(WId w, const QStringList& keys) {
    Activate(w);
    RunXTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
  }

  std::string HowItEnded() {
    if (program_.state() != QProcess::NotRunning) return "still running";
    return program_.exitStatus() == QProcess::CrashExit ? "killed by a signal" :
           "ended with status " + std::to_string(program_.exitCode());
  }

  // The program's shown top-level windows, menus among them.
  int ShownWindows() {
    return int(RunXTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(program_.processId())})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
  }

  // File > Exit typed into the main window, the item once the menu is open.
  void Exit(WId main) {
    const int before = ShownWindows();
    TypeInto(main, {QStringLiteral("alt+f")});
    QElapsedTimer t;
    t.start();
    while (ShownWindows() <= before && program_.state() == QProcess::Running && t.elapsed() < WaitMs)
      program_.waitForFinished(100);
    RunXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
  }

  bool Ends() { return program_.waitForFinished(int(WaitMs)); }

  QTemporaryDir root_;
  QProcess program_;
};

const QString kMainTitle = QStringLiteral("Torvik Zurozi");

// A first start copies the sample logs (each far above the limit) into the
// new log folder and, at Exit, writes its settings (one of them above the
// limit): neither ends the program; nothing cut short is left behind.
TEST_F(FileSizeLimitUnderWm, AFirstStartUnderASmallLimitShowsTheMainWindowAndSaysWhatItCouldNotSave) {
  Start(600);
  const WId main = AwaitWindow(kMainTitle);
  ASSERT_NE(main, 0u) << "no main window; the program " << HowItEnded();
  const QDir logs(path(QStringLiteral("home/Documents/Halvene Log files")));
  EXPECT_TRUE(logs.entryList(QDir::Files | QDir::Hidden).isEmpty()) << logs.entryList().join(", ").toStdString();

  Exit(main);
  const WId box = AwaitWindow(QStringLiteral("Zurozi"));
  ASSERT_NE(box, 0u) << "no box; the program " << HowItEnded();
  TypeInto(box, {QStringLiteral("Return")});
  ASSERT_TRUE(Ends()) << "the program did not end after the box";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << HowItEnded();
  EXPECT_EQ(program_.exitCode(), 0);
  // DataLog.cfg did not fit; nothing of it is left, nor a temporary.
  EXPECT_EQ(QDir(path(QStringLiteral("program"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral(".zurozi.lock"), QStringLiteral("Channels.cfg"), QStringLiteral("SMSites.cfg")}));
}

// Save As of a log larger than the limit says so (an error box, not the full
// disk's) and leaves nothing cut short; the program goes on and ends as
// asked.
TEST_F(FileSizeLimitUnderWm, SaveAsPastTheLimitSaysSoAndTheProgramLivesOn) {
  const QString log = path(QStringLiteral("logs/Formatted WNB.Dat"));
  const QString target = path(QStringLiteral("logs/Copy.Dat"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat"), log));
  Start(64 * 1024, {log});
  const WId main = AwaitWindow(kMainTitle);
  ASSERT_NE(main, 0u) << "no main window; the program " << HowItEnded();

  // Save As (Ctrl+A) is there once the log's chart is open; the file is
  // named in its dialog. A loaded machine may be slow to show the dialog or
  // to take keys typed while it comes up: what did not arrive is typed again.
  WId box = 0;
  QElapsedTimer t;
  t.start();
  while (!box && program_.state() == QProcess::Running && t.elapsed() < WaitMs) {
    if (const WId dialog = Window(QStringLiteral("Save Data Log as..."))) {
      TypeInto(dialog, {QStringLiteral("ctrl+a")});
      RunXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), target});
      RunXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    } else {
      TypeInto(main, {QStringLiteral("ctrl+a")});
    }
    QElapsedTimer asked;
    asked.start();
    while (!(box = Window(QStringLiteral("Error saving log file."))) && program_.state() == QProcess::Running &&
           asked.elapsed() < 10000)
      program_.waitForFinished(100);
  }
  ASSERT_NE(box, 0u) << "no box; the program " << HowItEnded();
  TypeInto(box, {QStringLiteral("Return")});
  ASSERT_TRUE(AwaitNoWindow(QStringLiteral("Error saving log file."))) << "the program " << HowItEnded();
  EXPECT_EQ(program_.state(), QProcess::Running);
  EXPECT_EQ(QDir(path(QStringLiteral("logs"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Formatted WNB.Dat")})
      << "nothing cut short is left";

  Exit(main);
  ASSERT_TRUE(Ends()) << "the program did not end";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << HowItEnded();
  EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
}  // namespace zurozi
