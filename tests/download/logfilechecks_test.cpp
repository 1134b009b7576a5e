// Sample and time-stamp checks of the instrument log files.
#include "core/errors.h"
#include "download/decoders/boundedreader.h"
#include "download/decoders/logfilechecks.h"
#include "download/decoders/sessiontime.h"

#include <gtest/gtest.h>

#include <limits>

namespace zurozi {
namespace {

// Each case gets fresh counts, so a rejection must show as exactly one SampleRejectCount and never
// as a time repair. The cases sit on both sides of each kind's bounds: kind 0 takes -10 and 300
// but not -11 or 300.5. For kinds 1 and 4, exact zero passes but nonzero values up to 0.000001 in
// size fail. Infinities and NaN fail.
TEST(LogFileChecks, SampleBoundsByKind) {
  struct Case {
    float sample;
    int measure;
    bool plausible;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 1, true},          {0.0f, 77, true},         {0.0000005f, 1, false},   {0.000001f, 4, false},
      {-0.000001f, 4, false},   {0.0000011f, 4, true},    {-0.5f, 0, true},         {-11.0f, 0, false},
      {-10.0f, 0, true},        {300.0f, 0, true},        {300.5f, 0, false},       {-100.0f, 1, true},
      {-101.0f, 1, false},      {301.0f, 1, false},       {3000000.0f, 2, true},    {3000001.0f, 3, false},
      {-5000000.0f, 2, true},   {-5000000.0f, 3, true},   {20000.0f, 4, true},      {25000.0f, 4, false},
      {-25000.0f, 4, false},    {100.0f, 5, true},        {-100.5f, 5, false},      {5000.0f, 8, true},
      {10000.0f, 9, true},      {20000.0f, 9, false},     {-20000.0f, 9, false},    {-50.0f, 10, true},
      {-51.0f, 10, false},      {200.0f, 10, true},       {201.0f, 10, false},      {1000000.0f, 11, true},
      {-1000001.0f, 11, false}, {999999.0f, -3, true},    {-inf, 2, false},         {inf, 11, false},
      {std::numeric_limits<float>::quiet_NaN(), 1, false},
  };
  for (const Case& c : cases) {
    LogFileCheckCounts counts;
    EXPECT_EQ(ValidateSample(c.sample, c.measure, counts), c.plausible) << c.sample << " kind " << c.measure;
    EXPECT_EQ(counts.SampleRejectCount, c.plausible ? 0 : 1) << c.sample << " kind " << c.measure;
    EXPECT_EQ(counts.TimeRepairCount, 0);
  }
}

// One counts object gathers across calls: 25000 for kind 4 and -11 for kind 0 are rejected, and 1
// for kind 4 adds nothing.
TEST(LogFileChecks, RejectionsAddUp) {
  LogFileCheckCounts counts;
  ValidateSample(25000, 4, counts);
  ValidateSample(1, 4, counts);
  ValidateSample(-11, 0, counts);
  EXPECT_EQ(counts.SampleRejectCount, 2);
}

TEST(LogFileChecks, TimeBytesRepairedFieldByField) {
  const double good = CalendarSeconds(2024, 5, 6, (7 * 60 + 8) * 60 + 9);
  struct Case {
    TimeBytes in;
    TimeBytes out;
    bool repaired;
  };
  // Byte 0 is left as it is, and bytes 1 to 6 act as year within the century, month, day, hour,
  // minute and second. A bad field takes the same field of the last good time, and the seconds
  // then move on one. They step from the stamp's own seconds (5 → 6), or from the last good second
  // (9 → 10) when they were bad too.
  const Case cases[] = {
      // every field implausible: the last good time plus one second
      {{0, 7, 13, 40, 25, 61, 61}, {0, 24, 5, 6, 7, 8, 10}, true},
      // a stamp valid in every field is left alone
      {{0, 24, 2, 29, 23, 59, 59}, {0, 24, 2, 29, 23, 59, 59}, false},
      {{9, 8, 1, 31, 0, 0, 0}, {9, 8, 1, 31, 0, 0, 0}, false},
      // one field at a time; the repaired stamp moves on one second
      {{0, 25, 1, 2, 3, 4, 5}, {0, 25, 1, 2, 3, 4, 5}, false},   // the current year is accepted
      {{0, 26, 1, 2, 3, 4, 5}, {0, 24, 1, 2, 3, 4, 6}, true},    // a year in the future
      {{0, 24, 0, 2, 3, 4, 5}, {0, 24, 5, 2, 3, 4, 6}, true},
      {{0, 24, 1, 0, 3, 4, 5}, {0, 24, 1, 6, 3, 4, 6}, true},
      {{0, 24, 1, 32, 3, 4, 5}, {0, 24, 1, 6, 3, 4, 6}, true},
      {{0, 24, 1, 2, 24, 4, 5}, {0, 24, 1, 2, 7, 4, 6}, true},
      {{0, 24, 1, 2, 3, 60, 5}, {0, 24, 1, 2, 3, 8, 6}, true},
      {{0, 24, 1, 2, 3, 4, 60}, {0, 24, 1, 2, 3, 4, 10}, true},
      {{0, 24, 1, 2, 3, 4, 59}, {0, 24, 1, 2, 3, 4, 59}, false},
  };
  for (const Case& c : cases) {
    TimeBytes tb = c.in;
    LogFileCheckCounts counts;
    // With the current year 2025, year byte 25 is accepted and 26 counts as the future.
    ValidateTimeBytes(tb, good, 2025, counts);
    EXPECT_EQ(tb, c.out) << int(c.in[1]) << "-" << int(c.in[2]) << "-" << int(c.in[3]) << " " << int(c.in[4])
                         << ":" << int(c.in[5]) << ":" << int(c.in[6]);
    EXPECT_EQ(counts.TimeRepairCount, c.repaired ? 1 : 0);
    EXPECT_EQ(counts.SampleRejectCount, 0);
  }
}

TEST(LogFileChecks, LastGoodSecondFiftyNineCarriesOnAsSixty) {
  TimeBytes tb{0, 24, 5, 6, 7, 8, 200};
  LogFileCheckCounts counts;
  // A last good second of 59 carries on as 60 rather than rolling over into the next minute.
  ValidateTimeBytes(tb, CalendarSeconds(2024, 5, 6, (7 * 60 + 8) * 60 + 59), 2024, counts);
  EXPECT_EQ(tb[6], 60);
  EXPECT_EQ(counts.TimeRepairCount, 1);
}

TEST(LogFileChecks, ReplacementThatDoesNotFitAByteIsAnOverflow) {
  TimeBytes tb{0, 3, 1, 1, 0, 0, 0};
  LogFileCheckCounts counts;
  try {
    // This stamp needs repair, but the replacement comes from a 1999 last good time that does not
    // fit the bytes, so DecodeFault with err::Overflow must be thrown. Reaching FAIL means nothing
    // was thrown.
    ValidateTimeBytes(tb, CalendarSeconds(1999, 12, 31, 0), 2024, counts);
    FAIL() << "no fault";
  } catch (const DecodeFault& f) {
    EXPECT_EQ(f.Number, err::Overflow);
  }
  // A valid stamp needs no replacement, whatever the last good time.
  TimeBytes ok{0, 10, 1, 1, 0, 0, 0};
  // counts is shared with the throwing call, so the zero also shows that call recorded no repair.
  ValidateTimeBytes(ok, CalendarSeconds(1999, 12, 31, 0), 2024, counts);
  EXPECT_EQ(counts.TimeRepairCount, 0);
}

}  // namespace
}  // namespace zurozi
