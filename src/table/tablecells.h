#pragma once
// Cell texts of every tabular output of a series (table window, clipboard,
// spreadsheet, printed report, delimited export), and the event-box texts.
//
// Dates are written in one fixed form whatever the locale, the same form the
// data-log file uses without its "#" marks: "yyyy-mm-dd hh:mm:ss", the date
// alone at exactly midnight and the time alone for a value without a date
// part. Values are written "0.000": at least one integer digit, exactly three
// decimals, "." as the decimal separator.
#include "core/civildate.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zurozi {

// "2010-01-05 08:30:00", "2010-01-05" (midnight), "08:30:00" (no date part).
QString DateCellText(double day);
// The time of day alone, "hh:mm:ss".
QString TimeOfDayText(double day);
// "yyyy-mm-dd" and "hh:mm" (the short date and short time forms).
QString ShortDateText(double day);
QString ShortTimeText(double day);
// The day number of a date cell's text; empty when the text is no date.
std::optional<double> ParseDateCell(const QString& text);
// The day number that a date cell's text or a time-of-day text shows, exactly
// (its whole seconds over 86400, rounded once): for the three forms above
// with a date from 1899-12-30 on; empty for any other text.
std::optional<double> ShownDayNumber(const QString& text);

// Format(v, "0.000").
QString ValueText(double v);
void AppendValueText(std::string& out, double v);
void AppendDateText(std::string& out, double day);
void AppendTimeOfDayText(std::string& out, double day);
// The same texts written straight to out for the ordinary cases (a date of
// the ordinary range, a value whose three decimals are exact): their length,
// or 0 (nothing written) when the general form above must be used. out has
// room for 24 characters.
int QuickDateText(civil::DayTexts& days, double day, char* out);
int QuickTimeOfDayText(double day, char* out);
int QuickValueText(double v, char* out);

// A sum of interval totals: "0" from 10000 up, "0.0" from 1000, "0.00" from
// 100, else "0.000".
QString TotalSumText(double sum);

// The day of the month of a day number.
int DayOfMonth(double day);
// DayOfMonth(a) == DayOfMonth(b).
bool SameDayOfMonth(double a, double b);

// Event class of a box, read from its third point (its first top value): 0
// (power) for a whole number; otherwise the number formed by the last two
// characters of the value's text (7 significant digits, no trailing zeros):
// 31 download, 61 sensor, 91 battery; every other number counts as 0.
std::int16_t EventCode(float top);

// The six texts of an event class: texts 1-3 for the start row, 4-6 for the
// end row.
using EventTexts = std::array<QString, 6>;
const EventTexts& EventTextsOf(std::int16_t code);

// The one text of a single-series event row: the three texts joined by
// blanks, or for a power box the third text alone.
QString SingleEventText(std::int16_t code, bool endRow);

}  // namespace zurozi
