#pragma once
// The printed table report of one series: pages of W columns and H lines,
// the log's title and subtitle on the first page, a headings row framed by
// grey bands at the top and the foot of every page, one line per sample and
// two per event box (a rule above the first event pair of a run and a blank
// line after it, a rule above the first sample after it), light shading on
// every fifth sample line, and a closing headings row (with the grand total
// of a flow triple). Positions are in page units: column c starts at x = c,
// line y at y; the window layer scales them to the printer.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "table/rowmodel.h"

namespace zurozi {

// Where the report draws; the window layer paints on the printer.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Text(int x, double y, const QString& text) = 0;
  // A filled band from line y1 to line y2 across the page: grey (the heading
  // frames) or light (row shading, drawn under the row's text).
  virtual void Band(double y1, double y2, bool light) = 0;
  // A rule across the page at line y.
  virtual void Rule(double y) = 0;
  virtual void NewPage() = 0;
  // "Printing Page: " page " to " last.
  virtual void Status(std::int32_t page, std::int32_t lastPage) = 0;
  // Lets the window system run (after a page head and every shaded line).
  virtual void Yield() = 0;
  // True once the user asked to stop.
  virtual bool Killed() = 0;
};

// Page width in columns: 7 for a flow triple, 6 for a triple, else 4 (more
// for a log of more than three panes, so that every pane's column fits).
int ReportColumns(const RowModel& model);
// The texts that may stand side by side on a line of the report, one list of
// ReportColumns texts per kind of line (empty where the line has no text):
// the headings, sample lines with the widest date and the widest values each
// column can show, and the lines of every kind of event box. The page lays
// its columns out so that these fit.
QList<QStringList> ReportSpecimenLines(const RowModel& model);
// Lines per page from the printable height and the height of a text line:
// Int(printable / text) - 3.
int ReportLines(double printableHeight, double textHeight);
// Int(pointCount / (H - 5) + 1). Page numbers are 32-bit: a long log runs to
// far more than 32767 pages.
std::int32_t ReportPageCount(std::int32_t pointCount, int lines);
// The page that holds the table's first shown point: Int(pages x top / count) + 1.
std::int32_t ReportPresetPage(std::int32_t pages, std::int32_t topPoint, std::int32_t pointCount);

enum class ReportChoice : std::uint8_t { All, PageRange, Selection };

struct ReportRange {
  std::int32_t start = 1;
  std::int32_t end = 0;  // exclusive
  std::int32_t page = 1;
  std::int32_t lastPage = 1;
  // The range runs to its end point whatever the page count: the pages were
  // counted on the printer that was the default before the dialog, and the
  // printer chosen there may hold fewer lines on a page.
  bool toEnd = false;
};

struct ReportRequest {
  ReportChoice choice = ReportChoice::All;
  std::int32_t pages = 1;
  std::int32_t presetPage = 1;  // the from page offered in the dialog
  std::int32_t fromPage = 1, toPage = 1;
  std::int32_t topPoint = 1;    // the table's first shown point
  std::int32_t topSelection = 0, bottomSelection = 0;
};
// All pages and a page range run to the series' last reading; a selection
// ends at its bottom point (exclusive), lowered to one past that reading.
// All pages, the selection and a page range that reaches the last page print
// every row up to that end; a page range that ends before the last page
// stops at the footer of its last page.
ReportRange ReportRangeFor(const LogSeries& shown, const ReportRequest& request);

// The page a report over `range` ends on, `lines` lines a page: the report
// laid out without being drawn. Its pages are counted on the printer that
// prints them, and event boxes take more lines than samples, so the count
// made before the print dialog is no more than an estimate.
std::int32_t ReportLastPage(const RowModel& model, const ReportRange& range, int lines);

// Prints the report from the range's start; stops when the last page is full
// (without the closing row) unless the range runs to its end, when the sink
// is killed (after the current row) or when the range ends.
void RunTableReport(const RowModel& model, const ReportRange& range, int lines, ReportSink& sink);

}  // namespace zurozi
