// A log and the file it was read from: what is no file is refused when it is
// opened, and a log whose file no longer holds it is saved and asked for as a
// changed log.
#include "core/ui/filecommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include "core/datalog.h"
#include "core/datfile.h"
#include "core/recentfiles.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "support/file_bytes.h"
#include "support/odd_files.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using test::ReadAll;

const QString kFixtures = QStringLiteral(ZUROZI_FIXTURES "/dat/");

class LogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frm_main::EndProgram = [] {};
    main_ = Main(QString());
    logs_ = home_.file("logs");
    QDir().mkpath(logs_);
    CurrentSettings().LogFolder = logs_;
    CurrentSettings().RecentFiles = RecentFileRows_t();
  }
  void TearDown() override {
    for (QWidget* w : Forms::All()) delete Forms::Host(w);
    delete MainForm();
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
  }

  // A log opened from a writable copy of a fixture.
  QString openCopy(const QString& name) {
    const QString path = logs_ + "/" + name;
    EXPECT_TRUE(QFile::copy(kFixtures + "one-pane.Dat", path));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    LoadLog(loadmode::CommandLine, 0, path);
    EXPECT_EQ(DataLogCount(), 1);
    return path;
  }
  DLdata* chart() { return qobject_cast<DLdata*>(DataLogs()[1].Window.data()); }

  test::TestHome home_;
  test::ScriptedPrompts prompts_;
  frm_main* main_ = nullptr;
  QString logs_;
};

TEST_F(LogFilesTest, WhatIsNoFileIsRefusedWhenOpenedFromTheDialogOrTheCommandLine) {
  const QString notRegular = "Bad file mode: not a regular file but a pipe, a device or a socket";
  const QString damaged = "Invalid file format: the file is damaged or of another kind";
  struct Case {
    QString path;
    int number;
    QString text;
  };
  const Case cases[] = {
      {logs_ + "/pipe.Dat", 54, notRegular},
      {logs_ + "/zero.Dat", 54, notRegular},
      {logs_ + "/crash.Dat", 321, damaged},
  };
  test::MakeFifo(cases[0].path);
  test::MakeLinkToDevZero(cases[1].path);
  test::MakeNulRun(cases[2].path);
  for (const Case& c : cases)
    for (const std::int16_t mode : {loadmode::Dialog, loadmode::CommandLine}) {
      const QString message = QStringLiteral("Error: %1 (%2) occurred while trying to open the file %3")
                                  .arg(c.number)
                                  .arg(c.text, c.path);
      if (mode == loadmode::Dialog) prompts_.open(c.path);
      prompts_.answer(mb::Ok, message);
      LoadLog(mode, 0, c.path);
      ASSERT_FALSE(prompts_.shown().empty());
      EXPECT_EQ(prompts_.shown().back().text, message);
      EXPECT_EQ(prompts_.shown().back().title, "Error opening log file.");
      EXPECT_TRUE(main_->Children().isEmpty());
      EXPECT_EQ(prompts_.pending(), 0u);
    }
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, "");
}

// The file deleted, or cut short, by another program: Save writes the log
// that has not been changed (asking first over a file that is there), and
// closing asks as for a changed log, saying why.
TEST_F(LogFilesTest, ALogWhoseFileNoLongerHoldsItIsSavedAndAskedFor) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> change;
    QString saveQuestion;  // empty: none
    QString why;
  };
  const Case cases[] = {
      {"deleted", [](const QString& p) { QFile::remove(p); }, {}, "is no longer on disk."},
      {"truncated", [](const QString& p) { QFile f(p); ASSERT_TRUE(f.open(QIODevice::ReadWrite)); f.resize(40); },
       "This file has changed on disk since this window read or saved it.",
       "has changed on disk since this window read or saved it."},
  };
  for (const Case& c : cases) {
    const QString path = openCopy(QStringLiteral("%1.Dat").arg(c.what));
    const QByteArray original = ReadAll(path);
    c.change(path);
    // Closing asks; Cancel keeps the window and its log.
    prompts_.answer(mb::Cancel, QStringLiteral("Do you want to save changes made to %1.Dat?\n\nIts file %2 %3")
                                    .arg(c.what, path, c.why));
    EXPECT_FALSE(Forms::Unload(chart())) << c.what;
    ASSERT_NE(chart(), nullptr) << c.what;
    // Save writes the log, and then closing asks nothing.
    if (!c.saveQuestion.isEmpty()) prompts_.answer(mb::Yes, c.saveQuestion);
    EXPECT_EQ(SaveLog(1, saveop::Save), VbTrue) << c.what;
    EXPECT_EQ(ReadAll(path), original) << c.what;
    EXPECT_TRUE(Forms::Unload(chart())) << c.what;
    EXPECT_EQ(prompts_.pending(), 0u) << c.what;
    QFile::remove(path);
  }
}

// A log whose file is as it was read, or only changed by this window's own
// save, asks nothing; "No" closes a log whose file is gone, leaving nothing.
TEST_F(LogFilesTest, OnlyAFileThatNoLongerHoldsTheLogMakesItAsk) {
  const QString path = openCopy("Site.Dat");
  EXPECT_EQ(SaveLog(1, saveop::Save), VbFalse) << "nothing to save";
  EXPECT_TRUE(prompts_.shown().empty());
  QFile::remove(path);
  prompts_.answer(mb::No, "is no longer on disk.");
  EXPECT_TRUE(Forms::Unload(chart()));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(prompts_.pending(), 0u);
}

// Closing a log whose file changed on disk, rewritten by another program or
// saved from another window, asks one question that says why, though nothing
// was changed in this window; Yes writes the log back without asking again.
TEST_F(LogFilesTest, ClosingALogWhoseFileChangedAsksOnceSayingWhy) {
  for (const bool byAnotherWindow : {false, true}) {
    SCOPED_TRACE(byAnotherWindow ? "saved from another window" : "rewritten by another program");
    const QString path = openCopy("Site.Dat");
    const QByteArray original = ReadAll(path);
    QString why = "has changed on disk since this window read or saved it.";
    if (byAnotherWindow) {
      LoadLog(loadmode::CommandLine, 0, path);
      ASSERT_EQ(DataLogCount(), 2);
      DataLogs()[2].LogTitle = "Edited";
      DataLogs()[2].Modified = VbTrue;
      prompts_.answer(mb::Yes, "Replace the file?");
      ASSERT_EQ(SaveLog(2, saveop::Save), VbTrue);
      why += "\nIt is also open in the window \"Site.Dat: Edited\": that window's log will no longer be on disk.";
    } else {
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QFile::copy(kFixtures + "triple.Dat", path));
    }
    const std::size_t before = prompts_.shown().size();
    const QString question =
        "Do you want to save changes made to Site.Dat?\n\nIts file " + QDir::toNativeSeparators(path) + " " + why;
    prompts_.answer(mb::Yes, question);
    EXPECT_TRUE(Forms::Unload(chart()));
    ASSERT_EQ(prompts_.shown().size(), before + 1) << "one question";
    EXPECT_EQ(prompts_.shown().back().text, question);
    EXPECT_EQ(prompts_.shown().back().title, "Save Changes?");
    EXPECT_EQ(ReadAll(path), original) << "the closed window's log is on disk";
    EXPECT_EQ(prompts_.pending(), 0u);
    for (QWidget* w : Forms::All())
      if (auto* other = qobject_cast<DLdata*>(w)) {
        other->SilentClose = true;
        Forms::Unload(other);
      }
    QFile::remove(path);
  }
}

}  // namespace
}  // namespace zurozi
