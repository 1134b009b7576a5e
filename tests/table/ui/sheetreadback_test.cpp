// A workbook of the table's spreadsheet transfer as LibreOffice opens it,
// with its own settings (it does not recalculate a workbook on loading):
// every cell reads as the table shows it, and the closing total is there
// without a recalculation.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/datfile.h"
#include "platform/ribbonbutton.h"
#include "platform/spreadsheetlink.h"
#include "support/libreoffice.h"
#include "support/scripted_prompts.h"
#include "table/clipboardtext.h"
#include "table/rowmodel.h"
#include "table/tablecells.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;
using Sheet = std::vector<QStringList>;

// The rows of a CSV text: fields split at commas, a field in double quotes
// may hold commas and doubled quotes.
Sheet parseCsv(const QString& text) {
  Sheet rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != u'"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == u'"') field += text[++i];
      else quoted = false;
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',' || c == u'\n') {
      row << field;
      field.clear();
      if (c == u'\n') rows.push_back(std::exchange(row, {}));
    } else if (c != u'\r') {
      field += c;
    }
  }
  if (!row.isEmpty() || !field.isEmpty()) rows.push_back(row << field);
  return rows;
}

// The first worksheet saved as CSV by LibreOffice: each cell as shown, or,
// with `asShown` false, in the form the cell is edited in (LibreOffice's
// plain CSV export). A private profile keeps parallel runs apart and fixes
// the locale and the loading rule: a workbook is never recalculated.
Sheet libreOfficeCsv(const QString& soffice, const QString& path, const QString& workDir, bool asShown) {
  const QString out = workDir + (asShown ? QStringLiteral("/shown") : QStringLiteral("/plain"));
  // Comma, double quote, UTF-8, from line 1, ..., cells as shown.
  const QString filter = asShown ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true")
                                 : QStringLiteral("csv");
  const QString errors = LibreOfficeConvert(soffice, path, workDir, out, filter, false);
  QFile csv(out + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
  EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << errors.toStdString();
  return parseCsv(QString::fromUtf8(csv.readAll()));
}

QString cellOf(const Sheet& sheet, int row, int column) {
  if (row < 1 || std::size_t(row) > sheet.size()) return {};
  const QStringList& r = sheet[std::size_t(row - 1)];
  return column <= r.size() ? r[column - 1] : QString();
}

// The sheet rows a transfer of the whole series writes from row 6 on, as the
// table's texts, columns A to H (G the interval total, H its star).
std::vector<QStringList> tableRows(const RowModel& model, double& totalSum) {
  std::vector<QStringList> out;
  totalSum = 0;
  const StartAlignment a = model.AlignStart(1);
  RunState st;
  st.prevTime = a.prevTime;
  std::array<TableRow, 2> rows;
  for (std::int32_t cur = a.start; cur < model.readingsEnd();) {
    int count = 0;
    std::int32_t next = cur;
    if (model.RowsAt(cur, st, rows, count, next)) break;
    for (int k = 0; k < count; ++k) {
      const TableRow& row = rows[std::size_t(k)];
      QStringList cells;
      for (int c = 0; c < 8; ++c) cells << (c < row.cellCount ? CellText(row.cells[std::size_t(c)]) : QString());
      if (row.total == TotalKind::NotAvailable) cells[6] = QStringLiteral("NA");
      if (row.total == TotalKind::Plain || row.total == TotalKind::Starred) {
        cells[6] = ValueText(row.totalValue);
        totalSum += cells[6].toDouble();
      }
      if (row.total == TotalKind::Starred) cells[7] = QStringLiteral("*");
      out.push_back(cells);
    }
    cur = next;
  }
  return out;
}

// The sample flow log (a minimum/average/maximum triple: hourly averages,
// extremes to the minute), with a power-failure box in all three series from
// point 200 to 208.
void SampleWithBox(DataLog& log) {
  const QString sample = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat");
  ASSERT_EQ(ReadDatFile(sample, log).Error, 0);
  LogChannel& ch = log.Panes[1].Channels[1];
  const double ts = ch.Series[2].PointList[200].Time, te = ch.Series[2].PointList[208].Time;
  const float box[9] = {NoValue, 1.0f, 12.0f, 0.5f, 0.5f, 12.0f, 1.0f, NoValue, NoValue};
  for (std::int16_t s = 1; s <= 3; ++s)
    for (int k = 0; k < 9; ++k) ch.Series[s].PointList[200 + k] = {k < 5 ? ts : te, box[k]};
}

using SheetReadBackTest = WorkbookWindowTest;

TEST_F(SheetReadBackTest, EveryCellOfAFlowTransferReadsAsTheTableInLibreOffice) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  DLdata* chart = OpenChart(SampleWithBox);
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  {
    ScriptedPrompts script;
    script.answer(mb::Ok, QStringLiteral("(3000 points)"));
    t->ssr_ExcelDump()->setValue(true);
  }
  ASSERT_FALSE(opened.isEmpty());
  const RowModel model(DataLogs()[chart->Myidx], t->PaneIdx(), t->ChanIdx(), t->SeriesIdx());
  ASSERT_TRUE(model.isFlow());
  double sum = 0;
  const std::vector<QStringList> rows = tableRows(model, sum);
  ASSERT_EQ(rows.size(), 3000u - 9 + 2);  // every point; the box's nine in two rows
  const int totalRow = 6 + int(rows.size());

  // As shown: every cell the table fills, with its text.
  const Sheet shown = libreOfficeCsv(soffice, opened, home.file(QStringLiteral("lo")), true);
  EXPECT_EQ(cellOf(shown, 1, 1), DataLogs()[chart->Myidx].LogTitle);
  EXPECT_EQ(cellOf(shown, 4, 1), QStringLiteral("Date and Time"));
  EXPECT_EQ(cellOf(shown, 4, 7), model.headers()[6]);
  int mismatches = 0;
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (int c = 1; c <= 8; ++c) {
      const QString want = rows[k][c - 1], got = cellOf(shown, 6 + int(k), c);
      if (got != want && ++mismatches <= 10)
        ADD_FAILURE() << "row " << 6 + k << " column " << c << ": " << got.toStdString() << " is not "
                      << want.toStdString();
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(cellOf(shown, totalRow, 5), QStringLiteral("Total (") + model.volumeUnit() + QLatin1Char(')'));
  EXPECT_NEAR(cellOf(shown, totalRow, 6).toDouble(), sum, 0.0005);

  // Edited form: dates and times stay in the table's 24-hour texts.
  const Sheet plain = libreOfficeCsv(soffice, opened, home.file(QStringLiteral("lo")), false);
  mismatches = 0;
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (int c : {1, 3, 5}) {
      const QString want = rows[k][c - 1], got = cellOf(plain, 6 + int(k), c);
      if (!ShownDayNumber(want)) continue;  // an event row's text
      if (got != want && ++mismatches <= 10)
        ADD_FAILURE() << "row " << 6 + k << " column " << c << ": " << got.toStdString() << " is not "
                      << want.toStdString();
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_NEAR(cellOf(plain, totalRow, 6).toDouble(), sum, 0.0005);
  // The sheet holds the kinds of cell that matter: a time whose fraction of
  // a day is not exact in binary, a midnight, event texts, a starred total.
  auto any = [&](int column, auto test) {
    return std::any_of(rows.begin(), rows.end(), [&](const QStringList& r) { return test(r[column]); });
  };
  EXPECT_TRUE(any(2, [](const QString& t) { return t == "00:54:00"; }));
  EXPECT_TRUE(any(0, [](const QString& t) { return t.size() == 10; }));
  EXPECT_TRUE(any(4, [](const QString& t) { return t == "POWER DOWN"; }));
  EXPECT_TRUE(any(7, [](const QString& t) { return t == "*"; }));
}

}  // namespace
}  // namespace zurozi
