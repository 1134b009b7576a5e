// The table window's two transfers: the whole table (or the selected range)
// to the clipboard as text, and cell by cell into a spreadsheet workbook.
#include <QApplication>
#include <QClipboard>
#include <QDir>

#include <cmath>

#include "core/datalog.h"
#include "core/errors.h"
#include "core/logparts.h"
#include "core/types.h"
#include "core/waits.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/runningwork.h"
#include "platform/spreadsheetlink.h"
#include "table/clipboardtext.h"
#include "table/rowmodel.h"
#include "table/tablecells.h"
#include "table/ui/dltable.h"

namespace zurozi {
namespace {

constexpr std::int32_t kLargeTransfer = 2000;
constexpr std::int32_t kSheetPointLimit = 65535;
constexpr std::int32_t kLastSheetRow = 65534;  // data rows end before it
constexpr int kFirstDataRow = 6;

QString errorLine(int e) { return QString::number(e) + QStringLiteral(" (") + errorText(e) + QLatin1Char(')'); }

class HourGlass {
 public:
  HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

// A value goes in as the number its "0.000" text shows, so that the sheet
// can compute with it; a value with no such number (not finite) stays text.
int putValue(SpreadsheetLink& sheet, int row, int column, double value) {
  const QString text = ValueText(value);
  bool ok = false;
  const double shown = text.toDouble(&ok);
  if (!ok || !std::isfinite(shown)) return sheet.PutText(row, column, text);
  return sheet.PutValue(row, column, shown);
}

// A date or time goes in as the day number its table text shows, so that the
// sheet reads that very text; a date no sheet shows as one stays text.
int putDate(SpreadsheetLink& sheet, int row, int column, const TableCell& cell) {
  const bool timeOnly = cell.kind == TableCell::TimeOfDay;
  const QString text = timeOnly ? TimeOfDayText(cell.number) : DateCellText(cell.number);
  const std::optional<double> day = ShownDayNumber(text);
  if (!day || !SpreadsheetLink::HoldsDate(*day)) return sheet.PutText(row, column, text);
  return timeOnly ? sheet.PutTime(row, column, *day) : sheet.PutDate(row, column, *day);
}

int putCell(SpreadsheetLink& sheet, int row, int column, const TableCell& cell) {
  switch (cell.kind) {
    case TableCell::Date:
    case TableCell::TimeOfDay: return putDate(sheet, row, column, cell);
    case TableCell::Value: return putValue(sheet, row, column, cell.number);
    case TableCell::Text: return sheet.PutText(row, column, cell.text);
    case TableCell::Empty: break;
  }
  return 0;
}

int putRow(SpreadsheetLink& sheet, int r, const TableRow& row) {
  for (int c = 0; c < row.cellCount; ++c)
    if (const int e = putCell(sheet, r, c + 1, row.cells[std::size_t(c)])) return e;
  switch (row.total) {
    case TotalKind::Plain: return putValue(sheet, r, 7, row.totalValue);
    case TotalKind::Starred:
      if (const int e = putValue(sheet, r, 7, row.totalValue)) return e;
      return sheet.PutText(r, 8, QStringLiteral("*"));
    case TotalKind::NotAvailable: return sheet.PutText(r, 7, QStringLiteral("NA"));
    case TotalKind::None: break;
  }
  return 0;
}

}  // namespace

void SayNoFirstPaneReadings(const QString& doing) {
  prompts().MsgBox(NoFirstPaneReadingsText(doing), mb::OkOnly + mb::Exclamation,
                   QString::fromLatin1(NoFirstPaneReadingsTitle));
}

// ---- clipboard ------------------------------------------------------------------

void dltable::ssr_copyClip_Click() {
  if (TableBusy_) return;
  if (SelectTop_) bringSelectedRangeIntoView();  // the range it copies is on screen
  // A log being changed (a unit conversion waiting on the stack) is not copied.
  const RunningWork work(QStringLiteral("copied"), Myidx, LogUse::Read);
  const DataLog* l = work.GrantedOrSay() ? log() : nullptr;
  // The first pane bounds the copy: without its readings there is nothing
  // to copy, and the clipboard keeps what it held.
  if (l && FirstPaneHoldsNoReadings(*l)) {
    SayNoFirstPaneReadings(QStringLiteral("copy"));
    l = nullptr;
  }
  if (l) {
    const PointRange range = SelectedOrWholeRange(*l, SelectTop_, TopSelectionPoint, BottomSelectionPoint);
    const RowModel model(*l, PaneIdx_, ChanIdx_, SeriesIdx_);
    ClipboardCopy copy;
    {
      HourGlass wait;
      if (model.error())
        copy.error = model.error();
      else
        copy = BuildClipboardText(model, range.start, range.end);
    }
    if (copy.limitReached)
      prompts().MsgBox(QStringLiteral("Limit of Clipboard copy has been reached after copying ") +
                           QString::number(copy.pointsCopied) + QStringLiteral(" Data points.\n\nData points after ") +
                           ShortDateText(copy.firstNotCopied) + QLatin1Char(' ') +
                           ShortTimeText(copy.firstNotCopied) + QStringLiteral(" have not been copied"),
                       mb::OkOnly + mb::Exclamation, QStringLiteral("Copy Limit"));
    if (copy.error)
      prompts().MsgBox(QStringLiteral("Error: ") + errorLine(copy.error) +
                           QStringLiteral(" occurred while copying the table to the clipboard."),
                       mb::OkOnly + mb::Critical, QStringLiteral("Error Copying Table"));
    QClipboard* clip = QApplication::clipboard();
    clip->clear();
    clip->setText(copy.text);
  }
  // Releasing the button raises its click again, which the busy flag ignores.
  TableBusy_ = true;
  copy_->setValue(false);
  TableBusy_ = false;
}

// ---- spreadsheet ---------------------------------------------------------------

void dltable::ssr_ExcelDump_Click() {
  if (TableBusy_) {
    if (!transferRunning_) return;
    const int answer = prompts().MsgBox(
        QStringLiteral("Transfer currently in progress. Do you wish to stop the current transfer?"),
        mb::YesNo + mb::Question, QStringLiteral("Stop Transfer?"));
    if (answer == mb::Yes) TransferEndPoint_ = TransferRow_;
    return;
  }
  if (!excel_->Value()) return;
  // The log stays as it is while the transfer reads it over its yields; a
  // close of its windows or of the program asks the transfer to stop.
  const RunningWork work(QStringLiteral("transferred to Excel"), Myidx, LogUse::Read, this,
                         [this] { TransferEndPoint_ = 0; });
  if (!work.Granted()) {
    TableBusy_ = true;  // a click during the box starts nothing
    work.GrantedOrSay();
    return endTransfer();
  }
  if (SelectTop_) bringSelectedRangeIntoView();  // the range it transfers is on screen
  TableBusy_ = true;
  excel_->setToolTip(QStringLiteral("Stop Excel Transfer"));
  const DataLog* l = log();
  if (!l) return endTransfer();
  // The first pane bounds the transfer: said before a workbook is made.
  if (FirstPaneHoldsNoReadings(*l)) {
    SayNoFirstPaneReadings(QStringLiteral("transfer"));
    return endTransfer();
  }
  const PointRange range = SelectedOrWholeRange(*l, SelectTop_, TopSelectionPoint, BottomSelectionPoint);
  TransferEndPoint_ = range.end;
  // A workbook that cannot be saved is said before any question about its
  // size.
  SpreadsheetLink sheet;
  if (!sheet.Launch()) {
    noWorkbookFolder(sheet);
    return endTransfer();
  }
  // The points of the range: the end is exclusive.
  if (TransferEndPoint_ - range.start > kLargeTransfer) {
    std::int64_t count = std::int64_t(TransferEndPoint_) - range.start;
    const QString title = QStringLiteral("Large Transfer Requested");
    if (count > kSheetPointLimit) {
      if (prompts().MsgBox(QStringLiteral("Excel cannot accept more than 65535 data points. If you continue the "
                                          "transfer will be stopped when 65535 points have been reached"),
                           mb::OkCancel + mb::Exclamation, title) == mb::Cancel)
        return endTransfer();
      count = kSheetPointLimit;
    }
    if (prompts().MsgBox(QStringLiteral("Transfering a large amount of data (") + QString::number(count) +
                             QStringLiteral(" points) may take several minutes to complete. For faster transfer use "
                                            "the \"Export Data...\" function\n\n(you may continue to use ") +
                             QLatin1String(BrandWord) +
                             QStringLiteral("logger while the transfer is in progress)"),
                         mb::OkCancel + mb::Exclamation, title) == mb::Cancel)
      return endTransfer();
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const RowModel model(*l, PaneIdx_, ChanIdx_, SeriesIdx_);
  transferRunning_ = true;
  runTransfer(sheet, model, range.start);
  transferRunning_ = false;
  QApplication::restoreOverrideCursor();
  endTransfer();
}

void dltable::runTransfer(SpreadsheetLink& sheet, const RowModel& model, std::int32_t start) {
  const DataLog& l = model.log();
  int error = model.error();
  if (!error) error = sheet.AddWorkbook();
  if (!error) error = sheet.PutText(1, 1, l.LogTitle);
  if (!error) error = sheet.PutText(2, 1, ShownSubtitle(l));
  for (int c = 0; !error && c < model.columnCount(); ++c) error = sheet.PutText(4, c + 1, model.headers()[c]);
  const int bar = l.PaneCount() > 1 ? 4 : model.isTriple() ? (model.isFlow() ? 7 : 6) : 2;
  for (int c = 1; !error && c <= bar; ++c) error = sheet.FillGrey(5, c);
  TransferRow_ = kFirstDataRow;
  // A series without points has no rows: the sheet holds its head alone, as
  // the printed report and the table do.
  if (!error && model.pointCount() > 0) {
    const StartAlignment a = model.AlignStart(start);
    error = a.error;
    RunState st;
    st.prevTime = a.prevTime;
    std::int32_t cur = a.start;
    std::array<TableRow, 2> rows;
    while (!error) {
      int count = 0;
      std::int32_t next = cur;
      error = model.RowsAt(cur, st, rows, count, next);
      for (int k = 0; !error && k < count; ++k) {
        if (k > 0) ++TransferRow_;
        error = putRow(sheet, TransferRow_, rows[std::size_t(k)]);
      }
      if (error) break;
      ++TransferRow_;
      cur = next;
      if (TransferRow_ % 50 == 0) {
        SafeYield();
        // The log must still be there to be read on.
        const DataLog* still = DataLogs().Find(Myidx);
        if (!still || still->InUse == 0) break;
      }
      if (cur >= TransferEndPoint_ || TransferRow_ >= kLastSheetRow) break;
    }
  }
  if (error) transferFailed(error);
  // Formatting, the total and the showing run whatever happened before.
  for (int c = 1; c <= 7; ++c) sheet.SetColumn(c, 20, 3);
  sheet.SetColumn(8, 0, 1);
  sheet.SetRow(1, true, 1);
  sheet.SetRow(2, false, 1);
  sheet.SetRow(4, true, 0);
  if (model.isFlow()) {
    sheet.PutText(TransferRow_, 5, QStringLiteral("Total (") + model.volumeUnit() + QLatin1Char(')'));
    sheet.PutFormula(TransferRow_, 6, QStringLiteral("=SUM(C[+1])"), sheet.ColumnSum(7));
  }
  if (const int e = sheet.Show()) {
    if (sheet.folderState() != SpreadsheetLink::FolderState::Usable)
      noWorkbookFolder(sheet);  // gone or shut while the transfer ran
    else
      prompts().MsgBox(QStringLiteral("Error: ") + errorLine(e) +
                           QStringLiteral(" occurred while saving the workbook ") +
                           QDir::toNativeSeparators(sheet.path()) + QStringLiteral(".\n\nNo workbook was saved."),
                       mb::OkOnly + mb::Critical, QStringLiteral("Error Transfering to Excel"));
  } else if (!sheet.opened())
    couldNotLaunch(sheet.path());
}

// No spreadsheet program opened the saved workbook: the box says where it
// was saved.
void dltable::couldNotLaunch(const QString& workbook) {
  prompts().MsgBox(QStringLiteral("Could not launch Excel to begin the data transfer. Make sure that Excel is "
                                  "properly installed on your computer") +
                       QStringLiteral("\n\nThe workbook was saved as %1.").arg(QDir::toNativeSeparators(workbook)),
                   mb::OkOnly, QStringLiteral("Could not Launch Excel"));
}

// The folder where workbooks go is missing or refuses new files: the box
// says which, and that no workbook was saved.
void dltable::noWorkbookFolder(const SpreadsheetLink& sheet) {
  const bool missing = sheet.folderState() == SpreadsheetLink::FolderState::Missing;
  prompts().MsgBox(QStringLiteral("The log folder ") + QDir::toNativeSeparators(sheet.folder()) +
                       (missing ? QStringLiteral(" does not exist.") : QStringLiteral(" cannot be written to.")) +
                       QStringLiteral("\n\nNo workbook was saved."),
                   mb::OkOnly + mb::Critical, QStringLiteral("Error Transfering to Excel"));
}

void dltable::transferFailed(int error) {
  prompts().MsgBox(QStringLiteral("Error: ") + errorLine(error) +
                       QStringLiteral(" occurred while transfering the data to Excel."),
                   mb::OkOnly + mb::Critical, QStringLiteral("Error Transfering to Excel"));
}

void dltable::endTransfer() {
  TableBusy_ = false;
  excel_->setToolTip(QStringLiteral("Start Excel Transfer"));
  excel_->setValue(false);
}

}  // namespace zurozi
