#pragma once
// Dates in the model are day numbers: whole days since 1899-12-30 plus the time
// of day as a fraction, on the local wall clock with no time zone. These are
// the only conversions between day numbers and QDateTime.
#include <QDateTime>

#include <optional>

namespace zurozi {

// Day number of a wall-clock date and time (time zone ignored).
double toDayNumber(const QDateTime& dt);
double toDayNumber(const QDate& d, const QTime& t = QTime(0, 0));
// Wall-clock date and time of a day number, rounded to the millisecond, as a
// QDateTime in Qt::UTC so that no local time-zone rule shifts it. Invalid for
// a day number that is no number or lies beyond any calendar (|day| >= 1E15).
QDateTime fromDayNumber(double day);

// The dates the text files carry ("#yyyy-mm-dd hh:mm:ss#"): years 1 to 9999,
// to the whole second. The day number a file gives back for `day` once it is
// written (rounded to the whole second); none when that date falls outside
// those years or `day` is no number. Readers refuse such a date and the writer
// writes none, so that a file always reads back as it was written.
std::optional<double> FileDayNumber(double day);
// Whether `day` is written as a date that reads back (FileDayNumber has one).
bool IsFileDay(double day);

}  // namespace zurozi
