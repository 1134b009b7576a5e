// The quick paths of the data-log file against the general ones: the
// calendar arithmetic of the ordinary date range against the conversions
// through QDate/QDateTime, the single texts against the full conversion, and
// the quick readers of the file against the general line parser.
#include "core/civildate.h"

#include "core/datfile.h"
#include "core/daynumber.h"
#include "core/linecodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zurozi {
namespace {

// The text of a day number as the general conversion gives it: the
// QDateTime of the day number rounded to the whole second.
std::string GeneralDateText(double day) {
  QDateTime dt = fromDayNumber(day);
  const int ms = dt.time().msec();
  dt = dt.addMSecs(ms >= 500 ? 1000 - ms : -ms);
  if (dt.date() == QDate(1899, 12, 30)) return dt.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
  const QString date = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (dt.time() == QTime(0, 0)) return date.toStdString();
  return (date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"))).toStdString();
}

std::string QuickText(double day) {
  char out[24];
  const int n = civil::FormatDayNumber(day, out);
  return std::string(out, std::size_t(n));
}

double Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return toDayNumber(QDate(y, m, d), QTime(h, mi, s));
}

TEST(CivilDate, FormatsEveryDateOfTheTableAsTheGeneralConversion) {
  struct Case {
    double day;
    const char* text;  // FormatDate's text without "#"; the quick path leaves those marked "general"
    bool quick;
  };
  const double ms = 1.0 / 86400000.0;
  const Case cases[] = {
      {Day(1900, 1, 1), "1900-01-01", true},  // the first day of the range
      {Day(1900, 2, 28, 23, 59, 59), "1900-02-28 23:59:59", true},
      {Day(1900, 3, 1), "1900-03-01", true},  // 1900 has no 29 February
      {Day(2000, 2, 29, 12), "2000-02-29 12:00:00", true},
      {Day(2004, 2, 29, 0, 0, 1), "2004-02-29 00:00:01", true},
      {Day(2100, 3, 1), "2100-03-01", true},
      {Day(2010, 1, 5, 8, 30), "2010-01-05 08:30:00", true},
      {Day(2010, 1, 5) + 499 * ms, "2010-01-05", true},            // rounds down to midnight
      {Day(2010, 1, 5) + 500 * ms, "2010-01-05 00:00:01", true},   // a half second up
      {Day(2010, 1, 5) - 400 * ms, "2010-01-05", true},             // up to the next midnight
      {Day(2999, 12, 31, 23, 59, 59), "2999-12-31 23:59:59", true},  // the last second of the range
      {Day(2999, 12, 31, 23, 59, 59) + 600 * ms, "3000-01-01", true},
      {Day(3000, 1, 1), "3000-01-01", false},                 // past the range
      {Day(1899, 12, 31, 6), "1899-12-31 06:00:00", false},  // before it
      {0.0, "00:00:00", false},
      {0.25, "06:00:00", false},
      {-1.25, "1899-12-29 06:00:00", false},  // negative: the time still counts up
      {-36522.5, "1800-01-01 12:00:00", false},
      {Day(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GeneralDateText(c.day), c.text);
    EXPECT_EQ(FormatDate(c.day), std::string("#") + c.text + "#");
    EXPECT_EQ(QuickText(c.day), c.quick ? std::string(c.text) : std::string());
  }
  for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300})
    EXPECT_EQ(QuickText(odd), "");
}

TEST(CivilDate, EveryDayOfTheRangeAndAroundItMatchesTheGeneralConversion) {
  std::uint32_t seed = 12345;
  // Every fifth day: over the centuries that still meets every day of the
  // month and every fifth leap day.
  for (std::int64_t whole = civil::kFirstDay - 400; whole <= civil::kEndDay + 400; whole += 5) {
    seed = seed * 1664525u + 1013904223u;
    // A time of day of every kind: whole seconds, odd milliseconds, midnight.
    const double frac = seed % 7 == 0 ? 0.0 : double(seed % 86400000u) / 86400000.0;
    const double day = double(whole) + frac;
    const std::string quick = QuickText(day);
    const std::string general = GeneralDateText(day);
    const bool inRange = whole >= civil::kFirstDay && whole < civil::kEndDay;
    ASSERT_EQ(!quick.empty(), inRange) << day;
    if (inRange) {
      ASSERT_EQ(quick, general) << day;
    }
    ASSERT_EQ(FormatDate(day), "#" + general + "#") << day;

    const QDateTime dt = fromDayNumber(double(whole) + double(seed % 86400u) / 86400.0);
    const QDate d = dt.date();
    const QTime t = dt.time();
    double read = -1;
    const bool quickRead = civil::DayNumberOf(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), read);
    ASSERT_EQ(quickRead, inRange) << day;
    if (quickRead) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(toDayNumber(d, t))) << day;
    }
  }
}

// The date texts of a run of points, the day's text kept from one point to
// the next, as each date alone: runs within a day, across midnight, back in
// time and out of the range and in again.
TEST(CivilDate, ARunOfDatesKeepsNoStaleDay) {
  civil::DayTexts run;
  const double second = 1.0 / 86400;
  std::vector<double> days;
  for (int k = 0; k < 5000; ++k) days.push_back(Day(2016, 2, 28, 23) + k * 7 * second);  // into 29 February
  for (const double d : {Day(2016, 2, 29) - 0.4 * second, Day(2016, 3, 1) - 0.6 * second, Day(2016, 2, 29, 12),
                         Day(1899, 12, 31), Day(2016, 2, 29, 12), 0.25, Day(3000, 1, 1), Day(2016, 2, 29, 13),
                         Day(2016, 2, 29, 13), Day(1950, 7, 1), std::nan(""), Day(2016, 2, 29, 13)})
    days.push_back(d);
  for (const double d : days) {
    char kept[24], alone[24];
    const int n = run.Format(d, kept);
    ASSERT_EQ(n, civil::FormatDayNumber(d, alone)) << d;
    ASSERT_EQ(std::string(kept, std::size_t(n)), std::string(alone, std::size_t(n))) << d;
  }
}

TEST(CivilDate, RefusesDatesAndTimesThatDoNotExist) {
  struct Case { int y, m, d, h, mi, s; };
  const Case bad[] = {{1900, 2, 29, 0, 0, 0}, {2001, 2, 29, 0, 0, 0}, {2010, 4, 31, 0, 0, 0},
                      {2010, 13, 1, 0, 0, 0}, {2010, 0, 1, 0, 0, 0},  {2010, 1, 0, 0, 0, 0},
                      {2010, 1, 1, 24, 0, 0}, {2010, 1, 1, 0, 60, 0}, {2010, 1, 1, 0, 0, 60},
                      {1899, 12, 31, 0, 0, 0}, {3000, 1, 1, 0, 0, 0}};
  for (const Case& c : bad) {
    double day = 7;
    EXPECT_FALSE(civil::DayNumberOf(c.y, c.m, c.d, c.h, c.mi, c.s, day)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(day, 7);
  }
}

// The single text as the full conversion gives it: 7 significant digits,
// "E" for the exponent, no zero before the point.
std::string GeneralSingleText(float v) {
  if (v == 0) return "0";
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::general, 7);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  else if (s.size() > 2 && s[0] == '-' && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return s;
}

TEST(SingleText, EverySizeOfSingleAsTheFullConversion) {
  const float table[] = {0.5f, -0.5f, 0.05f, 3.841f, 100.0f, 1234567.0f, 1234567.5f, 1234568.5f, 9999999.0f,
                         9999999.5f, 1e7f, 0.0001f, 0.00009999999f, 0.000099999994f, 0.00012345675f, 1.0000005f,
                         -9999.0f, 123.45675f, 1e-5f, 3.4028235e38f, 1.4e-45f, 8388608.5f, 0.1f, 0.3f};
  for (const float v : table) EXPECT_EQ(FormatSingle(v), GeneralSingleText(v)) << v;
  // Every power of two's neighbourhood and a spread of ordinary values.
  std::uint32_t seed = 7;
  for (int k = 0; k < 300000; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const float any = std::bit_cast<float>(seed);
    if (std::isfinite(any)) {
      ASSERT_EQ(FormatSingle(any), GeneralSingleText(any)) << any;
    }
    // Values of the logs: 1 to 7 digits with the point anywhere.
    const float ordinary = float(int(seed % 20000001) - 10000000) / float(std::pow(10.0, int(seed >> 28) % 11));
    ASSERT_EQ(FormatSingle(ordinary), GeneralSingleText(ordinary)) << ordinary;
  }
}

// A one-point series whose time and value lines are given as they stand.
QByteArray OnePointDat(const std::string& time, const std::string& value) {
  return QByteArray::fromStdString("\"1 Minute\"\r\n\"T\"\r\n\"S\"\r\n1\r\n1\r\n\"Level (ft)\"\r\n1\r\n0\r\n1\r\n"
                                   "\"Series\"\r\n1\r\n5\r\n1\r\n" +
                                   time + "\r\n" + value + "\r\n");
}

TEST(DatQuickReaders, ReadTimesAndValuesAsTheGeneralParser) {
  const char* times[] = {"#1900-01-01#", "#1900-01-01 00:00:01#", "#2000-02-29 23:59:59#", "#2010-01-05 08:30:00#",
                         "#2999-12-31 23:59:59#", "#3000-01-01 00:00:00#", "#1899-12-31 12:00:00#",
                         "#9999-12-31#", "#2010-1-5 8:30:00#", "40183.5", "-1.25",
                         "#2010-01-05   08:30:00#"};
  for (const char* t : times) {
    double general = 0;
    ASSERT_EQ(LineToDate(t, general), 0) << t;
    DataLog log;
    const DatReadResult r = ReadDatBytes(OnePointDat(t, "1"), log);
    ASSERT_EQ(r.Error, 0) << t;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(log.Panes[1].Channels[1].Series[1].PointList[1].Time),
              std::bit_cast<std::uint64_t>(general))
        << t;
  }
  const char* values[] = {"0",         "-0",        "1.25",          "-.5",           ".1",
                          "3.841",     "1234567",   "9999999",       "1E+07",         "1.234568E-05",
                          "-9999",     "0.1000000", "123456789012345", "1234567890123456", "5.",
                          "3.4028235E+38", "0.000000000000001", "+2",  "1e5",           "-00012.50"};
  for (const char* v : values) {
    float general = 0;
    ASSERT_EQ(LineToSingle(v, general), 0) << v;
    DataLog log;
    const DatReadResult r = ReadDatBytes(OnePointDat("#2010-01-05 08:30:00#", v), log);
    ASSERT_EQ(r.Error, 0) << v;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(log.Panes[1].Channels[1].Series[1].PointList[1].Value),
              std::bit_cast<std::uint32_t>(general))
        << v;
  }
}

}  // namespace
}  // namespace zurozi
