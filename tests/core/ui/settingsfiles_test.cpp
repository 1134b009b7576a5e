// Settings files that fail to read survive a start and an exit: each is moved
// aside whole before the program writes its defaults in its place, and the
// user is told once.
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/simdevice.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/main_window.h"
#include "support/read_only_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

QStringList setAsideFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.unreadable*")}, QDir::Files, QDir::Name);
}

void exitProgram() {
  MainForm()->mnu_fexit_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SettingsFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { test::CloseTestMainWindow(); }
};

TEST_F(SettingsFilesTest, AnUnreadableFileIsMovedAsideWholeAndNotWrittenOver) {
  const QByteArray tenTexts = test::Crlf({"\"a\"", "\"b\"", "\"c\"", "\"d\"", "\"e\"", "\"f\"", "\"g\"", "\"h\"", "\"i\"",
                                    "\"j\""});
  const QByteArray site0 = test::Crlf({"0", "\"QORX Site\"", "0", "0", "0", "0", "0", "0", "1", "0", ""});
  struct Case {
    const char* file;
    QByteArray bytes;
    const char* because;  // in the box: the error and its line
    bool nameTaken;       // "<file>.unreadable" exists already
  } cases[] = {
      // the port (line 11) is a text
      {"DataLog.cfg", tenTexts + test::Crlf({"\"COM1\""}), "error 13: Type mismatch, line 11", false},
      // hand-edited: the next site's serial quoted
      {"SMSites.cfg", test::Crlf({"\"V3.00\"", "1"}) + site0 + test::Crlf({"121", "\"52001\"", "\"B\"", "0"}), "error 13", true},
      {"Channels.cfg", test::Crlf({"\"C:\\Logs\"", "2", "10", "1.5"}), "error 62", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestHome home;
    const QString path = home.file(QString::fromLatin1(c.file));
    test::WriteAll(path, c.bytes);
    const QByteArray earlier("an earlier one");
    if (c.nameTaken) test::WriteAll(path + QStringLiteral(".unreadable"), earlier);
    const QString movedTo = path + (c.nameTaken ? QStringLiteral(".unreadable2") : QStringLiteral(".unreadable"));
    {
      test::ScriptedPrompts script;
      script.answer(mb::Ok, QString::fromLatin1(c.file) + QStringLiteral(" could not be read"));
      test::StartTestMainWindow();
      ASSERT_EQ(script.shown().size(), 1u);
      const QString text = script.shown()[0].text;
      EXPECT_TRUE(text.contains(QLatin1String(c.because))) << text.toStdString();
      EXPECT_TRUE(text.contains(QDir::toNativeSeparators(movedTo))) << text.toStdString();
      EXPECT_EQ(test::ReadAll(movedTo), c.bytes) << "moved before anything was written";
      EXPECT_FALSE(QFile::exists(path));
      exitProgram();
    }
    EXPECT_EQ(test::ReadAll(movedTo), c.bytes);
    if (c.nameTaken) {
      EXPECT_EQ(test::ReadAll(path + QStringLiteral(".unreadable")), earlier);
    }
    EXPECT_TRUE(QFile::exists(path)) << "a fresh file in its place";
    EXPECT_NE(test::ReadAll(path), c.bytes);

    // The files the program wrote read back: nothing more is moved or told.
    const QStringList before = setAsideFiles(home.path());
    {
      test::ScriptedPrompts silent;
      test::StartTestMainWindow();
      exitProgram();
    }
    EXPECT_EQ(setAsideFiles(home.path()), before);
    test::CloseTestMainWindow();
  }
}

TEST_F(SettingsFilesTest, MissingOrEmptyFilesAreNotMovedAside) {
  test::TestHome home;
  test::WriteAll(home.file(QStringLiteral("SMSites.cfg")), QByteArray());
  test::ScriptedPrompts silent;  // no box
  test::StartTestMainWindow();
  exitProgram();
  EXPECT_TRUE(setAsideFiles(home.path()).isEmpty());
  for (const char* f : {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"})
    EXPECT_GT(QFile(home.file(QString::fromLatin1(f))).size(), 0) << f;
}

// Settings that cannot be written at exit (past a file-size limit, a folder
// that takes no file): one box names the folder, the files left unsaved and
// why; each of them stays whole as the last run left it, nothing
// part-written is left beside it, and a file that could be written is.
TEST_F(SettingsFilesTest, SettingsThatCannotBeWrittenAtExitAreToldOnceLeavingNoBrokenFile) {
  const QStringList all = {"DataLog.cfg", "SMSites.cfg", "Channels.cfg"};
  struct Case {
    const char* name;
    bool readOnlyFolder;
    rlim_t sizeLimit;        // bytes a file may reach, when no read-only folder
    QStringList notSaved;
  } cases[] = {
      // the settings file (over a kilobyte) is cut short; the two small files fit
      {"past a file-size limit of 300 bytes", false, 300, {"DataLog.cfg"}},
      {"read-only folder", true, 0, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestHome home;
    ASSERT_TRUE(test::OpenToEveryone(home.path()));
    {
      test::ScriptedPrompts silent;
      test::StartTestMainWindow();
      exitProgram();
    }
    const QStringList before = QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QHash<QString, QByteArray> earlier;
    for (const QString& f : all) earlier[f] = test::ReadAll(home.file(f));

    test::ScriptedPrompts script;
    script.answer(mb::Ok, QDir::toNativeSeparators(home.path()));
    test::StartTestMainWindow();
    // A new logger's site, named by the user in this run.
    const std::int16_t site = AddSensorSite(52001);
    CurrentSensorRegistry().sites[std::size_t(site)].Name = QStringLiteral("Brook Lane");
    CurrentSettings().LogFolder = home.path() + QStringLiteral("/elsewhere");
    const bool limited = c.readOnlyFolder ? test::InReadOnlyFolder(home.path(), exitProgram)
                                          : test::WithinFileSizeLimit(c.sizeLimit, exitProgram);
    ASSERT_TRUE(limited);

    ASSERT_EQ(script.shown().size(), 1u) << "said once";
    const QString text = script.shown()[0].text;
    if (!c.readOnlyFolder) {
      EXPECT_TRUE(text.contains(errorText(err::FileTooLarge))) << text.toStdString();
    }
    for (const QString& f : all)
      EXPECT_EQ(text.contains(f), c.notSaved.contains(f)) << f.toStdString() << ": " << text.toStdString();
    for (const QString& f : c.notSaved)
      EXPECT_EQ(test::ReadAll(home.file(f)), earlier[f]) << f.toStdString() << " whole as it was";
    if (!c.notSaved.contains(QStringLiteral("SMSites.cfg"))) {
      EXPECT_TRUE(test::ReadAll(home.file(QStringLiteral("SMSites.cfg"))).contains("\"Brook Lane\""));
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before)
        << "no part-written file beside them";
    test::CloseTestMainWindow();
  }
}

// The line settings of the file reach the port at start, before anything
// opens it: Detect, the first to use it, identifies an instrument that
// answers only at the saved rate. Without a file the port takes the default.
TEST_F(SettingsFilesTest, TheSavedLineSettingsReachThePortAtStart) {
  struct Fd {
    int fd = -1;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } line;  // the instrument's view of its line, outlives the instrument
  sim::SimDevice instrument;
  ASSERT_TRUE(instrument.ok());
  line.fd = ::open(instrument.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line.fd, 0);
  instrument.setResponder([fd = line.fd](std::span<const std::uint8_t> pending) {
    sim::SimAnswer a;
    const sim::Bytes request = sim::IdentifyRequest();
    const auto at = std::search(pending.begin(), pending.end(), request.begin(), request.end());
    if (at == pending.end()) return a;
    a.consumed = std::size_t(at - pending.begin()) + request.size();
    termios t{};
    if (::tcgetattr(fd, &t) == 0 && ::cfgetospeed(&t) == B19200) a.reply = sim::IdentifyReplyModelForm(40, 100, 0, 1);
    return a;
  });
  const QByteArray savedPorts = qgetenv(PortMap::OverrideVariable);
  const QByteArray savedSysfs = qgetenv("TORVIK_ZUROZI_SYSFS");
  QTemporaryDir noUsb;
  qputenv("TORVIK_ZUROZI_SYSFS", noUsb.path().toUtf8());
  QByteArray ports = "1=" + QByteArray::fromStdString(instrument.devicePath());
  for (int p = 2; p <= 16; ++p) ports += "," + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
  qputenv(PortMap::OverrideVariable, ports);

  {
    test::TestHome home;
    AppSettings saved;
    SetDefaultSettings(saved);
    saved.Comm.Port = 1;
    saved.Comm.baud = 4;
    saved.Comm.Settings = QStringLiteral("19200,n,8,1");
    ASSERT_EQ(SaveSettings(home.file(QStringLiteral("DataLog.cfg")), saved), 0);
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Yes, "This operation may take several minutes").answer(mb::Ok, "COM1 -40\r");
    test::StartTestMainWindow();
    Comm* comm = MainForm()->comm();
    EXPECT_EQ(comm->Comctrl().Settings().toStdString(), "19200,n,8,1");
    comm->cmd_detect_Click();
    EXPECT_FALSE(instrument.requests().empty());
    test::CloseTestMainWindow();
  }
  {
    test::TestHome home;  // no file: the defaults
    test::StartTestMainWindow();
    EXPECT_EQ(MainForm()->comm()->Comctrl().Settings().toStdString(), "28800,n,8,1");
    test::CloseTestMainWindow();
  }
  qputenv(PortMap::OverrideVariable, savedPorts);
  qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs);
}

}  // namespace
}  // namespace zurozi
