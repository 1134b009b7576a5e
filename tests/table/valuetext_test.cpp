// Value and date cell texts against the full conversions they stand for.
#include "table/tablecells.h"

#include "core/daynumber.h"
#include "core/linecodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zurozi {
namespace {

std::string FixedThree(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

std::string Appended(double v) {
  std::string s;
  AppendValueText(s, v);
  return s;
}

TEST(ValueText, ThreeDecimalsAsTheFullConversionForEveryKindOfValue) {
  const double table[] = {0.0, -0.0, 0.5, 0.0625, 0.1875, -0.0625, 2.0005, 1.0005f, 0.0005, 0.0015, -0.0004,
                          -0.0005, 123.4565, 9999.9995, -9999.0, 1e9, 8.7e12, 9.1e12, 1e15, 3.4028235e38,
                          1e-300, 0.1 + 0.2, 1.0 / 3.0, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::nan("")};
  for (const double v : table) EXPECT_EQ(Appended(v), FixedThree(v)) << v;
  // Single-precision values of every size, as the logs hold them.
  std::uint32_t seed = 99;
  for (int k = 0; k < 200000; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const float f = std::bit_cast<float>(seed);
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(Appended(f), FixedThree(f)) << f;
    const float g = float(int(seed % 2000001) - 1000000) / 1024.0f;  // ties at the fourth decimal
    ASSERT_EQ(Appended(g), FixedThree(g)) << g;
  }
  EXPECT_EQ(ValueText(2.5).toStdString(), "2.500");
}

TEST(ValueText, DateCellsAreTheFileDatesWithoutTheirMarks) {
  for (double day = -3.3; day < 450000; day += 97.123456789) {
    std::string cell;
    AppendDateText(cell, day);
    const std::string file = FormatDate(day);
    ASSERT_EQ("#" + cell + "#", file) << day;
    ASSERT_EQ(DateCellText(day).toStdString(), cell) << day;
  }
}

// The time of day and the day of the month of a day number rounded to the
// whole second, as the general conversion through QDateTime gives them, in
// and out of the ordinary range and at the halves of a second.
TEST(ValueText, TimesOfDayAndDaysOfTheMonthAsTheGeneralConversion) {
  auto general = [](double day) { return fromDayNumber(std::round(day * 86400.0) / 86400.0); };
  std::uint32_t seed = 5;
  for (double day = -40.3; day < 500000; day += 3.123456789) {
    seed = seed * 1664525u + 1013904223u;
    const double at = seed % 3 == 0 ? day : std::floor(day) + (double(seed % 86400u) + 0.5) / 86400.0;
    const QDateTime g = general(at);
    ASSERT_EQ(TimeOfDayText(at).toStdString(), g.time().toString(QStringLiteral("HH:mm:ss")).toStdString()) << at;
    ASSERT_EQ(DayOfMonth(at), g.date().day()) << at;
    // A neighbour a few seconds or days away, either side.
    const double near = at + (seed % 2 ? 1 : -1) * (seed % 4 < 2 ? 10.0 / 86400 : double(seed % 40));
    ASSERT_EQ(SameDayOfMonth(at, near), g.date().day() == general(near).date().day()) << at << " " << near;
  }
}

// The day number a date or time text shows is its whole seconds over 86400,
// rounded once; it writes back as the same text. Other texts give nothing.
TEST(ValueText, ShownDayNumbersAreTheExactSecondsOfTheirTexts) {
  for (double day = 0.0; day < 1100000; day += 13.0000123456789) {
    for (const QString& text : {DateCellText(day), TimeOfDayText(day)}) {
      const std::optional<double> shown = ShownDayNumber(text);
      ASSERT_TRUE(shown) << text.toStdString();
      EXPECT_EQ(*shown, std::round(*shown * 86400) / 86400) << text.toStdString();
      ASSERT_EQ((text.size() == 8 ? TimeOfDayText(*shown) : DateCellText(*shown)), text) << day;
    }
  }
  EXPECT_EQ(ShownDayNumber(QStringLiteral("00:54:00")), 3240.0 / 86400);
  EXPECT_EQ(ShownDayNumber(QStringLiteral("2019-04-01")), 43556.0);
  EXPECT_EQ(ShownDayNumber(QStringLiteral("2019-04-01 00:54:00")), (43556.0 * 86400 + 3240) / 86400);
  for (const char* other : {"", "POWER DOWN", "NA", "2019-02-29", "2019-04-01 24:00:00", "2019-04-01T00:54:00",
                            "12:60:00", "1899-12-29", "1899-12-29 06:00:00", "2019-4-01 0:54:00", "+019-04-01"})
    EXPECT_FALSE(ShownDayNumber(QString::fromLatin1(other))) << other;
}

}  // namespace
}  // namespace zurozi
