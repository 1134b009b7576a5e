#include "table/ui/tableprint.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>

#include "core/datalog.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_printstatus.h"
#include "core/waits.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "platform/waitguard.h"

namespace zurozi {
namespace {

QFont reportFont() { return QFont(QStringLiteral("MS Sans Serif")); }

// The report drawn on the printer: W columns by H lines over the printable area.
class PrinterSink : public ReportSink {
 public:
  PrinterSink(QPrinter& printer, QPainter& painter, frm_printstatus* status, const RunningWork& work, int columns,
              int lines)
      : printer_(printer), p_(painter), status_(status), work_(work) {
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    width_ = page.width();
    colW_ = width_ / columns;
    lineH_ = page.height() / std::max(1, lines);
  }
  void Text(int x, double y, const QString& text) override {
    p_.drawText(QRectF(x * colW_, y * lineH_, colW_ * 8, lineH_), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                text);
  }
  void Band(double y1, double y2, bool light) override {
    p_.fillRect(QRectF(0, y1 * lineH_, width_, (y2 - y1) * lineH_), light ? QColor(240, 240, 240) : QColor(192, 192, 192));
  }
  void Rule(double y) override { p_.drawLine(QPointF(0, y * lineH_), QPointF(width_, y * lineH_)); }
  void NewPage() override { printer_.newPage(); }
  void Status(std::int32_t page, std::int32_t last) override {
    if (status_)
      status_->lbl_status()->setText(QStringLiteral("Printing Page: ") + QString::number(page) + QStringLiteral(" to ") +
                                  QString::number(last));
  }
  void Yield() override { SafeYield(); }
  // Cancel, a close that asked the print to stop, or the status window gone.
  bool Killed() override { return !status_ || status_->KillPrint || work_.StopAsked(); }

 private:
  QPrinter& printer_;
  QPainter& p_;
  QPointer<frm_printstatus> status_;
  const RunningWork& work_;
  double width_ = 0, colW_ = 0, lineH_ = 0;
};

// The slot of a log of the list, 0 for a log outside it.
int SlotOf(const DataLog& log) {
  for (std::int16_t k = 1; k <= DataLogCount(); ++k)
    if (DataLogs().Find(k) == &log) return k;
  return 0;
}

// A table window's numbers, read by name.
std::int32_t intProperty(const QWidget* w, const char* name) {
  const QVariant v = w ? w->property(name) : QVariant();
  return v.isValid() ? v.toInt() : 0;
}

}  // namespace

int ReportLinesOn(QPrinter& printer) {
  const QFontMetricsF fm(reportFont(), &printer);
  return ReportLines(printer.pageRect(QPrinter::DevicePixel).height(), fm.boundingRect(QStringLiteral("Test Height")).height());
}

void PrintTableReport(QPrinter& printer, const RowModel& model, const ReportRequest& request) {
  // The log stays as it is while the report reads it over its yields; a
  // close of its windows or of the program asks the print to stop.
  QPointer<frm_printstatus> status;
  const RunningWork work(QStringLiteral("printed"), SlotOf(model.log()), LogUse::Read, nullptr, [&status] {
    if (status) status->KillPrint = true;
  });
  if (!work.GrantedOrSay()) return;
  const int lines = ReportLinesOn(printer);
  const ReportRange range = ReportRangeFor(model.shown(), request);
  QPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setFont(reportFont());
  // The status window lives on the heap: whatever closes it during a yield
  // only marks it, and its deletion waits for the guard.
  status = new frm_printstatus(MainForm());
  const WaitGuard alive(status);
  status->Printing = true;
  status->show();
  PrinterSink sink(printer, painter, status, work, ReportColumns(model), lines);
  RunTableReport(model, range, lines, sink);
  if (status) {
    status->Printing = false;
    Forms::Unload(status);
  }
  painter.end();
  SafeYield();
}

void PrintTableData() {
  frm_main* m = MainForm();
  QWidget* table = m ? m->ActiveChild() : nullptr;
  const int idx = frm_main::ChildLogIndex(table);
  const DataLog* log = idx > 0 ? DataLogs().Find(idx) : nullptr;
  if (!log) {
    Beep();
    return;
  }
  auto* chart = qobject_cast<DLdata*>(log->Window.data());
  const int subset = chart && chart->dlgraph() ? chart->dlgraph()->cursorSubset() : -1;
  const LogItemRef ref = FindLogItemById(*log, std::int16_t(subset));
  const RowModel model(*log, ref.Pane, ref.Channel, ref.Series);
  if (model.error()) return;
  // A log being changed is not printed: said before the print dialog.
  if (!RunningWork(QStringLiteral("printed"), idx, LogUse::Read).GrantedOrSay()) return;
  QPrinter printer;
  printer.setPageOrientation(model.isTriple() ? QPageLayout::Landscape : QPageLayout::Portrait);
  ReportRequest request;
  request.pages = ReportPageCount(model.pointCount(), ReportLinesOn(printer));
  request.topPoint = intProperty(table, "TopPoint");
  request.topSelection = intProperty(table, "TopSelectionPoint");
  request.bottomSelection = intProperty(table, "BottomSelectionPoint");
  request.presetPage = ReportPresetPage(request.pages, request.topPoint, model.pointCount());
  printer.setFromTo(request.presetPage, request.pages);
  // The dialog offers all pages, a page range and the table's selection.
  if (!prompts().ShowPrinter(printer, true)) return;
  switch (printer.printRange()) {
    case QPrinter::Selection: request.choice = ReportChoice::Selection; break;
    case QPrinter::PageRange: request.choice = ReportChoice::PageRange; break;
    default: request.choice = ReportChoice::All; break;
  }
  request.fromPage = printer.fromPage();
  request.toPage = printer.toPage();
  PrintTableReport(printer, model, request);
}

}  // namespace zurozi
