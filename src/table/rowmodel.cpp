/*
 * Turns one series of a DataLog into table rows. The constructor picks the layout and builds the
 * headers: Triple for a series of kind 3, MultiPane when the log has several panes, and Single
 * otherwise. Callers walk the points with RowsAt, or with SkipRows to move on without building
 * rows. Both pass a RunState that Advance carries from row to row: the previous sample time, the
 * time spent in event boxes, and whether an event came last. A point valued NoValue starts a
 * nine-point event box that yields a start row and an end row; any other point yields one sample
 * row.
 */
#include "table/rowmodel.h"

#include <algorithm>
#include <cmath>

#include "core/datarout.h"
#include "core/errors.h"
#include "core/logparts.h"
#include "core/units.h"
#include "table/tablecells.h"

namespace zurozi {
namespace {

TableCell textCell(const QString& t) { return {TableCell::Text, 0, t}; }

QString withUnit(const QString& name, const QString& unit) {
  return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

}  // namespace

QString TotalCellText(const TableRow& row) {
  switch (row.total) {
    case TotalKind::Plain: return ValueText(row.totalValue);
    case TotalKind::Starred: return QStringLiteral("* ") + ValueText(row.totalValue) + QStringLiteral(" *");
    case TotalKind::NotAvailable: return QStringLiteral("NA");
    case TotalKind::None: break;
  }
  return {};
}

// True only for a log of two or more panes where series (1,1,1) has no points but some series in a
// later pane does.
bool FirstPaneHoldsNoReadings(const DataLog& log) {
  if (log.PaneCount() < 2) return false;
  const LogSeries* first = log.FindSeries(1, 1, 1);
  if (first && first->PointCount() > 0) return false;
  for (std::int16_t p = 2; p <= log.PaneCount(); ++p)
    for (const LogChannel& c : log.Panes[p].Channels)
      for (const LogSeries& s : c.Series)
        if (s.PointCount() > 0) return true;
  return false;
}

QString NoFirstPaneReadingsText(const QString& doing) {
  return QStringLiteral("The first pane of this log, which dates the rows, holds no readings: there are no rows to ") +
         doing + QLatin1Char('.');
}

bool RowModel::lacksFirstPaneReadings() const {
  // A Triple or Single series that has points of its own still has rows. Only a MultiPane table,
  // whose rows read every pane at the same index, or an empty series counts as lacking them.
  return FirstPaneHoldsNoReadings(log_) && (layout_ == TableLayout::MultiPane || pointCount() == 0);
}

RowModel::RowModel(const DataLog& log, std::int16_t pane, std::int16_t channel, std::int16_t series)
    : log_(log), pane_(pane), channel_(channel), series_(series) {
  const LogPane* p = log.Panes.Find(pane);
  chan_ = p ? p->Channels.Find(channel) : nullptr;
  if (chan_) breaks_ = SeriesPartBreaks(*chan_, series, log.PartEnds);
  const LogSeries* found = chan_ ? chan_->Series.Find(series) : nullptr;
  if (!found) {
    error_ = err::SubscriptOutOfRange;
    return;
  }
  const QString unit = UnitLabel(chan_->MeasureCode, chan_->UnitCode);
  // The volume unit comes from UnitCode % 8, and IntervalTotal takes the time unit from UnitCode /
  // 8. For example, UnitCode 19 gives volume code 3 and time code 2.
  volumeUnit_ = UnitLabel(measure::Volume, std::int16_t(chan_->UnitCode % 8));
  headers_ << QStringLiteral("Date and Time");
  // A triple always shows series 2 as the average, whatever series was asked for, with series 3 as
  // maximum and series 1 as minimum. If any of the three is missing, the constructor ends in
  // error.
  if (found->SeriesKind == 3) {
    layout_ = TableLayout::Triple;
    series_ = 2;
    shown_ = chan_->Series.Find(2);
    max_ = chan_->Series.Find(3);
    min_ = chan_->Series.Find(1);
    if (!shown_ || !max_ || !min_) {
      error_ = err::SubscriptOutOfRange;
      return;
    }
    flow_ = chan_->MeasureCode == measure::Flow;
    headers_ << withUnit(shown_->Name, unit) << QStringLiteral("Time of Maximium") << withUnit(max_->Name, unit)
             << QStringLiteral("Time of Minimum") << withUnit(min_->Name, unit);
    if (flow_) headers_ << QStringLiteral("Interval Total (") + volumeUnit_ + QLatin1Char(')');
  } else if (log.PaneCount() > 1) {
    layout_ = TableLayout::MultiPane;
    shown_ = found;
    // Each pane gives one value column headed by its channel's title. A pane lacking the channel
    // makes the whole model an error.
    for (std::int16_t k = 1; k <= log.PaneCount(); ++k) {
      const LogChannel* c = log.Panes[k].Channels.Find(channel);
      if (!c) {
        error_ = err::SubscriptOutOfRange;
        return;
      }
      headers_ << c->Title;
    }
  } else {
    shown_ = found;
    headers_ << withUnit(found->Name, unit);
  }
}

const LogSeries* RowModel::paneSeries(int p) const {
  const LogPane* pn = log_.Panes.Find(p);
  const LogChannel* c = pn ? pn->Channels.Find(channel_) : nullptr;
  return c ? c->Series.Find(series_) : nullptr;
}

StartAlignment RowModel::AlignStart(std::int32_t wanted) const {
  StartAlignment a;
  const LogPointArray& pts = shown_->PointList;
  const std::int32_t n = pts.Count();
  std::int64_t s = wanted;
  auto isGap = [&](std::int64_t i) { return pts.Find(i) && pts.Find(i)->Value == NoValue; };
  // The scan runs only when the wanted start is past 1 and at least ten points follow it. It looks
  // for two gap points in a row among the next ten and moves the start back 9 from the first of
  // them. For example, wanted 100 with gaps at 104 and 105 gives 95.
  if (s > 1 && s + 9 < n) {
    for (std::int64_t i = s; i <= s + 9; ++i) {
      if (isGap(i) && isGap(i + 1)) {
        s = i - 9;
        break;
      }
    }
  }
  if (s < 1) {
    a.start = 1;
    return a;
  }
  if (!pts.Contains(s)) {
    a.start = std::int32_t(s);
    a.error = err::SubscriptOutOfRange;
    return a;
  }
  // A start on a gap steps back nine at a time, never below 1, until it reaches a valued point or
  // point 1. It then starts just after that point, whose time becomes prevTime unless a part ends
  // there. For example, 40 gap, 31 gap, 22 valued gives start 23. Reaching point 1 leaves the
  // start at 1 with no prevTime.
  if (isGap(s)) {
    do {
      s = std::max<std::int64_t>(1, s - 9);
    } while (isGap(s) && s != 1);
    if (s != 1) {
      // The sample before the box dates no total when its part ends there.
      if (!PartEndsAfterRow(breaks_, std::int32_t(s))) a.prevTime = pts[std::int32_t(s)].Time;
      ++s;
    }
  }
  a.start = std::int32_t(s);
  return a;
}

int RowModel::RowsAt(std::int32_t i, RunState& st, std::array<TableRow, 2>& rows, int& count,
                     std::int32_t& next) const {
  // count is cleared first, so a failed call reports no rows. next is written only on success.
  count = 0;
  const LogPoint* p = shown_ ? shown_->PointList.Find(i) : nullptr;
  if (!p) return err::SubscriptOutOfRange;
  if (p->Value == NoValue) {
    if (const int e = EventRows(i, rows)) return e;
    count = 2;
  } else {
    rows[0].Clear();
    if (const int e = SampleRow(i, st, rows[0])) return e;
    count = 1;
  }
  next = Advance(i, *p, st);
  return 0;
}

std::int32_t RowModel::Advance(std::int32_t i, const LogPoint& p, RunState& st) const {
  if (p.Value == NoValue) {
    // An event box: its nine points make two rows.
    if (layout_ == TableLayout::Triple) {
      const LogPointArray& pts = shown_->PointList;
      // The box's time span, first point to ninth, accumulates in gap so that the next starred
      // total can leave event time out. Any sample clears gap.
      st.gap += pts[i + 8].Time - pts[i].Time;
      st.afterEvent = true;
      // A part that ends at the box or within it: the row after the box
      // follows a stretch that did not come.
      if (partEndsWithin(i, i + 8)) st.prevTime = 0;
    }
    return i + 9;
  }
  if (layout_ == TableLayout::Triple) {
    // No interval total reaches back across a stretch that did not come.
    st.prevTime = PartEndsAfterRow(breaks_, i) ? 0 : p.Time;
    st.afterEvent = false;
  }
  st.gap = 0;
  return i + 1;
}

bool RowModel::partEndsWithin(std::int32_t first, std::int32_t last) const {
  // breaks_ must be sorted for lower_bound. The result is true when some break lies in [first,
  // last].
  const auto at = std::lower_bound(breaks_.begin(), breaks_.end(), first);
  return at != breaks_.end() && *at <= last;
}

bool RowModel::SkipRows(std::int32_t i, RunState& st, std::int32_t& next) const {
  const LogPoint* p = shown_ ? shown_->PointList.Find(i) : nullptr;
  if (!p) return false;
  // An event box whose point i+2 or i+8 is missing is refused; these are the same points EventRows
  // needs. A walk by SkipRows therefore stops where RowsAt would fail.
  if (p->Value == NoValue && !(shown_->PointList.Find(std::int64_t(i) + 2) && shown_->PointList.Find(std::int64_t(i) + 8)))
    return false;
  next = Advance(i, *p, st);
  return true;
}

int RowModel::SampleRow(std::int32_t i, RunState& st, TableRow& row) const {
  row.kind = RowKind::Sample;
  row.point = i;
  const LogPoint& p = shown_->PointList[i];
  switch (layout_) {
    case TableLayout::Single:
      row.cells[0].Set(TableCell::Date, p.Time);
      row.cells[1].Set(TableCell::Value, p.Value);
      row.cellCount = 2;
      return 0;
    case TableLayout::MultiPane: {
      double date = p.Time;
      if (datesFromFirstPane_) {
        const LogSeries* first = paneSeries(1);
        const LogPoint* q = first ? first->PointList.Find(i) : nullptr;
        if (!q) return err::SubscriptOutOfRange;
        date = q->Time;
      }
      row.cells[0].Set(TableCell::Date, date);
      // Cell 0 holds the date, so at most MaxCells - 1 panes get a value column; any panes beyond
      // that are left out.
      const int panes = std::min<int>(log_.PaneCount(), TableRow::MaxCells - 1);
      for (int k = 1; k <= panes; ++k) {
        const LogSeries* s = paneSeries(k);
        const LogPoint* q = s ? s->PointList.Find(i) : nullptr;
        if (!q) return err::SubscriptOutOfRange;
        row.cells[std::size_t(k)].Set(TableCell::Value, q->Value);
      }
      row.cellCount = panes + 1;
      return 0;
    }
    case TableLayout::Triple: return TripleCells(i, st, row);
  }
  return 0;
}

int RowModel::Extreme(const LogSeries& s, std::int32_t i, double avgDate, TableCell& time, TableCell& value) const {
  // The nearest point at or before i, in steps of 9 (one event box), that has a value.
  for (std::int64_t k = i;; k -= 9) {
    const LogPoint* q = s.PointList.Find(k);
    if (!q) return err::SubscriptOutOfRange;
    if (q->Value == NoValue) continue;
    value.Set(TableCell::Value, q->Value);
    time.Set(SameDayOfMonth(q->Time, avgDate) ? TableCell::TimeOfDay : TableCell::Date, q->Time);
    return 0;
  }
}

int RowModel::TripleCells(std::int32_t i, RunState& st, TableRow& row) const {
  const LogPoint& avg = shown_->PointList[i];
  row.cells[0].Set(TableCell::Date, avg.Time);
  row.cells[1].Set(TableCell::Value, avg.Value);
  if (const int e = Extreme(*max_, i, avg.Time, row.cells[2], row.cells[3])) return e;
  if (const int e = Extreme(*min_, i, avg.Time, row.cells[4], row.cells[5])) return e;
  row.cellCount = 6;
  if (flow_) {
    if (const int e = IntervalTotal(i, avg.Time, avg.Value, st, row)) return e;
  }
  return 0;
}

int RowModel::IntervalTotal(std::int32_t i, double date, float avg, const RunState& st, TableRow& row) const {
  const std::optional<float> f = UnitsTableFactor(unitgroup::Time, chan_->UnitCode / 8);
  if (!f) return err::SubscriptOutOfRange;
  // A missing or zero time factor fails before the row's total is touched.
  if (*f == 0) return err::DivisionByZero;
  const double rate = double(avg) / double(*f);  // per second
  const double intervalSeconds = IntervalCodeToSeconds(shown_->IntervalCode);
  // After an event, the total spans the time since the previous sample minus the event gap, and is
  // starred; with no previous sample it is NA. Otherwise the total spans the time since the
  // previous sample, or a whole interval when there is none. For example, a rate of 2 per second
  // over samples 0.01 days apart gives 2 × 0.01 × 86400 = 1728.
  if (st.afterEvent) {
    if (st.prevTime != 0) {
      row.total = TotalKind::Starred;
      row.totalValue = rate * (date - st.prevTime - st.gap) * 86400.0;
    } else {
      row.total = TotalKind::NotAvailable;
    }
  } else if (PartEndsAfterRow(breaks_, i - 1)) {
    // The first row after a stretch that did not come: its interval began
    // before the stretch ended, and no fact of the log tells how much of it
    // the readings that came cover. A whole interval would count time that
    // never came.
    row.total = TotalKind::NotAvailable;
  } else if (i == 1) {
    // A non-empty IntervalText must parse, once trimmed, as a number of seconds, or the result is
    // TypeMismatch. It gives a starred total, while the interval code gives a plain one.
    if (!log_.IntervalText.isEmpty()) {
      bool ok = false;
      const double seconds = log_.IntervalText.trimmed().toDouble(&ok);
      if (!ok) return err::TypeMismatch;
      row.total = TotalKind::Starred;
      row.totalValue = rate * seconds;
    } else {
      row.total = TotalKind::Plain;
      row.totalValue = rate * intervalSeconds;
    }
  } else {
    row.total = TotalKind::Plain;
    row.totalValue = st.prevTime != 0 ? rate * (date - st.prevTime) * 86400.0 : rate * intervalSeconds;
  }
  return 0;
}

int RowModel::EventRows(std::int32_t i, std::array<TableRow, 2>& rows) const {
  const LogPointArray& pts = shown_->PointList;
  const LogPoint* top = pts.Find(std::int64_t(i) + 2);
  const LogPoint* last = pts.Find(std::int64_t(i) + 8);
  if (!top || !last) return err::SubscriptOutOfRange;
  // The event code comes from the box's third point. The start row is dated at point i and the end
  // row at point i+8. The start row takes event texts 0–2 and the end row texts 3–5; in a triple
  // these fill columns 2–4, which leaves column 1 empty.
  const std::int16_t code = EventCode(top->Value);
  const EventTexts& texts = EventTextsOf(code);
  for (int r = 0; r < 2; ++r) {
    TableRow& row = rows[std::size_t(r)];
    row.Clear();
    const bool end = r == 1;
    row.kind = end ? RowKind::EventEnd : RowKind::EventStart;
    row.point = end ? i + 8 : i;
    row.eventCode = code;
    row.cells[0].Set(TableCell::Date, pts[row.point].Time);
    const int base = end ? 3 : 0;
    switch (layout_) {
      case TableLayout::Single:
        row.cells[1] = textCell(SingleEventText(code, end));
        row.cellCount = 2;
        break;
      case TableLayout::MultiPane:
        for (int k = 0; k < 3; ++k) row.cells[std::size_t(k + 1)] = textCell(texts[std::size_t(base + k)]);
        row.cellCount = 4;
        break;
      case TableLayout::Triple:
        for (int k = 0; k < 3; ++k) row.cells[std::size_t(k + 2)] = textCell(texts[std::size_t(base + k)]);
        row.cellCount = 5;
        break;
    }
  }
  return 0;
}

}  // namespace zurozi
