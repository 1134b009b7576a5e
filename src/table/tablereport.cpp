/*
 * Lays out the printed table report of one series and works out its pages and point range.
 * ReportRangeFor turns the print dialog's choice into a range of points and pages; RunTableReport
 * walks that range through RowModel::RowsAt and sends every text, band and rule to a ReportSink.
 * ReportLastPage runs the same layout into a sink that draws nothing and only records the page in
 * its last Status call. ReportSpecimenLines gives the widest texts each column can show, so the
 * page can size its columns before printing.
 */
#include "table/tablereport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/logparts.h"
#include "table/clipboardtext.h"
#include "table/tablecells.h"

namespace zurozi {
namespace {

// Find may return null for an index outside the list; such a point counts as no gap.
bool isGap(const LogSeries& s, std::int64_t i) {
  const LogPoint* p = s.PointList.Find(i);
  return p && p->Value == NoValue;
}

// The first k from start to start + 9 at which an event box ends (points k
// and k + 1 both without value), when start lies inside the series.
std::int64_t boxEndNear(const LogSeries& s, std::int64_t start) {
  // The scan reads up to point start + 10, so it runs only when that stays inside the series;
  // otherwise 0 means no box was found.
  const std::int32_t n = s.PointCount();
  if (start > 1 && start + 9 < n)
    for (std::int64_t k = start; k <= start + 9; ++k)
      if (isGap(s, k) && isGap(s, k + 1)) return k;
  return 0;
}

// Column 6 is where a flow triple's grand total goes in the closing headings row; an empty
// lastColumn keeps the normal header.
void headings(const RowModel& m, double y, ReportSink& sink, const QString& lastColumn = {}) {
  const QStringList& h = m.headers();
  for (qsizetype c = 0; c < h.size(); ++c)
    sink.Text(int(c), y, c == 6 && !lastColumn.isEmpty() ? lastColumn : h[c]);
}

void rowTexts(const TableRow& row, double y, ReportSink& sink) {
  for (int c = 0; c < row.cellCount; ++c) {
    const TableCell& cell = row.cells[std::size_t(c)];
    if (cell.kind != TableCell::Empty) sink.Text(c, y, CellText(cell));
  }
  // The interval total is not one of the row's cells, so it is written on its own in column 6.
  if (row.total != TotalKind::None) sink.Text(6, y, TotalCellText(row));
}

// The texts of the smallest and the largest value of a series (a value
// that no reading has, NoValue, counts too: other panes print it).
QStringList extremeValueTexts(const LogSeries* s) {
  if (!s || s->PointCount() < 1) return {};
  // Points are numbered from 1. NoValue is compared like any other value, so an event box can set
  // lo or hi.
  float lo = s->PointList[1].Value, hi = lo;
  for (std::int32_t i = 2; i <= s->PointCount(); ++i) {
    const float v = s->PointList[i].Value;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {ValueText(lo), ValueText(hi)};
}

// Sample lines: column c shows the texts of `values[c]` (dates where marked).
void addSampleLines(QList<QStringList>& lines, int columns, const std::vector<QStringList>& values) {
  for (int k = 0; k < 2; ++k) {
    QStringList line(columns);
    for (int c = 0; c < columns && c < int(values.size()); ++c)
      if (!values[std::size_t(c)].isEmpty()) line[c] = values[std::size_t(c)].value(k, values[std::size_t(c)].first());
    lines << line;
  }
}

}  // namespace

QList<QStringList> ReportSpecimenLines(const RowModel& m) {
  const int columns = ReportColumns(m);
  QList<QStringList> lines;
  QStringList headings(columns);
  for (int c = 0; c < m.columnCount() && c < columns; ++c) headings[c] = m.headers()[c];
  lines << headings;
  const LogSeries& shown = m.shown();
  // A date with its time of day (one at midnight is written without it).
  const double last = shown.PointCount() > 0 ? shown.PointList[shown.PointCount()].Time : 0.0;
  // floor + 0.5 puts the date at noon, so the specimen date always carries a time of day and shows
  // the widest date text.
  const QString date = shown.PointCount() > 0 ? DateCellText(std::floor(last) + 0.5) : QString();
  const DataLog& log = m.log();
  std::vector<QStringList> values(static_cast<std::size_t>(columns));
  values[0] = {date};
  int eventColumn = 1;
  // The triple's columns hold date, average (series 2), date, maximum (series 3), date, minimum
  // (series 1); its event texts start in column 2.
  if (m.isTriple()) {
    values[1] = extremeValueTexts(log.FindSeries(m.pane(), m.channel(), 2));
    values[2] = {date};
    values[3] = extremeValueTexts(log.FindSeries(m.pane(), m.channel(), 3));
    values[4] = {date};
    values[5] = extremeValueTexts(log.FindSeries(m.pane(), m.channel(), 1));
    eventColumn = 2;
  } else if (m.layout() == TableLayout::MultiPane) {
    for (int p = 1; p <= log.PaneCount() && p < columns; ++p)
      values[std::size_t(p)] = extremeValueTexts(log.FindSeries(p, m.channel(), m.series()));
  } else {
    values[1] = extremeValueTexts(&shown);
  }
  addSampleLines(lines, columns, values);
  for (const std::int16_t code : {std::int16_t(0), std::int16_t(31), std::int16_t(61), std::int16_t(91)}) {
    for (const bool end : {false, true}) {
      QStringList line(columns);
      line[0] = date;
      if (m.layout() == TableLayout::Single) {
        line[1] = SingleEventText(code, end);
      } else {
        for (int k = 0; k < 3 && eventColumn + k < columns; ++k)
          line[eventColumn + k] = EventTextsOf(code)[std::size_t((end ? 3 : 0) + k)];
      }
      lines << line;
    }
  }
  return lines;
}

int ReportColumns(const RowModel& m) {
  if (m.isTriple()) return m.isFlow() ? 7 : 6;
  // Single and multi-pane layouts use at least 4 columns, and more when the header list is longer.
  return std::max(4, m.columnCount());
}

int ReportLines(double printableHeight, double textHeight) {
  if (textHeight <= 0) return 0;
  // May go below zero for a very small printable height; callers get the raw value.
  return int(std::floor(printableHeight / textHeight)) - 3;
}

std::int32_t ReportPageCount(std::int32_t pointCount, int lines) {
  const int perPage = std::max(1, lines - 5);
  // Example: 100 points, 25 lines gives 20 per page and floor(100 / 20 + 1) = 6 pages. The + 1
  // adds a page even when the count divides exactly.
  return std::int32_t(std::floor(double(std::max(0, pointCount)) / perPage + 1));
}

std::int32_t ReportPresetPage(std::int32_t pages, std::int32_t topPoint, std::int32_t pointCount) {
  if (pointCount <= 0) return 1;
  // Example: 6 pages, top point 50 of 100 gives floor(3) + 1 = page 4.
  return std::int32_t(std::floor(double(pages) * topPoint / pointCount) + 1);
}

ReportRange ReportRangeFor(const LogSeries& s, const ReportRequest& q) {
  const std::int32_t n = s.PointCount();
  const std::int32_t end = LastReadingIndex(s) + 1;  // a run ends after the last reading
  ReportRange r;
  switch (q.choice) {
    case ReportChoice::Selection: {
      r.page = 0;
      // Page 0 marks a selection; its last page is scaled from the bottom point the same way
      // ReportPresetPage scales the top point.
      r.lastPage = std::int32_t(std::floor(double(q.pages) * q.bottomSelection / std::max(1, n)) + 1);
      r.toEnd = true;
      std::int64_t start = q.topSelection;
      // When an event box ends within ten points of the top of the selection, the start moves back
      // to k - 7 so the box is not cut.
      if (const std::int64_t k = boxEndNear(s, start)) start = k - 7;  // the box's first point
      r.start = std::int32_t(std::max<std::int64_t>(1, start));
      r.end = std::min(q.bottomSelection, end);
      break;
    }
    case ReportChoice::PageRange: {
      std::int64_t start;
      if (q.fromPage == 1) {
        start = 1;
      } else if (q.fromPage == q.presetPage) {
        start = q.topPoint;
      } else {
        // Example: from page 3 of 6 over 120 points gives floor(2 / 6 x 120) + 1 = point 41. A box
        // ending near there moves the start back to k - 9.
        start = std::int64_t(std::floor(double(q.fromPage - 1) / q.pages * n)) + 1;
        if (const std::int64_t k = boxEndNear(s, start)) start = k - 9;
      }
      r.start = std::int32_t(std::max<std::int64_t>(1, start));
      r.page = q.fromPage;
      r.lastPage = q.toPage;
      r.toEnd = q.toPage >= q.pages;
      r.end = end;
      break;
    }
    case ReportChoice::All:
      r.start = 1;
      r.page = 1;
      r.lastPage = q.pages;
      r.toEnd = true;
      r.end = end;
      break;
  }
  return r;
}

namespace {
// Lays the report out and draws nothing: the page its count ends at.
class PageCounter : public ReportSink {
 public:
  void Text(int, double, const QString&) override {}
  void Band(double, double, bool) override {}
  void Rule(double) override {}
  void NewPage() override {}
  // Status is called once at the start and once per new page, so the last call holds the final
  // page.
  void Status(std::int32_t page, std::int32_t) override { last = page; }
  void Yield() override {}
  bool Killed() override { return false; }
  std::int32_t last = 0;
};
}  // namespace

std::int32_t ReportLastPage(const RowModel& model, const ReportRange& range, int lines) {
  PageCounter counter;
  RunTableReport(model, range, lines, counter);
  return counter.last;
}

void RunTableReport(const RowModel& m, const ReportRange& range, int H, ReportSink& sink) {
  const DataLog& log = m.log();
  sink.Text(0, 1, log.LogTitle);
  sink.Text(0, 2, ShownSubtitle(log));
  headings(m, 4, sink);
  sink.Band(5, 6, false);
  std::int32_t page = range.page;
  sink.Status(page, range.lastPage);
  double y = 5;
  bool afterEvent = false;
  int shade = 0;
  double grand = 0;
  RunState st;
  std::array<TableRow, 2> rows;
  std::int32_t cur = range.start;
  do {
    y += 1;
    // Reaching line H - 3 closes the page. An event pair can step past it, so the footer goes at H
    // - 2 when the line is exactly H - 3 and at H - 1 otherwise.
    if (std::floor(y + 0.5) >= H - 3) {
      y = std::floor(y + 0.5) == H - 3 ? H - 2 : H - 1;
      sink.Band(y - 1, y, false);
      headings(m, y, sink);
      ++page;
      // A page range that ends before the last page stops here, after the footer of its last page
      // and without the closing row.
      if (page > range.lastPage && !range.toEnd) return;
      sink.Status(page, std::max(page, range.lastPage));
      sink.NewPage();
      sink.Yield();
      headings(m, 0, sink);
      sink.Band(1, 2, false);
      y = 2;
      shade = 0;
    }
    int count = 0;
    std::int32_t next = cur + 1;
    // On an error, count and next may be left partly set, so both are reset and the point is
    // skipped.
    if (m.RowsAt(cur, st, rows, count, next) != 0) {
      // A row that cannot be read (a box cut off by the series' end, an
      // extreme searched below point 1) is skipped.
      count = 0;
      next = cur + 1;
    }
    if (count == 2) {
      rowTexts(rows[0], y, sink);
      y += 1;
      rowTexts(rows[1], y, sink);
      // Only the first event pair of a run gets a rule above its start row and a blank line after
      // it.
      if (!afterEvent) {
        sink.Rule(y - 1);
        y += 1;
      }
      afterEvent = true;
      shade = 0;
    } else if (count == 1) {
      const TableRow& row = rows[0];
      // The band is drawn before the text so the fifth shaded line stays readable.
      if (shade + 1 == 5) sink.Band(y, y + 1, true);  // under the text, which stays visible
      rowTexts(row, y, sink);
      if (row.total == TotalKind::Plain || row.total == TotalKind::Starred) grand += row.totalValue;
      if (afterEvent) sink.Rule(y);
      afterEvent = false;
      if (++shade == 5) {
        shade = 0;
        sink.Yield();
      }
    }
    cur = next;
  } while (!sink.Killed() && cur < range.end);
  // The closing headings row sits two lines below the last row and carries the flow total in
  // column 6.
  y += 2;
  QString total;
  if (m.isFlow()) total = TotalSumText(grand) + QLatin1Char(' ') + m.volumeUnit() + QStringLiteral(" Total");
  headings(m, y, sink, total);
  sink.Band(y - 1, y, false);
}

}  // namespace zurozi
