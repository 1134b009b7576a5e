#pragma once
// One entry of the chart's one-row legend: a subset (its symbol and label)
// or an annotation line (its symbol in its colour, then its text).
#include <qcustomplot.h>

namespace zurozi {

class ChartLegendItem : public QCPAbstractLegendItem {
  Q_OBJECT
 public:
  using IconPainter = std::function<void(QCPPainter*, const QRectF&)>;
  ChartLegendItem(QCPLegend* legend, int subset, const QString& text, const QColor& textColor,
                  IconPainter icon);
  int subset() const { return subset_; }  // -1 for an annotation line
  QString text() const { return text_; }

 protected:
  void draw(QCPPainter* painter) override;
  QSize minimumOuterSizeHint() const override;

 private:
  int subset_;
  QString text_;
  QColor textColor_;
  IconPainter icon_;
};

}  // namespace zurozi
