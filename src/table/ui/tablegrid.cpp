/*
 * Adapts a QTableWidget to a grid numbered the way the table counts it. Row 0 is the horizontal
 * header's items, and row r from 1 up is widget row r − 1, so every method that takes a row shifts
 * it by one and the selection edges add the one back. Changes the program makes to size, current
 * cell and selection run under a guard that switches auto-scroll off, so only the user's own moves
 * scroll the view. The mouse and key overrides track press, drag, Shift and double-click state
 * through one gesture and emit RowsMarked when that gesture extended the selection. The width
 * helpers measure texts with the style the cells are drawn in.
 */
#include "table/ui/tablegrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace zurozi {

// Fixed sections keep the user from dragging column widths. The vertical header is hidden because
// row 0 is shown as the column headers, and with no edit trigger, text changes only through
// setTextMatrix.
TableGrid::TableGrid(QWidget* parent) : QTableWidget(parent) {
  setObjectName(QStringLiteral("grd_table"));
  verticalHeader()->setVisible(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setWordWrap(false);
}

namespace {

// The item view scrolls to every cell made current, also one made current by
// the program or by removed rows (then on its next showing); the program's
// own changes keep the view where it is.
class QuietCurrent {
 public:
  // Saves the view's auto-scroll setting and switches it off for the guard's lifetime; the
  // destructor restores the saved value. Nested guards therefore end with the outer one's original
  // setting, and deleting copying makes the restore happen exactly once.
  explicit QuietCurrent(QAbstractItemView* view) : view_(view), was_(view->hasAutoScroll()) {
    view_->setAutoScroll(false);
  }
  ~QuietCurrent() { view_->setAutoScroll(was_); }
  QuietCurrent(const QuietCurrent&) = delete;
  QuietCurrent& operator=(const QuietCurrent&) = delete;

 private:
  QAbstractItemView* view_;
  bool was_;
};

}  // namespace

// Rows counts the header row, so the widget holds one row fewer: setRows(5) gives 4 data rows, and
// 0 or 1 both give none.
void TableGrid::setRows(int rows) {
  QuietCurrent quiet(this);
  setRowCount(std::max(0, rows - 1));
}

// Columns added here get an empty header item; a column that already had one keeps it and its
// text.
void TableGrid::setCols(int cols) {
  QuietCurrent quiet(this);
  setColumnCount(std::max(0, cols));
  for (int c = 0; c < columnCount(); ++c)
    if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem);
}

// Row 0 reads the header item's text, and any other row reads widget row row − 1. A column out of
// range, or a cell never written, gives an empty string.
QString TableGrid::TextMatrix(int row, int col) const {
  if (col < 0 || col >= columnCount()) return {};
  if (row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(col);
    return h ? h->text() : QString();
  }
  const QTableWidgetItem* it = item(row - 1, col);
  return it ? it->text() : QString();
}

void TableGrid::setTextMatrix(int row, int col, const QString& text) {
  // Writes outside the grid are dropped; row may equal rowCount() because data rows run from 1 to
  // rowCount().
  if (col < 0 || col >= columnCount() || row < 0 || row > rowCount()) return;
  if (row == 0) {
    QTableWidgetItem* h = horizontalHeaderItem(col);
    if (!h) setHorizontalHeaderItem(col, h = new QTableWidgetItem);
    h->setText(text);
    return;
  }
  QTableWidgetItem* it = item(row - 1, col);
  // A cell's item is created, centred, on its first write; later writes reuse it and keep its
  // alignment.
  if (!it) {
    it = new QTableWidgetItem;
    it->setTextAlignment(Qt::AlignCenter);
    setItem(row - 1, col, it);
  }
  if (it->text() != text) it->setText(text);
}

// The selection is one rectangle; a Shift extension may hold it as several
// ranges (the cells selected before and the extension), so the rectangle is
// their union.
namespace {

// Folds one edge of every range with pick, starting from the first range: for ranges with top rows
// 2 and 5, least gives 2. An empty list, meaning nothing is selected, gives −1.
template <class Edge, class Pick>
int selectionEdge(const QList<QTableWidgetSelectionRange>& ranges, Edge edge, Pick pick) {
  if (ranges.isEmpty()) return -1;
  int v = edge(ranges.first());
  for (const auto& r : ranges) v = pick(v, edge(r));
  return v;
}

int least(int a, int b) { return std::min(a, b); }
int most(int a, int b) { return std::max(a, b); }

}  // namespace

int TableGrid::SelTop() const {
  const int r = selectionEdge(selectedRanges(), [](const auto& s) { return s.topRow(); }, least);
  // Shifts the widget row back to the table's numbering (widget row 2 is row 3) and passes −1
  // through for no selection.
  return r < 0 ? -1 : r + 1;
}
int TableGrid::SelBottom() const {
  const int r = selectionEdge(selectedRanges(), [](const auto& s) { return s.bottomRow(); }, most);
  return r < 0 ? -1 : r + 1;
}
// Columns need no shift: both numberings start them at 0.
int TableGrid::SelLeft() const {
  return selectionEdge(selectedRanges(), [](const auto& s) { return s.leftColumn(); }, least);
}
int TableGrid::SelRight() const {
  return selectionEdge(selectedRanges(), [](const auto& s) { return s.rightColumn(); }, most);
}

int TableGrid::CurrentCol() const { return currentColumn(); }

void TableGrid::Select(int r1, int c1, int r2, int c2) {
  // With no data rows or no columns there is no cell to make current, so nothing changes.
  if (rowCount() == 0 || columnCount() == 0) return;
  // Rows are clamped into 1..rowCount() and then shifted to widget rows, so row 0 or below lands
  // on the first data row; columns are clamped into 0..columnCount() − 1. With 4 data rows and 3
  // columns, Select(0, 2, 3, 5) makes row 1, column 2 current and selects rows 1 to 3 of column 2.
  auto rowOf = [this](int r) { return std::clamp(r, 1, rowCount()) - 1; };
  auto colOf = [this](int c) { return std::clamp(c, 0, columnCount() - 1); };
  QuietCurrent quiet(this);
  clearSelection();
  // The current cell is set before the range and without a selection update, so the rectangle is
  // the only selection left.
  setCurrentQuietly(rowOf(r1), colOf(c1));
  setRangeSelected(QTableWidgetSelectionRange(rowOf(std::min(r1, r2)), colOf(std::min(c1, c2)),
                                              rowOf(std::max(r1, r2)), colOf(std::max(c1, c2))),
                   true);
}

void TableGrid::SelectNothing() {
  if (rowCount() == 0 || columnCount() == 0) return;
  QuietCurrent quiet(this);
  clearSelection();
  // The bottom-right cell becomes current under the guard, so the view does not scroll to it.
  setCurrentQuietly(rowCount() - 1, columnCount() - 1);
}

void TableGrid::setCurrentQuietly(int row, int col) {
  // NoUpdate moves only the current index and leaves the selection model's selection as it is.
  selectionModel()->setCurrentIndex(model()->index(row, col), QItemSelectionModel::NoUpdate);
}

// The scroll bar is hidden by policy but still holds the position; setting it to its minimum puts
// the first data row at the top.
void TableGrid::ShowFromFirstRow() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }

// ---- gestures that mark cells ------------------------------------------------

void TableGrid::mousePressEvent(QMouseEvent* e) {
  // Each press starts a new gesture, so the previous gesture's state is reset before the base
  // handler runs; pressed_ is a persistent index and follows the model if rows change.
  doubleClicked_ = false;
  pressed_ = indexAt(e->position().toPoint());
  dragged_ = false;
  shiftPress_ = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier);
  QTableWidget::mousePressEvent(e);
}

void TableGrid::mouseMoveEvent(QMouseEvent* e) {
  // A drag counts once the held left button reaches a cell other than the pressed one; moving back
  // onto the pressed cell does not clear the flag.
  if ((e->buttons() & Qt::LeftButton) && indexAt(e->position().toPoint()) != QModelIndex(pressed_)) dragged_ = true;
  QTableWidget::mouseMoveEvent(e);
}

void TableGrid::mouseReleaseEvent(QMouseEvent* e) {
  // Extending() is read before the base handler runs and before the flags are reset below, so it
  // reflects this gesture.
  const bool marked = e->button() == Qt::LeftButton && Extending();
  // The item view selects the released cell alone; the release that ends a
  // double-click leaves the rows the double-click marked.
  const QItemSelection kept = selectionModel()->selection();
  QTableWidget::mouseReleaseEvent(e);  // a plain click is reported from here
  if (doubleClicked_ && selectionModel()->selection() != kept)
    selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
  // The flags are cleared before RowsMarked is emitted, so a slot that reads Extending() or
  // EndingDoubleClick() sees false.
  dragged_ = false;
  shiftPress_ = false;
  doubleClicked_ = false;
  if (marked) emit RowsMarked();
}

namespace {

// These are the keys by which the item view moves the current cell; with Shift held they extend
// the selection.
bool movesTheCurrentCell(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
  }
}

}  // namespace

void TableGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  // Only a left double-click is remembered; the release that follows reads the flag and clears it.
  doubleClicked_ = e->button() == Qt::LeftButton;
  QTableWidget::mouseDoubleClickEvent(e);
}

void TableGrid::keyPressEvent(QKeyEvent* e) {
  // Select-all counts as marking, as does Shift with a movement key. The test is made before the
  // base handler runs, and the signal is emitted only if the handler accepted the key and some
  // cell is still selected.
  const bool extends =
      ((e->modifiers() & Qt::ShiftModifier) && movesTheCurrentCell(e->key())) || e->matches(QKeySequence::SelectAll);
  QTableWidget::keyPressEvent(e);
  if (extends && e->isAccepted() && !selectedRanges().isEmpty()) emit RowsMarked();
}

void TableGrid::setHighLight(bool on) {
  highLight_ = on;
  QPalette pal = palette();
  const QPalette def = QPalette();
  // Turning the highlight off makes the highlight colours equal to the base and text colours, so
  // selected cells look unselected while the selection stays. Turning it on takes the colours of a
  // default QPalette, not the ones the widget had before.
  pal.setColor(QPalette::Highlight, on ? def.color(QPalette::Highlight) : pal.color(QPalette::Base));
  pal.setColor(QPalette::HighlightedText, on ? def.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
  setPalette(pal);
}

bool TableGrid::RowIsVisible(int row) const {
  // Row 0 is the header and is always shown. A data row counts only when its top is at or below
  // the viewport's top and its bottom lies within the viewport's height, so a partly shown row
  // gives false.
  if (row == 0) return true;
  if (row < 0 || row > rowCount()) return false;
  const int top = rowViewportPosition(row - 1);
  return top >= 0 && top + rowHeight(row - 1) <= viewport()->height();
}

int TableGrid::HeaderRowHeight() const {
  const int h = horizontalHeader()->height();
  // When the header has no height yet, its size hint stands in.
  return h > 0 ? h : horizontalHeader()->sizeHint().height();
}

int TableGrid::CellWidthFor(const QString& text) const {
  // Empty text needs no width, which lets ColumnNeeds pass a column's empty widest text straight
  // through.
  if (text.isEmpty()) return 0;
  QStyleOptionViewItem opt;
  // The option is prepared as a real cell would be painted, with the text and centre alignment, so
  // the style adds the same margins.
  initViewItemOption(&opt);
  opt.features |= QStyleOptionViewItem::HasDisplay;
  opt.text = text;
  opt.displayAlignment = Qt::AlignCenter;
  const int contents = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this).width();
  // A cell is its column less the grid line.
  return contents + (showGrid() ? 1 : 0);
}

std::vector<int> TableGrid::ColumnNeeds(const QList<QStringList>& more) const {
  std::vector<int> need(std::size_t(std::max(0, columnCount())), 0);
  const QFontMetrics fm = fontMetrics();
  for (int c = 0; c < columnCount(); ++c) {
    // The widest text of the column, measured once in full.
    QString widest;
    // Texts are compared by font advance alone, and only the widest goes through the style
    // measurement. On a tie the first text met is kept, and data cells are met before the lines of
    // more.
    int widestAdvance = -1;
    auto take = [&](const QString& text) {
      if (text.isEmpty()) return;
      const int a = fm.horizontalAdvance(text);
      if (a > widestAdvance) {
        widest = text;
        widestAdvance = a;
      }
    };
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, c)) take(it->text());
    for (const QStringList& line : more)
      if (c < line.size()) take(line[c]);
    // The header's own size hint sets the floor, so a column with no text is still as wide as its
    // header needs.
    need[std::size_t(c)] = std::max(horizontalHeader()->sectionSizeHint(c), CellWidthFor(widest));
  }
  return need;
}

}  // namespace zurozi
