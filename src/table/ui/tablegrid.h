#pragma once
// The table window's grid: rows and columns counted as the table counts them,
// row 0 being the header row (shown as the column headers, so it stays in
// view) and rows 1 up the data rows. The selection is one rectangle of cells
// of the data rows.
#include <QTableWidget>

#include <vector>

namespace zurozi {

class TableGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TableGrid(QWidget* parent = nullptr);

  int Rows() const { return rowCount() + 1; }
  void setRows(int rows);
  int Cols() const { return columnCount(); }
  void setCols(int cols);

  QString TextMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);

  // The selection: top and bottom rows, left and right columns; -1 when
  // nothing is selected. The current row is the selection's upper row.
  int SelTop() const;
  int SelBottom() const;
  int SelLeft() const;
  int SelRight() const;
  // Selects rows r1..r2, columns c1..c2 (row 0 cannot be selected: the
  // selection then starts at row 1) and makes (r1, c1) the current cell.
  // The view stays where it is: only the user's own moves scroll the grid.
  void Select(int r1, int c1, int r2, int c2);
  // Nothing marked: no cell selected, the current cell the bottom-right one
  // (not scrolled to).
  void SelectNothing();
  // Shows the grid's rows from row 1.
  void ShowFromFirstRow();
  // True while a click or release belongs to a gesture that extends the
  // selection (a drag over cells, Shift held).
  bool Extending() const { return dragged_ || shiftPress_; }
  // True while the release that ends a double-click is handled: its click
  // is part of the double-click, not a click of its own.
  bool EndingDoubleClick() const { return doubleClicked_; }
  // The column of the current cell.
  int CurrentCol() const;

  // Marking of the selected cells.
  void setHighLight(bool on);
  bool HighLight() const { return highLight_; }

  // True when the whole of row r lies in view (the header row always).
  bool RowIsVisible(int row) const;
  // Height of the header row in pixels.
  int HeaderRowHeight() const;

  // The least width of a column whose cell shows `text` whole, in the font
  // and style the cells really get (the text's margins and the grid line).
  int CellWidthFor(const QString& text) const;
  // The least width of each column: its header text, every cell it holds and
  // the texts of `more` (one list of texts a column for each line; texts
  // beyond the last column are left out) show whole.
  std::vector<int> ColumnNeeds(const QList<QStringList>& more) const;

 signals:
  // The user marked cells by dragging over them or extending the selection
  // with Shift (mouse or keys); plain clicks and moves do not mark.
  void RowsMarked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void setCurrentQuietly(int row, int col);

  bool highLight_ = true;
  QPersistentModelIndex pressed_;
  bool dragged_ = false;
  bool shiftPress_ = false;
  bool doubleClicked_ = false;
};

}  // namespace zurozi
