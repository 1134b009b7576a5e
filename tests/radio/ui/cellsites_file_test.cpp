// The sites file of radio logging, when it fails to read: moved aside whole
// when the window opens, before its close writes the registry, and the user is
// told; a file of the older form without the SIM table stays where it is.
#include "core/daynumber.h"
#include "sim/cellmodem.h"
#include "support/file_bytes.h"
#include "support/scripted_prompts.h"
#include "radio_fixture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace zurozi {
namespace {

using CellSitesFileTest = test::ModemWindowTest;

// The head starts with the site count "1" and its CR LF, 3 bytes, so head.mid(3) keeps the rest:
// the first case puts "one" in the count's place, the second counts 2 sites where only one
// follows.
TEST_F(CellSitesFileTest, AnUnreadableSitesFileIsMovedAsideBeforeTheCloseWritesTheRegistry) {
  // Head, the computer's entry 0 and one site; then the SIM table and band.
  const QByteArray head = test::Crlf({"1", "\"+15550001\"", "\"234150000000001\"", "\"+15550002\"", "3", "9",
                                "\"\"", "\"\"", "\"\"", "0", "0", "#2020-01-01#", "0",
                                "\"River\"", "\"15551234567\"", "\"\"", "1", "4", "#2020-02-01#", "7"});
  struct Case {
    const char* what;
    QByteArray bytes;
    // True when the load should move this file aside and show a box; false when it should read the
    // file and leave it in place.
    bool movedAside;
  } cases[] = {
      {"a count that is no number", test::Crlf({"\"one\""}) + head.mid(3), true},
      {"fewer sites than counted", test::Crlf({"2"}) + head.mid(3), true},
      {"a SIM count that is no number", head + test::Crlf({"\"x\"", "\"234\"", "\"+1555\"", "7"}), true},
      {"ends before the SIM table (older form)", head, false},
  };
  const QString path = CellSitesFilePath();
  // The set-aside name is the sites path with ".unreadable" added; the box text must show it with
  // native separators.
  const QString movedTo = path + QStringLiteral(".unreadable");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what an earlier case moved aside, so the check after the close sees only this case's
    // move.
    QFile::remove(movedTo);
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    // Empty in-memory state, so the load reads nothing but this case's file and the close writes
    // only what it read.
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    {
      test::ScriptedPrompts script;
      if (c.movedAside) script.answer(mb::Ok, QStringLiteral("CellSites.cfg could not be read"));
      window_ = new frm_CellLogging;
      window_->Form_Load();
      if (c.movedAside) {
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_TRUE(script.shown()[0].text.contains(QDir::toNativeSeparators(movedTo)));
      }
      ASSERT_TRUE(Forms::Unload(window_));
      window_ = nullptr;
      // Delivers pending deferred deletions, so the closed window is gone before the next case
      // opens another.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(QFile::exists(movedTo), c.movedAside);
    if (c.movedAside) {
      EXPECT_EQ(test::ReadAll(movedTo), c.bytes);
      // The move comes first, then the close writes a new file at the old path.
      EXPECT_TRUE(QFile::exists(path)) << "the close writes a fresh file";
    } else {
      EXPECT_TRUE(test::ReadAll(path).contains(test::Crlf({"\"River\"", "\"15551234567\""}))) << "the sites read are written back";
    }
  }
}

TEST_F(CellSitesFileTest, AWindowClosedWhileTheSetAsideBoxIsUpStopsItsLoad) {
  test::WriteAll(CellSitesFilePath(), test::Crlf({"\"one\""}));
  QFile::remove(CellSitesFilePath() + QStringLiteral(".unreadable"));
  window_ = new frm_CellLogging;
  // Turns null once the window is deleted, which the end of the test checks.
  const QPointer<frm_CellLogging> window(window_);
  {
    test::ScriptedPrompts script;
    // Runs while the box is up inside Form_Load, closing the window mid-load.
    script.answer(mb::Ok, QStringLiteral("CellSites.cfg could not be read")).whileShown([&] {
      EXPECT_TRUE(Forms::Unload(window_));
    });
    window_->Form_Load();
  }
  window_ = nullptr;
  // No AT command reached the modem: the load stopped after the box.
  EXPECT_TRUE(modem_->commands().empty()) << "no modem search after the close";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace zurozi
