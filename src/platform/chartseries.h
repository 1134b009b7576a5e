#pragma once
// Drawing of one chart subset: lines broken at null values, a colour per
// point (a line segment takes the colour of the point it runs to), point
// symbols, and min/max column thinning when far more points are visible
// than the plot has pixel columns.
#include <qcustomplot.h>

#include "platform/chartmodel.h"

namespace zurozi {

struct ChartSeriesLook {
  float nullValue = float(DefaultNullDataValue);
  int plottingMethod = PM_LINE;
  bool markPoints = false;
  double symbolSize = 6.0;
};

// Pen of a line type; symbol of a point type (shared with the legend).
QPen ChartLinePen(int lineType, const QColor& c);
void DrawChartSymbol(QCPPainter* p, const QPointF& at, int pointType, const QColor& c, double size);

class ChartSeriesPlottable : public QCPAbstractPlottable {
  Q_OBJECT
 public:
  // Draws subset `index` of `subsets`, looked up at every use: the control may
  // resize the list or a subset's points between two redraws.
  ChartSeriesPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis, const std::vector<ChartSubset>* subsets,
                       std::size_t index, const ChartSeriesLook& look);

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

  bool isGap(int i) const;
  void drawLegendIconAt(QCPPainter* p, const QRectF& r) const { drawLegendIcon(p, r); }
  QColor colorAt(int i) const;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  void visibleSpan(int* first, int* last) const;
  void drawThinned(QCPPainter* p, int first, int last);
  void drawAll(QCPPainter* p, int first, int last);

  const ChartSubset* d() const;
  int n() const;  // points that can be drawn

  const std::vector<ChartSubset>* all_;
  std::size_t index_;
  ChartSeriesLook look_;
  bool sorted_ = true;
};

}  // namespace zurozi
