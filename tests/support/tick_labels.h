#pragma once
// Where a chart axis draws its tick labels, for tests that check labels keep
// apart.
#include <QFontMetrics>
#include <QRectF>
#include <qcustomplot.h>

#include <vector>

namespace zurozi::test {

// Tick labels of an axis, in order, as boxes where they are drawn.
inline std::vector<QRectF> TickLabelBoxes(const QCPAxis* a) {
  const QFontMetrics fm(a->tickLabelFont());
  std::vector<QRectF> out;
  const QVector<double> ticks = a->tickVector();
  const QVector<QString> labels = a->tickVectorLabels();
  for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
    if (!a->range().contains(ticks[i])) continue;
    const QSizeF size = fm.size(0, labels[i]);
    const double at = a->coordToPixel(ticks[i]);
    out.push_back(a->orientation() == Qt::Horizontal ? QRectF(at - size.width() / 2, 0, size.width(), size.height())
                                                     : QRectF(0, at - size.height() / 2, size.width(), size.height()));
  }
  return out;
}

}  // namespace zurozi::test
