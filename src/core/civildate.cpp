#include "core/civildate.h"

#include <cmath>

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
  p[0] = char('0' + v / 10);
  p[1] = char('0' + v % 10);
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

int FormatDayNumber(double day, char* out) {
  if (!(day >= double(kFirstDay) && day < double(kEndDay))) return 0;  // NaN included
  const double wholePart = std::trunc(day);
  auto whole = std::int64_t(wholePart);
  std::int64_t ms = std::llround((day - wholePart) * double(kMsPerDay));
  // To the whole second, a half second up.
  ms = (ms + 500) / 1000 * 1000;
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++whole;
  }
  const Civil c = civilFromDays(whole + DaysFromCivil(1899, 12, 30));
  char* p = out;
  p = two(p, unsigned(c.year / 100));
  p = two(p, unsigned(c.year % 100));
  *p++ = '-';
  p = two(p, unsigned(c.month));
  *p++ = '-';
  p = two(p, unsigned(c.day));
  if (ms != 0) {
    const auto s = unsigned(ms / 1000);
    *p++ = ' ';
    p = two(p, s / 3600);
    *p++ = ':';
    p = two(p, s / 60 % 60);
    *p++ = ':';
    p = two(p, s % 60);
  }
  return int(p - out);
}

}  // namespace zurozi::civil
