// Retrievals from the simulated logger that end before the end of its
// memory, over a pseudo-terminal on the real clock: the line drops at a known
// block (an unwrapped memory, a wrapped one cut in its newer part and one cut
// in its older part, before any data block came), or the user cancels. One
// box says how far it came of the memory's one size, and whether the log
// shows the part that came or nothing can be displayed; the log holds every
// record that came, each at the time the logger took it (counted back from
// the download for firmware 1.08, and after a pause at the logger's battery
// mark), and nothing else; where some reading's time counts back over
// records that did not come, the box says so. Its subtitle says it is
// incomplete, in the chart, the saved .Dat file and the table's outputs.
#include "download/ui/cut_retrieval_fixture.h"

#include "support/run_until.h"

#include <gtest/gtest.h>

#include <set>

namespace zurozi {
namespace {

using cuttest::BlockBytes;
using cuttest::Capacity;
using cuttest::CountedOverWords;
using cuttest::CutRetrievalTest;
using cuttest::ExpectNoLineAcross;
using cuttest::TwoHours;
using cuttest::WaitForTheChart;

// The line drops after `blocks` data blocks of a logger that has taken
// `logged` records: one box (none when unattended), and the log of every
// record that came, wherever a battery mark lies; no log when nothing came.
struct LineLostRow {
  const char* name;
  std::uint16_t firmware;
  std::int64_t logged;
  int blocks;
  std::int64_t mark = -1;
  bool silent = false;
  std::int64_t pauseMs = 0;  // the logger's pause at its mark
  std::int16_t mode = logmode::QuillfinLogger;
  std::int64_t markerAt = -1;  // a marker of two hours there
  // Some reading's time counts over records that did not come.
  bool countedOver = false;
  // The logger stops logging when its memory is full (no ring).
  bool stopsWhenFull = false;
  // The box's words on a stop that the logger's own count shows and no
  // record that came places.
  const char* stopWords = "";
};

std::ostream& operator<<(std::ostream& o, const LineLostRow& r) { return o << r.name; }

constexpr std::int32_t TwoHoursOfIntervals = 24;  // at five minutes

LineLostRow CountedOver(LineLostRow r) {
  r.countedOver = true;
  return r;
}

// A memory filled long ago by a logger that stops when full.
LineLostRow StopsWhenFull(LineLostRow r) {
  r.stopsWhenFull = true;
  return r;
}

// A marker in the older part of a ring that did not come, no battery mark:
// the older records that came keep the logger's clock, and the newer part,
// which came whole, is dated by its count back from the download, after the
// marker's two hours. The Quillfin logger's own interval count holds its
// stop (the marker's 24 intervals but its own): no drift is read into it,
// and the box says which readings a stop before the oldest record would
// move, were it there (more of the run was spent among the older records
// that did not come).
LineLostRow MarkerNotCome(const char* name, std::int16_t mode) {
  LineLostRow r{name, 121, Capacity + 5000, 300};
  r.mode = mode;
  r.markerAt = 12000;
  if (mode == logmode::QuillfinLogger)
    r.stopWords =
        " The logger's own count shows that it stopped logging for 1 hour 55 minutes, but no record that came shows "
        "when. The readings are dated as if it stopped among the records that did not come; had it stopped before "
        "the oldest record that came, the readings before the gap are shown up to 1 hour 55 minutes earlier than "
        "they were taken.";
  return r;
}

class LineLostTest : public CutRetrievalTest, public ::testing::WithParamInterface<LineLostRow> {};

TEST_P(LineLostTest, OneBoxAndEveryRecordThatCameAtItsTime) {
  const LineLostRow& row = GetParam();
  LoggedUntilNow(row.logged, row.firmware, row.mark, row.pauseMs, row.mode, row.markerAt, TwoHoursOfIntervals);
  if (row.stopsWhenFull) {
    sim::LoggerSimState s = logger_.state();
    s.header[7] = 0;
    logger_.setState(s);
  }
  logger_.device().setLineRate(38400);
  DropAfterBlocks(row.blocks);
  MainForm()->DownloadError.clear();
  std::vector<test::ShownPrompt> boxes;
  {
    test::ScriptedPrompts prompts;  // any other box fails the test
    if (!row.silent)
      prompts.answer(mb::Ok, QStringLiteral("The instrument stopped answering"))
          .whileShown(test::ExpectNoRetrievalWindowOnScreen);
    Retrieve(row.silent);
    boxes = prompts.shown();
  }
  // Each block the logger answered before the line dropped, once: under
  // load a reply can come after its time-out, and the block is asked again.
  const std::vector<std::uint32_t> asked = logger_.blockAddresses();
  const std::set<std::uint32_t> answered(asked.begin(), asked.end());
  const std::int64_t arrived = std::int64_t(std::min<std::size_t>(answered.size(), std::size_t(row.blocks))) * BlockBytes;
  // Every record that came: the records between it and the newest, whether
  // they came or not, date it.
  const std::vector<std::int64_t> shown = RecordsThatCame(arrived);
  {
    ASSERT_EQ(boxes.size(), row.silent ? 0u : 1u) << "one box, none unattended";
    if (!row.silent) {
      const test::ShownPrompt& box = boxes[0];
      EXPECT_EQ(box.title, "Download Incomplete");
      const QString text = QStringLiteral("The instrument stopped answering (Error 8018: Operation valid only when the "
                                          "port is open) after %1 of the Data Log had been retrieved.")
                               .arg(Kb(arrived, MemoryBytes()));
      const QString gave = shown.empty() ? QStringLiteral(" No data can be displayed.")
                                         : QStringLiteral(" The log shows only the part that came and is marked as "
                                                          "incomplete.");
      const QString counted = row.countedOver ? CountedOverWords : QString();
      EXPECT_EQ(box.text.toStdString(), (text + gave + counted + QString::fromLatin1(row.stopWords)).toStdString());
    }
  }
  EXPECT_EQ(MainForm()->DownloadError, "Download Error: 8018");
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, arrived);
  if (shown.empty()) {
    EXPECT_EQ(DataLogCount(), 0);
    EXPECT_TRUE(test::Charts().empty());
    return;
  }
  const QString mark = QStringLiteral("(incomplete: %1 retrieved)").arg(Kb(arrived, MemoryBytes()));
  ExpectTheRecords(shown, mark);
  if (HasFatalFailure()) return;
  ExpectTheMarkKept(mark);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineLostTest,
    ::testing::Values(
        LineLostRow{"Unwrapped", 121, 3 * 288, 12}, LineLostRow{"WrappedCutInItsNewerPart", 121, Capacity + 5000, 40},
        LineLostRow{"WrappedCutInItsOlderPart", 121, Capacity + 5000, 200},
        StopsWhenFull(LineLostRow{"FullAndStopped", 121, Capacity + 5000, 200}),
        StopsWhenFull(LineLostRow{"KvxFullAndStopped", 121, Capacity + 5000, 200, -1, false, 0, logmode::KvxLogger}),
        // Counted back from the download: 5,000 newer records below the write
        // position, 11,384 older ones above it. Every record that came is
        // shown, each slot that did not come counted as one interval, as the
        // whole ring counts it; the box says so.
        CountedOver(LineLostRow{"CountedBackCutInItsOlderPart", 108, Capacity + 5000, 300}),
        CountedOver(LineLostRow{"CountedBackCutEarlyInItsNewerPart", 108, Capacity + 5000, 12}),
        CountedOver(LineLostRow{"CountedBackCutLateInItsNewerPart", 108, Capacity + 5000, 78}),
        // Nothing that can be shown came: the header, and no record.
        LineLostRow{"AtTheFirstDataBlock", 108, Capacity + 5000, 0},
        LineLostRow{"AtTheFirstDataBlockUnattended", 121, 3 * 288, 0, -1, true},
        // The records from the mark on are dated by the mark's time, counted
        // back from the newest, which did not come: each slot between is one
        // interval. Without a pause, the mark moves none.
        LineLostRow{"AfterABatteryMark", 121, 3 * 288, 12, 300},
        // Counted back from the download, the mark (in the older part that
        // did not come) moves no record's time.
        CountedOver(LineLostRow{"CountedBackMarkInThePartThatDidNotCome", 108, Capacity + 5000, 300, 12000}),
        // The logger paused two hours at its mark. The ring's newer part
        // (records 16384 to 21383) came first; its older part from record
        // 5000, up to record 9599 after 300 blocks. The mark lies in the
        // older part that did not come, in the part that came, in the newer
        // part (cut after 78 blocks, at record 18879), or in a log that has
        // not wrapped. The records from the mark on are dated by its time,
        // counted back from the download, each slot that did not come as one
        // interval (the box says so where such a count dates them); the
        // newer part after a stretch that did not come, by its own records.
        LineLostRow{"PausedAtAMarkInThePartThatDidNotCome", 121, Capacity + 5000, 300, 12000, false, TwoHours},
        LineLostRow{"MarkInThePartThatDidNotComeWithoutAPause", 121, Capacity + 5000, 300, 12000},
        CountedOver(LineLostRow{"PausedAtAMarkInTheOlderPartThatCame", 121, Capacity + 5000, 300, 8000, false, TwoHours}),
        CountedOver(LineLostRow{"PausedAtAMarkInTheNewerPart", 121, Capacity + 5000, 78, Capacity + 1000, false, TwoHours}),
        CountedOver(LineLostRow{"PausedAtAMarkInALogThatHasNotWrapped", 121, 3 * 288, 12, 300, false, TwoHours}),
        LineLostRow{"KvxPausedAtAMarkInThePartThatDidNotCome", 121, Capacity + 5000, 300, 12000, false, TwoHours,
                    logmode::KvxLogger},
        CountedOver(LineLostRow{"KvxPausedAtAMarkInTheOlderPartThatCame", 121, Capacity + 5000, 300, 8000, false,
                           TwoHours, logmode::KvxLogger}),
        CountedOver(LineLostRow{"KvxPausedAtAMarkInALogThatHasNotWrapped", 121, 3 * 288, 12, 300, false, TwoHours,
                           logmode::KvxLogger}),
        MarkerNotCome("MarkerInThePartThatDidNotCome", logmode::QuillfinLogger),
        MarkerNotCome("KvxMarkerInThePartThatDidNotCome", logmode::KvxLogger)),
    [](const ::testing::TestParamInfo<LineLostRow>& info) { return std::string(info.param.name); });

// A ring cut in its older part: its chart has no line across the stretch
// between what came of the older part and the newer part, in every pane, in
// the full view, zoomed across it and scrolled, and again in the chart of its
// saved .Dat file. The export and the table hold the records that came, one
// row each, the stretch between two rows. A whole ring draws no gap.
TEST_F(CutRetrievalTest, NoLineCrossesTheStretchThatDidNotCome) {
  RetrieveRingCutInItsOlderPart();
  if (HasFatalFailure()) return;
  const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
  const std::vector<std::int64_t> came = RecordsThatCame(arrived);
  const sim::LoggerSimState s = logger_.state();
  auto timeOf = [&](std::size_t i) { return toDayNumber(sim::LoggerRecordTime(s, came[i])); };
  // The logger's own record numbers jump once: from the last older record
  // that came to the first of the newer part.
  std::vector<std::size_t> jumps;
  for (std::size_t i = 0; i + 1 < came.size(); ++i)
    if (came[i + 1] != came[i] + 1) jumps.push_back(i);
  ASSERT_EQ(jumps.size(), 1u);
  const std::size_t k = jumps[0];  // 0-based: record k is the older part's last
  const double lastBefore = timeOf(k), firstAfter = timeOf(k + 1);
  ASSERT_GT(firstAfter - lastBefore, 30.0) << "a month that never came";
  // The subtitle says where the part that came of the older records ends.
  const QString gap = QStringLiteral(", gap after ") + LogRangeSubtitle(lastBefore, lastBefore).section(" To ", 1);
  EXPECT_TRUE(ShownSubtitle(DataLogs()[1]).contains(gap + QStringLiteral(" (incomplete: ")))
      << ShownSubtitle(DataLogs()[1]).toStdString();

  DLdata* chart = test::Charts()[0];
  WaitForTheChart(chart);
  if (HasFatalFailure()) return;
  ChartControl& g = *chart->dlgraph();
  ExpectNoLineAcross(g, lastBefore, firstAfter, "full view");
  chart->extZoomIn(lastBefore - 2.0, firstAfter + 2.0);
  ExpectNoLineAcross(g, lastBefore, firstAfter, "zoomed across the stretch");
  chart->extZoomIn(lastBefore - 0.5, firstAfter + 0.5);
  ExpectNoLineAcross(g, lastBefore, firstAfter, "zoomed closer");
  chart->HScroll1()->setValue(chart->HScroll1()->value() - chart->HScroll1()->singleStep());
  ExpectNoLineAcross(g, lastBefore, firstAfter, "scrolled");

  // The export: one row a record that came, in order.
  QTemporaryDir dir;
  const QString exported = dir.filePath(QStringLiteral("cut.txt"));
  ASSERT_EQ(WriteDelimitedExport(exported, DataLogs()[1], 1, 1, 1, ','), 0);
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), qsizetype(3 + came.size() + 1));  // title, subtitle, header, rows, the end
  for (std::size_t i = 0; i < came.size(); ++i)
    ASSERT_EQ(QString::fromLatin1(lines[qsizetype(3 + i)].split(',').front()), DateCellText(timeOf(i))) << "row " << i;

  // The table, opened at the stretch: the rows on both sides of it are
  // successive records that came.
  int atStretch = 0;
  while (atStretch + 1 < g.subsetPoints(0) && g.xDataII(0, atStretch + 1) <= lastBefore) ++atStretch;
  g.setCursor(0, atStretch);
  MainForm()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
  MainForm()->mnu_vtable_Click();
  auto* table = qobject_cast<dltable*>(chart->TableOBJ.data());
  ASSERT_NE(table, nullptr);
  TableGrid* grid = table->grd_table();
  bool straddles = false;
  for (int r = 1; r < grid->Rows() && table->TopPoint + r - 2 < std::int32_t(came.size()); ++r) {
    const std::size_t i = std::size_t(table->TopPoint + r - 2);
    ASSERT_EQ(grid->TextMatrix(r, 0), DateCellText(timeOf(i))) << "table row " << r;
    straddles = straddles || i == k + 1;
  }
  EXPECT_TRUE(straddles) << "the table shows the rows on both sides of the stretch";

  // Saved and opened again: the chart of the file breaks at the same place.
  const QString path = dir.filePath(QStringLiteral("cut.Dat"));
  ASSERT_EQ(WriteDatFile(path, DataLogs()[1]), 0);
  LoadLog(loadmode::CommandLine, 0, path);
  ASSERT_EQ(DataLogCount(), 2);
  auto* reopened = qobject_cast<DLdata*>(DataLogs()[2].Window.data());
  WaitForTheChart(reopened);
  if (HasFatalFailure()) return;
  ExpectNoLineAcross(*reopened->dlgraph(), lastBefore, firstAfter, "opened from its file");
}

// A whole ring draws its line without a gap.
TEST_F(CutRetrievalTest, AWholeRingDrawsNoGap) {
  LoggedUntilNow(Capacity + 5000);
  logger_.device().setLineRate(115200);
  test::ScriptedPrompts prompts;
  Retrieve(false);
  ASSERT_TRUE(prompts.shown().empty());
  ASSERT_EQ(test::Charts().size(), 1u);
  DLdata* chart = test::Charts()[0];
  WaitForTheChart(chart);
  if (HasFatalFailure()) return;
  const ChartControl& g = *chart->dlgraph();
  for (int sub = 0; sub < g.subsets(); ++sub)
    for (int p = 0; p < g.subsetPoints(sub); ++p) ASSERT_NE(g.yData(sub, p), g.nullDataValueY()) << sub << " " << p;
  EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].Series[1].PointList.Count(),
            std::int32_t(RecordsThatCame(4 * Capacity).size()));
  const QString shown = ShownSubtitle(DataLogs()[1]);
  EXPECT_FALSE(shown.contains(QStringLiteral("gap"))) << shown.toStdString();
}

// A cancel in the newer part of a wrapped memory: one box, and every record
// that came; counted back from the download (firmware 1.08) over the records
// that did not come, each as one interval, and the box says so.
// The user cancels with the Cancel button or with Escape in the download
// window: the same.
struct CancelRow {
  std::uint16_t firmware;
  test::CancelBy by;
};

std::ostream& operator<<(std::ostream& o, const CancelRow& r) {
  return o << "firmware " << r.firmware << ", " << test::CancelByName(r.by);
}

class CancelTest : public CutRetrievalTest, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(CancelTest, ACancelKeepsEveryRecordThatCameWithOneBox) {
  LoggedUntilNow(Capacity + 9000, GetParam().firmware);
  logger_.device().setLineRate(38400);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("The download was cancelled after"))
      .whileShown(test::ExpectNoRetrievalWindowOnScreen);
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (!clicked && logger_.blockAddresses().size() >= 60) {
      clicked = true;
      test::CancelRetrieval(w, GetParam().by);
    }
  });
  ASSERT_TRUE(clicked);
  ASSERT_EQ(prompts.shown().size(), 1u);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
  EXPECT_GE(arrived, 56 * BlockBytes);
  EXPECT_LT(arrived, 9000 * 4) << "the cancel fell in the newer part";
  const bool countedBack = GetParam().firmware <= 108;
  EXPECT_EQ(prompts.shown()[0].text.toStdString(),
            QStringLiteral("The download was cancelled after %1 of the Data Log had been retrieved.%2%3")
                .arg(Kb(arrived, MemoryBytes()),
                     QStringLiteral(" The log shows only the part that came and is marked as incomplete."),
                     countedBack ? CountedOverWords : QString())
                .toStdString());
  ExpectTheRecords(RecordsThatCame(arrived), QStringLiteral("(incomplete: %1 retrieved)").arg(Kb(arrived, MemoryBytes())));
}

INSTANTIATE_TEST_SUITE_P(Rows, CancelTest,
                         ::testing::Values(CancelRow{121, test::CancelBy::Button},
                                           CancelRow{108, test::CancelBy::Button},
                                           CancelRow{121, test::CancelBy::Escape}),
                         [](const ::testing::TestParamInfo<CancelRow>& info) {
                           return "Firmware" + std::to_string(info.param.firmware) +
                                  (info.param.by == test::CancelBy::Escape ? "ByEscape" : "ByButton");
                         });

// The box of a line lost comes while the retrieval's last step is still on
// the stack, over the log of the part that came; the user ends the program
// from it and does not keep the log.
TEST_F(CutRetrievalTest, EndingTheProgramAtTheBoxOfALostLine) {
  LoggedUntilNow(3 * 288);
  logger_.device().setLineRate(38400);
  DropAfterBlocks(5);
  QPointer<frm_main> main = MainForm();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("The instrument stopped answering")).whileShown([] {
    MainForm()->close();
  });
  prompts.answer(mb::No, QStringLiteral("Do you want to save changes made to Quillfin Log 1 (incomplete)?"));
  Retrieve(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main);
  EXPECT_FALSE(port_.PortOpen());
}

// A retrieval still running when the test's teardown ends the windows (a
// run slower than the fixture's wait): the download window unloads, handing
// the port back through the program's own link, while the link's window is
// still there, as on the program's own Exit; then the main window goes.
TEST_F(CutRetrievalTest, TheTeardownEndsARetrievalStillRunning) {
  LoggedUntilNow(Capacity + 5000);
  logger_.device().setLineRate(38400);
  CurrentDownloadLink() = savedLink_;  // the program's link, as the teardown puts back
  CurrentDownloadLink().Initialize = [this](QString& message) {
    if (port_.PortOpen()) return 0;
    port_.setSettings("38400,n,8,1");
    const int e = port_.setPortOpen(true);
    if (e) message = "cannot open";
    return e;
  };
  CurrentDownloadLink().Comctrl = [this] { return &port_; };
  for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor"}) MainForm()->menuItem(name)->setEnabled(false);
  OpenDownloadWindow(false, {});
  ASSERT_TRUE(test::RunUntil([&] { return logger_.blockAddresses().size() >= 10; }, 30000));
  QPointer<frm_dwnStatus> window = MainForm()->findChild<frm_dwnStatus*>("frm_dwnStatus");
  ASSERT_TRUE(window);
  test::DeleteMainWindow();
  EXPECT_FALSE(window);
  EXPECT_EQ(MainForm(), nullptr);
}

}  // namespace
}  // namespace zurozi
