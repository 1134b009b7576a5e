/*
 * Builds the tab-separated clipboard text of a table. CellText renders each cell, and
 * ClipboardRowText joins one row's cells and its total. BuildClipboardText walks the RowModel from
 * an aligned start, appending rows and summing flow totals. It stops when it reaches the end, when
 * it meets an error, or when the text outgrows ClipboardCopyLimit. SelectedOrWholeRange supplies
 * the range that callers pass to it.
 */
#include "table/clipboardtext.h"

#include "core/errors.h"
#include "core/logparts.h"
#include "table/tablecells.h"

namespace zurozi {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
constexpr QChar kTab = QLatin1Char('\t');
}  // namespace

QString CellText(const TableCell& cell) {
  switch (cell.kind) {
    case TableCell::Date: return DateCellText(cell.number);
    case TableCell::TimeOfDay: return TimeOfDayText(cell.number);
    case TableCell::Value: return ValueText(cell.number);
    case TableCell::Text: return cell.text;
    case TableCell::Empty: break;
  }
  return {};
}

QString ClipboardRowText(const TableRow& row) {
  QString line;
  for (int c = 0; c < row.cellCount; ++c) {
    if (c > 0) line += kTab;
    line += CellText(row.cells[std::size_t(c)]);
  }
  if (row.total != TotalKind::None) {
    line += kTab;
    if (row.total == TotalKind::NotAvailable)
      line += QStringLiteral("NA");
    else
      line += ValueText(row.totalValue);
    if (row.total == TotalKind::Starred) line += kTab + QStringLiteral(" *");
  }
  return line;
}

PointRange SelectedOrWholeRange(const DataLog& log, bool selectTop, std::int32_t topSelection,
                                std::int32_t bottomSelection) {
  const LogSeries* first = log.FindSeries(1, 1, 1);
  const std::int32_t end = first ? LastReadingIndex(*first) + 1 : 0;
  PointRange r;
  // A selection counts only when both of its ends are nonzero. Its end is capped at one past the
  // last reading of series (1,1,1): for example, bottom 500 with a last reading at 300 gives end
  // 301. With no such series, the end is 0.
  if (selectTop && topSelection != 0 && bottomSelection != 0) {
    r.start = topSelection;
    r.end = std::min(bottomSelection, end);
  } else {
    r.start = 1;
    r.end = end;
  }
  return r;
}

ClipboardCopy BuildClipboardText(const RowModel& model, std::int32_t start, std::int32_t end) {
  ClipboardCopy out;
  const DataLog& log = model.log();
  out.text = log.LogTitle + kCrLf + ShownSubtitle(log) + kCrLf + kCrLf + model.headers().join(kTab) + kCrLf;
  double sum = 0;
  // A series without points has no rows: the text ends after its headers.
  const bool rowsToCopy = model.pointCount() > 0;
  // With no points, AlignStart is not called at all, and the default StartAlignment supplies the
  // start, the previous time and the error.
  const StartAlignment a = rowsToCopy ? model.AlignStart(start) : StartAlignment{};
  RunState st;
  st.prevTime = a.prevTime;
  out.error = a.error;
  const std::int32_t first = a.start;
  std::int32_t cur = first;
  std::array<TableRow, 2> rows;
  while (rowsToCopy && out.error == 0) {
    int count = 0;
    std::int32_t next = cur;
    out.error = model.RowsAt(cur, st, rows, count, next);
    for (int r = 0; r < count; ++r) {
      out.text += ClipboardRowText(rows[std::size_t(r)]) + kCrLf;
      if (rows[std::size_t(r)].total == TotalKind::Plain || rows[std::size_t(r)].total == TotalKind::Starred)
        sum += rows[std::size_t(r)].totalValue;
    }
    if (out.error) break;
    cur = next;
    // The limit is checked only after a whole pass, so the text can exceed it by one pass's rows.
    // pointsCopied counts from the aligned start, not from the start that was asked for.
    if (out.text.size() > ClipboardCopyLimit) {
      const LogPoint* p = model.shown().PointList.Find(cur);
      if (!p) {
        out.error = err::SubscriptOutOfRange;
        break;
      }
      out.limitReached = true;
      out.pointsCopied = cur - first;
      out.firstNotCopied = p->Time;
      break;
    }
    if (cur >= end) break;
  }
  // The flow total line is added even after an error or after the limit is reached, and it carries
  // no CR LF of its own.
  if (model.isFlow())
    out.text += QString(5, kTab) + QStringLiteral("Total (") + model.volumeUnit() + QLatin1Char(')') + kTab +
                TotalSumText(sum);
  return out;
}

}  // namespace zurozi
