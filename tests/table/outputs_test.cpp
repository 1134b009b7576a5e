// The clipboard text, the delimited export and the report layout of a series.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/datfile.h"
#include "table/clipboardtext.h"
#include "table/delimitedexport.h"
#include "table/tablecells.h"
#include "table/tablereport.h"
#include "table_fixtures.h"

namespace zurozi {
namespace {

using namespace test;

QString D(int minute) { return DateCellText(kDay0 + minute * kMinute); }

QString exportText(const DataLog& log, std::int16_t pane, std::int16_t series, char delimiter, int* error = nullptr) {
  QByteArray out;
  const int e = AppendDelimitedExport(out, log, pane, 1, series, std::uint8_t(delimiter));
  if (error) *error = e;
  return QString::fromLatin1(out);
}

TEST(ClipboardTextTest, WholeSeriesWritesEveryPointAndOnePointSeriesGivesItsRow) {
  DataLog log;
  SingleLog(log, Minutes({1.5f, 2.5f, 3.5f}));
  const RowModel m(log, 1, 1, 1);
  const PointRange r = SelectedOrWholeRange(log, true, 0, 0);
  EXPECT_EQ(BuildClipboardText(m, r.start, r.end).text,
            "Site 7\r\nFrom: Jan 05 2010 8:30 To Jan 06 2010 8:30\r\n\r\nDate and Time\tLevel (ft)\r\n" + D(1) +
                "\t1.500\r\n" + D(2) + "\t2.500\r\n" + D(3) + "\t3.500\r\n");
  DataLog one;
  SingleLog(one, Minutes({4.0f}));
  EXPECT_TRUE(BuildClipboardText(RowModel(one, 1, 1, 1), 1, 1).text.endsWith(D(1) + "\t4.000\r\n"));
}

TEST(ClipboardTextTest, SelectionRangesAreCutAfterTheFirstSeriesLastPoint) {
  DataLog log;
  SingleLog(log, Minutes(std::vector<float>(20, 1.0f)));
  const struct {
    bool selectTop;
    int top, bottom, start, end;
  } cases[] = {{true, 5, 12, 5, 12}, {true, 5, 21, 5, 21}, {true, 5, 99, 5, 21}, {false, 5, 12, 1, 21},
               {true, 0, 12, 1, 21}};
  for (const auto& c : cases) {
    const PointRange r = SelectedOrWholeRange(log, c.selectTop, c.top, c.bottom);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
  const QString text = BuildClipboardText(RowModel(log, 1, 1, 1), 5, 12).text;
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4 + 7);  // head lines and points 5..11
  EXPECT_TRUE(text.contains(D(5) + "\t") && text.contains(D(11) + "\t") && !text.contains(D(12) + "\t"));
}

TEST(ClipboardTextTest, FlowTripleStarsTotalsAndEndsWithTheTotalLine) {
  std::vector<Sample> v = {{kDay0 + 30 * kMinute, 60.0f}};
  AppendBox(v, 60, 90, 60.0f, 12.0f, 0.0f, 60.0f);
  v.push_back({kDay0 + 120 * kMinute, 60.0f});
  v.push_back({kDay0 + 150 * kMinute, 60.0f});
  DataLog log;
  TripleLog(log, 4, kUsgPerMinute, v, v, v);
  log.IntervalText = QStringLiteral("1800");
  const QString text = BuildClipboardText(RowModel(log, 1, 1, 2), 1, 12).text;
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines[4], D(30) + "\t60.000\t00:30:00\t60.000\t00:30:00\t60.000\t1800.000\t *");
  EXPECT_EQ(lines[5].count('\t'), 4);  // event rows: 5 fields
  EXPECT_TRUE(lines[7].endsWith("\t3600.000\t *"));
  EXPECT_EQ(lines.last(), "\t\t\t\t\tTotal (USG)\t5400.0");  // no line end after it
}

TEST(ClipboardTextTest, StopsAtTheLengthLimitWithTheRowThatCrossedIt) {
  DataLog log;
  SingleLog(log, Minutes(std::vector<float>(5000, 1.0f)));
  const ClipboardCopy c = BuildClipboardText(RowModel(log, 1, 1, 1), 1, 5000);
  ASSERT_TRUE(c.limitReached);
  EXPECT_GT(c.text.size(), ClipboardCopyLimit);
  EXPECT_LT(c.text.size(), ClipboardCopyLimit + 40);
  EXPECT_EQ(c.firstNotCopied, log.Panes[1].Channels[1].Series[1].PointList[c.pointsCopied + 1].Time);
  EXPECT_TRUE(c.text.endsWith(D(c.pointsCopied) + "\t1.000\r\n"));
}

TEST(DelimitedExportTest, LineLayoutsOfEachKindOfSeries) {
  std::vector<Sample> v = Minutes({1.25f, 2.5f});
  AppendBox(v, 3, 30, 1.0f, 12.31f, 0.0f, 1.0f);
  v.push_back({kDay0 + 31 * kMinute, 3.0f});
  v.push_back({kDay0 + 32 * kMinute, 4.0f});
  DataLog single;
  SingleLog(single, v);
  EXPECT_EQ(exportText(single, 1, 1, ','),
            "Site 7\r\nFrom: Jan 05 2010 8:30 To Jan 06 2010 8:30\r\nDate and Time,Level (ft),\r\n" + D(1) +
                ",1.250,\r\n" + D(2) + ",2.500,\r\n" + D(3) + ",DOWNLOAD STARTED ,\r\n" + D(30) +
                ",DOWNLOAD COMPLETED ,\r\n" + D(31) + ",3.000,\r\n" + D(32) + ",4.000,\r\n");

  DataLog panes;
  std::vector<Sample> second = v;
  second[1].v = NoValue;  // another pane's gap is written as a value
  FillLog(panes, QStringLiteral("AV"),
          {PaneSpec{"Level (ft)", 1, 0, {v}}, PaneSpec{"Velocity (ft/s)", 5, 0, {second}}});
  const QStringList lines = exportText(panes, 1, 1, ';').split("\r\n");
  EXPECT_EQ(lines[2], "Date and Time;Level (ft);Velocity (ft/s)");
  EXPECT_EQ(lines[4], D(2) + ";2.500;-9999.000");
  EXPECT_EQ(lines[5], D(3) + ";DOWNLOAD;STARTED;;");

  std::vector<Sample> t = {{kDay0 + 30 * kMinute, 60.0f}};
  AppendBox(t, 60, 90, 60.0f, 12.0f, 0.0f, 60.0f);
  t.push_back({kDay0 + 120 * kMinute, 60.0f});
  t.push_back({kDay0 + 150 * kMinute, 60.0f});
  DataLog flow;
  TripleLog(flow, 4, kUsgPerMinute, t, t, t);
  flow.IntervalText = QStringLiteral("1800");
  const QStringList f = exportText(flow, 1, 1, '\t').split("\r\n");
  EXPECT_EQ(f[2].count('\t'), 7);  // 7 header fields
  EXPECT_EQ(f[3], D(30) + "\t60.000\t00:30:00\t60.000\t00:30:00\t60.000\t1800.000\t**\t");
  EXPECT_EQ(f[4], D(60) + "\t\tPOWER FAILURE\t\tPOWER DOWN\t\t\t");
  EXPECT_EQ(f[5], D(90) + "\t\tPOWER FAILURE\t\tPOWER UP\t\t\t");
  EXPECT_EQ(f[6], D(120) + "\t60.000\t02:00:00\t60.000\t02:00:00\t60.000\t3600.000\t**\t");
}

TEST(DelimitedExportTest, FailedExportLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("previous export\r\n");
  old.close();
  std::vector<Sample> v = Minutes({1, 2, 3});
  AppendBox(v, 4, 10, 1.0f, 12.0f, 0.0f, 1.0f);
  DataLog log;
  SingleLog(log, v);
  log.Panes[1].Channels[1].Series[1].SetPointCount(8);  // the box is cut off by the series' end
  EXPECT_EQ(WriteDelimitedExport(path, log, 1, 1, 1, ','), 9);
  EXPECT_EQ(WriteDelimitedExport(path, log, -1, -1, -1, ','), 9);  // no series under the cursor
  QFile back(path);
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), QByteArray("previous export\r\n"));
  log.Panes[1].Channels[1].Series[1].SetPointCount(3);
  EXPECT_EQ(WriteDelimitedExport(path, log, 1, 1, 1, ','), 0);
  back.close();
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_TRUE(back.readAll().endsWith((D(2) + ",2.000,\r\n" + D(3) + ",3.000,\r\n").toLatin1()));
}

// The sample logs end on a reading, with no closing copy: the export ends
// with their last point.
TEST(DelimitedExportTest, SampleLogsExportEveryPoint) {
  const struct {
    const char* file;
    std::int16_t series;  // the shown series: the average of a triple
    std::int32_t points;
    const char* lastLine;
  } cases[] = {{"3 Inch Parshall.Dat", 1, 4032, "2018-06-17 23:55:00,33.820,"},
               {"Formatted WNB.Dat", 2, 3000, "2019-08-03 23:00:00,2.199,"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DataLog log;
    const QString path = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/") + QLatin1String(c.file);
    ASSERT_EQ(ReadDatFile(path, log).Error, 0);
    const LogSeries& s = log.Panes[1].Channels[1].Series[c.series];
    ASSERT_EQ(s.PointCount(), c.points);
    QStringList lines = exportText(log, 1, c.series, ',').split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.takeLast(), QString());  // every line ends
    EXPECT_EQ(lines.size(), 3 + c.points);
    EXPECT_TRUE(lines.last().startsWith(QLatin1String(c.lastLine))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().startsWith(DateCellText(s.PointList[c.points].Time) + QLatin1Char(',') +
                                        ValueText(s.PointList[c.points].Value) + QLatin1Char(',')));
  }
}

// A long series is exported in pieces made side by side, each from the state
// the rows before it leave: the text is the one of a run from the first
// point, event boxes and interval totals across the pieces' edges included,
// and a run that ends on an error ends with the same rows and error.
TEST(DelimitedExportTest, ALongExportIsTheTextOfOneRun) {
  // Minutes with a box of nine points every 997 samples (the boxes fall on
  // every offset from the pieces' edges) and a day change every 1440 minutes.
  std::vector<Sample> v;
  int minute = 1;
  for (int k = 1; v.size() < 40000; ++k) {
    if (k % 997 == 0) {
      AppendBox(v, minute, minute + 7, 2.0f, k % 2 ? 12.31f : 12.61f, 0.0f, 2.0f);
      minute += 8;
    } else {
      v.push_back({kDay0 + minute * kMinute + (k % 5) / 86400.0 / 3, float(k % 701) / 8});
      minute += 1;
    }
  }
  DataLog single, panes, flow;
  SingleLog(single, v);
  std::vector<Sample> second = v;
  for (Sample& x : second)
    if (x.v != NoValue) x.v *= 2;
  FillLog(panes, QStringLiteral("AV"),
          {PaneSpec{"Level (ft)", 1, 0, {v}}, PaneSpec{"Velocity (ft/s)", 5, 0, {second}}});
  TripleLog(flow, 4, kUsgPerMinute, v, second, v);
  flow.IntervalText = QStringLiteral("60");

  // A count that cuts off the last box: its rows lack points.
  std::size_t start = v.size() - 2;
  while (!(v[start].v == NoValue && v[start - 1].v != NoValue && v[start + 1].v != NoValue)) --start;
  const auto cut = std::int32_t(start + 1 + 4);
  for (DataLog* log : {&single, &panes, &flow}) {
    const std::int16_t series = log == &flow ? 2 : 1;
    for (const std::int32_t count : {std::int32_t(v.size()), cut, std::int32_t(36000)}) {
      SCOPED_TRACE(testing::Message() << log->LogTitle.toStdString() << " " << count);
      for (std::int16_t p = 1; p <= log->PaneCount(); ++p)
        for (LogSeries& s : log->Panes[p].Channels[1].Series) s.SetPointCount(count);
      QByteArray oneRun;
      const int runError = AppendDelimitedExport(oneRun, *log, 1, 1, series, ',');
      QByteArray pieces, rest;
      const int piecesError = AppendDelimitedExport(rest, *log, 1, 1, series, ',', [&](QByteArray& b) {
        pieces += b;
        b.resize(0);
        return true;
      });
      EXPECT_EQ(piecesError, runError);
      EXPECT_EQ(pieces + rest, oneRun);
      if (count == cut) EXPECT_EQ(runError, 9);
      else EXPECT_EQ(runError, 0);
    }
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.txt"));
  ASSERT_EQ(WriteDelimitedExport(path, flow, 1, 1, 2, ','), 0);
  QFile back(path);
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  QByteArray oneRun;
  AppendDelimitedExport(oneRun, flow, 1, 1, 2, ',');
  EXPECT_EQ(back.readAll(), oneRun);
}

// ---- report ----------------------------------------------------------------

struct Drawn {
  QString what;
  double y;
  int x;
};

class RecordingSink : public ReportSink {
 public:
  void Text(int x, double y, const QString& t) override { items.push_back({t, y, x}); }
  void Band(double y1, double, bool light) override { items.push_back({light ? "shade" : "band", y1, -1}); }
  void Rule(double y) override { items.push_back({"rule", y, -1}); }
  void NewPage() override { items.push_back({"page", 0, -1}); }
  void Status(std::int32_t page, std::int32_t last) override { status << QStringLiteral("%1 to %2").arg(page).arg(last); }
  void Yield() override {}
  bool Killed() override { return killAfter >= 0 && ++rows > killAfter; }
  std::vector<Drawn> items;
  QStringList status;
  int killAfter = -1, rows = 0;
  std::vector<Drawn> texts(const QString& t) const {
    std::vector<Drawn> out;
    for (const Drawn& d : items)
      if (d.what == t) out.push_back(d);
    return out;
  }
};

TEST(TableReportTest, PageCountAndRanges) {
  EXPECT_EQ(ReportPageCount(1000, 60), 19);
  EXPECT_EQ(ReportLines(6000, 100), 57);
  EXPECT_EQ(ReportPresetPage(10, 500, 1000), 6);
  DataLog log;
  SingleLog(log, Minutes(std::vector<float>(1000, 1.0f)));
  const LogSeries& s = log.Panes[1].Channels[1].Series[1];
  // The whole log and a page range run to the last point; a selection's end
  // is lowered to one past it.
  const struct {
    ReportChoice choice;
    std::int32_t from, to;
    std::int32_t bottom;
    std::int32_t start, end;
    std::int32_t page, last;
    bool toEnd;
  } cases[] = {{ReportChoice::All, 1, 10, 121, 1, 1001, 1, 10, true},
               {ReportChoice::PageRange, 1, 4, 121, 1, 1001, 1, 4, false},
               {ReportChoice::PageRange, 6, 10, 121, 495, 1001, 6, 10, true},
               {ReportChoice::PageRange, 3, 10, 121, 201, 1001, 3, 10, true},
               {ReportChoice::Selection, 1, 1, 121, 100, 121, 0, 2, true},
               {ReportChoice::Selection, 1, 1, 1001, 100, 1001, 0, 11, true},
               {ReportChoice::Selection, 1, 1, 1050, 100, 1001, 0, 11, true}};
  for (const auto& c : cases) {
    ReportRequest q;
    q.choice = c.choice;
    q.pages = 10;
    q.presetPage = 6;
    q.fromPage = c.from;
    q.toPage = c.to;
    q.topPoint = 495;
    q.topSelection = 100;
    q.bottomSelection = c.bottom;
    const ReportRange r = ReportRangeFor(s, q);
    EXPECT_EQ(r.start, c.start) << int(c.choice) << " " << c.from;
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.page, c.page);
    EXPECT_EQ(r.lastPage, c.last);
    EXPECT_EQ(r.toEnd, c.toEnd);
  }
}

// Counts what a report prints: its sample rows, pages and status lines.
class CountingSink : public ReportSink {
 public:
  // A sample row prints its date at x 0, then its value (every value 1) at x 1.
  void Text(int x, double, const QString& t) override {
    if (x == 0) {
      date = t;
    } else if (x == 1 && t == QStringLiteral("1.000")) {
      ++rows;
      lastDate = date;
    }
  }
  void Band(double, double, bool) override {}
  void Rule(double) override {}
  void NewPage() override { ++pages; }
  void Status(std::int32_t page, std::int32_t last) override {
    if (!statuses++) firstStatus = {page, last};
    lastStatus = {page, last};
  }
  void Yield() override {}
  bool Killed() override { return false; }
  std::int64_t rows = 0;
  std::int32_t pages = 1;
  int statuses = 0;
  std::pair<std::int32_t, std::int32_t> firstStatus, lastStatus;
  QString date, lastDate;
};

// A log long enough for more than 32767 pages prints every row asked for;
// so does a whole log whose pages were counted on a printer that holds more
// lines on a page than the one printing. The status names the page the print
// ends on from its first page, and its count ends there.
TEST(TableReportTest, LongLogsPrintEveryRowOfTheRangeAskedFor) {
  constexpr int H = 10;  // one sample line on the first page, five on each later one
  const struct {
    std::int32_t points;
    int countedLines;  // lines per page of the printer the pages are counted on
    ReportChoice choice;
    std::int32_t from, to;  // 0: the last page
    std::int32_t pages;     // counted before the dialog
    std::int32_t firstRow, lastRow, lastPage;
  } cases[] = {
      {163825, H, ReportChoice::All, 1, 0, 32766, 1, 163825, 32766},
      {163840, H, ReportChoice::All, 1, 0, 32769, 1, 163840, 32769},
      {163840, H, ReportChoice::PageRange, 32767, 0, 32769, 163826, 163840, 32770},
      {163840, H, ReportChoice::PageRange, 40, 32768, 32769, 195, 163835, 32768},  // stops at page 32768's foot
      {163840, H, ReportChoice::Selection, 1, 1, 32769, 100, 163840, 32748},        // counted from page 0
      {3000, 60, ReportChoice::All, 1, 0, 55, 1, 3000, 601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, choice " << int(c.choice) << " from " << c.from);
    DataLog log;
    SingleLog(log, Minutes(std::vector<float>(std::size_t(c.points), 1.0f)));
    const RowModel m(log, 1, 1, 1);
    ReportRequest q;
    q.choice = c.choice;
    q.pages = ReportPageCount(c.points, c.countedLines);
    ASSERT_EQ(q.pages, c.pages);
    q.presetPage = 1;
    q.fromPage = c.from;
    q.toPage = c.to ? c.to : q.pages;
    q.topSelection = 100;
    q.bottomSelection = c.points + 1;
    ReportRange range = ReportRangeFor(m.shown(), q);
    range.lastPage = ReportLastPage(m, range, H);
    EXPECT_EQ(range.lastPage, c.lastPage);
    CountingSink sink;
    RunTableReport(m, range, H, sink);
    EXPECT_EQ(sink.rows, c.lastRow - c.firstRow + 1);
    EXPECT_EQ(sink.lastDate, D(c.lastRow));
    EXPECT_EQ(sink.firstStatus.second, c.lastPage);
    EXPECT_EQ(sink.lastStatus, std::make_pair(c.lastPage, c.lastPage));
    EXPECT_EQ(sink.pages, c.lastPage - range.page + 1) << "pages printed";
  }
}

TEST(TableReportTest, LinesPagesShadingAndClosingRow) {
  const int H = 20;  // sample lines 6..16 on page 1, 2..16 later
  DataLog log;
  SingleLog(log, Minutes(std::vector<float>(40, 1.0f)));
  const RowModel m(log, 1, 1, 1);
  RecordingSink sink;
  RunTableReport(m, {1, 40, 1, 4}, H, sink);
  EXPECT_EQ(sink.status.first(), "1 to 4");
  const auto values = sink.texts("1.000");
  ASSERT_EQ(values.size(), 39u);  // points 1..39
  EXPECT_EQ(values[0].y, 6);
  EXPECT_EQ(values[10].y, 16);    // last line of page 1 (H - 4)
  EXPECT_EQ(values[11].y, 2);     // first line of page 2
  const auto shades = sink.texts("shade");
  ASSERT_FALSE(shades.empty());
  EXPECT_EQ(shades[0].y, 10);     // the fifth sample line
  EXPECT_EQ(sink.texts("page").size(), 2u);
  // Footer headings at H - 2 and the closing headings two lines below the last row.
  const auto heads = sink.texts("Date and Time");
  EXPECT_EQ(heads[1].y, H - 2);
  EXPECT_EQ(heads.back().y, values.back().y + 2);
}

TEST(TableReportTest, LastPageOfARangeEndsWithoutClosingRowAndFlowTotalsCloseTheReport) {
  DataLog log;
  SingleLog(log, Minutes(std::vector<float>(100, 1.0f)));
  RecordingSink sink;
  RunTableReport(RowModel(log, 1, 1, 1), {1, 100, 1, 1}, 20, sink);
  EXPECT_EQ(sink.texts("1.000").size(), 11u);
  EXPECT_EQ(sink.texts("Date and Time").size(), 2u);  // page head and footer only

  std::vector<Sample> v = Every(3, 30, 60.0f, 0.0f, 30);
  DataLog flow;
  TripleLog(flow, 4, kUsgPerMinute, v, v, v);
  RecordingSink f;
  RunTableReport(RowModel(flow, 1, 1, 2), {1, 3, 1, 2}, 40, f);
  EXPECT_EQ(f.texts("3600.0 USG Total").size(), 1u);  // 1800 + 1800 (the range ends before point 3)
}

TEST(TableReportTest, EventPairGetsARuleABlankLineAndRestartsTheShading) {
  std::vector<Sample> v = Minutes({1, 1});
  AppendBox(v, 3, 9, 1.0f, 12.0f, 0.0f, 1.0f);
  for (Sample x : Minutes(std::vector<float>(8, 2.0f), 10)) v.push_back(x);
  DataLog log;
  SingleLog(log, v);
  RecordingSink sink;
  RunTableReport(RowModel(log, 1, 1, 1), {1, 19, 1, 2}, 40, sink);
  EXPECT_EQ(sink.texts("POWER DOWN")[0].y, 8);
  EXPECT_EQ(sink.texts("POWER UP")[0].y, 9);
  const auto rules = sink.texts("rule");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].y, 8);   // along the top of the start line
  EXPECT_EQ(rules[1].y, 11);  // along the top of the first sample after the blank line
  EXPECT_EQ(sink.texts("2.000")[0].y, 11);
  EXPECT_EQ(sink.texts("shade")[0].y, 15);  // fifth sample after the pair
}

}  // namespace
}  // namespace zurozi
