#include "table/tablecells.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/civildate.h"
#include "core/daynumber.h"
#include "core/linecodec.h"

namespace zurozi {
namespace {

// The data-log file's date text without its "#" marks.
std::string plainDate(double day) {
  std::string s = FormatDate(day);
  if (s.size() >= 2 && s.front() == '#' && s.back() == '#') return s.substr(1, s.size() - 2);
  return s;
}

// The date and time of a day number rounded to the whole second.
QDateTime roundedDateTime(double day) {
  if (!std::isfinite(day)) day = 0.0;
  return fromDayNumber(std::round(day * 86400.0) / 86400.0);
}

void appendTwo(std::string& out, int v) {
  out.push_back(char('0' + v / 10 % 10));
  out.push_back(char('0' + v % 10));
}

// A value with exactly three decimals. When v x 1000 is exact in a double
// (every single-precision value of the logs up to 2^43), the whole number it
// rounds to (halves to the even neighbour, as the full conversion rounds an
// exact tie) gives the digits directly. Writes at most kQuickValueRoom
// characters; 0 when the value needs the full conversion.
constexpr int kQuickValueRoom = 24;
int threeDecimals(double v, char* out) {
  const double scaled = v * 1000.0;
  const double a = std::fabs(scaled);
  if (!(a < 4.0e15)) return 0;
  // A single's 24 bits times the 7 of 1000 always fit in a double's 53.
  if (double(float(v)) != v && std::fma(v, 1000.0, -scaled) != 0.0) return 0;
  // Below 2^52, adding and taking away 2^52 rounds to the whole number with
  // halves to the even neighbour.
  constexpr double kRound = 4503599627370496.0;
  const double q = (a + kRound) - kRound;
  auto units = std::uint64_t(q);
  // The digits are put together from the back, then moved whole: the text
  // and what follows it up to kQuickValueRoom bytes (out has that room).
  char buf[2 * kQuickValueRoom];
  char* const end = buf + kQuickValueRoom;
  char* p = end;
  auto decimals = unsigned(units % 1000);
  units /= 1000;
  p -= 3;
  p[0] = char('0' + decimals / 100);
  std::memcpy(p + 1, &civil::kTwoDigits[2 * (decimals % 100)], 2);
  *--p = '.';
  while (units >= 100) {
    p -= 2;
    std::memcpy(p, &civil::kTwoDigits[2 * (units % 100)], 2);
    units /= 100;
  }
  if (units >= 10) {
    p -= 2;
    std::memcpy(p, &civil::kTwoDigits[2 * units], 2);
  } else {
    *--p = char('0' + units);
  }
  if (std::signbit(v)) *--p = '-';
  std::memcpy(out, p, kQuickValueRoom);
  return int(end - p);
}

void appendFixed(std::string& out, double v, int decimals) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec == std::errc()) out.append(buf, r.ptr);
}

QString fixedText(double v, int decimals) {
  std::string s;
  appendFixed(s, v, decimals);
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// The number of n digits at text[at]; -1 when one of them is no digit.
int digitsAt(const QString& text, int at, int n) {
  int v = 0;
  for (int k = at; k < at + n; ++k) {
    const char16_t c = text[k].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// "yyyy-mm-dd" at text[0]: its whole day number; -1 when it is no such date
// or lies before 1899-12-30.
std::int64_t wholeDayAt(const QString& text) {
  const int y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
  if (y < 0 || text[4] != u'-' || text[7] != u'-' || !QDate::isValid(y, m, d)) return -1;
  const std::int64_t whole = civil::WholeDayNumber(y, unsigned(m), unsigned(d));
  return whole >= 0 ? whole : -1;
}

// "hh:mm:ss" at text[at]: its second of the day; -1 when it is no such time.
int secondAt(const QString& text, int at) {
  const int h = digitsAt(text, at, 2), m = digitsAt(text, at + 3, 2), s = digitsAt(text, at + 6, 2);
  if (text[at + 2] != u':' || text[at + 5] != u':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
    return -1;
  return (h * 60 + m) * 60 + s;
}

}  // namespace

std::optional<double> ShownDayNumber(const QString& text) {
  constexpr int kTime = 8, kDate = 10, kDateTime = 19;
  const auto n = text.size();
  if (n != kTime && n != kDate && n != kDateTime) return std::nullopt;
  const std::int64_t whole = n == kTime ? 0 : wholeDayAt(text);
  const int second = n == kDate ? 0 : secondAt(text, n == kTime ? 0 : kDate + 1);
  if (whole < 0 || second < 0 || (n == kDateTime && text[kDate] != u' ')) return std::nullopt;
  return double(whole * 86400 + second) / 86400.0;
}

QString DateCellText(double day) { return QString::fromLatin1(plainDate(day).c_str()); }

int QuickDateText(civil::DayTexts& days, double day, char* out) { return days.Format(day, out); }

int QuickTimeOfDayText(double day, char* out) {
  std::int64_t whole = 0;
  int second = 0;
  if (!civil::RoundedSecond(day, whole, second)) return 0;
  civil::FormatSecondOfDay(second, out);
  return 8;
}

int QuickValueText(double v, char* out) { return threeDecimals(v, out); }

void AppendDateText(std::string& out, double day) {
  char quick[24];
  if (const int n = civil::FormatDayNumber(day, quick)) {
    out.append(quick, std::size_t(n));
    return;
  }
  const std::string s = FormatDate(day);
  if (s.size() >= 2) out.append(s, 1, s.size() - 2);
}

void AppendTimeOfDayText(std::string& out, double day) {
  char quick[8];
  if (QuickTimeOfDayText(day, quick)) {
    out.append(quick, sizeof quick);
    return;
  }
  const QTime t = roundedDateTime(day).time();
  appendTwo(out, t.hour());
  out.push_back(':');
  appendTwo(out, t.minute());
  out.push_back(':');
  appendTwo(out, t.second());
}

QString TimeOfDayText(double day) {
  std::string s;
  AppendTimeOfDayText(s, day);
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString ShortDateText(double day) {
  return roundedDateTime(day).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ShortTimeText(double day) { return roundedDateTime(day).time().toString(QStringLiteral("HH:mm")); }

std::optional<double> ParseDateCell(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (dt.isValid()) return toDayNumber(dt.date(), dt.time());
  const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (d.isValid()) return toDayNumber(d);
  const QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
  if (tm.isValid()) return double(tm.msecsSinceStartOfDay()) / 86400000.0;
  return std::nullopt;
}

QString ValueText(double v) {
  std::string s;
  AppendValueText(s, v);
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

void AppendValueText(std::string& out, double v) {
  char quick[kQuickValueRoom];
  if (const int n = threeDecimals(v, quick)) out.append(quick, std::size_t(n));
  else appendFixed(out, v, 3);
}

QString TotalSumText(double sum) {
  if (sum >= 10000) return fixedText(sum, 0);
  if (sum >= 1000) return fixedText(sum, 1);
  if (sum >= 100) return fixedText(sum, 2);
  return fixedText(sum, 3);
}

bool SameDayOfMonth(double a, double b) {
  std::int64_t wa = 0, wb = 0;
  int sa = 0, sb = 0;
  if (civil::RoundedSecond(a, wa, sa) && civil::RoundedSecond(b, wb, sb))
    return wa == wb || civil::DayOfMonthOf(wa) == civil::DayOfMonthOf(wb);
  return DayOfMonth(a) == DayOfMonth(b);
}

int DayOfMonth(double day) {
  std::int64_t whole = 0;
  int second = 0;
  if (civil::RoundedSecond(day, whole, second)) return civil::DayOfMonthOf(whole);
  return roundedDateTime(day).date().day();
}

std::int16_t EventCode(float top) {
  const double t = double(top);
  if (std::floor(t + 0.5) == t) return 0;
  const std::string text = FormatSingle(top);
  if (text.size() < 2) return 0;
  const std::string last = text.substr(text.size() - 2);
  if (last == "31") return 31;
  if (last == "61") return 61;
  if (last == "91") return 91;
  return 0;
}

const EventTexts& EventTextsOf(std::int16_t code) {
  static const EventTexts download = {QStringLiteral("DOWNLOAD"), QStringLiteral("STARTED"), QString(),
                                      QStringLiteral("DOWNLOAD"), QStringLiteral("COMPLETED"), QString()};
  static const EventTexts sensor = {QStringLiteral("SENSOR"), QStringLiteral("DISCONNECTED"), QString(),
                                    QStringLiteral("SENSOR"), QStringLiteral("CONNECTED"), QString()};
  static const EventTexts battery = {QStringLiteral("LOW"),  QStringLiteral("BATTERY"), QStringLiteral("POWER"),
                                     QStringLiteral("GOOD"), QStringLiteral("BATTERY"), QStringLiteral("POWER")};
  static const EventTexts power = {QStringLiteral("POWER FAILURE"), QString(), QStringLiteral("POWER DOWN"),
                                   QStringLiteral("POWER FAILURE"), QString(), QStringLiteral("POWER UP")};
  switch (code) {
    case 31: return download;
    case 61: return sensor;
    case 91: return battery;
    default: return power;
  }
}

QString SingleEventText(std::int16_t code, bool endRow) {
  const EventTexts& t = EventTextsOf(code);
  const int base = endRow ? 3 : 0;
  if (code == 0) return t[std::size_t(base + 2)];
  return t[std::size_t(base)] + QLatin1Char(' ') + t[std::size_t(base + 1)] + QLatin1Char(' ') +
         t[std::size_t(base + 2)];
}

}  // namespace zurozi
