#pragma once
// The table window of a chart window: one series of the chart's log as a grid
// of at most 160 rows around a wanted point, paged over the whole series by a
// vertical scroll bar and tied to the chart's cursor both ways (a row click
// moves the chart cursor; the chart cursor re-centres the table). Pairs of
// double-clicks select a range of rows; Enter zooms the chart to that range
// and takes a snapshot of it; Ctrl+C copies the selected cells. Two buttons
// copy the whole table (or the range) to the clipboard and transfer it to a
// spreadsheet workbook.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

class QFrame;
class QKeyEvent;
class QScrollBar;
class QWheelEvent;

namespace zurozi {

class ChartControl;
class RibbonButton;
class RowModel;
class SpreadsheetLink;
class TableGrid;
struct DataLog;

class dltable : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Myidx READ myidx WRITE setMyidx)
  Q_PROPERTY(bool IsGraph READ isGraph)
  Q_PROPERTY(int TopPoint READ topPoint)
  Q_PROPERTY(int TopSelectionPoint READ topSelectionPoint)
  Q_PROPERTY(int BottomSelectionPoint READ bottomSelectionPoint)
 public:
  explicit dltable(QWidget* parent = nullptr);
  ~dltable() override;

  static constexpr int MaxGridRows = 160;

  // Public members.
  std::int16_t Myidx = 0;            // slot of the log in DataLogs
  QPointer<ChartControl> GraphOBJ;   // the chart control of the log's chart window
  bool IsGraph = false;
  std::int32_t TopPoint = 0;             // the series point of grid row 1
  std::int32_t TopSelectionPoint = 0;    // first point of the selected range; 0 = none
  double TopSelectionDate = 0;
  std::int32_t BottomSelectionPoint = 0; // one past the last point of the range; 0 = none
  double BottomSelectionDate = 0;

  int myidx() const { return Myidx; }
  void setMyidx(int v) { Myidx = std::int16_t(v); }
  bool isGraph() const { return IsGraph; }
  int topPoint() const { return TopPoint; }
  int topSelectionPoint() const { return TopSelectionPoint; }
  int bottomSelectionPoint() const { return BottomSelectionPoint; }

  Q_INVOKABLE void FillTable();
  // KeyCode 67 with Shift 2 (Ctrl+C): the selected cells to the clipboard.
  Q_INVOKABLE void Form_KeyDown(int keyCode, int shift);
  // One double-click of the range selection.
  Q_INVOKABLE void grd_table_DblClick();
  // Centres the table on the chart cursor (the arguments are not used).
  Q_INVOKABLE void scd_Centre_MouseUp(int button, int shift, int x, int y);

  // A selected range that the grid does not show marked is paged into view;
  // false when no range is selected.
  bool ShowSelectedRange();

  // Grid events.
  void grd_table_Click();
  void grd_table_MouseMove(int button, int shift, double x, double y);
  void grd_table_KeyDown(int keyCode, int shift);
  void VScroll1_Change();
  void VScroll1_KeyDown(int keyCode, int shift);
  // Window events.
  void Form_Resize();
  void Form_Deactivate();
  void Form_Unload();
  // The two transfer buttons.
  void ssr_copyClip_Click();
  void ssr_ExcelDump_Click();

  TableGrid* grd_table() const { return grid_; }
  QScrollBar* VScroll1() const { return scroll_; }
  RibbonButton* scd_Centre() const { return centre_; }
  RibbonButton* ssr_ExcelDump() const { return excel_; }
  RibbonButton* ssr_copyClip() const { return copy_; }
  QFrame* Picture1() const { return picture1_; }
  QFrame* pct_ExcelButton() const { return pctExcel_; }
  QFrame* pct_CopyClip() const { return pctCopy_; }

  // Private state, readable for the window's tests.
  std::int16_t PaneIdx() const { return PaneIdx_; }
  std::int16_t ChanIdx() const { return ChanIdx_; }
  std::int16_t SeriesIdx() const { return SeriesIdx_; }
  std::int32_t StartPoint() const { return StartPoint_; }
  int VisibleRows() const { return VisibleRows_; }
  bool TableBusy() const { return TableBusy_; }
  bool SelectTop() const { return SelectTop_; }
  std::int32_t TransferRow() const { return TransferRow_; }
  std::int32_t TransferEndPoint() const { return TransferEndPoint_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void createControls();
  QWidget* chartWindow() const;
  const DataLog* log() const;
  // Writes the rows from StartPoint - 10 (aligned); the last row written.
  int writeGridRows(const RowModel& model);
  void sizeAgainstChart();
  // Column widths: equal shares of the grid while every column's texts fit
  // its share, else each column at least as wide as its texts.
  void fitColumns();
  void markSelection();
  // The rows the user marked on the grid become the selected range.
  void takeMarkedRows();
  bool hasSelectedRange() const { return TopSelectionPoint != 0 && BottomSelectionPoint != 0; }
  // True when a row of the selected range shows marked in the grid's view.
  bool selectedRangeShown() const;
  // A selected range that no row in view shows is paged into view (and
  // marked) before anything uses it; true when the table had to page.
  bool bringSelectedRangeIntoView();
  void centreScrollBar(std::int32_t n);
  // The wheel and the paging keys move the table through its scroll bar, as
  // the scroll bar's own moves do: the fill follows, the chart's cursor and
  // the selected range stay. False for any other key or wheel.
  bool pageByKey(const QKeyEvent* k);
  bool pageByWheel(const QWheelEvent* w);
  // The rows the grid shows wholly, as the table counts them (1 = first
  // data row); {1, 0} when none.
  std::pair<int, int> shownRows() const;
  // The view moves `rows` rows down (up when negative) from the first row
  // it shows.
  void moveViewBy(std::int64_t rows);
  // The scroll bar to `value`; the grid shows its fill from the first row.
  void scrollTo(int value);
  void copySelectedCells();
  void runTransfer(SpreadsheetLink& link, const RowModel& model, std::int32_t start);
  void endTransfer();
  void transferFailed(int error);
  void couldNotLaunch(const QString& workbook);
  void noWorkbookFolder(const SpreadsheetLink& sheet);

  TableGrid* grid_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QFrame* picture1_ = nullptr;
  QFrame* pctExcel_ = nullptr;
  QFrame* pctCopy_ = nullptr;
  RibbonButton* centre_ = nullptr;
  RibbonButton* excel_ = nullptr;
  RibbonButton* copy_ = nullptr;

  std::int16_t PaneIdx_ = 0, ChanIdx_ = 0, SeriesIdx_ = 0;
  std::int32_t StartPoint_ = 0;
  bool FirstFill_ = true;
  bool TableBusy_ = false;
  bool ScrollFilling_ = false;
  int VisibleRows_ = 0;
  bool SelectTop_ = true;
  bool ClickPending_ = false;
  double LastMouseX_ = 0, LastMouseY_ = 0;
  std::int32_t TransferEndPoint_ = 0;
  std::int32_t TransferRow_ = 0;
  bool transferRunning_ = false;
  bool unloaded_ = false;
  std::vector<int> columnNeed_;  // the least width of each column (its texts whole)
  int wheelRest_ = 0;            // wheel turn not yet a whole step, in eighths of a degree
};

// The box of an output that relies on a first pane without readings
// (FirstPaneHoldsNoReadings): `doing` is "export", "copy", "transfer" or
// "print".
void SayNoFirstPaneReadings(const QString& doing);

}  // namespace zurozi
