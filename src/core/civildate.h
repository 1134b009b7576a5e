#pragma once
// Dates of the ordinary range, 1900-01-01 to 2999-12-31, worked out by plain
// calendar arithmetic on the proleptic Gregorian calendar: the hot paths of
// the data-log file, the delimited export and the table cells (millions of
// dates) go through here. They give exactly what the general conversions
// (core/daynumber.h, FormatDate and the date parser of core/linecodec.h) give
// for the same date, and they take nothing outside the ordinary range: there
// each returns "not handled" and the caller goes the general way, so every
// rule about dates far from today stays with the general conversions.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zurozi::civil {

// "00" to "99": the two digits of v (0 to 99) at 2 * v.
inline constexpr auto kTwoDigits = [] {
  std::array<char, 200> t{};
  for (int v = 0; v < 100; ++v) {
    t[std::size_t(2 * v)] = char('0' + v / 10);
    t[std::size_t(2 * v + 1)] = char('0' + v % 10);
  }
  return t;
}();

inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2999;

// Days from 1970-01-01 to a date (negative before it); any date.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

// Day number (whole days since 1899-12-30) of a date; any date.
constexpr std::int64_t WholeDayNumber(std::int64_t y, unsigned m, unsigned d) {
  return DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30);
}

// The whole day numbers of the ordinary range: [kFirstDay, kEndDay).
inline constexpr std::int64_t kFirstDay = WholeDayNumber(kFirstYear, 1, 1);
inline constexpr std::int64_t kEndDay = WholeDayNumber(kLastYear + 1, 1, 1);

// The day number of a date and time of day, as toDayNumber gives it; false
// (day untouched) for a date outside the ordinary range, a date that does not
// exist or a time outside 00:00:00 to 23:59:59.
bool DayNumberOf(int year, int month, int dayOfMonth, int hour, int minute, int second, double& day);

// The date text of a day number rounded to the whole second, as FormatDate
// writes it without its "#" marks: "yyyy-mm-dd hh:mm:ss", or "yyyy-mm-dd" at
// midnight. Writes at most 19 characters to out and returns their number; 0
// (nothing written) when the day number lies outside the ordinary range.
int FormatDayNumber(double day, char* out);

// FormatDayNumber for a run of day numbers that mostly fall on one day (the
// points of a log): the date text of the last day met is kept.
class DayTexts {
 public:
  int Format(double day, char* out);

 private:
  std::int64_t whole_ = -1;
  char date_[10] = {};
};

// A day number rounded to the whole second the table's way (the nearest
// second, a half second away from zero): its whole day and second of the day;
// false (nothing set) outside the ordinary range.
bool RoundedSecond(double day, std::int64_t& whole, int& second);
// "hh:mm:ss" of a second of the day (8 characters).
void FormatSecondOfDay(int second, char* out);
// The day of the month of a whole day number of the ordinary range.
int DayOfMonthOf(std::int64_t whole);

}  // namespace zurozi::civil
