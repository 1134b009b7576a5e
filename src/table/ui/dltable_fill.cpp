// The table window: filling the grid, centring on the chart cursor, paging,
// row clicks and the double-click range selection.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/datalog.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "platform/formfit.h"
#include "platform/twips.h"
#include "table/clipboardtext.h"
#include "table/rowmodel.h"
#include "table/tablecells.h"
#include "table/tablereport.h"
#include "table/ui/dltable.h"
#include "table/ui/tablegrid.h"

namespace zurozi {
namespace {

constexpr int kScrollMax = 32767;

// The point a fill is asked to show at the scroll bar's value, of n points.
std::int32_t StartPointAt(int value, std::int64_t n) {
  return std::int32_t(std::floor(double(value) / kScrollMax * double(n)));
}

// The cells of one row in the grid's columns. Texts of an event row that lie
// beyond the last column (a log of two panes) join the last column's text.
QStringList gridCells(const TableRow& row, int columns) {
  QStringList cells;
  for (int c = 0; c < columns; ++c)
    cells << (c < row.cellCount ? CellText(row.cells[std::size_t(c)]) : QString());
  for (int c = columns; c < row.cellCount; ++c) {
    const QString extra = CellText(row.cells[std::size_t(c)]);
    if (extra.isEmpty()) continue;
    QString& last = cells[columns - 1];
    last = last.isEmpty() ? extra : last + QLatin1Char(' ') + extra;
  }
  if (row.total != TotalKind::None && columns > 6) cells[6] = TotalCellText(row);
  return cells;
}

// The widest texts each column of the grid may show over the whole series
// (the printed report's specimens: headings, widest dates and values, every
// kind of event row), in the grid's columns as gridCells places them.
QList<QStringList> gridSpecimens(const RowModel& model, int columns) {
  QList<QStringList> lines;
  if (columns <= 0) return lines;
  for (const QStringList& line : ReportSpecimenLines(model)) {
    QStringList cells;
    for (int c = 0; c < columns; ++c) cells << line.value(c);
    for (int c = columns; c < line.size(); ++c) {
      if (line[c].isEmpty()) continue;
      QString& last = cells[columns - 1];
      last = last.isEmpty() ? line[c] : last + QLatin1Char(' ') + line[c];
    }
    lines << cells;
  }
  return lines;
}

}  // namespace

void dltable::FillTable() {
  const DataLog* l = log();
  std::optional<RowModel> model;
  if (l) model.emplace(*l, PaneIdx_, ChanIdx_, SeriesIdx_);
  int lastWritten = grid_->Rows() - 1;  // the grid's current contents when the series cannot be reached
  if (model && model->error() == 0) {
    grid_->setCols(model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c) grid_->setTextMatrix(0, c, model->headers()[c]);
    grid_->setRows(std::min<std::int64_t>(MaxGridRows, std::int64_t(model->pointCount()) + 1));
    lastWritten = writeGridRows(*model);
  }
  const bool reached = model && model->error() == 0;
  columnNeed_ = grid_->ColumnNeeds(reached ? gridSpecimens(*model, grid_->Cols()) : QList<QStringList>());
  // Every fill shows its window from the first row, so the wanted point is
  // the 11th row on screen.
  grid_->ShowFromFirstRow();
  if (FirstFill_) {
    VisibleRows_ = std::min(lastWritten + 1, grid_->Rows() - 1);
    sizeAgainstChart();
    FirstFill_ = false;
    Form_Resize();
    grid_->ShowFromFirstRow();
    return;
  }
  fitColumns();
  VisibleRows_ = grid_->Rows();
  for (int r = 0; r < grid_->Rows(); ++r) {
    if (!grid_->RowIsVisible(r)) {
      VisibleRows_ = r;
      break;
    }
  }
  markSelection();
}

int dltable::writeGridRows(const RowModel& model) {
  const std::int32_t n = model.pointCount();
  const StartAlignment a = model.AlignStart(StartPoint_ - 10);
  TopPoint = a.start;
  RunState st;
  st.prevTime = a.prevTime;
  const int lastRow = grid_->Rows() - 1;
  const int columns = grid_->Cols();
  int r = 1;
  std::int32_t cur = a.start;
  std::array<TableRow, 2> rows;
  if (a.error == 0) {
    while (r <= lastRow && cur <= n) {
      int count = 0;
      std::int32_t next = cur;
      if (model.RowsAt(cur, st, rows, count, next) != 0) break;
      for (int k = 0; k < count && r <= lastRow; ++k, ++r) {
        const QStringList cells = gridCells(rows[std::size_t(k)], columns);
        for (int c = 0; c < columns; ++c) grid_->setTextMatrix(r, c, cells[c]);
      }
      cur = next;
    }
  }
  for (int e = r; e <= lastRow; ++e)
    for (int c = 0; c < columns; ++c) grid_->setTextMatrix(e, c, QString());
  return r - 1;
}

// The first fill sizes the window from its rows and columns and places it
// against its chart window: columns of 1725 twips at the grid's font, but
// never narrower than their texts, and the window inside the workspace.
void dltable::sizeAgainstChart() {
  QWidget* chart = chartWindow();
  QWidget* host = Forms::Host(this);
  // The frame around the table: its sub-window's margins (the sizes of a
  // window not yet shown say nothing).
  const QMargins frame = Forms::HostFrame(this);
  const int frameH = frame.top() + frame.bottom();
  const int frameW = frame.left() + frame.right();
  const int rowH = std::max(grid_->HeaderRowHeight(), grid_->verticalHeader()->defaultSectionSize());
  int h = frameH + grid_->Rows() * rowH;
  // Beside the columns: the grid's frame, the button column and the scroll bar.
  const int beside = 2 * grid_->frameWidth() + scroll_->width() + picture1_->width() + frameW;
  int w = grid_->Cols() * FormScale(grid_).x(1725) + beside;
  if (chart) {
    QWidget* chartHost = Forms::Host(chart);
    if (GraphOBJ && h > GraphOBJ->height() - TwipsToPixels(360, this))
      h = chartHost->height() - TwipsToPixels(750, this);
    if (GraphOBJ && w > GraphOBJ->width() - TwipsToPixels(60, this))
      w = chartHost->width() - TwipsToPixels(60, this);
    host->move(chartHost->x() + TwipsToPixels(60, this), chartHost->y() + TwipsToPixels(450, this));
  }
  // However small the chart, every column shows its texts whole, with the
  // header, a few rows and the three buttons.
  int fit = beside;
  for (const int need : columnNeed_) fit += need;
  const int leastH = frameH + rowH + std::max(4 * rowH, 3 * picture1_->height());
  w = std::max(w, fit);
  h = std::max(h, leastH);
  // No larger than the workspace, and inside it: where the columns need more,
  // the grid scrolls sideways.
  const auto* sub = qobject_cast<QMdiSubWindow*>(host);
  const QRect area =
      sub && sub->mdiArea() ? sub->mdiArea()->viewport()->rect() : QRect(QPoint(0, 0), AvailableDesktop(this).size());
  // The sideways scroll bar takes its height from the rows: the window grows
  // by it.
  if (w > area.width()) h += grid_->horizontalScrollBar()->sizeHint().height();
  w = std::min(w, area.width());
  h = std::min(h, area.height());
  host->resize(w, h);
  if (sub && host->x() + w > area.right() + 1) host->move(std::max(0, area.right() + 1 - w), host->y());
}

void dltable::markSelection() {
  const int rows = grid_->Rows();
  int a = TopSelectionPoint - TopPoint + 1;
  int b = BottomSelectionPoint - TopPoint;
  if (a < 1) a = 1;
  if (b >= rows) b = rows - 1;
  // A range that ends on row 1 still marks row 1.
  if (!hasSelectedRange() || b < 1 || a >= rows) {
    grid_->SelectNothing();
    return;
  }
  grid_->Select(a, 0, b, grid_->Cols() - 1);
  // The rows of a range in effect show marked, whatever a centring left.
  if (!grid_->HighLight()) grid_->setHighLight(true);
}

bool dltable::selectedRangeShown() const {
  if (!hasSelectedRange() || !grid_->HighLight() || grid_->SelTop() < 1) return false;
  const std::int64_t a = std::max<std::int64_t>({1, std::int64_t(TopSelectionPoint) - TopPoint + 1, grid_->SelTop()});
  const std::int64_t b = std::min<std::int64_t>(
      {grid_->Rows() - 1, std::int64_t(BottomSelectionPoint) - TopPoint, grid_->SelBottom()});
  for (std::int64_t r = a; r <= b; ++r)
    if (grid_->RowIsVisible(int(r))) return true;
  return false;
}

// The range's first row shows with rows above it, as a centring shows its
// point, and the scroll bar follows so that paging goes on from there.
bool dltable::bringSelectedRangeIntoView() {
  if (!hasSelectedRange() || selectedRangeShown()) return false;
  const DataLog* l = log();
  const LogSeries* shown = l ? l->FindSeries(PaneIdx_, ChanIdx_, SeriesIdx_) : nullptr;
  if (!shown || shown->PointCount() <= 0) return false;
  const int above = std::clamp(VisibleRows_ / 3, 0, 10);
  StartPoint_ = TopSelectionPoint + 10 - above;
  FillTable();
  const bool busy = TableBusy_;
  TableBusy_ = true;
  centreScrollBar(shown->PointCount());
  TableBusy_ = busy;
  return true;
}

bool dltable::ShowSelectedRange() {
  if (!hasSelectedRange()) return false;
  bringSelectedRangeIntoView();
  return true;
}

// Rows marked by a drag or by Shift with the mouse or the keys: the range
// runs from the first to the last marked row whose date cell reads as a
// date (rows past the series' end hold none), with those rows' dates; the
// range is complete, as after a pair of double-clicks.
void dltable::takeMarkedRows() {
  const int top = grid_->SelTop(), bottom = grid_->SelBottom();
  auto dateOf = [this](int r) { return ParseDateCell(grid_->TextMatrix(r, 0)); };
  int first = top, last = bottom;
  while (first >= 1 && first <= bottom && !dateOf(first)) ++first;
  while (last >= first && last >= 1 && !dateOf(last)) --last;
  if (top < 1 || first > bottom || last < first) {
    TopSelectionPoint = 0;
    BottomSelectionPoint = 0;
  } else {
    TopSelectionPoint = TopPoint + first - 1;
    BottomSelectionPoint = TopPoint + last;
    TopSelectionDate = *dateOf(first);
    BottomSelectionDate = *dateOf(last);
  }
  SelectTop_ = true;
  ClickPending_ = false;
  if (!grid_->HighLight()) grid_->setHighLight(true);  // the rows the user marks show marked
}

// ---- centring ----------------------------------------------------------------

void dltable::scd_Centre_MouseUp(int, int, int, int) {
  double when = 0;
  if (GraphOBJ) when = GraphOBJ->stopXData(GraphOBJ->cursorSubset(), GraphOBJ->cursorPoint());
  const DataLog* l = log();
  if (GraphOBJ && l) {
    const LogItemRef ref = FindLogItemById(*l, std::int16_t(GraphOBJ->cursorSubset()));
    if (ref.Found()) {
      PaneIdx_ = ref.Pane;
      ChanIdx_ = ref.Channel;
      SeriesIdx_ = ref.Series;
      const LogSeries* first = l->FindSeries(PaneIdx_, ChanIdx_, 1);
      if (!first || first->SeriesKind == 3) SeriesIdx_ = 2;
    }
  }
  StartPoint_ = FindSampleByTime(Myidx, SeriesIdx_, when);
  FillTable();
  // The first row at or after the cursor's date, compared to the second.
  const std::optional<double> wanted = ParseDateCell(DateCellText(when));
  const int lastRow = grid_->Rows() - 1;
  int r = 1;
  for (; r <= lastRow; ++r) {
    const std::optional<double> d = ParseDateCell(grid_->TextMatrix(r, 0));
    if (!d || (wanted && *d >= *wanted - 0.5 / 86400.0)) break;
  }
  if (QWidget* chart = chartWindow()) setWindowTitle(chart->windowTitle() + QStringLiteral(" (table)"));
  grid_->setHighLight(false);
  if (r >= VisibleRows_) return;
  TableBusy_ = true;
  grid_->Select(r, 0, r, grid_->Cols() - 1);
  grid_->setHighLight(true);
  if (!ScrollFilling_ && l) {
    const LogSeries* shown = l->FindSeries(PaneIdx_, ChanIdx_, SeriesIdx_);
    if (shown && shown->PointCount() > 0) centreScrollBar(shown->PointCount());
  }
  TableBusy_ = false;
  grid_->setFocus();
  centre_->setValue(false);
}

void dltable::centreScrollBar(std::int32_t n) {
  const double v = std::clamp(double(StartPoint_) / n * kScrollMax, 0.0, double(kScrollMax));
  scroll_->setValue(int(std::nearbyint(v)));  // halves to the even neighbour
  const int small = int(std::floor(double(VisibleRows_) / n * 0.2 * kScrollMax));
  const int large = int(std::floor(double(VisibleRows_) / n * 0.8 * kScrollMax));
  if (small >= 1) scroll_->setSingleStep(small);
  if (large >= 1) scroll_->setPageStep(large);
}

// ---- paging, clicks ---------------------------------------------------------------

void dltable::VScroll1_Change() {
  if (TableBusy_) return;
  const DataLog* l = log();
  const LogSeries* shown = l ? l->FindSeries(PaneIdx_, ChanIdx_, SeriesIdx_) : nullptr;
  TableBusy_ = true;
  ScrollFilling_ = true;
  if (shown) StartPoint_ = StartPointAt(scroll_->value(), shown->PointCount());
  FillTable();
  TableBusy_ = false;
  ScrollFilling_ = false;
}

// ---- the wheel and the paging keys --------------------------------------------

std::pair<int, int> dltable::shownRows() const {
  int first = 1, last = 0;
  for (int r = 1; r < grid_->Rows(); ++r) {
    if (!grid_->RowIsVisible(r)) continue;
    if (last == 0) first = r;
    last = r;
  }
  return {first, last};
}

void dltable::scrollTo(int value) {
  value = std::clamp(value, 0, kScrollMax);
  if (value != scroll_->value()) scroll_->setValue(value);  // the fill follows
  else grid_->ShowFromFirstRow();
}

namespace {

// The scroll bar's value whose fill is asked to show `wanted` or the nearest
// point before it, on the side the view comes from: down, the last value that
// asks for it or an earlier point; up, the first that asks for it or a later
// one. A move never passes the wanted row, so paging skips no row.
int ValueAsking(std::int64_t wanted, std::int64_t n, bool down) {
  int value = int(std::clamp<std::int64_t>(wanted * kScrollMax / n, 0, kScrollMax));
  if (down) {
    while (value < kScrollMax && StartPointAt(value + 1, n) <= wanted) ++value;
    while (value > 0 && StartPointAt(value, n) > wanted) --value;
  } else {
    while (value > 0 && StartPointAt(value - 1, n) >= wanted) --value;
    while (value < kScrollMax && StartPointAt(value, n) < wanted) ++value;
  }
  return value;
}

}  // namespace

// A fill shows from StartPoint - 10, and the scroll bar's value v asks for
// StartPoint Int(v / 32767 x n): the view goes to the value that shows the
// wanted row first. Where a fill aligned to an event box shows the same rows
// again, the view goes on to the next row that moves it.
void dltable::moveViewBy(std::int64_t rows) {
  const DataLog* l = log();
  const LogSeries* shown = l ? l->FindSeries(PaneIdx_, ChanIdx_, SeriesIdx_) : nullptr;
  if (!shown || shown->PointCount() <= 0 || rows == 0) return;
  const std::int64_t n = shown->PointCount();
  const std::int64_t first = std::int64_t(TopPoint) + shownRows().first - 1;  // the point shown first
  const std::int64_t target = std::clamp<std::int64_t>(first + rows, 1, n);
  if (target == 1 && rows < 0) {  // the top, where the scroll bar stands at its start
    scrollTo(0);
    return;
  }
  const bool down = rows > 0;
  int tried = -1;
  for (std::int64_t wanted = target; wanted >= 1 && wanted <= n; wanted += down ? 1 : -1) {
    const int value = ValueAsking(wanted + 10, n, down);
    if (value == tried) continue;
    tried = value;
    scrollTo(value);
    if (down ? TopPoint > first : TopPoint < first) return;
    if (value == (down ? kScrollMax : 0)) return;
  }
}

bool dltable::pageByKey(const QKeyEvent* k) {
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  const int key = k->key();
  const bool page = (key == Qt::Key_PageDown || key == Qt::Key_PageUp) && mods == Qt::NoModifier;
  const bool end = (key == Qt::Key_Home || key == Qt::Key_End) && mods == Qt::ControlModifier;
  if (!page && !end) return false;
  if (TableBusy_) return true;  // the scroll bar's own changes are ignored meanwhile too
  if (end) {
    scrollTo(key == Qt::Key_Home ? 0 : kScrollMax);
    return true;
  }
  // A page is the rows in view less one, which stays in view.
  const auto [top, bottom] = shownRows();
  const std::int64_t rows = std::max(1, bottom - top);
  moveViewBy(key == Qt::Key_PageDown ? rows : -rows);
  return true;
}

bool dltable::pageByWheel(const QWheelEvent* w) {
  const QPoint turn = w->angleDelta();
  if (std::abs(turn.x()) > std::abs(turn.y())) return false;  // sideways: the grid's own
  if (TableBusy_) return true;
  // 120 eighths of a degree are one step of the wheel, which moves the rows
  // the desktop says.
  wheelRest_ += turn.y();
  const int steps = wheelRest_ / 120;
  wheelRest_ -= steps * 120;
  if (steps != 0) moveViewBy(-std::int64_t(steps) * QApplication::wheelScrollLines());
  return true;
}

void dltable::grd_table_Click() {
  const int row = grid_->SelTop();
  const int col = std::max(0, grid_->CurrentCol());
  const double date = ParseDateCell(grid_->TextMatrix(row, 0)).value_or(0.0);
  const DataLog* l = log();
  if (l && GraphOBJ) {
    const LogSeries* s = nullptr;
    const LogSeries* shown = l->FindSeries(PaneIdx_, ChanIdx_, SeriesIdx_);
    const bool triple = shown && shown->SeriesKind == 3;
    if (!triple && l->PaneCount() > 1) {
      s = l->FindSeries(std::max(1, col), ChanIdx_, SeriesIdx_);
    } else {
      const int series = col == 2 || col == 3 ? 3 : col == 4 || col == 5 ? 1 : SeriesIdx_;
      s = l->FindSeries(PaneIdx_, ChanIdx_, series);
    }
    if (s) {
      const int subset = s->SeriesId;
      const int points = GraphOBJ->subsetPoints(subset);
      // The first chart point whose sample is not earlier than the row's date
      // (the chart may plot fewer points than the series holds); the cursor
      // stops at the first sample from there on.
      int lo = 0, hi = points;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (GraphOBJ->stopXData(subset, mid) < date) lo = mid + 1; else hi = mid;
      }
      const int i = lo < points ? lo : points - 1;
      GraphOBJ->setCursor(subset, std::max(0, i));
      GraphOBJ->setPEactions(0);
    }
  }
  grid_->setHighLight(false);
  if (row > 0) grid_->Select(row, 0, row, grid_->Cols() - 1);
  grid_->setHighLight(true);
  ClickPending_ = true;
}

void dltable::grd_table_DblClick() {
  const int row = grid_->SelTop();
  if (row >= 1) {
    const std::int32_t p = row + TopPoint;
    bool refill = p != TopSelectionPoint && p != BottomSelectionPoint;
    const std::optional<double> date = ParseDateCell(grid_->TextMatrix(row, 0));
    if (SelectTop_) {
      TopSelectionPoint = p - 1;
      if (date) TopSelectionDate = *date;
      if (BottomSelectionPoint == 0) {
        BottomSelectionPoint = TopSelectionPoint + 1;
        BottomSelectionDate = TopSelectionDate;
      }
    } else {
      BottomSelectionPoint = p;
      if (date) BottomSelectionDate = *date;
      if (BottomSelectionPoint < TopSelectionPoint) {
        const std::int32_t oldTop = TopSelectionPoint;
        TopSelectionPoint = BottomSelectionPoint - 1;
        BottomSelectionPoint = oldTop + 1;
        std::swap(TopSelectionDate, BottomSelectionDate);
      }
      refill = true;
    }
    SelectTop_ = !SelectTop_;
    if (refill) FillTable();
  }
  ClickPending_ = false;
}

}  // namespace zurozi
