/*
 * Tests the file commands: first the recent-files helpers on bare rows, then opening, saving, Save
 * As, Save All and closing logs through the main window. The fixture builds the main form, points
 * the log folder at a fresh "logs" folder under a test home and empties the recent list.
 * ScriptedPrompts stands in for every file dialog and message box: a test queues the dialog
 * results and button answers, then triggers a menu item or calls LoadLog or SaveLog, and
 * afterwards checks the requests and prompts that were recorded. Logs sit in DataLogs() slots,
 * which these tests index from 1, and file contents are compared byte for byte with DatBytes of
 * the log.
 */
#include "core/ui/filecommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/datalog.h"
#include "core/datfile.h"
#include "core/recentfiles.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "radio/radioglobals.h"
#include "support/file_size_limit.h"
#include "support/file_bytes.h"
#include "support/read_only_folder.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using Rows = RecentFileRows_t;

// Fixture logs are read from the folder the build names in ZUROZI_FIXTURES; tests that write
// always work on a copy made by copyFixture, never on these files.
const QString kFixtures = QStringLiteral(ZUROZI_FIXTURES "/dat/");

using test::ReadAll;

// Fills rows from index 0 in the order given; rows past the last path keep their default path,
// which pathsOf gives as "", so rowsOf({"A"}) compares equal to {"A", "", "", "", ""}.
Rows rowsOf(std::initializer_list<const char*> paths) {
  Rows rows;
  int k = 0;
  for (const char* p : paths) rows[std::size_t(k++)].path = QString::fromLatin1(p);
  return rows;
}

// Gives one string per row, empty rows included, so the expected lists must show every gap and
// always have as many entries as Rows has rows (five in these tables).
QStringList pathsOf(const Rows& rows) {
  QStringList out;
  for (const RecentFile& r : rows) out << r.path;
  return out;
}

// ---- The recent-files list, without a window ------------------------------------

TEST(RecentFiles, LoadsSavesAndTidyingAsATable) {
  // before is the list as loaded, pushed the file opened (nullptr means only a tidy), after the
  // list PushRecentFile and TidyRecentFiles(rows, 4) leave. Example: pushing C onto A to E lifts C
  // to the top, moves A and B down one, and leaves C, A, B, D with the fifth row emptied.
  struct Case { const char* what; Rows before; const char* pushed; QStringList after; };
  const Case cases[] = {
      {"a new file", rowsOf({"A", "B", "C", "D", "E"}), "F", {"F", "A", "B", "C", "D"}},
      {"reopening a listed file loses the last entry", rowsOf({"A", "B", "C", "D", "E"}), "C",
       {"C", "A", "B", "D", ""}},
      {"reopening row 3", rowsOf({"A", "B", "C", "D", "E"}), "D", {"D", "A", "B", "C", ""}},
      {"reopening the top entry", rowsOf({"A", "B", "C", "D", "E"}), "A", {"A", "B", "C", "D", ""}},
      {"one gap closes", rowsOf({"A", "", "B", "C", "D"}), nullptr, {"A", "B", "C", "D", ""}},
      {"two gaps: one pass", rowsOf({"A", "", "", "B", "C"}), nullptr, {"A", "", "B", "C", ""}},
      {"letter case counts", rowsOf({"/l/a.Dat", "/l/A.Dat"}), nullptr, {"/l/a.Dat", "/l/A.Dat", "", "", ""}},
      {"load after a silent re-save", rowsOf({"P", "A", "B", "C", "D"}), "P", {"P", "A", "B", "C", ""}},
  };
  for (const Case& c : cases) {
    Rows rows = c.before;
    if (c.pushed) PushRecentFile(rows, QString::fromLatin1(c.pushed));
    TidyRecentFiles(rows, 4);
    EXPECT_EQ(pathsOf(rows), c.after) << c.what;
  }
}

// Each case gives a path, the current folder and the caption expected: a path under the folder
// loses the folder and its slash, the folder matches whatever its letter case, and a path
// elsewhere is shown whole. A long path keeps its first three characters, then "....", then its
// tail: the 61-character path becomes "/ho..../2021/March/Tessarn River site 4.Dat".
TEST(RecentFiles, MenuTextsAndFileNames) {
  const QString longPath = "/home/engineer/field data/2021/March/Tessarn River site 4.Dat";  // 61 characters
  struct Case { QString path, folder, text; };
  const Case cases[] = {
      {"/Logs/Site 1.Dat", "/Logs", "Site 1.Dat"},
      {"/Logs/Site 1.Dat", "/logs", "Site 1.Dat"},
      {"/Logs/Site 1.Dat", "/", "Logs/Site 1.Dat"},
      {"/Logs/Site 1.Dat", "/Other", "/Logs/Site 1.Dat"},
      {longPath, "/Other", "/ho..../2021/March/Tessarn River site 4.Dat"},
      {"/a/" + QString(40, 'x') + ".Dat", "/Other", "/a/..../a/" + QString(40, 'x') + ".Dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecentMenuText(c.path, c.folder), c.text) << c.path.toStdString();
  EXPECT_EQ(FileNamePart("/Logs/Site 1.Dat"), "Site 1.Dat");
  EXPECT_EQ(FileNamePart("Site 1.Dat"), "Site 1.Dat");
  // CommandLinePath drops the quotes around a path given on the command line, and also a lone
  // trailing quote, so both forms open the same file.
  EXPECT_EQ(CommandLinePath("\"/my logs/a.Dat\""), "/my logs/a.Dat");
  EXPECT_EQ(CommandLinePath("/my logs/a.Dat\""), "/my logs/a.Dat");
}

// ---- With the main window ---------------------------------------------------------

class FileCommandsTest : public ::testing::Test {
 protected:
  // EndProgram is replaced by a no-op so that closing the main form in a test does not quit the
  // application; TearDown puts the quit back.
  void SetUp() override {
    frm_main::EndProgram = [] {};
    main_ = Main(QString());
    logs_ = home_.file("logs");
    QDir().mkpath(logs_);
    other_ = home_.file("other");
    QDir().mkpath(other_);
    // Every test starts with the log folder at the empty "logs" folder and an empty recent list,
    // which the assertions on LogFolder and RecentFiles[0] rely on.
    CurrentSettings().LogFolder = logs_;
    CurrentSettings().RecentFiles = Rows();
  }
  void TearDown() override {
    // Each form's host is deleted first, then the main form; CellSites is emptied because the
    // radio-site test leaves two sites behind.
    for (QWidget* w : Forms::All()) delete Forms::Host(w);
    delete MainForm();
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    CellSites().Resize(0);
  }

  // A copy of a fixture, writable.
  QString copyFixture(const QString& name, const QString& to) {
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; the
    // owner's write bit is then added so that saves onto the copy can succeed even where the
    // fixture itself is read-only.
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(kFixtures + name, to));
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return to;
  }
  // A log built in memory, as the tools and decoders make it.
  std::int16_t newLogInMemory() {
    // The slot is filled from one-pane.Dat, given a chart window, marked in use, given a working
    // path in the current log folder and marked modified. The log then has a working name but has
    // never been saved, and a Save of it asks for a name, as the Save tests expect.
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    EXPECT_EQ(ReadDatFile(kFixtures + "one-pane.Dat", DataLogs()[slot]).Error, 0);
    DLdata* w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    DataLogs().SetWorkingFilePath(slot, CurrentSettings().LogFolder);
    DataLogs()[slot].Modified = VbTrue;
    w->setWindowTitle(FileNamePart(DataLogs()[slot].FilePath));
    return slot;
  }
  // qobject_cast yields null when the slot's window is gone or is not a DLdata, which lets
  // ASSERT_NE(w, nullptr) catch a missing chart.
  DLdata* chartOf(std::int16_t slot) { return qobject_cast<DLdata*>(DataLogs()[slot].Window.data()); }
  QMenu* fileMenu() { return main_->menuOf("mnu_File"); }
  // Only visible entries count, in menu order, so the hidden items for empty rows never appear in
  // the expected captions.
  QStringList recentCaptions() {
    QStringList out;
    for (QAction* a : fileMenu()->actions())
      if (a->objectName().startsWith("mnu_frecent") && a->isVisible()) out << a->text();
    return out;
  }

  // The test home holds the "logs" and "other" folders and the settings file written in the
  // restart test.
  test::TestHome home_;
  // Queued dialog results and button answers are taken as prompts appear; pending() reaching 0
  // shows that every queued answer was used.
  test::ScriptedPrompts prompts_;
  frm_main* main_ = nullptr;
  QString logs_, other_;
};

// The file is opened from "other" while the log folder is "logs", so the test can see the log
// folder follow the opened file.
TEST_F(FileCommandsTest, OpenDialogLoadsIntoANewChartWindowAndMovesTheLogFolder) {
  const QString path = copyFixture("one-pane.Dat", other_ + "/Site 1.Dat");
  prompts_.open(path);
  main_->menuItem("mnu_FODatafile")->trigger();

  // One file request: the title, the filter string, filter index 2 (the "Data Files" entry) and
  // the starting folder, which is still the old log folder at that point.
  ASSERT_EQ(prompts_.fileRequests.size(), 1u);
  const FileDialogRequest& r = prompts_.fileRequests[0];
  EXPECT_EQ(r.title, "Open Data Log File...");
  EXPECT_EQ(r.filter, "All Files  (*.*) | *.*| Data Files  (*.Dat) |*.Dat");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(r.initDir, logs_);

  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& log = DataLogs()[1];
  EXPECT_EQ(log.InUse, VbTrue);
  EXPECT_EQ(log.Modified, VbFalse);
  EXPECT_EQ(log.FilePath, path);
  EXPECT_EQ(log.LogTitle, "Data Log 1");
  DLdata* w = chartOf(1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Myidx, 1);
  EXPECT_EQ(w->Zoom, 0);
  EXPECT_EQ(w->windowTitle(), "Site 1.Dat");
  // The chart is not drawn during the open; its build timer is still running when the open
  // returns.
  EXPECT_TRUE(w->tmr_BuildGraph()->isActive());
  EXPECT_EQ(CurrentSettings().LogFolder, other_) << "the next working names and open dialog use it";
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, path);
  // The recent caption is the bare file name because the log folder has just moved to the file's
  // folder.
  EXPECT_EQ(recentCaptions(), QStringList{"&1 Site 1.Dat"}) << "current folder is the file's folder";
}

// A cancelled open dialog leaves no slot in use and keeps the log folder where it was.
TEST_F(FileCommandsTest, CancellingTheOpenDialogChangesNothing) {
  prompts_.cancelDialog(test::PromptAnswer::Open);
  LoadLog(loadmode::Dialog);
  EXPECT_EQ(DataLogCount(), 0);
  EXPECT_EQ(CurrentSettings().LogFolder, logs_);
}

// The open dialog takes only a file that exists: a name typed for none is
// refused there, and no error box follows.
TEST_F(FileCommandsTest, TheOpenDialogRefusesAFileThatDoesNotExist) {
  const QString missing = other_ + "/none.Dat";
  prompts_.open(missing);
  main_->menuItem("mnu_FODatafile")->trigger();
  // The dialog itself turns the missing name away, so only the dialog shows up in shown(): no
  // error box, no slot, no recent entry.
  EXPECT_EQ(prompts_.refusedFiles, std::vector<QString>{missing});
  EXPECT_EQ(prompts_.shown().size(), 1u) << "the dialog alone";
  EXPECT_EQ(DataLogCount(), 0);
  EXPECT_EQ(CurrentSettings().LogFolder, logs_);
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, "");
}

// Three damaged copies are made from one-pane.Dat: in bad.Dat one value just before the first
// "Level" text is changed, cut.Dat loses its last 8 bytes, which ends the file inside the last
// time, and count.Dat gets a 20-digit count. A fourth case names a file that does not exist.
TEST_F(FileCommandsTest, ErrorsShowTheirNumberAndLeaveTheSlotFree) {
  QFile bad(logs_ + "/bad.Dat");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(ReadAll(kFixtures + "one-pane.Dat").replace("\r\n1\r\n1\r\n\"Level", "\r\n7\r\n1\r\n\"Level"));
  bad.close();
  QFile cut(logs_ + "/cut.Dat");
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(ReadAll(kFixtures + "one-pane.Dat").chopped(8));  // inside the last time
  cut.close();
  QFile count(logs_ + "/count.Dat");
  ASSERT_TRUE(count.open(QIODevice::WriteOnly));
  count.write(ReadAll(kFixtures + "one-pane.Dat").replace("\r\n2\r\n#", "\r\n12345678901234567890\r\n#"));
  count.close();
  const QString damaged = "Invalid file format: the file is damaged or of another kind";
  const QString incomplete = "Input past end of file: the file is incomplete or damaged";
  struct Case { QString path; int number; QString text; };
  const Case cases[] = {
      {logs_ + "/bad.Dat", 321, damaged},
      {logs_ + "/cut.Dat", 62, incomplete},
      {logs_ + "/count.Dat", 62, incomplete},
      {logs_ + "/none.Dat", 53, "File not found"},
  };
  // Each path is quoted as on a command line, and each case queues one OK for its error box. The
  // title, the Critical icon with an OK button and the text with its error number are checked.
  for (const Case& c : cases) {
    const QString message =
        QStringLiteral("Error: %1 (%2) occurred while trying to open the file %3").arg(c.number).arg(c.text, c.path);
    prompts_.answer(mb::Ok, message);
    LoadLog(loadmode::CommandLine, 0, "\"" + c.path + "\"");
    ASSERT_FALSE(prompts_.shown().empty());
    EXPECT_EQ(prompts_.shown().back().title, "Error opening log file.");
    EXPECT_EQ(prompts_.shown().back().buttons, mb::Critical | mb::OkOnly);
    // Each failure frees its slot, so the next case takes slot 1 again and the count stays at 1;
    // no chart window is left under the main form.
    EXPECT_EQ(DataLogCount(), 1) << "the failed slot is taken again";
    EXPECT_EQ(DataLogs()[1].InUse, VbFalse);
    EXPECT_TRUE(main_->Children().isEmpty());
  }
  // No failed open reaches the recent list.
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, "");
}

// Opening never writes the file: readings without a time are left out of the
// log, which is then marked changed, and one message says how many; the
// user's Save writes the log without them. A series left with no reading,
// or a triple left with series of unequal length, is refused.
TEST_F(FileCommandsTest, OpeningLeavesTheFileAndTellsOfReadingsLeftOut) {
  // kept is how many readings the first series holds after the open; message is the one box
  // expected after the dialog, with %1 filled in from the copy's path.
  struct Case {
    const char* fixture;
    int error;              // 0: opens
    std::int32_t kept;      // readings in the log
    const char* message;    // the one message shown
  } cases[] = {
      {"one-time-missing.Dat", 0, 3,
       "1 reading was left out of the log because its time was missing.\n\nThe file %1 has not been changed. "
       "Saving the log writes it without that reading."},
      {"zero-times.Dat", 0, 2,
       "2 readings were left out of the log because their time was missing.\n\nThe file %1 has not been changed. "
       "Saving the log writes it without them."},
      {"all-times-missing.Dat", 321, 0,
       "Error: 321 (Invalid file format: the file is damaged or of another kind) occurred while trying to open the "
       "file %1"},
      {"triple-time-missing.Dat", 321, 0,
       "Error: 321 (Invalid file format: the file is damaged or of another kind) occurred while trying to open the "
       "file %1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const QString path = copyFixture(c.fixture, logs_ + "/" + c.fixture);
    const QByteArray before = ReadAll(path);
    // Five rows are preset so the test can see whether the open pushed the file (it lands on top
    // and E drops off) or left the list alone.
    CurrentSettings().RecentFiles = rowsOf({"A", "B", "C", "D", "E"});
    const std::size_t shownBefore = prompts_.shown().size();
    const QString message = QString::fromLatin1(c.message).arg(path);
    prompts_.open(path).answer(mb::Ok, message);
    main_->menuItem("mnu_FODatafile")->trigger();
    EXPECT_EQ(ReadAll(path), before) << "opening never writes the file";
    // Exactly two new prompts, the open dialog and one message, so a file with two readings left
    // out still gets a single box.
    ASSERT_EQ(prompts_.shown().size(), shownBefore + 2) << "the open dialog and one message";
    const test::ShownPrompt& shown = prompts_.shown().back();
    EXPECT_EQ(shown.text, message);
    // DataLogs()[DataLogCount()] is the slot this open used; after a refusal that slot is left not
    // in use.
    const DataLog& log = DataLogs()[DataLogCount()];
    if (c.error) {
      EXPECT_EQ(shown.buttons, mb::Critical | mb::OkOnly);
      EXPECT_EQ(log.InUse, VbFalse) << "no window, no log";
      EXPECT_EQ(pathsOf(CurrentSettings().RecentFiles), (QStringList{"A", "B", "C", "D", "E"}));
      continue;
    }
    EXPECT_EQ(shown.title, "Readings left out");
    EXPECT_EQ(shown.buttons, mb::Exclamation | mb::OkOnly);
    EXPECT_EQ(log.InUse, VbTrue);
    EXPECT_EQ(log.FilePath, path);
    EXPECT_EQ(log.Modified, VbTrue) << "the log differs from its file";
    const LogSeries& s = log.Panes[1].Channels[1].Series[1];
    ASSERT_EQ(s.PointCount(), c.kept);
    // A missing time is tested here as a time of 0.0; no kept point may have one.
    for (std::int32_t i = 1; i <= s.PointCount(); ++i) EXPECT_NE(s.PointList[i].Time, 0.0);
    EXPECT_EQ(pathsOf(CurrentSettings().RecentFiles), (QStringList{path, "A", "B", "C", "D"})) << "pushed once";

    // The user's Save writes the log, without the readings, onto its own file.
    // The chart is built on its window's timer and comes to the front.
    const QTimer* build = chartOf(DataLogCount())->tmr_BuildGraph();
    // The build runs on the chart's timer, which can take up to 20 seconds; mnu_fsave is triggered
    // only once that chart is the active child, because the save is checked against this log.
    ASSERT_TRUE(QTest::qWaitFor([build] { return !build->isActive(); }, 20000));
    ASSERT_EQ(main_->ActiveChild(), chartOf(DataLogCount()));
    main_->menuItem("mnu_fsave")->trigger();
    EXPECT_EQ(log.Modified, VbFalse);
    // After the save the file must hold exactly the log's bytes, and reading it back drops nothing
    // and gives the same point count.
    EXPECT_EQ(ReadAll(path), DatBytes(log));
    DataLog back;
    const DatReadResult again = ReadDatFile(path, back);
    ASSERT_EQ(again.Error, 0);
    EXPECT_EQ(again.DroppedCount, 0);
    EXPECT_EQ(back.Panes[1].Channels[1].Series[1].PointCount(), c.kept);
  }
  // zero-times.Dat is the last file saved in the loop; its bytes must match a fixture of the
  // expected result byte for byte.
  EXPECT_EQ(ReadAll(logs_ + "/zero-times.Dat"), ReadAll(kFixtures + "zero-times-resaved.Dat"));
}

// The close question decides for a log that left readings out: No keeps the
// file as it was.
TEST_F(FileCommandsTest, ClosingALogThatLeftReadingsOutAsksFirst) {
  // The one-reading-missing copy opens with Modified set, so unloading its chart asks the save
  // question; answering No must leave the file as it was read.
  const QString path = copyFixture("one-time-missing.Dat", logs_ + "/flume.Dat");
  const QByteArray before = ReadAll(path);
  prompts_.answer(mb::Ok, "1 reading was left out");
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 1);
  prompts_.answer(mb::No, "Do you want to save changes made to flume.Dat?");
  EXPECT_TRUE(Forms::Unload(chartOf(1)));
  EXPECT_EQ(prompts_.pending(), 0u);
  EXPECT_EQ(ReadAll(path), before);
}

// A date the file form cannot carry is refused on opening, so the log a Save
// writes after an open always reads back.
TEST_F(FileCommandsTest, ASaveAfterOpeningAlwaysReadsBack) {
  // Each case puts a different value in the last point's time field of zero-times.Dat: six must be
  // refused with error 321, and the three accepted ones must be written back in the form given in
  // written.
  struct Case {
    const char* lastTime;  // in place of the last point's "#2010-01-05 08:33:00#"
    int error;             // 0: opens; else the number of the refusal
    const char* written;   // the rewritten last time
  } cases[] = {
      {"3000000", 321, nullptr},
      {"-800000", 321, nullptr},
      {"8E75", 321, nullptr},
      {"2958466", 321, nullptr},              // 10000-01-01
      {"-693594", 321, nullptr},              // 0000-12-31
      {"#10000-01-01#", 321, nullptr},
      {"2958465.5", 0, "#9999-12-31 12:00:00#"},
      {"#9999-12-31 23:59:59#", 0, "#9999-12-31 23:59:59#"},
      {"-693593", 0, "#0001-01-01#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastTime);
    const QString path = logs_ + "/edge.Dat";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray before = ReadAll(kFixtures + "zero-times.Dat").replace("#2010-01-05 08:33:00#", c.lastTime);
    f.write(before);
    f.close();
    // A refusal shows an "Error: 321 (" box; an accepted file shows the left-out message, because
    // zero-times.Dat drops two readings either way.
    prompts_.answer(mb::Ok, c.error ? QStringLiteral("Error: %1 (").arg(c.error) : QStringLiteral("2 readings"));
    LoadLog(loadmode::CommandLine, 0, "\"" + path + "\"");
    EXPECT_EQ(ReadAll(path), before) << "opening never writes the file";
    if (c.error) continue;
    const DataLog& opened = DataLogs()[DataLogCount()];
    // The open left the log modified, so Save writes it; the file must end with the rewritten time
    // followed by "\r\n4\r\n", and reading it back must give the same last time.
    ASSERT_EQ(SaveLog(DataLogCount(), saveop::Save), VbTrue);
    ASSERT_EQ(opened.Panes[1].Channels[1].Series[1].PointCount(), 2);
    EXPECT_TRUE(ReadAll(path).endsWith(QByteArray(c.written) + "\r\n4\r\n")) << ReadAll(path).toStdString();
    DataLog again;
    ASSERT_EQ(ReadDatFile(path, again).Error, 0);
    EXPECT_EQ(again.Panes[1].Channels[1].Series[1].PointList[2].Time,
              opened.Panes[1].Channels[1].Series[1].PointList[2].Time);
    // Unloading the chart means the next case's open is the only window holding edge.Dat.
    EXPECT_TRUE(Forms::Unload(chartOf(DataLogCount())));  // the next case opens the file again
  }
}

// Row 1 is left empty, and the current folder is set to logs_, so a.Dat and b.Dat are shown by
// name while the other two are shown with their full paths.
TEST_F(FileCommandsTest, RecentMenuEntriesFollowTheList) {
  prompts_.setCurrentFolder(logs_);
  const QString a = copyFixture("one-pane.Dat", logs_ + "/a.Dat");
  const QString b = copyFixture("triple.Dat", logs_ + "/b.Dat");
  CurrentSettings().RecentFiles = Rows();
  CurrentSettings().RecentFiles[0].path = a;
  CurrentSettings().RecentFiles[2].path = b;
  CurrentSettings().RecentFiles[3].path = "/elsewhere/c.Dat";
  CurrentSettings().RecentFiles[4].path = other_ + "/d.Dat";
  RefreshRecentMenu(4);
  // RefreshRecentMenu(4) skips the empty row and numbers the items it shows, so row 2 (b) is
  // captioned &2.
  EXPECT_EQ(recentCaptions(), (QStringList{"&1 a.Dat", "&2 b.Dat", "&3 /elsewhere/c.Dat", "&4 " + other_ + "/d.Dat"}));
  EXPECT_TRUE(main_->menuItem("mnu_spc3")->isVisible());
  // The items sit between item 0 and the separator.
  const QList<QAction*> items = fileMenu()->actions();
  // The items are found by position: item 0 of the mnu_frecent array, items 1 to 3 right after it,
  // then the mnu_spc3 separator four places on.
  const qsizetype at0 = items.indexOf(main_->menuArray("mnu_frecent").value(0));
  EXPECT_EQ(items.value(at0 + 1)->objectName(), "mnu_frecent(1)");
  EXPECT_EQ(items.value(at0 + 4), main_->menuItem("mnu_spc3"));

  // Item 2 opens its row's file, which moves to the top.
  QAction* item1 = nullptr;
  for (QAction* x : items)
    if (x->objectName() == "mnu_frecent(1)") item1 = x;
  ASSERT_NE(item1, nullptr);
  // Item 1 opens b, the file on the second shown caption, not the empty row 1; b then moves to the
  // top and the gap closes, leaving "" at the end.
  item1->trigger();
  ASSERT_EQ(DataLogCount(), 1);
  EXPECT_EQ(DataLogs()[1].FilePath, b);
  EXPECT_EQ(pathsOf(CurrentSettings().RecentFiles), (QStringList{b, a, "/elsewhere/c.Dat", other_ + "/d.Dat", ""}));

  CurrentSettings().RecentFiles = rowsOf({"/x/A.Dat", "", "", "/x/B.Dat", "/x/C.Dat"});
  // Without the count argument, the refresh stops after A, and the rows below the gap are not
  // shown.
  main_->RefreshRecentMenu();
  EXPECT_EQ(recentCaptions(), QStringList{"&1 /x/A.Dat"}) << "the second row stays empty";
}

// A Save of an unmodified log writes nothing and returns VbFalse; once the log is edited, a Save
// onto its own file writes at once and asks nothing.
TEST_F(FileCommandsTest, SaveLeavesAnUnmodifiedLogAloneAndOverwritesAnEditedOne) {
  const QString path = copyFixture("one-pane.Dat", logs_ + "/Site 1.Dat");
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 1);
  EXPECT_EQ(SaveLog(1, saveop::Save), VbFalse);
  DataLog& log = DataLogs()[1];
  log.LogTitle = "Renamed";
  log.Modified = VbTrue;
  EXPECT_EQ(SaveLog(1, saveop::Save), VbTrue) << "its own file: no question";
  EXPECT_EQ(ReadAll(path), DatBytes(log));
  EXPECT_EQ(log.Modified, VbFalse);
  EXPECT_TRUE(prompts_.shown().empty());
  // Slot 2 was never taken, so a Save of it returns VbFalse.
  EXPECT_EQ(SaveLog(2, saveop::Save), VbFalse) << "no such slot";
}

// The log's working path was set in the old log folder before LogFolder moved; the Save still
// opens the name dialog.
TEST_F(FileCommandsTest, ANeverSavedLogAsksForANameEvenAfterTheLogFolderMoved) {
  const std::int16_t slot = newLogInMemory();
  CurrentSettings().LogFolder = other_;
  const QString target = other_ + "/Site 1.Dat";
  prompts_.save(target);
  DLdata* chart = chartOf(slot);
  auto* table = new QWidget;
  chart->TableUp = true;
  chart->TableOBJ = table;
  EXPECT_EQ(SaveLog(slot, saveop::Save), VbTrue);
  ASSERT_EQ(prompts_.fileRequests.size(), 1u);
  const FileDialogRequest& r = prompts_.fileRequests[0];
  // The dialog title joins the working file name and the log title; the working name
  // Data<slot>.Dat is also offered as the file name.
  EXPECT_EQ(r.title, QStringLiteral("Save Data Log as... (Data%1.Dat: Data Log 1)").arg(slot));
  EXPECT_EQ(r.filter, "All Files  (*.*) | *.*| Log Files  (*.Dat) |*.Dat");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(r.fileName, QStringLiteral("Data%1.Dat").arg(slot));
  EXPECT_TRUE(r.defaultExt.isEmpty());
  // The dialog's own overwrite prompt is off, and no default extension is set; SaveLog asks its
  // own replace question and adds .Dat itself.
  EXPECT_FALSE(r.overwritePrompt);
  const DataLog& log = DataLogs()[slot];
  EXPECT_EQ(log.FilePath, target);
  EXPECT_EQ(log.Modified, VbFalse);
  EXPECT_EQ(chart->windowTitle(), "Site 1.Dat");
  // The table window's caption follows the new name with " (table)" added; the table has no
  // parent, so the test deletes it.
  EXPECT_EQ(table->windowTitle(), "Site 1.Dat (table)");
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, target);
  delete table;
}

// A name typed without an extension under "Log Files" is saved as a .Dat
// file, which the open dialog lists; a name with an extension, or one typed
// under "All Files", is saved as typed. The replace question, the recent list
// and the caption all take the name as saved.
TEST_F(FileCommandsTest, SaveAsGivesANameWithoutExtensionDat) {
  // type 2 adds ".Dat" only when the typed name has no extension: "Site 5." counts as having one,
  // "site 4.dat" keeps its lower case, and type 1 saves the name exactly as typed.
  const struct {
    const char* typed;
    int type;  // the file type chosen: 1 all files, 2 log files
    const char* saved;
  } cases[] = {
      {"Site 2", 2, "Site 2.Dat"}, {"Site 3.Dat", 2, "Site 3.Dat"}, {"site 4.dat", 2, "site 4.dat"},
      {"Run.old", 2, "Run.old"},   {"Site 5.", 2, "Site 5."},       {"Site 6", 1, "Site 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::int16_t slot = newLogInMemory();
    const QString saved = other_ + "/" + c.saved;
    prompts_.save(other_ + "/" + c.typed, c.type);
    EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbTrue);
    EXPECT_EQ(ReadAll(saved), DatBytes(DataLogs()[slot]));
    EXPECT_EQ(DataLogs()[slot].FilePath, saved);
    EXPECT_EQ(CurrentSettings().RecentFiles[0].path, saved);
    EXPECT_EQ(chartOf(slot)->windowTitle(), c.saved);
  }
  // QDir name filters ignore letter case unless told otherwise, so "*.Dat" lists "site 4.dat" too,
  // but not "Run.old", "Site 5." or "Site 6".
  EXPECT_EQ(QDir(other_).entryList({"*.Dat"}, QDir::Files),
            (QStringList{"Site 2.Dat", "Site 3.Dat", "site 4.dat"}))
      << "what the open dialog lists under \"Data Files\"";

  // Save of a never-saved log asks the same way; the file that already exists
  // is the one with the extension.
  const std::int16_t slot = newLogInMemory();
  const QByteArray before = ReadAll(other_ + "/Site 2.Dat");
  // "Site 2" becomes "Site 2.Dat", which already exists, so the replace question names that file;
  // No leaves it unchanged and creates no file without an extension.
  prompts_.save(other_ + "/Site 2").answer(mb::No, other_ + "/Site 2.Dat\nThis file already exists.");
  EXPECT_EQ(SaveLog(slot, saveop::Save), VbFalse);
  EXPECT_EQ(ReadAll(other_ + "/Site 2.Dat"), before);
  EXPECT_FALSE(QFile::exists(other_ + "/Site 2"));
}

// No to the replace question leaves the existing file's bytes, the log's path and its modified
// flag unchanged; Yes writes over it.
TEST_F(FileCommandsTest, ReplaceQuestionNoLeavesEverything) {
  const std::int16_t slot = newLogInMemory();
  const QString existing = copyFixture("triple.Dat", other_ + "/taken.Dat");
  const QString before = DataLogs()[slot].FilePath;
  prompts_.save(existing).answer(mb::No, "Replace existing file?");
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbFalse);
  EXPECT_EQ(prompts_.shown().back().title, "Save As");
  EXPECT_EQ(prompts_.shown().back().text, existing + "\nThis file already exists.\n\nReplace existing file?");
  EXPECT_EQ(prompts_.shown().back().buttons, mb::Exclamation | mb::YesNo | mb::DefaultButton2);  // No by default
  EXPECT_EQ(ReadAll(existing), ReadAll(kFixtures + "triple.Dat"));
  EXPECT_EQ(DataLogs()[slot].FilePath, before);
  EXPECT_EQ(DataLogs()[slot].Modified, VbTrue);

  prompts_.save(existing).answer(mb::Yes, "Replace existing file?");
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbTrue);
  EXPECT_EQ(ReadAll(existing), DatBytes(DataLogs()[slot]));
  // Only a file result is queued here, with no answer for a replace question, because Save As onto
  // the log's own current file must ask none.
  prompts_.save(existing);  // its own file now: no question
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbTrue);
}

// Two windows of one file, and a third log saved onto it: every save onto
// the file names the other windows holding it and may be refused; once the
// file is replaced, the other windows' logs count as changed, so that their
// Save and their close ask.
TEST_F(FileCommandsTest, SavingOntoAFileOtherWindowsHoldAsksFirst) {
  // Slots 1 and 2 hold two windows of Trend.Dat, and a third log, titled "Derived", is saved onto
  // the same file.
  const QString path = copyFixture("one-pane.Dat", logs_ + "/Trend.Dat");
  LoadLog(loadmode::CommandLine, 0, path);
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 2);
  const std::int16_t derived = newLogInMemory();
  DataLogs()[derived].LogTitle = "Derived";

  prompts_.save(path).answer(mb::Yes);
  EXPECT_EQ(SaveLog(derived, saveop::SaveAs), VbTrue);
  EXPECT_EQ(prompts_.shown().back().title, "Save As");
  // The question counts the other windows holding the file ("2 windows") and names them by the
  // first one's caption "Trend.Dat: Data Log 1".
  EXPECT_EQ(prompts_.shown().back().text, path + "\nThis file already exists.\nIt is open in 2 windows "
                                                 "\"Trend.Dat: Data Log 1\": their logs will no longer be on disk."
                                                 "\n\nReplace existing file?");
  EXPECT_EQ(ReadAll(path), DatBytes(DataLogs()[derived]));
  // Once Trend.Dat is replaced, both windows' logs differ from the file, so both are marked
  // modified.
  EXPECT_EQ(DataLogs()[1].Modified, VbTrue);
  EXPECT_EQ(DataLogs()[2].Modified, VbTrue);

  // The first window's Save, refused: the file keeps the derived log.
  const QString question = path + "\nThis file has changed on disk since this window read or saved it.\nIt is also "
                                  "open in the windows \"Trend.Dat: Data Log 1\" and \"Trend.Dat: Derived\": their "
                                  "logs will no longer be on disk.\n\nReplace the file?";
  prompts_.answer(mb::No);
  // Slot 1's file has changed since slot 1 read it, so its Save asks; the question names the
  // windows other than slot 1, which are slot 2 and the derived log, and No keeps the derived
  // bytes.
  EXPECT_EQ(SaveLog(1, saveop::Save), VbFalse);
  EXPECT_EQ(prompts_.shown().back().text, question);
  EXPECT_EQ(prompts_.shown().back().title, "Save");
  EXPECT_EQ(prompts_.shown().back().buttons, mb::Exclamation | mb::YesNo | mb::DefaultButton2);
  EXPECT_EQ(ReadAll(path), DatBytes(DataLogs()[derived]));

  // The second window's Save, accepted: the derived log counts as changed now.
  DataLogs()[2].LogTitle = "Edited";
  // Slot 2's Save is answered Yes and writes its edited log; the derived log, which had been on
  // disk, is now marked modified.
  prompts_.answer(mb::Yes, "It is also open in the windows \"Trend.Dat: Data Log 1\" and \"Trend.Dat: Derived\"");
  EXPECT_EQ(SaveLog(2, saveop::Save), VbTrue);
  const QByteArray edited = DatBytes(DataLogs()[2]);
  EXPECT_EQ(ReadAll(path), edited);
  EXPECT_EQ(DataLogs()[derived].Modified, VbTrue);

  // Closing: slot 1 asks and is answered No, slot 2 was just saved and closes without asking, and
  // the derived log asks again; the file keeps slot 2's bytes throughout.
  prompts_.answer(mb::No, "Do you want to save changes made to Trend.Dat?");
  EXPECT_TRUE(Forms::Unload(chartOf(1)));
  EXPECT_TRUE(Forms::Unload(chartOf(2))) << "saved: no question";
  prompts_.answer(mb::No, "Do you want to save changes made to Trend.Dat?");
  EXPECT_TRUE(Forms::Unload(chartOf(derived)));
  EXPECT_EQ(prompts_.pending(), 0u);
  EXPECT_EQ(ReadAll(path), edited);
}

// A file written by anyone else since the log read it is not written over
// without a question; the log's own saves after that ask nothing.
TEST_F(FileCommandsTest, SavingOntoAFileChangedSinceItWasReadAsksFirst) {
  const QString path = copyFixture("one-pane.Dat", logs_ + "/Site.Dat");
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 1);
  // triple.Dat is copied over the file behind the log's back, so the file on disk no longer
  // matches what slot 1 read.
  copyFixture("triple.Dat", path);
  DataLog& log = DataLogs()[1];
  log.Modified = VbTrue;
  prompts_.answer(mb::No, path + "\nThis file has changed on disk since this window read or saved it.\n\nReplace "
                                 "the file?");
  EXPECT_EQ(SaveLog(1, saveop::Save), VbFalse);
  EXPECT_EQ(ReadAll(path), ReadAll(kFixtures + "triple.Dat"));
  prompts_.answer(mb::Yes, "has changed on disk");
  EXPECT_EQ(SaveLog(1, saveop::Save), VbTrue);
  log.LogTitle = "Again";
  log.Modified = VbTrue;
  // After the accepted save the log's own write counts as what it last saw, so an edit followed by
  // Save asks nothing and no answer is left queued.
  EXPECT_EQ(SaveLog(1, saveop::Save), VbTrue);
  EXPECT_EQ(ReadAll(path), DatBytes(log));
  EXPECT_EQ(prompts_.pending(), 0u);
}

// The file's code page cannot hold every character: the save names those it
// cannot store before anything is written, and writes "?" for them only when
// told to.
TEST_F(FileCommandsTest, CharactersADataLogFileCannotStoreAreNamedFirst) {
  // The log title and the series name hold characters the file's code page lacks; the channel
  // title's é is one it holds and must come back unchanged.
  const std::int16_t slot = newLogInMemory();
  DataLog& log = DataLogs()[slot];
  log.LogTitle = QString::fromUtf8("Flow 中");
  log.Panes[1].Channels[1].Title = QString::fromUtf8("Level (ft) Café");  // the code page holds it
  log.Panes[1].Channels[1].Series[1].Name = QString::fromUtf8("中文 ?");
  const QString target = other_ + "/cjk.Dat";
  // Each character is named once with its code point, even though the series name holds both, and
  // the question says which fields they are in.
  const QString question = target + QString::fromUtf8("\nA data log file cannot store these characters: 中 (U+4E2D), 文 (U+6587)\nThey are "
                                                      "in the title and the series name \"中文 ?\".\n\nSave with \"?\" "
                                                      "in their place?");
  prompts_.save(target).answer(mb::No, question);
  // No cancels before anything is written: no file exists at the target and the log stays
  // modified.
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbFalse);
  EXPECT_EQ(prompts_.shown().back().title, "Characters not stored");
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_EQ(log.Modified, VbTrue);

  prompts_.save(target).answer(mb::Yes, question);
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbTrue);
  DataLog back;
  ASSERT_EQ(ReadDatFile(target, back).Error, 0);
  EXPECT_EQ(back.LogTitle, "Flow ?");
  EXPECT_EQ(back.Panes[1].Channels[1].Title, QString::fromUtf8("Level (ft) Café"));
  EXPECT_EQ(back.Panes[1].Channels[1].Series[1].Name, "?? ?");
}

// A log named by a relative path on the command line is kept by its full
// path; a folder named beyond the code page comes back after a restart.
TEST_F(FileCommandsTest, PathsOfAStartComeBackAfterARestart) {
  // The folder and file names hold characters beyond the code page, and the log is opened by a
  // name relative to the current directory, which is changed back right after the load.
  const QString folder = home_.file(QString::fromUtf8("Café über 中文"));
  QDir().mkpath(folder);
  const QString path = copyFixture("one-pane.Dat", folder + QString::fromUtf8("/Mëßwerte 中.Dat"));
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder));
  LoadLog(loadmode::CommandLine, 0, QString::fromUtf8("\"Mëßwerte 中.Dat\""));
  ASSERT_TRUE(QDir::setCurrent(home_.path()));
  ASSERT_EQ(DataLogCount(), 1);
  EXPECT_EQ(DataLogs()[1].FilePath, path);
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, path);
  CurrentSettings().LogFolder = folder;
  CurrentSettings().InstrumentLogDir = folder + QString::fromUtf8("/Instrument é");

  const QString cfg = home_.file("DataLog.cfg");
  // The settings are saved to a file and loaded into a fresh AppSettings; defaultsTaken false
  // shows the file itself was read, not defaults.
  ASSERT_EQ(SaveSettings(cfg), 0);
  AppSettings restarted;
  ASSERT_FALSE(LoadSettings(cfg, restarted).defaultsTaken);
  EXPECT_EQ(restarted.RecentFiles[0].path, path);
  EXPECT_EQ(restarted.LogFolder, folder);
  EXPECT_EQ(restarted.InstrumentLogDir, folder + QString::fromUtf8("/Instrument é"));
  CurrentSettings() = restarted;
  // With restarted as the current settings, the recent load of row 0 runs from the test home
  // folder, so it succeeds only if the full path was kept.
  LoadLog(loadmode::Recent, 0);
  ASSERT_TRUE(QDir::setCurrent(started));
  ASSERT_EQ(DataLogCount(), 2) << "the recent entry opens from another folder";
  EXPECT_EQ(DataLogs()[2].FilePath, path);
}

// A folder that takes no new file cannot have a file in it replaced whole:
// the save says so and offers Save As, and the file stays as it was.
TEST_F(FileCommandsTest, AReadOnlyFolderOffersSaveAsAndLeavesTheFileWhole) {
  // readOnly is opened to every user, and the file in it is made writable by anyone; the save
  // below runs inside InReadOnlyFolder, while the folder takes no new file.
  QTemporaryDir readOnly, elsewhere;
  ASSERT_TRUE(test::OpenToEveryone(readOnly.path()));
  ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
  const QString path = copyFixture("one-pane.Dat", readOnly.filePath("Site.Dat"));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));  // writable by anyone
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 1);
  DataLog& log = DataLogs()[1];
  log.LogTitle = "Edited";
  log.Modified = VbTrue;
  const QByteArray before = ReadAll(path);
  const QString question = path + "\nThe folder " + readOnly.path() +
                           " is read-only, so the log cannot be saved there.\n\nSave it under another name?";

  VbBool saved = VbTrue;
  prompts_.answer(mb::No, question);
  // The save returns VbFalse, the question is titled "Save", and the file and the modified flag
  // are left unchanged.
  ASSERT_TRUE(test::InReadOnlyFolder(readOnly.path(), [&] { saved = SaveLog(1, saveop::Save); }));
  EXPECT_EQ(saved, VbFalse);
  EXPECT_EQ(prompts_.shown().back().title, "Save");
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(log.Modified, VbTrue);

  const QString moved = elsewhere.filePath("Site.Dat");
  // Yes to the question leads to a Save As dialog, answered with a path in the other temporary
  // folder.
  prompts_.answer(mb::Yes, question).save(moved);
  ASSERT_TRUE(test::InReadOnlyFolder(readOnly.path(), [&] { saved = SaveLog(1, saveop::Save); }));
  EXPECT_EQ(saved, VbTrue);
  EXPECT_EQ(ReadAll(path), before);
  // Hidden files are listed too, so the check also shows that no extra file was left in the
  // read-only folder.
  EXPECT_EQ(QDir(readOnly.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Site.Dat"});
  EXPECT_EQ(ReadAll(moved), DatBytes(log));
  EXPECT_EQ(log.FilePath, moved);
  EXPECT_EQ(log.Modified, VbFalse);
}

TEST_F(FileCommandsTest, FailedSavesReportAndKeepTheOldFile) {
  // The log claims it was saved to kept.Dat before, and 50000 points are added so that its bytes
  // pass the 4096-byte limit set below.
  const std::int16_t slot = newLogInMemory();
  const QString target = copyFixture("triple.Dat", logs_ + "/kept.Dat");
  DataLogs()[slot].FilePath = target;  // saved once before
  LogSeries& s = DataLogs()[slot].Panes[1].Channels[1].Series[1];
  s.SetPointCount(50000);
  for (std::int32_t i = 1; i <= s.PointCount(); ++i) s.PointList[i] = {40000 + i / 1440.0, float(i)};

  // Past the session's file-size limit the box says so, not that the disk
  // is full, for Save and Save As alike.
  const QString tooLarge = "Error: 27 (File too large: the file is larger than this session may write (a "
                           "file-size limit)) occurred while trying to save the file ";
  const QString other = logs_ + "/other.Dat";
  // Two error boxes are queued around a Save As dialog; the Silent save in between shows nothing,
  // so shown() holds three entries: the Save error, the Save As dialog and the Save As error.
  prompts_.answer(mb::Ok, tooLarge + target).save(other).answer(mb::Ok, tooLarge + other);
  VbBool full = VbTrue, silent = VbTrue, savedAs = VbTrue;
  ASSERT_TRUE(test::WithinFileSizeLimit(4096, [&] {
    full = SaveLog(slot, saveop::Save);
    silent = SaveLog(slot, saveop::Silent);  // reports nothing
    savedAs = SaveLog(slot, saveop::SaveAs);
  }));
  EXPECT_EQ(full, VbFalse);
  EXPECT_EQ(silent, VbFalse);
  EXPECT_EQ(savedAs, VbFalse);
  ASSERT_EQ(prompts_.shown().size(), 3u);
  EXPECT_EQ(prompts_.shown()[0].title, "Error saving log file.");
  EXPECT_EQ(prompts_.shown()[2].title, "Error saving log file.");
  // Every failed write leaves kept.Dat as it was, creates no other file in the folder (hidden ones
  // included), and keeps the log's path and modified flag.
  EXPECT_EQ(ReadAll(target), ReadAll(kFixtures + "triple.Dat"));
  EXPECT_EQ(QDir(logs_).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.Dat"});
  EXPECT_EQ(DataLogs()[slot].Modified, VbTrue);
  EXPECT_EQ(DataLogs()[slot].FilePath, target);

  const QString gone = logs_ + "/gone/x.Dat";
  // A Save As into a folder that does not exist reports error 76 under the same title.
  prompts_.save(gone).answer(mb::Ok, "Error: 76 (Path not found) occurred while trying to save the file " + gone);
  EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbFalse);
  EXPECT_EQ(prompts_.shown().back().title, "Error saving log file.");
}

// Each dialog of Save All comes with its log's window in front and names
// that log in its title.
TEST_F(FileCommandsTest, SaveAllGivesEachNeverSavedLogItsOwnDialog) {
  // The first log's caption is set to its title, so its dialog title shows the title alone; the
  // second keeps its working name before its title.
  const std::int16_t first = newLogInMemory();
  const std::int16_t second = newLogInMemory();
  DataLogs()[second].LogTitle = "Snapshot of Data Log 1";
  chartOf(first)->setWindowTitle("Data Log 1");  // a caption that says the title already
  const QString path = copyFixture("one-pane.Dat", logs_ + "/Loaded.Dat");
  // Loaded.Dat is unmodified, so Save All skips it and it asks for no name.
  LoadLog(loadmode::CommandLine, 0, path);  // unmodified: passed over
  QMdiArea* mdi = main_->mdiArea();
  // Before Save All the second window is minimized and the loaded one is active; each whileShown
  // check then requires the log's own window to be active and not minimized while its dialog is
  // open.
  Forms::Host(chartOf(second))->showMinimized();
  mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chartOf(3))));
  auto inFront = [&](std::int16_t slot) {
    return [this, mdi, slot] {
      QMdiSubWindow* active = mdi->activeSubWindow();
      EXPECT_EQ(active, Forms::Host(chartOf(slot))) << "slot " << slot;
      EXPECT_TRUE(active && !active->isMinimized()) << "slot " << slot;
    };
  };
  // The first dialog is cancelled, so that log stays modified; the second is given a path, so its
  // log is saved there.
  prompts_.cancelDialog(test::PromptAnswer::Save).whileShown(inFront(first));
  prompts_.save(logs_ + "/second.Dat").whileShown(inFront(second));
  main_->menuItem("mnu_fsaveall")->trigger();
  ASSERT_EQ(prompts_.fileRequests.size(), 2u);
  EXPECT_EQ(prompts_.fileRequests[0].title, "Save Data Log as... (Data Log 1)");
  EXPECT_EQ(prompts_.fileRequests[1].title,
            QStringLiteral("Save Data Log as... (Data%1.Dat: Snapshot of Data Log 1)").arg(second));
  EXPECT_EQ(DataLogs()[first].Modified, VbTrue);
  EXPECT_EQ(DataLogs()[second].Modified, VbFalse);
  EXPECT_EQ(DataLogs()[second].FilePath, logs_ + "/second.Dat");
}

TEST_F(FileCommandsTest, ARadioSiteLogRecordsItsPathInTheSite) {
  // Site 2's log path is set before LoadLog(RadioSite, 2), which links the site's LogIndex and the
  // log's CellSiteIndex and reads the sensor serial from the fixture.
  CellSites().Resize(2);
  const QString path = copyFixture("three-pane.Dat", logs_ + "/Site 2.Dat");
  CellSites()[2].LogFilePath = path;
  LoadLog(loadmode::RadioSite, 2);
  ASSERT_EQ(DataLogCount(), 1);
  // The chart is built on its window's timer, which a loaded machine may run
  // inside the save's yield: it is built here first. The fixture's panes hold
  // series of different lengths, which the build reports once.
  prompts_.answer(mb::Ok, "occurred while trying to plot the data of Level");
  const auto* window = qobject_cast<DLdata*>(DataLogs()[1].Window.data());
  ASSERT_NE(window, nullptr);
  const QTimer* build = window->tmr_BuildGraph();
  EXPECT_TRUE(QTest::qWaitFor([build] { return !build->isActive(); }, 20000));
  EXPECT_EQ(CellSites()[2].LogIndex, 1);
  EXPECT_EQ(DataLogs()[1].CellSiteIndex, 2);
  EXPECT_EQ(DataLogs()[1].SensorSerial, 40123);
  // A log opened for a site is not pushed onto the recent list.
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, "") << "a site's log stays off the list";

  const QString moved = logs_ + "/Site 2 moved.Dat";
  prompts_.save(moved);
  EXPECT_EQ(SaveLog(1, saveop::SaveAs), VbTrue);
  // A Save As moves the site's LogFilePath to the new file, and the recent list still stays
  // untouched.
  EXPECT_EQ(CellSites()[2].LogFilePath, moved);
  EXPECT_EQ(CurrentSettings().RecentFiles[0].path, "");
}

}  // namespace
}  // namespace zurozi
