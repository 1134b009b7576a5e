#pragma once
// A strip chart of the real-time monitor: the last 30 readings of one
// quantity (level or range, velocity, temperature) over the five minutes up
// to the newest. The main view carries titles, a data cursor and the panel
// of current values; small views show the line alone. Double-clicking a
// small view swaps it with the main view.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;
class QFrame;

namespace zurozi {

class ChartControl;
class frm_DataPackRT;

class frm_RealTime : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PointCount = 30;
  static constexpr double NoValue = -9999.0;
  static constexpr float AutoMinimum = -99999.0f;

  explicit frm_RealTime(QWidget* parent = nullptr);

  // Public members the owner sets and reads.
  QPointer<frm_DataPackRT> MyRTMaster;
  QString MyLeftAxisLabel;
  std::int16_t Measure = 1;
  std::int16_t Unit = 0;
  std::int16_t LastUnits = 0;
  float LastData = 0.0f;
  float MyMinimum = AutoMinimum;
  float MyMaximum = AutoMinimum;
  float MyMinScaleSpan = 0.0f;
  std::int32_t Site = 0;
  QString UnitsLabel;
  QString MeasureLabel;
  QString MyMainTitle;
  QString MySubTitle;
  std::int16_t MyGraphColor = 11;
  bool SmallView = true;

  ChartControl* RTGraph() const { return graph_; }
  QFrame* ssp_RTvalues() const { return values_; }
  QLabel* lbl_RTlevel() const { return valueLabels_[0]; }
  QLabel* lbl_RTvelocity() const { return valueLabels_[1]; }
  QLabel* lbl_RTtemp() const { return valueLabels_[2]; }
  QLabel* unitLabel(int row) const { return unitLabels_[row]; }

  // Point operations.
  Q_INVOKABLE void ClearGraph();
  Q_INVOKABLE void IniGraph(double cnt);
  Q_INVOKABLE void LoadNowPoint(double datapnt);
  Q_INVOKABLE void LoadLastPoint();
  Q_INVOKABLE void Update();
  Q_INVOKABLE void Form_Load();
  Q_INVOKABLE void Form_Resize();
  Q_INVOKABLE void Task_LinkNotify(int index) {}

  // The chart's events.
  void RTGraph_DblClick();
  void RTGraph_MouseMove(int button, int shift, int x, int y);

  float yData(int i) const;
  double xData(int i) const;
  // Point i repeats the one before it because no reading came.
  bool repeated(int i) const { return repeated_[std::size_t(i)]; }
  // The time of the last reading while the newest point is a repeat, else
  // 0 (a day number).
  double silentSince() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void shift();
  // The five minutes that end at `end` (a day number).
  void setXWindow(double end);
  void redraw();
  void applyColours();
  void markRepeats();

  ChartControl* graph_ = nullptr;
  QFrame* values_ = nullptr;
  QLabel* captions_[3] = {};
  QLabel* valueLabels_[3] = {};
  QLabel* unitLabels_[3] = {};
  bool tipShown_ = false;
  std::array<bool, PointCount> repeated_{};
  double lastReading_ = 0.0;
};

}  // namespace zurozi
