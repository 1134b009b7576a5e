/*
 * Turns a flow total into legend text, showing fewer decimals as the total grows.
 */
#include "graph/viewtotal.h"

#include <QLocale>
#include <cmath>

namespace zurozi {

QString FormatViewTotal(double t) {
  if (t < 10.0) {
    QString s = QString::number(t, 'f', 3);
    // Only one trailing zero is dropped: 2.500 becomes "2.50", while 2.345 stays as it is.
    if (s.endsWith(QLatin1Char('0'))) s.chop(1);
    return s;
  }
  if (t < 100.0) return QString::number(t, 'f', 2);
  if (t < 1000.0) return QString::number(t, 'f', 1);
  QLocale c(QLocale::C);
  c.setNumberOptions(QLocale::DefaultNumberOptions);
  return c.toString(std::round(t), 'f', 0);
}

}  // namespace zurozi
