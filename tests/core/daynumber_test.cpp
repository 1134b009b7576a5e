/*
 * Checks that a date and time become days from 1899-12-30, with the time as a fraction of a day,
 * and convert back.
 */
#include "core/daynumber.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

TEST(DayNumber, RoundTripsWallClockTimes) {
  struct Case { QDate d; QTime t; double day; };
  // A negative day number still counts its time forward: -1.25 is day -1 (1899-12-29) plus 0.25,
  // which is 06:00.
  const Case cases[] = {
      {QDate(1899, 12, 30), QTime(0, 0), 0.0},
      {QDate(1900, 1, 1), QTime(12, 0), 2.5},
      {QDate(2010, 1, 5), QTime(8, 30), 40183.0 + 8.5 / 24},
      {QDate(1899, 12, 29), QTime(6, 0), -1.25},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(toDayNumber(c.d, c.t), c.day) << c.d.toString().toStdString();
    const QDateTime back = fromDayNumber(c.day);
    EXPECT_EQ(back.date(), c.d);
    EXPECT_EQ(back.time(), c.t);
  }
}

TEST(DayNumber, RoundsToTheMillisecondAcrossMidnight) {
  // This is under 0.01 ms short of midnight, so rounding to the millisecond carries it into the
  // next day.
  const QDateTime dt = fromDayNumber(40183.0 + 0.9999999999);
  EXPECT_EQ(dt.date(), QDate(2010, 1, 6));
  EXPECT_EQ(dt.time(), QTime(0, 0));
}

}  // namespace
}  // namespace zurozi
