#pragma once
// ChartControl: the one chart widget of the program. Charts are driven through
// plain properties (subsets of points on stacked Y axes, colours, titles,
// legend lines, the data cursor) and the action property PEactions; the
// picture follows the settings when the chart is re-initialised
// (PEactions = REINITIALIZE_RESETIMAGE or RESET_IMAGE).
//
// Conventions:
// - Subsets are numbered from 0; each holds its own number of points.
//   Writing a point at or beyond a subset's count grows that subset.
// - Unwritten points and points whose Y value is the null value are gaps.
// - X values are day numbers (days since 1899-12-30, wall clock) when
//   DateTimeMode is 1; the axis shows them without any time-zone shift.
// - Axis-bound settings (YAxisLabel, YAxisColor, the Y scale settings) apply
//   to the WorkingAxis. Axis 0 is the top pane. MultiAxesSubsets(a) tells
//   how many consecutive subsets axis a carries.
// - Colours are QColors; charts take them from PaletteColor().
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "platform/chartmodel.h"

class QCustomPlot;
class QCPAxisRect;
class QCPItemTracer;
class QCPItemText;
class QCPLayer;
class QCPLayoutGrid;
class QCPLegend;
class QCPMarginGroup;
class QCPPainter;
class QCPTextElement;
class QDialog;
class QIODevice;
class QMouseEvent;
class QPrinter;
class QRubberBand;

namespace zurozi {

// Every setting and every point of one chart; copyable, so that a second
// view (the full-screen view) can show the same chart.
struct ChartState {
  std::vector<ChartSubset> subsets;
  std::vector<ChartAxisSettings> axes{ChartAxisSettings{}};
  std::vector<int> subsetsToLegend;  // empty: every subset; [0] == -1: none
  std::vector<ChartAnnotationLine> annotations;
  std::vector<ChartVerticalLine> verticalLines;
  QString mainTitle, subTitle, xAxisLabel;
  int workingAxis = 0;
  double nullValue = DefaultNullDataValue;
  int scaleControlX = MSC_AUTO;
  double manualMinX = 0.0, manualMaxX = 1.0;
  double zoomMinX = 0.0, zoomMaxX = 0.0, zoomMinY = 0.0, zoomMaxY = 0.0;
  bool autoScaleData = true;
  int dateTimeMode = 0;
  bool usingXDataII = false;
  bool subsetByPoint = false;
  int plottingMethod = PM_LINE, plottingMethodII = PM_LINE;
  bool markDataPoints = false;
  int pointSize = 1, minimumPointSize = 0, maximumPointSize = 0;
  int gridLineControl = GLC_BOTH;
  int dataShadows = 0;
  int multiAxesSeparators = 1;
  int fontSize = 1;  // 0 large, 1 medium, 2 small
  int showXAxis = 0;  // 0 shown, 3 hidden
  QColor graphBackColor{255, 255, 255}, graphForeColor{0, 0, 0};
  QColor deskColor{192, 192, 192}, shadowColor{128, 128, 128};
  QColor textColor{0, 0, 0}, xAxisColor{0, 0, 0};
  int cursorMode = CM_NOCURSOR, cursorPromptStyle = 0;
  bool mouseCursorControl = false;
  int cursorSubset = 0, cursorPoint = 0;
  int allowZooming = AZ_NONE, zoomInterfaceOnly = 0;
  bool allowDataHotSpots = false;
  bool showAnnotations = true, allowAnnotationControl = false;
};

class ChartControl : public QWidget {
  Q_OBJECT
 public:
  explicit ChartControl(QWidget* parent = nullptr);
  ~ChartControl() override;

  // --- subsets and points
  void setSubsets(int n);
  int subsets() const { return int(s_.subsets.size()); }
  void setPoints(int n);  // every subset's point count
  int points() const;     // point count of subset 0
  void setSubsetPoints(int subset, int n);
  int subsetPoints(int subset) const;
  // Point setters return false (and change nothing) for a subset that does
  // not exist or a negative point index.
  bool setYData(int subset, int point, double value);
  double yData(int subset, int point) const;  // null value when unset
  bool setXData(int subset, int point, double x);
  double xData(int subset, int point) const;
  bool setXDataII(int subset, int point, double day) { return setXData(subset, point, day); }
  double xDataII(int subset, int point) const { return xData(subset, point); }
  bool setPointColors(int subset, int point, const QColor& c);
  QColor pointColors(int subset, int point) const;  // the subset colour when unset
  void setNullDataValueY(double v) { s_.nullValue = v; }
  double nullDataValueY() const { return s_.nullValue; }

  // Cursor stops. By default the data cursor stops on every point that
  // holds a value and shows that point. A point may instead carry a sample
  // of its own for the cursor (a chart that draws thinned points shows the
  // real readings there), or none (a null y value): the cursor then passes
  // over it. Moving the cursor by code onto a point without a stop takes it
  // to the next stop (or, when there is none after it, the one before).
  bool setCursorStop(int subset, int point, double x, double y);
  bool isCursorStop(int subset, int point) const;
  // The stop's x and y; the point's own x where it has no sample of its own
  // or no stop, the null value for y where it has no stop.
  double stopXData(int subset, int point) const;
  double stopYData(int subset, int point) const;
  // The next stop from `from` (excluded) in direction step (+1, -1); -1 when none.
  int nextCursorStop(int subset, int from, int step) const;
  // The point itself when it is a stop, else the next stop after it, else the
  // last one before it; the point when the subset has no stop at all.
  int stopAtOrNear(int subset, int point) const;
  // The stop of subset `to` whose x lies nearest that of point `point` of
  // subset `from`.
  int pointAtSameX(int from, int point, int to) const;

  // --- subset look
  void setSubsetColors(int subset, const QColor& c);
  QColor subsetColors(int subset) const;
  void setSubsetLineTypes(int subset, int type);
  int subsetLineTypes(int subset) const;
  void setSubsetPointTypes(int subset, int type);
  int subsetPointTypes(int subset) const;
  void setSubsetLabels(int subset, const QString& label);
  QString subsetLabels(int subset) const;
  void setSubsetsToLegend(int index, int subset);
  int subsetsToLegend(int index) const;
  void setMultiAxesSubsets(int axis, int count);
  int multiAxesSubsets(int axis) const;
  void setPlottingMethod(int m) { s_.plottingMethod = m; }
  int plottingMethod() const { return s_.plottingMethod; }
  void setPlottingMethodII(int m) { s_.plottingMethodII = m; }
  int plottingMethodII() const { return s_.plottingMethodII; }
  void setMarkDataPoints(bool on) { s_.markDataPoints = on; }
  bool markDataPoints() const { return s_.markDataPoints; }
  void setPointSize(int v) { s_.pointSize = v; }
  int pointSize() const { return s_.pointSize; }
  void setMinimumPointSize(int v) { s_.minimumPointSize = v; }
  void setMaximumPointSize(int v) { s_.maximumPointSize = v; }

  // --- titles
  void setMainTitle(const QString& t) { s_.mainTitle = t; }
  QString mainTitle() const { return s_.mainTitle; }
  void setSubTitle(const QString& t) { s_.subTitle = t; }
  QString subTitle() const { return s_.subTitle; }
  void setXAxisLabel(const QString& t) { s_.xAxisLabel = t; }
  QString xAxisLabel() const { return s_.xAxisLabel; }

  // --- Y axes (the working axis)
  void setWorkingAxis(int axis);
  int workingAxis() const { return s_.workingAxis; }
  void setYAxisLabel(const QString& t) { axis().label = t; }
  QString yAxisLabel() const { return axis().label; }
  void setYAxisColor(const QColor& c) { axis().color = c; }
  QColor yAxisColor() const { return axis().color; }
  void setManualScaleControlY(int v) { axis().scaleControl = v; }
  int manualScaleControlY() const { return axis().scaleControl; }
  void setManualMinY(double v) { axis().manualMin = v; }
  double manualMinY() const { return axis().manualMin; }
  void setManualMaxY(double v) { axis().manualMax = v; }
  double manualMaxY() const { return axis().manualMax; }
  void setYAxisScaleControl(int v) { axis().scaleType = v; }
  int yAxisScaleControl() const { return axis().scaleType; }
  void setMultiAxesSeparators(int v) { s_.multiAxesSeparators = v; }

  // --- X axis
  void setManualScaleControlX(int v) { s_.scaleControlX = v; }
  int manualScaleControlX() const { return s_.scaleControlX; }
  void setManualMinX(double v) { s_.manualMinX = v; }
  double manualMinX() const { return s_.manualMinX; }
  void setManualMaxX(double v) { s_.manualMaxX = v; }
  double manualMaxX() const { return s_.manualMaxX; }
  void setAutoScaleData(bool on) { s_.autoScaleData = on; }
  bool autoScaleData() const { return s_.autoScaleData; }
  void setDateTimeMode(int m) { s_.dateTimeMode = m; }
  int dateTimeMode() const { return s_.dateTimeMode; }
  void setUsingXDataII(bool on) { s_.usingXDataII = on; }
  void setSubsetByPoint(bool on) { s_.subsetByPoint = on; }
  void setShowXAxis(int v) { s_.showXAxis = v; }
  void setXAxisColor(const QColor& c) { s_.xAxisColor = c; }

  // --- look of the whole chart
  void setGraphBackColor(const QColor& c) { s_.graphBackColor = c; }
  QColor graphBackColor() const { return s_.graphBackColor; }
  void setGraphForeColor(const QColor& c) { s_.graphForeColor = c; }
  void setDeskColor(const QColor& c) { s_.deskColor = c; }
  void setShadowColor(const QColor& c) { s_.shadowColor = c; }
  void setTextColor(const QColor& c) { s_.textColor = c; }
  void setGridLineControl(int v) { s_.gridLineControl = v; }
  void setDataShadows(int v) { s_.dataShadows = v; }
  void setFontSize(int v) { s_.fontSize = v; }

  // --- data cursor
  void setCursorMode(int m) { s_.cursorMode = m; }
  int cursorMode() const { return s_.cursorMode; }
  void setCursorPromptStyle(int v) { s_.cursorPromptStyle = v; }
  void setMouseCursorControl(bool on) { s_.mouseCursorControl = on; }
  // Moving the cursor by code raises CursorMoved, as a move by the user does.
  void setCursorSubset(int subset);
  int cursorSubset() const { return s_.cursorSubset; }
  void setCursorPoint(int point);
  int cursorPoint() const { return s_.cursorPoint; }
  // Both at once, with one CursorMoved.
  void setCursor(int subset, int point);
  // The cursor label as shown ("" when the cursor is hidden).
  QString cursorPromptText() const;

  // --- dragging a range (the zoom box)
  void setAllowZooming(int v) { s_.allowZooming = v; }
  int allowZooming() const { return s_.allowZooming; }
  // 1: a dragged range is only reported (ZoomIn); 0: the chart also zooms.
  void setZoomInterfaceOnly(int v) { s_.zoomInterfaceOnly = v; }
  void setZoomMinX(double v) { s_.zoomMinX = v; }
  double zoomMinX() const { return s_.zoomMinX; }
  void setZoomMaxX(double v) { s_.zoomMaxX = v; }
  double zoomMaxX() const { return s_.zoomMaxX; }
  double zoomMinY() const { return s_.zoomMinY; }
  double zoomMaxY() const { return s_.zoomMaxY; }
  void setAllowDataHotSpots(bool on) { s_.allowDataHotSpots = on; }

  // --- vertical lines across the panes (drawn at the next re-initialisation)
  void setVerticalLines(std::vector<ChartVerticalLine> lines) { s_.verticalLines = std::move(lines); }
  const std::vector<ChartVerticalLine>& verticalLines() const { return s_.verticalLines; }

  // --- legend annotation lines (after the subset entries, same row)
  // The legend back to its start: every subset listed, no annotation line.
  void resetLegend();
  void setShowAnnotations(bool on) { s_.showAnnotations = on; }
  bool showAnnotations() const { return s_.showAnnotations; }
  void setAllowAnnotationControl(bool on) { s_.allowAnnotationControl = on; }
  void setLegendAnnotationText(int line, const QString& t);
  QString legendAnnotationText(int line) const;
  void setLegendAnnotationColor(int line, const QColor& c);
  QColor legendAnnotationColor(int line) const;
  void setLegendAnnotationType(int line, int type);
  int legendAnnotationType(int line) const;
  void setLegendAnnotationAxis(int line, int axis);
  int legendAnnotationAxis(int line) const;
  // The texts of the legend as last drawn (subset labels, then annotation
  // lines); the annotation properties reach the picture at the next
  // re-initialisation.
  QStringList shownLegendTexts() const;

  // --- actions (ChartAction numbers); unknown numbers do nothing
  void setPEactions(int action);

  // --- pictures
  QImage renderImage(int width = 0, int height = 0);  // 0: widget size
  void copyToClipboard();
  // The chart laid out at width x height pixels (0: the control's size),
  // without the cursor label. format: "png", "jpg", "bmp", or "pdf" (one page
  // of the chart's size at the screen's resolution). The file is written
  // beside the target and put in its place only when whole; on failure an
  // existing file stays as it was and `error` gets the reason.
  bool exportToFile(const QString& path, const QString& format, int width = 0, int height = 0,
                    QString* error = nullptr);
  // The chart laid out for the printable area of the page and drawn at the
  // printer's resolution, without the cursor label. False (after saying why)
  // when the printout did not reach its printer or file whole.
  bool printTo(QPrinter& printer);

  // --- what the picture shows after the last re-initialisation
  int axisCount() const;
  // With panes kept readable, every pane's plotting area keeps the least
  // height its tick labels and axis title need, however small the chart:
  // the window then gives the chart minimumContentHeight(). Off by default
  // (the panes share what room there is).
  void setKeepPanesReadable(bool on) { keepPanesReadable_ = on; }
  // The least height at which every row (titles, legend, each pane with its
  // tick labels and axis title, the time axis) keeps its own room.
  int minimumContentHeight() const;
  // The least widths of the titles and the legend's row (clear of the corner
  // kept free, on both sides of the centred titles), and of the time axis
  // with its labels.
  int minimumHeaderWidth() const;
  // Width kept free at the top right corner, beside the titles and the
  // legend's row, for controls the window lays over the chart there (none
  // by default). A picture exported or printed has no such controls and
  // gives the legend the whole row.
  void setCornerReserve(int pixels);
  int minimumTimeAxisWidth() const;
  QRect paneRect(int axis) const;  // plotting area of an axis, widget pixels
  // Where the title and the subtitle are drawn, widget pixels: the row each
  // takes and, across it, the width of its text (centred); empty when it is
  // not shown.
  QRect titleArea() const;
  QRect subtitleArea() const;
  double visibleMinX() const;
  double visibleMaxX() const;
  double visibleMinY(int axis) const;
  double visibleMaxY(int axis) const;
  QStringList xTickLabels() const;
  QPoint pointPosition(int subset, int point) const;  // widget pixels
  QCustomPlot* plot() const { return plot_; }

  const ChartState& state() const { return s_; }
  void setState(const ChartState& s);

  // Modal dialogs of the actions run through this function (tests script
  // them); by default it calls QDialog::exec().
  using DialogRunner = std::function<int(QDialog&)>;
  static void setDialogRunner(DialogRunner runner);
  static int runDialog(QDialog& dlg);

 signals:
  void CursorMoved();
  void ZoomIn();   // a range was dragged: ZoomMinX/ZoomMaxX (ZoomMinY/ZoomMaxY)
  void ZoomOut();  // the user asked to undo a zoom (Backspace in the chart)
  void DataHotSpot(int dblClk, int subset, int point);
  void SubsetHotSpot(int dblClk, int subset);
  // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt;
  // x, y: pixels in the chart (compare with width() and height()).
  void MouseMove(int button, int shift, int x, int y);
  void MouseDown(int button, int shift, int x, int y);
  void MouseUp(int button, int shift, int x, int y);
  void DblClick();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  ChartAxisSettings& axis();
  const ChartAxisSettings& axis() const;
  ChartSubset* subset(int s);
  const ChartSubset* subset(int s) const;
  void growSubset(ChartSubset& sub, int n) const;

  // chartcontrol_build.cpp
  void reinitialize();
  void buildLayout();
  void buildPanes(const std::vector<int>& axisOfSubset, int axes);
  void buildLegend();
  void arrangeRows();
  void applyRanges(const std::vector<int>& axisOfSubset);
  std::vector<int> subsetAxes(int* axes) const;
  QFont chartFont(double scale) const;
  double screenDpi() const;
  void replotNow(bool repaintNow = true);
  bool hasRoom() const;
  bool ticksStale() const;
  int minimumPaneHeight(const QString& yLabel) const;
  // Room left of a pane for its value labels and upright axis title.
  int valueAxisWidth() const;
  // The legend's right end: kept clear of the corner controls (on screen) or
  // in line with the panes (exported, printed).
  void keepLegendClearOfCorner(bool onScreen);

  // chartcontrol_input.cpp
  void onMousePress(QMouseEvent* e);
  void onMouseMove(QMouseEvent* e);
  void onMouseRelease(QMouseEvent* e);
  void onMouseDoubleClick(QMouseEvent* e);
  bool nearestPoint(const QPoint& pos, int* subset, int* point) const;
  int legendSubsetAt(const QPoint& pos) const;
  void finishDrag(const QPoint& end);
  bool moveCursorTo(int subset, int point);
  int stepCursor(int from, int step) const;
  void updateCursorItems();

  // chartcontrol_actions.cpp
  void launchMaximize();
  void launchCustomize();
  void launchExport();
  void launchPrint();
  // Draws the chart laid out at `layout` (chart pixels) onto a painter that
  // maps one chart pixel to `scale` device pixels; no cursor label.
  void renderFor(QCPPainter& painter, const QSize& layout, double scale);
  bool exportPdf(QIODevice& device, int width, int height);

  ChartState s_;
  QCustomPlot* plot_ = nullptr;
  QCPTextElement* title_ = nullptr;
  QCPTextElement* subtitle_ = nullptr;
  QCPLegend* legend_ = nullptr;
  QCPLayoutGrid* panes_ = nullptr;
  QCPMarginGroup* margins_ = nullptr;
  int cornerReserve_ = 0;
  bool keepPanesReadable_ = false;
  QCPLayer* cursorLayer_ = nullptr;
  QCPItemTracer* cursorMark_ = nullptr;
  QCPItemText* cursorPrompt_ = nullptr;
  std::vector<QCPAxisRect*> rects_;
  std::vector<int> axisOfSubset_;
  QRubberBand* band_ = nullptr;
  QPoint pressPos_;
  int pressButton_ = 0;
  bool dragging_ = false;
};

}  // namespace zurozi
