#pragma once
// The chart window of one open data log (an MDI child of the main window).
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QTimer;

namespace zurozi {

class ChartControl;

class DLdata : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Myidx READ myidx)
  Q_PROPERTY(int Zoom READ zoom)
  Q_PROPERTY(bool IsGraph READ isGraph)
 public:
  explicit DLdata(QWidget* parent = nullptr);
  ~DLdata() override;

  // The window's log slot: 0 until a creator sets it, -1 for a chart without a log.
  std::int16_t Myidx = 0;
  // Zoom level; 0 is the full view.
  std::int16_t Zoom = 0;
  bool TableUp = false;          // a table window is open for this chart
  QPointer<QWidget> TableOBJ;    // that table window
  bool IsGraph = true;
  bool SilentClose = false;      // closing answers the save question with No
  bool FirstView = true;         // the next normal-state resize applies the initial size

  ChartControl* dlgraph() const { return dlgraph_; }
  QTimer* tmr_BuildGraph() const { return tmr_BuildGraph_; }

  int myidx() const { return Myidx; }
  int zoom() const { return Zoom; }
  bool isGraph() const { return IsGraph; }

 private:
  ChartControl* dlgraph_ = nullptr;
  QTimer* tmr_BuildGraph_ = nullptr;
};

// Creation protocol, window side: a new loaded chart window as an MDI child of
// the main window (hidden until its build shows it), Myidx := slot, Zoom := 0.
DLdata* NewChartWindow(std::int16_t slot);

}  // namespace zurozi
