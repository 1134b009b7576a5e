#pragma once
// The chart window of one open data log (an MDI child of the main window).
// A producer fills a slot of DataLogs(), creates the window with
// NewChartWindow(slot), sets its caption and starts tmr_BuildGraph(); the
// first tick builds the whole chart from the slot and shows the window.
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "graph/pointloader.h"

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
  void Form_Click();
  // KeyCode 67 with Shift 2 (Ctrl+C): the chart picture to the clipboard.
  void Form_KeyDown(int keyCode, int shift);
  // "+" zoom in, "-" zoom out, Enter full-screen chart, Esc full zoom out.
  void Form_KeyPress(int keyAscii);
  // The save question; cancel keeps the window.
  void Form_QueryUnload(bool& cancel);
  // Frees the slot and closes the table window.
  void Form_Unload();

  // Zoom levels.
  void ZoomIn();
  void ZoomOut();
  std::int16_t DoZoom();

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
  // Counts a failed step of the build and reports the 1st, 10th and 20th;
  // the 10th leaves the point loading, the 20th abandons the log and closes
  // the window (Abandoned: the build ends at once, also when the window was
  // closed while a message was shown).
  Flow Fail(int number);
  QString PlotName() const;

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
};

// Creation protocol, window side: a new loaded chart window as an MDI child of
// the main window (hidden until its build shows it), Myidx := slot, Zoom := 0.
DLdata* NewChartWindow(std::int16_t slot);

}  // namespace zurozi
