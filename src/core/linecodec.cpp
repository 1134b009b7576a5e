#include "core/linecodec.h"

#include "core/civildate.h"
#include "core/daynumber.h"
#include "core/errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace zurozi {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five unassigned bytes map to the C1
// control characters of the same number, so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (std::size_t i = 0; i < kHigh1252.size(); ++i)
    if (kHigh1252[i] == c) return char(0x80 + i);
  return '?';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional point (at least
// one digit), optional exponent ("E" or "D", optional sign, digits).
int parseNumber(std::string_view s, double& out) {
  std::string norm;
  norm.reserve(s.size());
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') norm.push_back('-');
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    norm.push_back(s[i]);
  }
  if (digits == 0) return err::TypeMismatch;
  int expSign = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    norm.push_back('e');
    ++i;
    expSign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      if (s[i] == '-') expSign = -1;
      norm.push_back(s[i++]);
    }
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) norm.push_back(s[i++]);
    if (i == start) return err::TypeMismatch;
  }
  if (i != s.size()) return err::TypeMismatch;
  const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), out);
  if (r.ec == std::errc::result_out_of_range) {
    if (expSign < 0) {  // too small to tell from zero
      out = 0;
      return 0;
    }
    return err::Overflow;
  }
  return r.ec == std::errc() ? 0 : err::TypeMismatch;
}

// Reads an unsigned run of digits; false when there is none.
bool takeNumber(std::string_view& s, int& out) {
  std::size_t n = 0;
  out = 0;
  while (n < s.size() && isDigit(s[n]) && n < 6) out = out * 10 + (s[n++] - '0');
  s.remove_prefix(n);
  return n > 0;
}

bool takeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

bool parseTime(std::string_view& s, QTime& out) {
  int h = 0, m = 0, sec = 0;
  if (!takeNumber(s, h) || !takeChar(s, ':') || !takeNumber(s, m)) return false;
  if (takeChar(s, ':') && !takeNumber(s, sec)) return false;
  if (h > 23 || m > 59 || sec > 59) return false;
  out = QTime(h, m, sec);
  return true;
}

// The inside of "#...#": a date with an optional time, or a time alone.
bool parseDateBody(std::string_view s, double& day) {
  s = trimmed(s);
  std::string_view probe = s;
  int first = 0;
  if (!takeNumber(probe, first)) return false;
  if (!probe.empty() && probe.front() == ':') {
    QTime t;
    if (!parseTime(s, t) || !trimmed(s).empty()) return false;
    day = toDayNumber(QDate(1899, 12, 30), t);
    return true;
  }
  int y = 0, mo = 0, d = 0;
  if (!takeNumber(s, y) || !takeChar(s, '-') || !takeNumber(s, mo) || !takeChar(s, '-') ||
      !takeNumber(s, d))
    return false;
  const QDate date(y, mo, d);
  if (!date.isValid()) return false;
  QTime t(0, 0);
  if (!s.empty()) {
    if (!isBlank(s.front())) return false;
    s = trimmed(s);
    if (!s.empty() && (!parseTime(s, t) || !trimmed(s).empty())) return false;
  }
  day = toDayNumber(date, t);
  return IsFileDay(day);  // a year the writer cannot write back is no date
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// The number a value stands for, as a numeric conversion sees it.
int valueToNumber(const LineValue& v, double& out) {
  switch (v.kind) {
    case LineValue::Kind::Empty: out = 0; return 0;
    case LineValue::Kind::Null: return err::InvalidUseOfNull;
    case LineValue::Kind::Number:
    case LineValue::Kind::Date: out = v.number; return 0;
    case LineValue::Kind::Boolean: out = v.boolean ? -1 : 0; return 0;
    case LineValue::Kind::Text: {
      const QByteArray latin = v.text.toLatin1();
      const std::string_view s = trimmed(std::string_view(latin.constData(), latin.size()));
      return parseNumber(s, out);
    }
  }
  return err::TypeMismatch;
}

// Fast path for the common case of a plain number on the line.
int lineToNumber(std::string_view line, double& out) {
  const std::string_view s = trimmed(line);
  if (!s.empty() && (isDigit(s.front()) || s.front() == '-' || s.front() == '.' || s.front() == '+'))
    return parseNumber(s, out);
  LineValue v;
  if (int e = ParseLineValue(s, v)) return e;
  return valueToNumber(v, out);
}

template <typename Int>
int lineToInt(std::string_view line, Int& out) {
  double d = 0;
  if (int e = lineToNumber(line, d)) return e;
  const double r = std::nearbyint(d);  // halves go to the even neighbour
  if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
    return err::Overflow;
  out = Int(r);
  return 0;
}

std::string formatGeneral(double v, int precision) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  // No zero before the point: ".5", "-.5".
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  else if (s.size() > 2 && s[0] == '-' && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return s;
}

// The text of formatGeneral(v, 7) for a single of plain form (a decimal
// exponent of -4 to 6 after rounding to 7 digits), worked out on whole
// numbers: |v| x 10^(6 - X) is exact in a double for every single (24 bits
// of the single times at most 26 of 10^k, k <= 11, fit in 53), and rounding
// it to a whole number (halves to the even neighbour, as the full conversion
// rounds an exact tie) gives the 7 digits. Returns the length, or 0 when the
// value needs the exponent form.
int plainSingleText(float value, char* out) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
  const double a = std::fabs(double(value));
  if (!(a >= 5e-5 && a < 1e7)) return 0;
  // The decimal exponent, by comparison (the check below corrects it by one
  // where a power of ten is not exact in binary).
  static constexpr double kPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  int x = -5;
  for (const double p : kPowers) {
    if (a < p) break;
    ++x;
  }
  // Below 2^52, adding and taking away 2^52 rounds to the whole number with
  // halves to the even neighbour (the default rounding of the arithmetic).
  constexpr double kRound = 4503599627370496.0;
  std::uint32_t digits = 0;
  for (int attempt = 0;; ++attempt) {
    if (x < -4 || x > 6 || attempt == 3) return 0;
    const double scaled = a * kTens[6 - x];
    const double q = (scaled + kRound) - kRound;
    if (q >= 1e7) {
      ++x;
    } else if (q < 1e6) {
      --x;
    } else {
      digits = std::uint32_t(q);
      break;
    }
  }
  char d[7];
  for (int i = 6; i >= 0; --i) {
    d[i] = char('0' + digits % 10);
    digits /= 10;
  }
  int last = 6;  // the last digit kept: trailing zeros of the fraction go
  while (last > x && last > 0 && d[last] == '0') --last;
  char* p = out;
  if (value < 0) *p++ = '-';
  if (x >= 0) {
    for (int i = 0; i <= x; ++i) *p++ = d[i];
    if (last > x) {
      *p++ = '.';
      for (int i = x + 1; i <= last; ++i) *p++ = d[i];
    }
  } else {
    *p++ = '.';  // no zero before the point
    for (int i = -1; i > x; --i) *p++ = '0';
    for (int i = 0; i <= last; ++i) *p++ = d[i];
  }
  return int(p - out);
}

void appendTwo(std::string& s, int v) {
  s.push_back(char('0' + v / 10 % 10));
  s.push_back(char('0' + v % 10));
}

}  // namespace

QString decode1252(std::string_view bytes) {
  QString out(qsizetype(bytes.size()), Qt::Uninitialized);
  QChar* d = out.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh1252[b - 0x80]) : QChar(b);
  }
  return out;
}

void appendEncoded1252(QByteArray& out, QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    out.append(encodeChar(c.unicode()));
  }
}

QString CharactersOutside1252(QStringView text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QStringView c = text.mid(i, n);
    if ((n == 2 || encodeChar(c[0].unicode()) == '?') && c != u"?" && !out.contains(c)) out += c;
    i += n - 1;
  }
  return out;
}

int ParseLineValue(std::string_view line, LineValue& out) {
  out = LineValue();
  std::string_view s = trimmed(line);
  if (s.empty()) return 0;
  if (s.front() == '"') {
    s.remove_prefix(1);
    const std::size_t close = s.find('"');
    out = LineValue::ofText(decode1252(close == std::string_view::npos ? s : s.substr(0, close)));
    return 0;
  }
  if (s.front() == '#') {
    if (s.size() < 2 || s.back() != '#') return err::TypeMismatch;
    const std::string_view body = trimmed(s.substr(1, s.size() - 2));
    if (equalsNoCase(body, "TRUE")) out = LineValue::ofBool(true);
    else if (equalsNoCase(body, "FALSE")) out = LineValue::ofBool(false);
    else if (equalsNoCase(body, "NULL")) out = LineValue::null();
    else {
      double day = 0;
      if (!parseDateBody(body, day)) return err::TypeMismatch;
      out = LineValue::ofDate(day);
    }
    return 0;
  }
  double n = 0;
  if (int e = parseNumber(s, n)) return e;
  out = LineValue::ofNumber(n);
  return 0;
}

int LineToText(std::string_view line, QString& out) {
  const std::string_view s = trimmed(line);
  if (!s.empty() && s.front() == '"') {
    LineValue v;
    ParseLineValue(s, v);
    out = v.text;
  } else {
    out = decode1252(s);
  }
  return 0;
}

int LineToInt16(std::string_view line, std::int16_t& out) { return lineToInt(line, out); }
int LineToInt32(std::string_view line, std::int32_t& out) { return lineToInt(line, out); }

int LineToSingle(std::string_view line, float& out) {
  double d = 0;
  if (int e = lineToNumber(line, d)) return e;
  const float f = float(d);
  if (std::isinf(f)) return err::Overflow;
  out = f;
  return 0;
}

int LineToDouble(std::string_view line, double& out) { return lineToNumber(line, out); }

int LineToDate(std::string_view line, double& day) {
  LineValue v;
  if (int e = ParseLineValue(line, v)) return e;
  if (v.kind == LineValue::Kind::Text) {
    const QByteArray latin = v.text.toLatin1();
    return parseDateBody(std::string_view(latin.constData(), latin.size()), day) ? 0
                                                                               : err::TypeMismatch;
  }
  if (int e = valueToNumber(v, day)) return e;
  // A date given as a number: the date and time it stands for, as the file's
  // date form holds it; beyond the years that form carries it does not fit.
  const std::optional<double> file = FileDayNumber(day);
  if (!file) return err::Overflow;
  day = *file;
  return 0;
}

int LineToBool(std::string_view line, bool& out) {
  LineValue v;
  if (int e = ParseLineValue(line, v)) return e;
  if (v.kind == LineValue::Kind::Boolean) {
    out = v.boolean;
    return 0;
  }
  if (v.kind == LineValue::Kind::Text) {
    const QString t = v.text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) { out = true; return 0; }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) { out = false; return 0; }
  }
  double d = 0;
  if (int e = valueToNumber(v, d)) return e;
  out = d != 0;
  return 0;
}

int FormatSingleInto(float v, char* out) {
  if (!std::isfinite(v)) v = -9999.0f;
  if (v == 0) {
    out[0] = '0';
    return 1;
  }
  if (const int n = plainSingleText(v, out)) return n;
  // The float's exact value rounded to 7 digits: the same through a double.
  const std::string s = formatGeneral(double(v), 7);
  std::memcpy(out, s.data(), s.size());
  return int(s.size());
}

std::string FormatSingle(float v) {
  char text[kSingleTextRoom];
  return std::string(text, std::size_t(FormatSingleInto(v, text)));
}

std::string FormatDouble(double v) {
  if (!std::isfinite(v)) v = -9999.0;
  if (v == 0) return "0";
  return formatGeneral(v, 15);
}

std::string FormatDate(double day) {
  char quick[24];
  quick[0] = '#';
  if (const int n = civil::FormatDayNumber(day, quick + 1)) {
    quick[n + 1] = '#';
    return std::string(quick, std::size_t(n + 2));
  }
  if (!std::isfinite(day)) day = 0;
  QDateTime dt = fromDayNumber(day);
  const int ms = dt.time().msec();
  dt = dt.addMSecs(ms >= 500 ? 1000 - ms : -ms);  // to the whole second
  const QDate d = dt.date();
  const QTime t = dt.time();
  std::string s;
  s.reserve(22);
  s.push_back('#');
  const bool noDate = d == QDate(1899, 12, 30);
  if (!noDate) {
    const int y = d.year();
    appendTwo(s, y / 100);
    appendTwo(s, y % 100);
    s.push_back('-');
    appendTwo(s, d.month());
    s.push_back('-');
    appendTwo(s, d.day());
  }
  if (noDate || t != QTime(0, 0)) {
    if (!noDate) s.push_back(' ');
    appendTwo(s, t.hour());
    s.push_back(':');
    appendTwo(s, t.minute());
    s.push_back(':');
    appendTwo(s, t.second());
  }
  s.push_back('#');
  return s;
}

QString TextAsStored(QStringView text) {
  QString clean = text.toString();
  clean.replace(QLatin1String("\r\n"), QLatin1String(" "));
  clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
  clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
  clean.replace(QLatin1Char('"'), QLatin1Char('\''));
  return clean;
}

QByteArray FormatText(QStringView text) {
  const QString clean = TextAsStored(text);
  QByteArray out;
  out.reserve(clean.size() + 2);
  out.append('"');
  appendEncoded1252(out, clean);
  out.append('"');
  return out;
}

}  // namespace zurozi
