// The log-file road of the download window: "Instrument Log (.Log)" asks for
// a file through the scripted open dialog, and the file's decoder step makes
// its logs and chart windows, or gives the failure's message.
#include "core/daynumber.h"
#include "core/waits.h"
#include "download/downloadprotocol.h"
#include "download/ui/retrieval_fixture.h"
#include "support/odd_files.h"
#include "support/scripted_prompts.h"
#include "platform/chartcontrol.h"
#include "table/ui/dltable.h"
#include "table/ui/tablegrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>

namespace zurozi {
namespace {
using test::Charts;

// Bytes of a "*.log" file: a one-channel level header and n data records,
// after a time stamp unless `stamped` is false.
std::vector<std::uint8_t> DotLogBytes(int n, std::uint8_t marker = 11, bool stamped = true) {
  std::vector<std::uint8_t> b(32, 0);
  b[0] = marker;
  b[2] = 5;   // site
  b[3] = 9;   // firmware
  b[5] = 4;   // 300 s
  b[6] = 1;   // one channel
  b[7] = 1;   // level
  if (stamped)
    for (std::uint8_t t : {22, 0, 24, 5, 6, 10, 0, 0}) b.push_back(t);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(float(1 + i % 7));
    b.push_back(33);
    for (int k = 1; k <= 3; ++k) b.push_back(std::uint8_t(bits >> (8 * k)));
  }
  return b;
}

// Bytes of an "*.Lg2" session: a two-channel header, n data records (after a
// time stamp unless `stamped` is false) and the session end.
std::vector<std::uint8_t> Lg2SessionBytes(int n, bool stamped = true) {
  std::vector<std::uint8_t> b(32, 0);
  b[0] = 0xA0;
  b[2] = 3;
  b[3] = 9;
  b[4] = 59;
  b[5] = 7;   // 300 s
  b[6] = 2;
  b[7] = 1;
  b[8] = 1;
  if (stamped)
    for (std::uint8_t t : {0xA1, 0xAA, 24, 5, 6, 10, 0, 0}) b.push_back(t);
  for (int i = 0; i < n; ++i) {
    b.push_back(0xA2);
    for (int c = 0; c < 2; ++c) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(float(1 + c + i % 5));
      for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(bits >> (8 * k)));
    }
  }
  b.push_back(0xAA);
  b.push_back(0xAA);
  return b;
}

class LogFileRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    test::StartMainWindow();
    if (HasFatalFailure()) return;
    DataLogs().ResetForTests();
    InstallDecoderTasks();
    frm_dwnStatus::Silent = false;
  }
  void TearDown() override {
    frm_dwnStatus::DecoderStep = nullptr;
    frm_dwnStatus::LogFile = false;
    test::DeleteMainWindow();
    DataLogs().ResetForTests();
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
  }

  QString Write(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
  }

  // "Instrument Log (.Log)" until the download window has closed.
  void OpenLogFile(const std::function<void(frm_dwnStatus&)>& during = {}) {
    OpenInstrumentLogWindow();
    test::RunUntilRetrievalEnds(during);
  }

  static int LogsInUse() {
    int n = 0;
    for (std::int16_t s = 1; s <= DataLogs().Count(); ++s) n += DataLogs()[s].InUse == VbTrue;
    return n;
  }

  // A click on each row of the chart's table puts the cursor on that row's
  // point: the cursor label's date and time are the row's date cell.
  void ExpectCursorLabelsMatchTheTable(DLdata* chart) {
    MainForm()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
    MainForm()->mnu_vtable_Click();
    auto* table = qobject_cast<dltable*>(chart->TableOBJ.data());
    ASSERT_NE(table, nullptr);
    TableGrid* grid = table->grd_table();
    ASSERT_GT(grid->Rows(), 2);
    for (int row = 1; row < grid->Rows(); ++row) {
      grid->Select(row, 0, row, 0);
      table->grd_table_Click();
      const QString label = chart->dlgraph()->cursorPromptText();
      const QDateTime shown = QDateTime::fromString(label.left(19), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
      EXPECT_EQ(shown.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), grid->TextMatrix(row, 0))
          << "row " << row << ", label " << label.toStdString();
    }
  }

  static void CloseChartsAndTables() {
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    for (QWidget* w : Forms::All())
      if (qobject_cast<dltable*>(w)) delete Forms::Host(w);
    for (QWidget* w : Forms::All())
      if (qobject_cast<DLdata*>(w)) delete Forms::Host(w);
    QApplication::processEvents();
    DataLogs().ResetForTests();
  }

  test::TestHome home_;
  QTemporaryDir dir_;
};

TEST_F(LogFileRoadTest, DotLogFileBecomesOneLogWithItsChart) {
  const QString path = Write("site5.log", DotLogBytes(1200));
  test::ScriptedPrompts prompts;
  prompts.open(path);
  OpenLogFile();
  ASSERT_EQ(LogsInUse(), 1);
  const DataLog& log = DataLogs()[1];
  ASSERT_EQ(log.PaneCount(), 1);
  EXPECT_EQ(log.Panes[1].Channels[1].Series[1].PointCount(), 1201);
  EXPECT_TRUE(log.LogTitle.endsWith(" Data Log 1")) << log.LogTitle.toStdString();
  const std::vector<DLdata*> charts = Charts();
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0]->Myidx, 1);
  EXPECT_TRUE(charts[0]->windowTitle().endsWith(" Data Log 1"));
  EXPECT_EQ(prompts.pending(), 0u);
}

// The "Elapsed" clock starts again when decoding starts: an hour spent before
// it never shows, and each decoder tick shows the decoding time alone.
TEST_F(LogFileRoadTest, ElapsedClockRestartsWhenDecodingStarts) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"site5.log", DotLogBytes(12000)}, {"SITE3.LG2", {}}};
  for (int k = 0; k < 3; ++k) {  // three sessions of 400 records
    const std::vector<std::uint8_t> session = Lg2SessionBytes(400);
    cases[1].bytes.insert(cases[1].bytes.end(), session.begin(), session.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMonotonicClock clock(1000000);
    setMonotonicClock(&clock);
    const auto decoder = frm_dwnStatus::DecoderStep;
    std::vector<QString> shown;
    frm_dwnStatus::DecoderStep = [&](frm_dwnStatus& w, std::int16_t index, bool cancel) {
      clock.advanceMs(shown.empty() ? 3723000 : 2000);  // 1:02:03 before decoding, then 2 s a tick
      const bool finished = decoder(w, index, cancel);
      w.tmr_simul_Timer();
      shown.push_back(w.lbl_runtime()->text());
      return finished;
    };
    test::ScriptedPrompts prompts;
    prompts.open(Write(c.name, c.bytes));
    OpenLogFile();
    frm_dwnStatus::DecoderStep = decoder;
    setMonotonicClock(nullptr);
    ASSERT_GE(shown.size(), 3u);
    for (std::size_t k = 0; k < shown.size(); ++k)
      EXPECT_EQ(shown[k], FormatElapsed(std::int64_t(2 * k))) << "tick " << k;
  }
}

TEST_F(LogFileRoadTest, FailuresGiveTheirMessagesAndNoLog) {
  struct Case {
    QString name;
    std::vector<std::uint8_t> bytes;
    QString message;
    QString downloadError;
    void (*make)(const QString&) = nullptr;  // in place of the bytes
  };
  const Case cases[] = {
      {"bad.log", DotLogBytes(3, 12), "This file is not a proper instrument log file", ""},
      {"empty.log", DotLogBytes(0), "No data has been logged yet", ""},
      {"gone.log", DotLogBytes(3), "Error: 53 (", "Decompiling Error: 53"},
      {"BAD.LG2", DotLogBytes(3, 12), "Data cannot be further decompiled", ""},
      {"nothing.log", {}, "is empty: it holds no instrument log.", "Decompiling Error: 62"},
      {"nothing.Lg2", {}, "is empty: it holds no instrument log.", "Decompiling Error: 62"},
      {"huge.log", {}, "holds 1.0 GB, more than any instrument log file (at most 64 MB)", "Decompiling Error: 321",
       [](const QString& p) { test::MakeNulRun(p); }},
      {"pipe.log", {}, "Error: 54 (Bad file mode: not a regular file", "Decompiling Error: 54",
       [](const QString& p) { test::MakeFifo(p); }},
      {"zero.Lg2", {}, "Error: 54 (Bad file mode: not a regular file", "Decompiling Error: 54",
       [](const QString& p) { test::MakeLinkToDevZero(p); }},
  };
  for (const Case& c : cases) {
    MainForm()->DownloadError.clear();
    const QString path = c.make ? dir_.filePath(c.name) : Write(c.name, c.bytes);
    if (c.make) c.make(path);
    const auto decoder = frm_dwnStatus::DecoderStep;
    if (c.name == "gone.log")  // chosen in the dialog, then removed before the decoder reads it
      frm_dwnStatus::DecoderStep = [&](frm_dwnStatus& w, std::int16_t index, bool cancel) {
        QFile::remove(path);
        return decoder(w, index, cancel);
      };
    {
      test::ScriptedPrompts prompts;
      prompts.open(path).answer(mb::Ok, c.message);
      OpenLogFile();
    }
    frm_dwnStatus::DecoderStep = decoder;
    EXPECT_EQ(LogsInUse(), 0) << c.name.toStdString();
    EXPECT_TRUE(Charts().empty()) << c.name.toStdString();
    EXPECT_EQ(MainForm()->DownloadError, c.downloadError) << c.name.toStdString();
  }
}

// The open dialog takes only a file that exists: a name typed for none is
// refused there, and the window closes as on Cancel, with no error box.
TEST_F(LogFileRoadTest, TheDialogRefusesAFileThatDoesNotExist) {
  MainForm()->DownloadError = "before";
  const QString missing = dir_.filePath("none.log");
  {
    test::ScriptedPrompts prompts;
    prompts.open(missing);
    OpenLogFile();
    EXPECT_EQ(prompts.refusedFiles, std::vector<QString>{missing});
    EXPECT_EQ(prompts.shown().size(), 1u) << "the dialog alone";
  }
  EXPECT_EQ(LogsInUse(), 0);
  EXPECT_TRUE(Charts().empty());
  EXPECT_EQ(MainForm()->DownloadError, "before");
}

TEST_F(LogFileRoadTest, Lg2FileOfTwoSessionsGivesTwoLogs) {
  std::vector<std::uint8_t> bytes = Lg2SessionBytes(10);
  const std::vector<std::uint8_t> second = Lg2SessionBytes(400);
  bytes.insert(bytes.end(), second.begin(), second.end());
  const QString path = Write("SITE3.LG2", bytes);
  test::ScriptedPrompts prompts;
  prompts.open(path);
  OpenLogFile();
  ASSERT_EQ(LogsInUse(), 2);
  EXPECT_EQ(DataLogs()[1].Panes[2].Channels[1].Series[1].PointCount(), 11);
  EXPECT_EQ(DataLogs()[2].Panes[2].Channels[1].Series[1].PointCount(), 401);
  EXPECT_EQ(Charts().size(), 2u);
}

// The extension chooses the decoder whatever its case, and a first byte that
// is the other format's marker overrides it; a folder's name never counts.
TEST_F(LogFileRoadTest, ExtensionOrFirstByteChoosesTheDecoder) {
  const std::vector<std::uint8_t> dotLog = DotLogBytes(4), lg2 = Lg2SessionBytes(4);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    int panes;
  };
  const Case cases[] = {
      {"a.Lg2", lg2, 2},          {"a.lg2", lg2, 2},       {"A.LG2", lg2, 2},
      {"a.log", dotLog, 1},       {"LG2 dir/a.log", dotLog, 1}, {"lg2/a.LOG", dotLog, 1},
      {"lg2 inside.log", lg2, 2}, {"log inside.Lg2", dotLog, 1},
  };
  std::int16_t slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      test::ScriptedPrompts prompts;  // any message box fails the test
      prompts.open(Write(c.name, c.bytes));
      OpenLogFile();
    }
    ASSERT_EQ(LogsInUse(), ++slot);
    const DataLog& log = DataLogs()[slot];
    EXPECT_EQ(log.PaneCount(), c.panes);
    EXPECT_EQ(log.Panes[1].Channels[1].Series[1].PointCount(), 5);
  }
}

// A log without a time stamp is dated from the clock, taken to its whole
// second: the chart's cursor and the table show one time for each point.
TEST_F(LogFileRoadTest, UnstampedLogIsDatedOnTheClocksWholeSecond) {
  const QDateTime clock(QDate(2024, 6, 1), QTime(21, 25, 16, 600), Qt::UTC);
  const auto savedNow = frm_dwnStatus::Now;
  frm_dwnStatus::Now = [&] { return toDayNumber(clock); };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"unstamped.log", DotLogBytes(6, 11, false)}, {"unstamped.Lg2", Lg2SessionBytes(6, false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      test::ScriptedPrompts prompts;
      prompts.open(Write(c.name, c.bytes));
      OpenLogFile();
    }
    const std::vector<DLdata*> charts = Charts();
    ASSERT_EQ(charts.size(), 1u);
    DLdata* chart = charts[0];
    const LogSeries& series = DataLogs()[chart->Myidx].Panes[1].Channels[1].Series[1];
    ASSERT_EQ(series.PointCount(), 7);
    EXPECT_EQ(fromDayNumber(series.PointList[1].Time), clock.addMSecs(-600));
    for (const LogPoint& p : series.PointList.Items())
      EXPECT_EQ(fromDayNumber(p.Time).time().msec(), 0) << fromDayNumber(p.Time).toString(Qt::ISODateWithMs).toStdString();
    if (chart->tmr_BuildGraph()->isActive()) chart->tmr_BuildGraph_Timer();
    ExpectCursorLabelsMatchTheTable(chart);
    CloseChartsAndTables();
  }
  frm_dwnStatus::Now = savedNow;
}

TEST_F(LogFileRoadTest, CancelInTheMiddleLeavesNoHalfLog) {
  const QString path = Write("long.log", DotLogBytes(60000));
  test::ScriptedPrompts prompts;
  prompts.open(path);
  bool cancelled = false;
  OpenLogFile([&](frm_dwnStatus& w) {
    if (!cancelled && w.retrieval() && w.retrieval()->Image().CurrentAddress > 0) {
      cancelled = true;
      w.cmd_Cancel_Click();
    }
  });
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(LogsInUse(), 0);
  EXPECT_TRUE(Charts().empty());
}

TEST_F(LogFileRoadTest, UnattendedDecodingAsksNothing) {
  // Many bad bytes after a record would ask whether to scan on: unattended
  // the answer is No and the log keeps what came before.
  std::vector<std::uint8_t> bytes = DotLogBytes(5);
  bytes.insert(bytes.end(), 12000, 0x77);
  const std::vector<std::uint8_t> more = DotLogBytes(3);
  bytes.insert(bytes.end(), more.begin() + 32, more.end());
  const QString path = Write("noisy.log", bytes);
  RunDownloadWindowModal(true, path);
  ASSERT_EQ(LogsInUse(), 1);
  EXPECT_EQ(DataLogs()[1].Panes[1].Channels[1].Series[1].PointCount(), 6);
  EXPECT_TRUE(Charts().size() == 1u);
  EXPECT_EQ(MainForm()->DownloadError, "Decompiling Error: 321");
}

}  // namespace
}  // namespace zurozi
