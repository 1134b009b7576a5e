#include "core/civildate.h"

#include <cmath>
#include <cstring>

namespace zurozi::civil {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

constexpr bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int daysInMonth(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

struct Civil {
  int year;
  int month;
  int day;
};

constexpr Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {int(std::int64_t(yoe) + era * 400 + (m <= 2)), int(m), int(d)};
}

static_assert(kFirstDay == 2);
static_assert(civilFromDays(DaysFromCivil(2000, 2, 29)).day == 29);

inline char* two(char* p, unsigned v) {
  std::memcpy(p, &kTwoDigits[2 * v], 2);
  return p + 2;
}

}  // namespace

bool DayNumberOf(int year, int month, int dayOfMonth, int hour, int minute, int second, double& day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  const double whole = double(WholeDayNumber(year, unsigned(month), unsigned(dayOfMonth)));
  const std::int64_t ms = (std::int64_t(hour) * 3600 + minute * 60 + second) * 1000;
  day = whole + double(ms) / double(kMsPerDay);
  return true;
}

namespace {

// The day number rounded to the whole second as the file's date text rounds
// it: its whole day and second of the day; false outside the ordinary range.
inline bool fileSecond(double day, std::int64_t& whole, int& second) {
  if (!(day >= double(kFirstDay) && day < double(kEndDay))) return false;  // NaN included
  const double wholePart = std::trunc(day);
  whole = std::int64_t(wholePart);
  // The milliseconds to the nearest: x + 0.5 truncated equals llround(x) for
  // every x >= 0 but the one just below 0.5, which rounds to the same second.
  std::int64_t ms = std::int64_t((day - wholePart) * double(kMsPerDay) + 0.5);
  // To the whole second, a half second up.
  ms = (ms + 500) / 1000;
  if (ms >= kMsPerDay / 1000) {
    ms -= kMsPerDay / 1000;
    ++whole;
  }
  second = int(ms);
  return true;
}

inline char* wholeDayText(std::int64_t whole, char* p) {
  const Civil c = civilFromDays(whole + DaysFromCivil(1899, 12, 30));
  p = two(p, unsigned(c.year / 100));
  p = two(p, unsigned(c.year % 100));
  *p++ = '-';
  p = two(p, unsigned(c.month));
  *p++ = '-';
  return two(p, unsigned(c.day));
}

inline char* secondText(int second, char* p) {
  const auto s = unsigned(second);
  p = two(p, s / 3600);
  *p++ = ':';
  p = two(p, s / 60 % 60);
  *p++ = ':';
  return two(p, s % 60);
}

// The date text, then " hh:mm:ss" unless the time is midnight.
inline int withTime(const char* date, int second, char* out) {
  std::memcpy(out, date, 10);
  if (second == 0) return 10;
  out[10] = ' ';
  secondText(second, out + 11);
  return 19;
}

}  // namespace

int FormatDayNumber(double day, char* out) {
  std::int64_t whole = 0;
  int second = 0;
  if (!fileSecond(day, whole, second)) return 0;
  char date[10];
  wholeDayText(whole, date);
  return withTime(date, second, out);
}

int DayTexts::Format(double day, char* out) {
  std::int64_t whole = 0;
  int second = 0;
  if (!fileSecond(day, whole, second)) return 0;
  if (whole != whole_) {
    wholeDayText(whole, date_);
    whole_ = whole;
  }
  return withTime(date_, second, out);
}

bool RoundedSecond(double day, std::int64_t& whole, int& second) {
  if (!(day >= double(kFirstDay) && day < double(kEndDay))) return false;  // NaN included
  // x + 0.5 truncated is std::round(x) for every x >= 1 (the sum is exact
  // below 2^52 or lands on the same whole number).
  const auto s = std::int64_t(day * 86400.0 + 0.5);
  const std::int64_t w = s / 86400;
  if (w >= kEndDay) return false;
  whole = w;
  second = int(s % 86400);
  return true;
}

void FormatSecondOfDay(int second, char* out) { secondText(second, out); }

int DayOfMonthOf(std::int64_t whole) { return civilFromDays(whole + DaysFromCivil(1899, 12, 30)).day; }

}  // namespace zurozi::civil
