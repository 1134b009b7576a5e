// Every output writes each reading of a run once: a whole-log run ends after
// the series' last point, unless that point is a closing copy of the one
// before it (the same time and value), which is no reading; a selection that
// reaches the table's last row keeps that row. Each output of each layout,
// with and without a closing copy, is read back and checked against the
// readings the log was built from.
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <map>

#include "core/datarout.h"
#include "platform/ribbonbutton.h"
#include "support/scripted_prompts.h"
#include "support/workbook_reader.h"
#include "table/clipboardtext.h"
#include "table/delimitedexport.h"
#include "table/tablecells.h"
#include "table/tablereport.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

// What an output wrote: its data rows, cell by cell (the header, title and
// total lines left out), and the text of a flow triple's total.
struct Written {
  std::vector<QStringList> rows;
  QString total;
};

bool isValueText(const QString& t) {
  static const QRegularExpression value(QStringLiteral("^-?\\d+\\.\\d{3}$"));
  return value.match(t).hasMatch();
}

Written fromClipboard(const QString& text, bool flow) {
  Written w;
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (flow && !lines.isEmpty()) w.total = lines.takeLast().section(QLatin1Char('\t'), -1);
  else if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (qsizetype k = 4; k < lines.size(); ++k) w.rows.push_back(lines[k].split(QLatin1Char('\t')));
  return w;
}

Written fromWorkbook(const QJsonObject& cells) {
  Written w;
  int r = 6;
  for (; cells.contains(QStringLiteral("A%1").arg(r)); ++r) {
    QStringList row;
    for (char c = 'A'; c <= 'H'; ++c) {
      const QJsonValue v = cells[QStringLiteral("%1%2").arg(QLatin1Char(c)).arg(r)];
      row << (v.isDouble() ? ValueText(v.toDouble()) : v.toString());
    }
    w.rows.push_back(row);
  }
  const QJsonValue sum = cells["results"].toObject()[QStringLiteral("F%1").arg(r)];
  if (!sum.isUndefined()) w.total = TotalSumText(sum.toDouble());
  return w;
}

Written fromExport(const DataLog& log, std::int16_t series, bool flow) {
  QByteArray out;
  EXPECT_EQ(AppendDelimitedExport(out, log, 1, 1, series, ','), 0);
  Written w;
  QStringList lines = QString::fromLatin1(out).split(QStringLiteral("\r\n"));
  lines.removeLast();  // after the last line end
  double sum = 0;
  for (qsizetype k = 3; k < lines.size(); ++k) {
    w.rows.push_back(lines[k].split(QLatin1Char(',')));
    if (flow && isValueText(w.rows.back().value(6))) sum += w.rows.back()[6].toDouble();
  }
  if (flow) w.total = TotalSumText(sum);
  return w;
}

// The printed lines of a report on pages long enough to hold it.
class PageSink : public ReportSink {
 public:
  void Text(int x, double y, const QString& t) override { lines[y][x] = t; }
  void Band(double, double, bool) override {}
  void Rule(double) override {}
  void NewPage() override { ADD_FAILURE() << "the report fits one page"; }
  void Status(std::int32_t, std::int32_t) override {}
  void Yield() override {}
  bool Killed() override { return false; }
  std::map<double, std::map<int, QString>> lines;
};

Written fromReport(const RowModel& model, ReportChoice choice, std::int32_t bottomSelection) {
  constexpr int H = 200;
  ReportRequest q;
  q.choice = choice;
  q.pages = ReportPageCount(model.pointCount(), H);
  q.presetPage = q.fromPage = 1;
  q.toPage = q.pages;  // a page range that runs to the end
  q.topSelection = 1;
  q.bottomSelection = bottomSelection;
  PageSink sink;
  RunTableReport(model, ReportRangeFor(model.shown(), q), H, sink);
  Written w;
  for (const auto& [y, cells] : sink.lines) {
    const QString first = cells.count(0) ? cells.at(0) : QString();
    if (first == QStringLiteral("Date and Time") && cells.count(6) && cells.at(6).endsWith(QStringLiteral(" Total")))
      w.total = cells.at(6).section(QLatin1Char(' '), 0, 0);  // the closing row's grand total
    if (!ParseDateCell(first)) continue;
    QStringList row;
    for (int x = 0; x <= 7; ++x) row << (cells.count(x) ? cells.at(x) : QString());
    w.rows.push_back(row);
  }
  return w;
}

// The rows the readings give: a sample row for each reading ("date|value"),
// and two event rows for each box ("date|event").
QStringList expectedKeys(const std::vector<Sample>& r) {
  QStringList keys;
  for (std::size_t i = 0; i < r.size();) {
    if (r[i].v == NoValue) {
      keys << DateCellText(r[i].t) + QStringLiteral("|event") << DateCellText(r[i + 8].t) + QStringLiteral("|event");
      i += 9;
    } else {
      keys << DateCellText(r[i].t) + QLatin1Char('|') + ValueText(r[i].v);
      ++i;
    }
  }
  return keys;
}

// The interval totals of the flow readings: the average per minute over the
// interval of its series (30 minutes) for the first, then over the time
// since the reading before.
QString expectedTotal(const std::vector<Sample>& r) {
  double sum = 0;
  for (std::size_t i = 0; i < r.size(); ++i)
    sum += double(r[i].v) / 60.0 * (i == 0 ? IntervalCodeToSeconds(9) : (r[i].t - r[i - 1].t) * 86400.0);
  return TotalSumText(sum);
}

using LastReadingTest = WorkbookWindowTest;

TEST_F(LastReadingTest, EveryOutputWritesEachReadingOnce) {
  QClipboard* clip = QApplication::clipboard();
  struct Output {
    const char* name;
    std::function<Written(dltable*, const RowModel&, bool flow)> write;
  };
  // The table's selection: none, or from the first row to the table's last
  // (the bottom point is one past the last selected row).
  auto select = [](dltable* t, bool rows) {
    t->TopSelectionPoint = rows ? 1 : 0;
    t->BottomSelectionPoint = rows ? DataLogs()[t->Myidx].Panes[1].Channels[1].Series[1].PointCount() + 1 : 0;
  };
  // The clipboard copy and the spreadsheet transfer, over the whole table or
  // with every row selected.
  auto copied = [&](bool rows) {
    return [&, rows](dltable* t, const RowModel&, bool flow) {
      select(t, rows);
      t->ssr_copyClip()->setValue(true);
      return fromClipboard(clip->text(), flow);
    };
  };
  auto transferred = [&](bool rows) {
    return [&, rows](dltable* t, const RowModel&, bool) {
      select(t, rows);
      opened.clear();
      t->ssr_ExcelDump()->setValue(true);
      return fromWorkbook(ReadWorkbook(opened));
    };
  };
  const Output outputs[] = {
      {"clipboard", copied(false)},
      {"clipboard, selection to the last row", copied(true)},
      {"spreadsheet", transferred(false)},
      {"spreadsheet, selection to the last row", transferred(true)},
      {"export",
       [](dltable*, const RowModel& m, bool flow) { return fromExport(m.log(), m.series(), flow); }},
      {"report, all pages",
       [](dltable*, const RowModel& m, bool) { return fromReport(m, ReportChoice::All, 0); }},
      {"report, pages to the end",
       [](dltable*, const RowModel& m, bool) { return fromReport(m, ReportChoice::PageRange, 0); }},
      {"report, selection to the last row",
       [](dltable*, const RowModel& m, bool) { return fromReport(m, ReportChoice::Selection, m.pointCount() + 1); }},
  };
  for (ReadingLayout layout : {ReadingLayout::Single, ReadingLayout::SingleEndingInABox, ReadingLayout::Triple,
                               ReadingLayout::FlowTriple, ReadingLayout::MultiPane}) {
    const std::vector<Sample> readings = LayoutReadings(layout);
    const QStringList keys = expectedKeys(readings);
    for (const bool copy : {false, true}) {
      DLdata* chart = OpenChart([&](DataLog& log) { FillLayout(log, layout, copy); });
      const bool triple = layout == ReadingLayout::Triple || layout == ReadingLayout::FlowTriple;
      if (triple) CursorTo(chart, 1, readings[0].t);  // the average
      dltable* t = OpenTable(chart);
      ASSERT_NE(t, nullptr);
      const RowModel model(DataLogs()[chart->Myidx], 1, 1, triple ? 2 : 1);
      ASSERT_EQ(model.error(), 0);
      for (const Output& out : outputs) {
        SCOPED_TRACE(testing::Message() << LayoutName(layout) << (copy ? ", closing copy, " : ", ") << out.name);
        const Written w = out.write(t, model, model.isFlow());
        QStringList got;
        for (const QStringList& row : w.rows) {
          const QString cell = row.value(1);
          got << row.value(0) + QLatin1Char('|') + (isValueText(cell) ? cell : QStringLiteral("event"));
        }
        EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), keys.join(QLatin1Char('\n')).toStdString());
        for (const QStringList& row : w.rows) {
          if (!isValueText(row.value(1))) continue;
          const double v = row[1].toDouble();
          if (layout == ReadingLayout::MultiPane) {
            EXPECT_EQ(row.value(2), ValueText(2 * v));
          }
          if (triple) {
            EXPECT_EQ(row.value(3), ValueText(v + 1));  // the maximum
            EXPECT_EQ(row.value(5), ValueText(v - 1));  // the minimum
          }
        }
        if (model.isFlow()) {
          EXPECT_EQ(w.total, expectedTotal(readings));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zurozi
