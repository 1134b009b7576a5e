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
#include "platform/printoutput.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "platform/waitguard.h"
#include "table/ui/dltable.h"
#include "table/ui/reportpage.h"

namespace zurozi {
namespace {

QFont reportFont() { return QFont(QStringLiteral("MS Sans Serif")); }

// The report drawn on the printer, with the status window's label and Cancel.
class PrinterSink : public ReportPage {
 public:
  PrinterSink(PrintOutput& out, QPainter& painter, frm_printstatus* status, const RunningWork& work,
              const RowModel& model, int lines)
      : ReportPage(out.device(), painter, out.pageRect(), model, lines), status_(status), work_(work) {}
  void Status(std::int32_t page, std::int32_t last) override {
    if (status_)
      status_->lbl_status()->setText(QStringLiteral("Printing Page: ") + QString::number(page) + QStringLiteral(" to ") +
                                  QString::number(last));
  }
  void Yield() override { SafeYield(); }
  // Cancel, a close that asked the print to stop, or the status window gone.
  bool Killed() override { return !status_ || status_->KillPrint || work_.StopAsked(); }

 private:
  QPointer<frm_printstatus> status_;
  const RunningWork& work_;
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
  ReportRange range = ReportRangeFor(model.shown(), request);
  // The status names the page the print really ends on, counted on this printer.
  range.lastPage = ReportLastPage(model, range, lines);
  PrintOutput out(printer);
  QPainter painter;
  if (!out.begin(painter)) return;
  painter.setFont(reportFont());
  // The status window lives on the heap: whatever closes it during a yield
  // only marks it, and its deletion waits for the guard.
  status = new frm_printstatus(MainForm());
  const WaitGuard alive(status);
  status->Printing = true;
  status->show();
  PrinterSink sink(out, painter, status, work, model, lines);
  RunTableReport(model, range, lines, sink);
  sink.Flush();
  if (status) {
    status->Printing = false;
    Forms::Unload(status);
  }
  out.end(painter);  // a file that could not be written whole is said and removed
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
  if (model.lacksFirstPaneReadings()) {
    SayNoFirstPaneReadings(QStringLiteral("print"));
    return;
  }
  // A log being changed is not printed: said before the print dialog.
  if (!RunningWork(QStringLiteral("printed"), idx, LogUse::Read).GrantedOrSay()) return;
  QPrinter printer;
  printer.setPageOrientation(model.isTriple() ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The selection is offered only while a range is selected; a range out of
  // view is brought into view first, so the rows printed are rows shown.
  auto* shownTable = qobject_cast<dltable*>(table);
  const bool rangeSelected = shownTable && shownTable->ShowSelectedRange();
  ReportRequest request;
  request.pages = ReportPageCount(model.pointCount(), ReportLinesOn(printer));
  request.topPoint = intProperty(table, "TopPoint");
  request.topSelection = intProperty(table, "TopSelectionPoint");
  request.bottomSelection = intProperty(table, "BottomSelectionPoint");
  request.presetPage = ReportPresetPage(request.pages, request.topPoint, model.pointCount());
  printer.setFromTo(request.presetPage, request.pages);
  if (!prompts().ShowPrinter(printer, rangeSelected)) return;
  switch (printer.printRange()) {
    case QPrinter::Selection:
      request.choice = rangeSelected ? ReportChoice::Selection : ReportChoice::All;
      break;
    case QPrinter::PageRange: request.choice = ReportChoice::PageRange; break;
    default: request.choice = ReportChoice::All; break;
  }
  request.fromPage = printer.fromPage();
  request.toPage = printer.toPage();
  PrintTableReport(printer, model, request);
}

}  // namespace zurozi
