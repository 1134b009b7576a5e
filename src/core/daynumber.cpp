#include "core/daynumber.h"

#include <cmath>

namespace zurozi {
namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kEpochJulian = 2415019;  // Julian day of 1899-12-30
// Day numbers strictly between these lie in years 1 to 9999 whatever the
// rounding to the second: 0001-01-01 is -693593 (the times of that day count
// down to -693594), 9999-12-31 is 2958465.
constexpr double kSafeFirstDay = -693593.0;
constexpr double kSafeLastDay = 2958465.0;
constexpr int kFirstFileYear = 1, kLastFileYear = 9999;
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
  if (!(std::fabs(day) < 1e15)) return QDateTime();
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

std::optional<double> FileDayNumber(double day) {
  if (!(day > kSafeFirstDay - 2 && day < kSafeLastDay + 2)) return std::nullopt;  // also no number
  QDateTime dt = fromDayNumber(day);
  const int ms = dt.time().msec();
  dt = dt.addMSecs(ms >= 500 ? 1000 - ms : -ms);  // to the whole second, as the writer
  const int year = dt.date().year();
  if (!dt.isValid() || year < kFirstFileYear || year > kLastFileYear) return std::nullopt;
  return toDayNumber(dt.date(), dt.time());
}

bool IsFileDay(double day) {
  return (day > kSafeFirstDay && day < kSafeLastDay) || FileDayNumber(day).has_value();
}

}  // namespace zurozi
