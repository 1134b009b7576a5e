#pragma once
// Times of the session-logging instruments: the session header, time stamps,
// the times of day of extreme records, and the interval step. A decoder's
// clock runs in seconds since day 0 (1899-12-30 00:00:00, wall clock) so that
// whole-second steps add up exactly; a point's day number is seconds / 86400.
#include "download/decoders/boundedreader.h"

#include <cstdint>

namespace zurozi {

inline constexpr double SecondsPerDay = 86400.0;

// Seconds of a calendar date and time, with calendar carry: month 13 is
// January of the next year, day 0 the last day of the month before, and so
// on. DecodeFault (err::InvalidCall) when the date leaves the years 100..9999.
double CalendarSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t secondsOfDay);
// The calendar year of a clock value.
int YearOfSeconds(double seconds);
// Midnight of the day of a clock value.
double DateOfSeconds(double seconds);
// The day number of a clock value.
constexpr double DayNumberOfSeconds(double seconds) { return seconds / SecondsPerDay; }
// The computer's clock as a decoder dates points from it: the whole second
// it shows, its milliseconds dropped, so that every time made from it lies on
// a whole second and every display and file shows the same time for a point.
double WholeSecondClock(double seconds);

// One interval step of s seconds, added as three parts of at most a third of
// a day each: Int(s/3) + Int(s/3 + 0.3334) + Int(s/3 + 0.6667), which is s.
double IntervalStepSeconds(std::int32_t s);

// A BCD byte as the decimal number of its hexadecimal text: a byte that is not
// BCD gives the decimal digit its text begins with, or 0 when it begins with a
// letter.
int BcdByteValue(std::uint8_t b);

struct SessionHeader {
  int Site = 0;
  int MeasureKind = 0;
  int UnitCode = 0;
  int IntervalCode = 0;
  float Span = 0;              // full-scale value: a stored word w is w / 65535 x Span
  double StartSeconds = 0;     // session start on the clock
  std::int64_t DataStart = 0;
  std::int64_t DataEnd = 0;
  std::int64_t WrapAddress = 0;
};

// The span of the header at p: eight BCD digits scaled by the exponent byte.
// DecodeFault (err::Overflow) when it does not fit a single-precision value.
float ReadSpan(const BoundedReader& image, std::int64_t p);
// The header at p (addresses already doubled).
SessionHeader ReadSessionHeader(const BoundedReader& image, std::int64_t p);

// The date and time of the stamp at address (GetTSDate): month and year code
// from its first byte, the year counted from the session's start year (the
// code's meaning depends on the firmware), seconds of the month from the next
// three. DecodeFault (err::Overflow) for an address above 32764.
double StampSeconds(const BoundedReader& image, std::int64_t address, int sessionStartYear, int firmware);

// Time of day of an extreme's time word (GetMinMaxTime): (2w + 1) seconds,
// modulo one day.
double ExtremeTimeOfDay(const BoundedReader& image, std::int64_t address);

}  // namespace zurozi
