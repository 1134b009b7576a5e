#include "core/daynumber.h"

#include <cmath>

namespace zurozi {
namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kEpochJulian = 2415019;  // Julian day of 1899-12-30
}  // namespace

double toDayNumber(const QDate& d, const QTime& t) {
  const double whole = double(d.toJulianDay() - kEpochJulian);
  const double frac = t.isValid() ? double(t.msecsSinceStartOfDay()) / kMsPerDay : 0.0;
  // Before the epoch the whole part counts down while the time still counts up:
  // -1.25 is 1899-12-29 06:00.
  return whole >= 0 ? whole + frac : whole - frac;
}

double toDayNumber(const QDateTime& dt) { return toDayNumber(dt.date(), dt.time()); }

QDateTime fromDayNumber(double day) {
  double whole = std::trunc(day);
  double frac = std::fabs(day - whole);
  qint64 ms = qint64(std::llround(frac * kMsPerDay));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += day >= 0 ? 1 : -1;
  }
  const QDate date = QDate::fromJulianDay(kEpochJulian + qint64(whole));
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

}  // namespace zurozi
