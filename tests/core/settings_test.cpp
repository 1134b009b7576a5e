#include "core/settings.h"

#include "core/errors.h"
#include "core/paths.h"
#include "support/file_bytes.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using test::ReadAll;

QString fixture(const char* name) { return QStringLiteral(ZUROZI_FIXTURES "/cfg/") + name; }

// A program folder of its own, with the user's documents folder inside it.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    QDir(home_.path()).mkpath("config");
    QFile dirs(home_.file("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + home_.file("Documents").toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", home_.file("config").toUtf8());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", oldConfig_); }

  QString logFolder() const { return home_.file("Documents/Halvene Log files"); }

  test::TestHome home_;
  QByteArray oldConfig_;
};

TEST_F(SettingsFile, ReadsEveryLineAndWritesTheFileBackByteForByte) {
  AppSettings s;
  const SettingsLoadResult r = LoadSettings(fixture("DataLog.cfg"), s);
  EXPECT_FALSE(r.defaultsTaken);
  EXPECT_EQ(s.RecentFiles[1].path, "/home/field/Halvene Log files/Tessarn weir.Dat");
  EXPECT_EQ(s.RecentFiles[2].menuText, "/mnt/usb/Dornveld road 2019.Dat");
  EXPECT_EQ(s.RecentFiles[3], RecentFile{});
  EXPECT_EQ(s.Comm.Port, 7);
  EXPECT_EQ(s.Comm.baud, 4);
  EXPECT_EQ(s.Comm.Attn, "AT &F E0");
  EXPECT_EQ(s.Comm.Guard, "2 Sec");
  EXPECT_EQ(s.PhoneList[3], QString::fromUtf8("555-9876   ~$Café weir$~ at ++23:30"));
  EXPECT_EQ(s.PhoneList[6], "0171 448 2290 ~$Dornveld road$~");
  EXPECT_EQ(s.PhoneList[68], "");
  EXPECT_EQ(s.Comm.Numdials, 7);
  EXPECT_EQ(s.Comm.Timeouts, "45 Sec");
  EXPECT_EQ(s.Comm.Settings, "19200,n,8,1");
  EXPECT_FALSE(s.Comm.RS485AdaptorInUse);
  EXPECT_TRUE(s.ToolbarVisible);
  EXPECT_TRUE(s.GraphSmoothing);
  EXPECT_TRUE(s.Comm.USBAdaptorInUse);
  EXPECT_FALSE(s.Comm.AutoDialOn);
  EXPECT_FALSE(s.ShowSetupOnOpen);
  EXPECT_TRUE(s.HighContrastGraphs);
  EXPECT_EQ(s.LogFolder, "/home/field/Halvene Log files");
  EXPECT_FALSE(s.Comm.HalveneUSBOn);
  EXPECT_EQ(s.Comm.LastUSBSerial, 52117);
  EXPECT_EQ(s.InstrumentLogDir, "/home/field/instrument logs");
  EXPECT_EQ(s.InstrumentLogFilterIndex, 2);
  EXPECT_FALSE(s.Comm.BTAdaptorInUse);

  const QString out = home_.file("DataLog.cfg");
  EXPECT_EQ(SaveSettings(out, s), 0);
  EXPECT_EQ(ReadAll(out), ReadAll(fixture("DataLog.cfg")));
}

TEST_F(SettingsFile, AnOlderFileOf89LinesTakesTheDefaultsOfTheRest) {
  AppSettings s;
  s.Comm.BTAdaptorInUse = true;
  s.InstrumentLogFilterIndex = 3;
  const SettingsLoadResult r = LoadSettings(fixture("DataLog-89lines.cfg"), s);
  EXPECT_FALSE(r.defaultsTaken);
  EXPECT_EQ(s.Comm.Settings, "19200,n,8,1");
  EXPECT_FALSE(s.Comm.RS485AdaptorInUse);
  EXPECT_TRUE(s.ToolbarVisible);
  EXPECT_FALSE(s.GraphSmoothing);
  EXPECT_TRUE(s.ShowSetupOnOpen);
  EXPECT_EQ(s.LogFolder, ProgramFolder());
  EXPECT_EQ(s.InstrumentLogDir, ProgramFolder());
  EXPECT_EQ(s.InstrumentLogFilterIndex, 0);
  EXPECT_FALSE(s.Comm.BTAdaptorInUse);
  EXPECT_FALSE(QDir(logFolder()).exists()) << "no defaults, so no log folder made";
}

TEST_F(SettingsFile, LineNinetyFourPresentAndLaterLinesMissing) {
  AppSettings s;
  s.Comm.AutoDialOn = true;
  s.HighContrastGraphs = true;
  EXPECT_FALSE(LoadSettings(fixture("DataLog-94lines.cfg"), s).defaultsTaken);  // LF line ends
  EXPECT_FALSE(s.Comm.AutoDialOn);
  EXPECT_TRUE(s.Comm.USBAdaptorInUse) << "line 93 as read";
  EXPECT_TRUE(s.ShowSetupOnOpen);
  EXPECT_FALSE(s.HighContrastGraphs);
  EXPECT_EQ(s.LogFolder, ProgramFolder());
  EXPECT_EQ(s.Comm.LastUSBSerial, 0);
}

TEST_F(SettingsFile, ALaterLineThatDoesNotConvertKeepsItsSetting) {
  QByteArray bytes = ReadAll(fixture("DataLog.cfg"));
  QList<QByteArray> lines = bytes.split('\n');
  lines[90] = "\"shown\"\r";         // line 91, ToolbarVisible
  lines[98] = "\"serial?\"\r";       // line 99, LastUSBSerial
  const QString path = home_.file("DataLog.cfg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(lines.join('\n'));
  f.close();
  AppSettings s;
  s.ToolbarVisible = false;
  s.Comm.LastUSBSerial = 41;
  EXPECT_FALSE(LoadSettings(path, s).defaultsTaken);
  EXPECT_FALSE(s.ToolbarVisible);
  EXPECT_EQ(s.Comm.LastUSBSerial, 41);
  EXPECT_TRUE(s.GraphSmoothing) << "reading goes on after the bad line";
  EXPECT_EQ(s.InstrumentLogDir, "/home/field/instrument logs");
}

TEST_F(SettingsFile, ABadLineElevenGivesTheDefaultsButKeepsTheRecentFiles) {
  AppSettings s;
  const SettingsLoadResult r = LoadSettings(fixture("DataLog-badline11.cfg"), s);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(r.error, err::TypeMismatch);
  EXPECT_EQ(r.line, 11);
  EXPECT_EQ(s.RecentFiles[0].path, "/home/field/Halvene Log files/Site 1.Dat");
  EXPECT_EQ(s.Comm.Port, 1);
  EXPECT_EQ(s.Comm.baud, 5);
  EXPECT_EQ(s.Comm.Attn, "AT &F");
  EXPECT_EQ(s.LogFolder, logFolder());
  EXPECT_TRUE(QDir(logFolder()).exists());
}

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndALogFolder) {
  AppSettings s;
  const SettingsLoadResult r = LoadSettings(home_.file("DataLog.cfg"), s);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(r.error, err::FileNotFound);
  EXPECT_EQ(s.Comm.Port, 1);
  EXPECT_EQ(s.Comm.baud, 5);
  EXPECT_EQ(s.Comm.Dial, "ATDT");
  EXPECT_EQ(s.Comm.Escape, "+++");
  EXPECT_EQ(s.Comm.Hangup, "ATH");
  EXPECT_EQ(s.Comm.Guard, "1 Sec");
  EXPECT_EQ(s.Comm.Timeouts, "60 Sec");
  EXPECT_EQ(s.Comm.Settings, "28800,n,8,1");
  EXPECT_EQ(s.Comm.Numdials, 5);
  EXPECT_EQ(s.PhoneList[0], "555-1234   ~use a tilde to add a comment");
  EXPECT_EQ(s.PhoneList[5], "~Details on Autodial in the help file");
  EXPECT_EQ(s.PhoneList[6], "");
  EXPECT_TRUE(s.ToolbarVisible);
  EXPECT_TRUE(s.ShowSetupOnOpen);
  EXPECT_FALSE(s.GraphSmoothing);
  EXPECT_EQ(s.LogFolder, logFolder());
  EXPECT_TRUE(QDir(logFolder()).exists());
  EXPECT_EQ(s.RecentFiles[0].path, "");
  EXPECT_EQ(s.InstrumentLogDir, "");
  EXPECT_FALSE(QFile::exists(home_.file("DataLog.cfg"))) << "nothing written until the first save";
}

TEST_F(SettingsFile, SampleLogsAreCopiedWithoutOverwriting) {
  const QString from = home_.file("samples");
  QDir().mkpath(from);
  QDir().mkpath(logFolder());
  for (const char* name : {"Trend Doppler.Dat", "3 Inch Parshall.Dat"}) {
    QFile f(from + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sample");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner);  // as from the program's resources
  }
  QFile mine(logFolder() + "/3 Inch Parshall.Dat");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("the user's own");
  mine.close();

  EXPECT_EQ(CopySampleLogs(from, logFolder()), QStringList{"Trend Doppler.Dat"});
  EXPECT_EQ(ReadAll(logFolder() + "/Trend Doppler.Dat"), "sample");
  EXPECT_TRUE(QFile::permissions(logFolder() + "/Trend Doppler.Dat") & QFileDevice::WriteOwner);
  EXPECT_EQ(ReadAll(logFolder() + "/3 Inch Parshall.Dat"), "the user's own");
  EXPECT_TRUE(QFile::exists(from + "/Trend Doppler.Dat")) << "copied, not moved";
  EXPECT_EQ(SampleLogNames().size(), 5);
}

TEST_F(SettingsFile, SaveAndLoadAgainGiveTheSameValues) {
  AppSettings s;
  LoadSettings(home_.file("none.cfg"), s);
  s.RecentFiles[0] = {"/logs/a \"quoted\" name.Dat", "a.Dat"};
  s.PhoneList[9] = QString::fromUtf8("555-0000 ~two\r\nlines, “curly”");
  s.Comm.BTAdaptorInUse = true;
  s.Comm.LastUSBSerial = -7;
  s.InstrumentLogFilterIndex = -1;
  const QString path = home_.file("DataLog.cfg");
  ASSERT_EQ(SaveSettings(path, s), 0);
  AppSettings back;
  EXPECT_FALSE(LoadSettings(path, back).defaultsTaken);
  EXPECT_EQ(back.RecentFiles[0].path, s.RecentFiles[0].path) << "a kept path comes back exactly";
  EXPECT_EQ(back.PhoneList[9], QString::fromUtf8("555-0000 ~two lines, “curly”")) << "the format holds no double quote";
  back.PhoneList[9] = s.PhoneList[9];
  EXPECT_EQ(back.PhoneList, s.PhoneList);
  EXPECT_EQ(back.RecentFiles, s.RecentFiles);
  EXPECT_TRUE(back.Comm.BTAdaptorInUse);
  EXPECT_EQ(back.Comm.LastUSBSerial, -7);
  EXPECT_EQ(back.InstrumentLogFilterIndex, -1);
  EXPECT_EQ(back.LogFolder, s.LogFolder);
}

// Paths the code page holds are written as they stand, as older files hold
// them; any other path is written in a marked form that reads back exactly.
TEST_F(SettingsFile, KeptPathsComeBackExactly) {
  struct Case {
    QString path;
    QByteArray line;  // the line written; empty: the marked form, all printable ASCII
  };
  const Case cases[] = {
      {QString::fromUtf8("/home/u/Café/Site é.Dat"), "\"/home/u/Caf\xE9/Site \xE9.Dat\""},
      {"/logs/plain 100%.Dat", "\"/logs/plain 100%.Dat\""},
      {QString::fromUtf8("/home/u/Café über 中文/Mëßwerte 中.Dat"), {}},
      {QString::fromUtf8("/home/u/\U0001F30A wave.Dat"), {}},
      {"/logs/a \"quoted\" name.Dat", {}},
      {"*UTF-8*/what looks marked.Dat", {}},
  };
  AppSettings s;
  LoadSettings(home_.file("none.cfg"), s);
  const QString path = home_.file("DataLog.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    s.RecentFiles[2].path = c.path;
    s.RecentFiles[2].menuText = c.path.mid(1);
    s.LogFolder = c.path + "/logs";
    s.InstrumentLogDir = c.path + "/instruments";
    ASSERT_EQ(SaveSettings(path, s), 0);
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    const QByteArray written = lines.value(4).chopped(1);  // line 5, without its CR
    if (!c.line.isEmpty()) {
      EXPECT_EQ(written, c.line);
    } else {
      EXPECT_TRUE(written.startsWith("\"*UTF-8*")) << written.toStdString();
      for (const char b : written.mid(1).chopped(1)) EXPECT_TRUE(b >= 0x20 && b < 0x7F && b != '"');
    }
    AppSettings back;
    ASSERT_FALSE(LoadSettings(path, back).defaultsTaken);
    EXPECT_EQ(back.RecentFiles[2].path, c.path);
    EXPECT_EQ(back.RecentFiles[2].menuText, c.path.mid(1));
    EXPECT_EQ(back.LogFolder, c.path + "/logs");
    EXPECT_EQ(back.InstrumentLogDir, c.path + "/instruments");
  }
  EXPECT_EQ(PathFromStoredText("/logs/Caf%C3%A9"), "/logs/Caf%C3%A9") << "an older file's text as it stands";
}

TEST_F(SettingsFile, AFailedSaveReportsItsErrorNumber) {
  AppSettings s;
  EXPECT_EQ(SaveSettings(home_.file("gone/DataLog.cfg"), s), err::PathNotFound);
  QDir().mkpath(home_.file("taken"));  // a folder in the target's place
  EXPECT_EQ(SaveSettings(home_.file("taken"), s), err::PathFileAccess);
  EXPECT_TRUE(QDir(home_.file("taken")).exists());
}

}  // namespace
}  // namespace zurozi
