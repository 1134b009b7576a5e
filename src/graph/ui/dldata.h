#pragma once
// The chart window of one open data log (an MDI child of the main window).
// A producer fills a slot of DataLogs(), creates the window with
// NewChartWindow(slot), sets its caption and starts tmr_BuildGraph(); the
// first tick builds the whole chart from the slot and shows the window.
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graph/pointloader.h"
#include "graph/zoomview.h"

class QFrame;
class QScrollBar;
class QTimer;

namespace zurozi {

class ChartControl;
class RibbonButton;

class DLdata : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Myidx READ myidx)
  Q_PROPERTY(int Zoom READ zoom)
  Q_PROPERTY(bool IsGraph READ isGraph)
 public:
  explicit DLdata(QWidget* parent = nullptr);
  ~DLdata() override;

  static constexpr const char* DesignCaption = "Data Logging data screen";

  // The window's log slot: 0 until a creator sets it, -1 for a chart without a log.
  std::int16_t Myidx = 0;
  // Zoom level; 0 is the full view.
  std::int16_t Zoom = 0;
  bool TableUp = false;          // a table window is open for this chart
  QPointer<QWidget> TableOBJ;    // that table window
  bool IsGraph = true;
  bool SilentClose = false;      // closing answers the save question with No
  bool FirstView = true;         // the next normal-state resize applies the initial size
  double GraphMinTime = 0.0;     // earliest and latest plotted date of the log
  double GraphMaxTime = 0.0;

  ChartControl* dlgraph() const { return dlgraph_; }
  QTimer* tmr_BuildGraph() const { return tmr_BuildGraph_; }
  QScrollBar* HScroll1() const { return HScroll1_; }
  QFrame* Picture1() const { return Picture1_; }
  QFrame* Picture2() const { return Picture2_; }
  QFrame* Picture3() const { return Picture3_; }
  RibbonButton* srb_zoomundo() const { return srb_zoomundo_; }
  RibbonButton* srb_zoomout() const { return srb_zoomout_; }
  RibbonButton* srb_zoomin() const { return srb_zoomin_; }
  RibbonButton* srb_max() const { return srb_max_; }
  RibbonButton* srb_centreMe() const { return srb_centreMe_; }

  int myidx() const { return Myidx; }
  int zoom() const { return Zoom; }
  bool isGraph() const { return IsGraph; }

  // The chart build (the build timer's tick); does nothing while a build runs.
  void tmr_BuildGraph_Timer();
  bool BuildInProgress() const { return BuildInProgress_; }
  int BuildErrorCount() const { return BuildErrorCount_; }
  std::int16_t LegendLineCount() const { return LegendLineCount_; }
  // Flow total of pane p, series s over the plotted samples.
  double ViewTotal(int p, int s) const;

  // The "Total: " legend line of a one-pane flow log; "-1" for other logs.
  QString UpdateViewTotal(bool showit);

  // Layout of the controls; applies the initial size on the first resize in
  // the normal window state.
  void Form_Resize();
  void KeepChartReadable();
  void Form_Click();
  // KeyCode 67 with Shift 2 (Ctrl+C): the chart picture to the clipboard.
  void Form_KeyDown(int keyCode, int shift);
  // "+" zoom in, "-" zoom out, Enter full-screen chart, Esc full zoom out.
  void Form_KeyPress(int keyAscii);
  // The save question; cancel keeps the window.
  void Form_QueryUnload(bool& cancel);
  // Frees the slot and closes the table window.
  void Form_Unload();

  // Zoom levels. ZoomIn: a quarter of the current width around the chart
  // cursor; extZoomIn: the dates given (day numbers, or QDateTime/day-number
  // variants), in either order; ZoomOut: one level back, level 0 rebuilt by
  // the build timer. Zooming in is refused while the chart build runs.
  void ZoomIn();
  Q_INVOKABLE void extZoomIn(double lowdate, double highdate);
  Q_INVOKABLE void extZoomIn(const QVariant& lowdate, const QVariant& highdate);
  void ZoomOut();
  // Redraws the current zoom level: 0 when drawn; -1 (the chart, scroll bar
  // and buttons left as they were) when the level cannot be drawn.
  Q_INVOKABLE std::int16_t DoZoom();
  // Titles edited in the chart's customize dialog go back into the log.
  Q_INVOKABLE void Set_Customs();
  // Date range of zoom level n (1..Zoom): start (earlier) and end.
  double ZoomLow(int level) const;
  double ZoomHigh(int level) const;
  int ZoomStackDepth() const { return int(ZoomStack_.size()) - 1; }

  // The scroll bar moved: the current level keeps its width around the new centre.
  void HScroll1_Change();

  // Chart events.
  void dlgraph_ZoomIn();
  void dlgraph_ZoomOut();
  void dlgraph_CursorMoved();
  void dlgraph_MouseMove(int button, int shift, int x, int y);
  void dlgraph_MouseUp(int button, int shift, int x, int y);
  void dlgraph_DataHotSpot(int dblClk, int subsetIndex, int pointIndex);
  void dlgraph_SubsetHotSpot(int dblClk, int subsetIndex);
  void srb_centreMe_Click();
  // Region of the chart under the mouse (see graph/hotregion.h).
  std::int16_t HotRegion() const { return HotRegion_; }

  // How the save question saves: the file commands' SaveLog(idx, op) unless
  // replaced; nonzero when the log was saved.
  static std::function<std::int16_t(std::int16_t, std::int16_t)> SaveLog;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum class Flow { Go, LeaveLoading, Abandoned };

  void createControls();
  void setBusy(bool busy);
  // build stages
  Flow BuildSetUp(DataLog& log);
  Flow SetUpTriple(DataLog& log, bool hc);
  Flow SetUpPanes(DataLog& log, bool hc);
  Flow LoadPoints(const DataLog& log, bool skip);
  Flow FinishAxes(const DataLog& log);
  void FinishLegend();
  void WritePoints();
  // Writes each subset's points (a subset past `points` gets none) with
  // their colours and cursor stops.
  void WriteSubsetPoints(const std::vector<std::vector<LoadedPoint>>& points);
  // Counts a failed step of the build and reports the 1st, 10th and 20th;
  // the 10th leaves the point loading, the 20th abandons the log and closes
  // the window (Abandoned: the build ends at once, also when the window was
  // closed while a message was shown).
  Flow Fail(int number);
  QString PlotName() const;
  // zoomed redraw
  void PushLevel(double high, double low);
  void ZoomInDone();
  bool ZoomAxes(const DataLog& log, const ZoomedView& v, std::vector<std::pair<double, double>>& yRanges) const;
  void WriteZoomPoints(const ZoomedView& v);
  void PlaceCursor(std::int32_t index);
  // The reading under the chart cursor (its subset and date), kept through a
  // rebuild of the full view; nothing when the chart shows no points yet.
  struct CursorReading {
    int Subset = 0;
    double Date = 0.0;
  };
  std::optional<CursorReading> ReadCursor() const;
  // The point of the loaded points that shows that reading, or the nearest
  // one shown; -1 when the subset has none.
  static std::int32_t CursorPointFor(const std::vector<std::vector<LoadedPoint>>& points, const CursorReading& r);
  // the full view's loaded points, kept for the way back from a zoom
  void KeepFullView(const DataLog& log);
  bool ReuseFullView(const DataLog& log);
  void CopyFullView(bool keep);
  // renaming
  bool RenameRegion(DataLog& log, std::int16_t region);
  void SetHotPointer(bool on);

  ChartControl* dlgraph_ = nullptr;
  QTimer* tmr_BuildGraph_ = nullptr;
  QScrollBar* HScroll1_ = nullptr;
  QFrame* Picture1_ = nullptr;
  QFrame* Picture2_ = nullptr;
  QFrame* Picture3_ = nullptr;
  RibbonButton* srb_zoomundo_ = nullptr;
  RibbonButton* srb_zoomout_ = nullptr;
  RibbonButton* srb_zoomin_ = nullptr;
  RibbonButton* srb_max_ = nullptr;
  RibbonButton* srb_centreMe_ = nullptr;
  RibbonButton* SSRibbon2_ = nullptr;

  bool BuildInProgress_ = false;
  bool triple_ = false;          // the chart is a minimum/average/maximum triple
  bool PanInProgress_ = false;
  bool CursorGuard_ = false;
  std::int32_t LastCursorPoint_ = 0;
  int LastCursorSubset_ = 0;  // the subset LastCursorPoint_ counts in
  std::int16_t HotRegion_ = 0;
  ZoomedView view_;  // working tables of the zoomed redraw, kept for their capacity
  bool unloaded_ = false;
  int BuildErrorCount_ = 0;
  std::int16_t LegendLineCount_ = 0;
  // Zoom ranges per level: [level] = {unused, end, start}.
  std::vector<std::array<double, 3>> ZoomStack_;
  // The build's subset of pane p, series s; -1 when not drawn.
  PaneSeriesTable<int> subsetOf_{};
  // The chart points loaded, per subset, until they are written.
  std::vector<std::vector<LoadedPoint>> loaded_;
  // What the point loading gathered, for the axis ranges.
  PaneSeriesTable<float> runMax_{}, runMin_{};
  PaneSeriesTable<std::int32_t> plotIndex_{};
  bool hasNegative_ = false;
  EventsSeen seen_;
  PaneSeriesTable<double> viewTotal_{}, totalLastTime_{};
  PaneSeriesTable<float> totalLastValue_{};
  // The last full view's loading (its points and what it gathered), kept
  // while the log it came from stays the same: building the full view again
  // (a zoom-out back to it) takes it instead of walking every sample.
  struct FullViewLoad {
    bool Valid = false;
    std::uint64_t Fingerprint = 0;  // of the log and the set-up it was loaded from
    std::vector<std::vector<LoadedPoint>> Points;
    PaneSeriesTable<float> RunMax{}, RunMin{};
    PaneSeriesTable<std::int32_t> PlotIndex{};
    bool HasNegative = false;
    EventsSeen Seen;
    double MinTime = 0.0, MaxTime = 0.0;
    PaneSeriesTable<double> ViewTotal{}, TotalLastTime{};
    PaneSeriesTable<float> TotalLastValue{};
  } fullView_;
};

// Creation protocol, window side: a new loaded chart window as an MDI child of
// the main window (hidden until its build shows it), Myidx := slot, Zoom := 0.
DLdata* NewChartWindow(std::int16_t slot);

}  // namespace zurozi
