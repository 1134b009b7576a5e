#include "table/ui/tablegrid.h"

#include <QHeaderView>

namespace zurozi {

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

void TableGrid::setRows(int rows) { setRowCount(std::max(0, rows - 1)); }

void TableGrid::setCols(int cols) {
  setColumnCount(std::max(0, cols));
  for (int c = 0; c < columnCount(); ++c)
    if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem);
}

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
  if (col < 0 || col >= columnCount() || row < 0 || row > rowCount()) return;
  if (row == 0) {
    QTableWidgetItem* h = horizontalHeaderItem(col);
    if (!h) setHorizontalHeaderItem(col, h = new QTableWidgetItem);
    h->setText(text);
    return;
  }
  QTableWidgetItem* it = item(row - 1, col);
  if (!it) {
    it = new QTableWidgetItem;
    it->setTextAlignment(Qt::AlignCenter);
    setItem(row - 1, col, it);
  }
  if (it->text() != text) it->setText(text);
}

int TableGrid::SelTop() const {
  const auto ranges = selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().topRow() + 1;
}
int TableGrid::SelBottom() const {
  const auto ranges = selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().bottomRow() + 1;
}
int TableGrid::SelLeft() const {
  const auto ranges = selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().leftColumn();
}
int TableGrid::SelRight() const {
  const auto ranges = selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.first().rightColumn();
}

int TableGrid::CurrentCol() const { return currentColumn(); }

void TableGrid::Select(int r1, int c1, int r2, int c2) {
  if (rowCount() == 0 || columnCount() == 0) return;
  auto rowOf = [this](int r) { return std::clamp(r, 1, rowCount()) - 1; };
  auto colOf = [this](int c) { return std::clamp(c, 0, columnCount() - 1); };
  clearSelection();
  setCurrentCell(rowOf(r1), colOf(c1), QItemSelectionModel::NoUpdate);
  setRangeSelected(QTableWidgetSelectionRange(rowOf(std::min(r1, r2)), colOf(std::min(c1, c2)),
                                              rowOf(std::max(r1, r2)), colOf(std::max(c1, c2))),
                   true);
}

void TableGrid::setHighLight(bool on) {
  highLight_ = on;
  QPalette pal = palette();
  const QPalette def = QPalette();
  pal.setColor(QPalette::Highlight, on ? def.color(QPalette::Highlight) : pal.color(QPalette::Base));
  pal.setColor(QPalette::HighlightedText, on ? def.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
  setPalette(pal);
}

bool TableGrid::RowIsVisible(int row) const {
  if (row == 0) return true;
  if (row < 0 || row > rowCount()) return false;
  const int top = rowViewportPosition(row - 1);
  return top >= 0 && top + rowHeight(row - 1) <= viewport()->height();
}

int TableGrid::HeaderRowHeight() const {
  const int h = horizontalHeader()->height();
  return h > 0 ? h : horizontalHeader()->sizeHint().height();
}

}  // namespace zurozi
