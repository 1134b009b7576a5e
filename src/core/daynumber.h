#pragma once
// Dates in the model are day numbers: whole days since 1899-12-30 plus the time
// of day as a fraction, on the local wall clock with no time zone. These are
// the only conversions between day numbers and QDateTime.
#include <QDateTime>

namespace zurozi {

// Day number of a wall-clock date and time (time zone ignored).
double toDayNumber(const QDateTime& dt);
double toDayNumber(const QDate& d, const QTime& t = QTime(0, 0));
// Wall-clock date and time of a day number, rounded to the millisecond, as a
// QDateTime in Qt::UTC so that no local time-zone rule shifts it.
QDateTime fromDayNumber(double day);

}  // namespace zurozi
