/*
 * Turns the instruments' dates into the seconds-since-day-0 clock that the decoders run on.
 * CalendarSeconds is where calendar fields become seconds: ReadSessionHeader feeds it the header's
 * start date, StampSeconds a stamp's month, year code and seconds of the month, and both get its
 * range check. ReadSpan decodes the header's BCD full-scale value through BcdByteValue, and the
 * remaining functions are small conversions of clock values.
 */
#include "download/decoders/sessiontime.h"

#include "core/daynumber.h"
#include "download/decoders/sessionlayout.h"

#include <QDate>
#include <cmath>
#include <limits>

namespace zurozi {
namespace sl = sessionlayout;

namespace {
// Division that rounds toward minus infinity: floorDiv(-1, 12) is -1 where plain C++ division
// gives 0, so month 0 lands in December of the year before.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
// Day numbers of 0100-01-01 and 9999-12-31: the range of a date.
constexpr double FirstDay = -657434.0;
constexpr double LastDay = 2958465.0;
}  // namespace

// Months are folded first, so year 2020 month 13 becomes January 2021. Day and secondsOfDay are
// then added as plain offsets from that month's first day, and the range check uses the day they
// reach.
double CalendarSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t secondsOfDay) {
  const std::int64_t months = year * 12 + (month - 1);
  const std::int64_t y = floorDiv(months, 12);
  const std::int64_t m = months - y * 12 + 1;
  if (y < 100 || y > 9999) throw DecodeFault{err::InvalidCall};
  const double first = toDayNumber(QDate(int(y), int(m), 1));
  const double days = first + double(day - 1) + std::floor(double(secondsOfDay) / SecondsPerDay);
  if (days < FirstDay || days > LastDay) throw DecodeFault{err::InvalidCall};
  return first * SecondsPerDay + double(day - 1) * SecondsPerDay + double(secondsOfDay);
}

double DateOfSeconds(double seconds) { return std::floor(seconds / SecondsPerDay) * SecondsPerDay; }

double WholeSecondClock(double seconds) {
  // To the millisecond first: a day number's fraction may fall a hair short
  // of the whole second it stands for.
  return std::floor(std::round(seconds * 1000.0) / 1000.0);
}

int YearOfSeconds(double seconds) {
  return fromDayNumber(DateOfSeconds(seconds) / SecondsPerDay).date().year();
}

// Example: 61 s gives thirds of 20.333, so 20 + 20 + 21 = 61; 62 s gives 20 + 21 + 21 = 62.
double IntervalStepSeconds(std::int32_t s) {
  const double third = double(s) / 3.0;
  return std::floor(third) + std::floor(third + 0.3334) + std::floor(third + 0.6667);
}

// Examples: 0x42 gives 42, 0x4A gives 4, 0xA3 gives 0.
int BcdByteValue(std::uint8_t b) {
  const int hi = b >> 4;
  const int lo = b & 0x0F;
  if (hi > 9) return 0;
  if (lo > 9) return hi;
  return hi * 10 + lo;
}

float ReadSpan(const BoundedReader& image, std::int64_t p) {
  double mantissa = 0;
  for (int i = 0; i < sl::Header.SpanDigits.Size; ++i)
    mantissa = mantissa * 100 + BcdByteValue(image.Byte(p + sl::Header.SpanDigits.Offset + i));
  // With the eight digits 12345678 and two digits before the point, the span is 12345678 / 10^6 =
  // 12.345678.
  const int digitsBeforePoint = image.Byte(p + sl::Header.SpanExponent.Offset) - sl::SpanExponentBias;
  const double span = mantissa / std::pow(10.0, 8 - digitsBeforePoint);
  if (!std::isfinite(span) || std::fabs(span) > double(std::numeric_limits<float>::max()))
    throw DecodeFault{err::Overflow};
  return float(span);
}

SessionHeader ReadSessionHeader(const BoundedReader& image, std::int64_t p) {
  const auto& h = sl::Header;
  SessionHeader out;
  out.Site = image.Byte(p + h.Site.Offset);
  out.MeasureKind = image.Byte(p + h.MeasureKind.Offset);
  out.UnitCode = image.Byte(p + h.UnitCode.Offset);
  out.IntervalCode = image.Byte(p + h.IntervalCode.Offset);
  out.Span = ReadSpan(image, p);
  // The start year byte counts from StartYearBase, and a result below StartYearPivot moves up a
  // century. The month byte is zero-based and gets 1 added.
  std::int64_t year = sl::StartYearBase + image.Byte(p + h.StartYear.Offset);
  if (year < sl::StartYearPivot) year += 100;
  const std::int64_t seconds = std::int64_t(image.Byte(p + h.StartHour.Offset)) * 3600 +
                               std::int64_t(image.Byte(p + h.StartMinute.Offset)) * 60 +
                               image.Byte(p + h.StartSecond.Offset);
  out.StartSeconds = CalendarSeconds(year, image.Byte(p + h.StartMonth.Offset) + 1,
                                     image.Byte(p + h.StartDay.Offset), seconds);
  out.DataStart = 2 * std::int64_t(image.Word(p + h.DataStart.Offset));
  out.DataEnd = 2 * std::int64_t(image.Word(p + h.DataEnd.Offset));
  out.WrapAddress = 2 * std::int64_t(image.Word(p + h.WrapAddress.Offset));
  return out;
}

double StampSeconds(const BoundedReader& image, std::int64_t address, int sessionStartYear, int firmware) {
  if (address > sl::MaxStampDateAddress) throw DecodeFault{err::Overflow};
  const std::uint8_t b0 = image.Byte(address);
  const int code = (b0 & sl::Stamp.YearMask) >> sl::Stamp.YearShift;
  const int month = (b0 & sl::Stamp.MonthMask) + 1;
  const int years = firmware >= sl::NewYearCodeFirmware ? code : sl::OldFirmwareYearOffset[std::size_t(code)];
  const std::int64_t s = image.BigEndian(address + sl::Stamp.SecondsOfMonth, 3);
  // The three big-endian bytes count seconds into the month, split here into a day count and the
  // seconds of that day.
  return CalendarSeconds(sessionStartYear + years, month, s / 86400, s % 86400);
}

double ExtremeTimeOfDay(const BoundedReader& image, std::int64_t address) {
  // The word counts two-second units: w = 100 gives 201 s, and the modulo keeps the result within
  // one day.
  return double((2 * std::int64_t(image.Word(address)) + 1) % 86400);
}

}  // namespace zurozi
