#pragma once
// The printed report of the active table window's log: the series under its
// chart window's cursor, after the print dialog, with the "Printing..."
// status window and its Cancel.
#include "table/tablereport.h"

class QPrinter;

namespace zurozi {

// The main window's PrintTableData: beeps when the active child window has no log.
void PrintTableData();

// Prints `model` on `printer` (already chosen) for the range asked for; the
// page count of the request was computed before the dialog.
void PrintTableReport(QPrinter& printer, const RowModel& model, const ReportRequest& request);

// Lines per page of the report font on a printer.
int ReportLinesOn(QPrinter& printer);

}  // namespace zurozi
