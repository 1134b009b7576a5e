#pragma once
// The row model shared by every tabular output of one series of a data log:
// the column layout and headers, the cells of a sample row, the two rows of
// an event box, the interval totals of flow triples and the start alignment
// that keeps a run of rows from beginning inside an event box.
//
// Layouts: a triple (the series is a member of a minimum/average/maximum
// triple; the average, series 2, drives the rows, series 3 gives the maximum
// and series 1 the minimum) has 6 columns, 7 for a flow; a log of several
// panes shows the series of the same channel and series numbers of every pane
// (PaneCount + 1 columns); any other series has 2 columns. A triple keeps the
// triple layout in a log of several panes.
//
// Event boxes: a point whose value is NoValue starts a box of nine points; it
// becomes a start row (the date of its first point) and an end row (the date
// of its ninth point); the next row belongs to the point after the box.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "core/datalog.h"

namespace zurozi {

enum class TableLayout : std::uint8_t { Single, MultiPane, Triple };

struct TableCell {
  enum Kind : std::uint8_t { Empty, Text, Date, TimeOfDay, Value };
  Kind kind = Empty;
  double number = 0;  // Date/TimeOfDay: the day number; Value: the value
  QString text;       // Text (may be empty: a written empty text)

  // A cell without text, set in place.
  void Set(Kind k, double n) {
    kind = k;
    number = n;
    if (!text.isNull()) text = QString();
  }
};

enum class RowKind : std::uint8_t { Sample, EventStart, EventEnd };

// The interval total of a flow-triple sample row: a plain number, a number
// that the outputs mark with stars (the first row with a logged interval
// text, or the first row after event rows), or not available (event rows
// with no sample before them, or the first row after a stretch of the log
// that did not come: its interval is cut by the stretch).
enum class TotalKind : std::uint8_t { None, Plain, Starred, NotAvailable };

struct TableRow {
  static constexpr int MaxCells = 8;
  RowKind kind = RowKind::Sample;
  std::int32_t point = 0;      // the point whose date the row carries
  int cellCount = 0;           // cells written: sample rows the column count (a flow
                               // triple's total is not a cell: see total); event rows
                               // 2 (single), 4 (several panes), 5 (triple)
  std::array<TableCell, MaxCells> cells{};
  TotalKind total = TotalKind::None;
  double totalValue = 0;       // Plain or Starred
  std::int16_t eventCode = 0;  // event rows

  // Back to the state of a new row (TableRow{}), field by field: rows are
  // made by the million.
  void Clear() {
    kind = RowKind::Sample;
    point = 0;
    cellCount = 0;
    for (TableCell& c : cells) c.Set(TableCell::Empty, 0);
    total = TotalKind::None;
    totalValue = 0;
    eventCode = 0;
  }
};

// The interval total as a cell: "* 12.500 *", "NA" or "12.500"; "" for none.
QString TotalCellText(const TableRow& row);

// Interval-total state of one run of rows.
struct RunState {
  double prevTime = 0;     // date of the previous sample row; 0 = none
  double gap = 0;          // summed length of the event boxes since then (days)
  bool afterEvent = false; // the next sample row follows event rows
};

struct StartAlignment {
  std::int32_t start = 1;
  double prevTime = 0;  // the date of the sample before the start, when found
  int error = 0;        // 9: a point outside the series was needed
};

// A log of several panes whose first pane holds no readings (its first
// series has no points) while another pane does. The first pane dates the
// rows (an export of several panes) and bounds every copy and transfer; the
// outputs that rely on it say so instead of writing their headings alone.
bool FirstPaneHoldsNoReadings(const DataLog& log);
// What they say: "The first pane of this log, which dates the rows, holds no
// readings: there are no rows to <doing>."
QString NoFirstPaneReadingsText(const QString& doing);
inline constexpr const char* NoFirstPaneReadingsTitle = "No Readings in the First Pane";

class RowModel {
 public:
  // The series at (pane, channel, series) of `log`. error() is 9 when it
  // cannot be reached (nor, for a triple, the three series of its channel; for
  // several panes, the channel of every pane).
  RowModel(const DataLog& log, std::int16_t pane, std::int16_t channel, std::int16_t series);

  int error() const { return error_; }
  const DataLog& log() const { return log_; }
  TableLayout layout() const { return layout_; }
  bool isTriple() const { return layout_ == TableLayout::Triple; }
  bool isFlow() const { return flow_; }
  int columnCount() const { return int(headers_.size()); }
  const QStringList& headers() const { return headers_; }
  QString volumeUnit() const { return volumeUnit_; }
  std::int16_t pane() const { return pane_; }
  std::int16_t channel() const { return channel_; }
  std::int16_t series() const { return series_; }  // 2 for a triple
  // The series that drives the rows (valid when error() is 0).
  const LogSeries& shown() const { return *shown_; }
  std::int32_t pointCount() const { return shown_ ? shown_->PointCount() : 0; }
  // Where a run over the whole series ends (exclusive): after its last
  // reading, so that a closing copy of that reading is not written again.
  std::int32_t readingsEnd() const { return shown_ ? LastReadingIndex(*shown_) + 1 : 0; }

  // The first pane holds no readings (FirstPaneHoldsNoReadings) and these
  // rows need them: every row of several panes holds a value of the first
  // pane, and the shown series may be the first pane's own.
  bool lacksFirstPaneReadings() const;

  // Several panes: the date of a sample row from pane 1 instead of the shown
  // series (the export's rule; the points of all panes share their dates).
  void setDatesFromFirstPane(bool on) { datesFromFirstPane_ = on; }

  // Where a run that should begin at `wanted` begins, and the date of the
  // sample before it when the start was moved past an event box.
  StartAlignment AlignStart(std::int32_t wanted) const;

  // The rows of point i: one sample row, or the two rows of the event box that
  // begins there (count 1 or 2); next is the point after them. 0, or the
  // run-time error that ends the run at this point: 9 (a point outside a
  // series), 11 (a time unit of no length), 13 (an interval text that holds
  // no number).
  int RowsAt(std::int32_t i, RunState& st, std::array<TableRow, 2>& rows, int& count,
             std::int32_t& next) const;
  // The state and the next point RowsAt leaves after the rows of point i,
  // without making them: a run can be taken up from there. False (nothing
  // changed) where the rows of point i lack a point of the shown series;
  // every other error of RowsAt is left to RowsAt.
  bool SkipRows(std::int32_t i, RunState& st, std::int32_t& next) const;

 private:
  // The state after the rows of point i (p); the point after them.
  std::int32_t Advance(std::int32_t i, const LogPoint& p, RunState& st) const;
  // Whether a part of the log ends after one of the rows first..last.
  bool partEndsWithin(std::int32_t first, std::int32_t last) const;
  int SampleRow(std::int32_t i, RunState& st, TableRow& row) const;
  int TripleCells(std::int32_t i, RunState& st, TableRow& row) const;
  int Extreme(const LogSeries& s, std::int32_t i, double avgDate, TableCell& time, TableCell& value) const;
  int IntervalTotal(std::int32_t i, double date, float avg, const RunState& st, TableRow& row) const;
  int EventRows(std::int32_t i, std::array<TableRow, 2>& rows) const;
  const LogSeries* paneSeries(int p) const;

  const DataLog& log_;
  std::int16_t pane_, channel_, series_;
  const LogChannel* chan_ = nullptr;
  const LogSeries* shown_ = nullptr;
  const LogSeries* max_ = nullptr;
  const LogSeries* min_ = nullptr;
  TableLayout layout_ = TableLayout::Single;
  bool flow_ = false;
  bool datesFromFirstPane_ = false;
  std::vector<std::int32_t> breaks_;  // the rows of the channel after which a part of the log ends
  QStringList headers_;
  QString volumeUnit_;
  int error_ = 0;
};

}  // namespace zurozi
