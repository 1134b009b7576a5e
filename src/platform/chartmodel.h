#pragma once
// The data and settings a ChartControl holds between redraws. Plain values:
// the widget turns them into a picture when it is (re)initialised.
#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

namespace zurozi {

// Actions started through ChartControl::setPEactions.
enum ChartAction : int {
  REINITIALIZE_RESETIMAGE = 0,  // take over every setting and the data, redraw
  RESET_IMAGE = 2,              // redraw
  LAUNCH_MAXIMIZE = 4,          // the chart in a full-screen view
  LAUNCH_CUSTOMIZE_DIALOG = 5,  // modal dialog for titles and labels
  LAUNCH_EXPORT_DIALOG = 6,     // save the picture as an image or PDF file
  LAUNCH_PRINT_DIALOG = 8,      // print the picture
  COPY_BMP_TO_CLIPBOARD = 14,   // put the picture on the clipboard as a bitmap
};

// Point symbols of a subset (SubsetPointTypes).
enum ChartPointType : int {
  PT_PLUS = 0, PT_CROSS = 1, PT_DOT = 2, PT_DOT_SOLID = 3, PT_SQUARE = 4,
  PT_SQUARE_SOLID = 5, PT_DIAMOND = 6, PT_DIAMOND_SOLID = 7, PT_UP_TRIANGLE = 8,
  PT_UP_TRIANGLE_SOLID = 9, PT_DOWN_TRIANGLE = 10, PT_DOWN_TRIANGLE_SOLID = 11,
};

// Line styles of a subset (SubsetLineTypes).
enum ChartLineType : int {
  LT_THIN_SOLID = 0, LT_DASH = 1, LT_DOT = 2, LT_DASH_DOT = 3, LT_DASH_DOT_DOT = 4,
  LT_MEDIUM_SOLID = 5, LT_THICK_SOLID = 6,
};

// How a subset is drawn (PlottingMethod).
enum ChartPlottingMethod : int { PM_LINE = 0, PM_POINT = 1, PM_POINTS_PLUS_LINE = 8 };

// Legend annotation symbols: 0 none, 1..12 the point symbols 0..11 (1 is a
// plus), 38..44 a short line in the line styles 0..6 (38 thin solid).
enum ChartAnnotationType : int { LAT_NONE = 0, LAT_PLUS = 1, LAT_THIN_SOLID_LINE = 38 };

// Grid lines (GridLineControl).
enum ChartGridLines : int { GLC_BOTH = 0, GLC_YAXIS = 1, GLC_XAXIS = 2, GLC_NONE = 3 };

// Dragging a rectangle over the plot (AllowZooming).
enum ChartZooming : int { AZ_NONE = 0, AZ_HORIZONTAL = 1, AZ_VERTICAL = 2, AZ_BOTH = 3 };

// Scale control of an axis (ManualScaleControlX / ManualScaleControlY).
enum ChartScaleControl : int { MSC_AUTO = 0, MSC_MIN = 1, MSC_MAX = 2, MSC_MINMAX = 3 };

// The data cursor (CursorMode): 0 none; any other value a square on the point.
enum ChartCursorMode : int { CM_NOCURSOR = 0, CM_DATASQUARE = 3 };

inline constexpr double DefaultNullDataValue = -9999.0;

struct ChartSubset {
  std::vector<double> x;          // day numbers when the X axis shows dates
  std::vector<float> y;           // the null value marks a gap
  std::vector<QRgb> pointColors;  // empty, or one per point; alpha 0 = subset colour
  // The sample the data cursor shows at each point: empty, or one per point;
  // stopX NaN = the point itself; stopY the null value = no stop there.
  std::vector<double> stopX;
  std::vector<float> stopY;
  int count = 0;                  // points shown (x and y hold at least this many)
  QColor color = QColor(0, 0, 255);
  int lineType = LT_THIN_SOLID;
  int pointType = PT_DOT_SOLID;
  QString label;
  bool dataChanged = true;
};

struct ChartAxisSettings {
  QString label;
  QColor color = QColor(0, 0, 0);
  int scaleControl = MSC_AUTO;
  double manualMin = 0.0;
  double manualMax = 1.0;
  int scaleType = 1;  // 1 linear (the only kind drawn)
  int subsetCount = 0;  // MultiAxesSubsets: subsets on this axis (0: not set)
};

// A vertical line across every pane at an X value (a day number when the X
// axis shows dates), to mark a moment.
struct ChartVerticalLine {
  double x = 0.0;
  QColor color = QColor(0, 0, 0);
  int lineType = LT_DASH;
};

struct ChartAnnotationLine {
  QString text;
  QColor color = QColor(0, 0, 0);
  int type = LAT_NONE;
  int axis = 0;
};

}  // namespace zurozi
