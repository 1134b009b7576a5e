// Whole seconds of day numbers and interval ends counted in them.
#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include "core/daynumber.h"
#include "core/intervalends.h"

namespace zurozi {
namespace {

// A whole second gives back exactly the day number the date and time has,
// also before the day-number epoch, where the time of day counts up from the
// whole day.
TEST(IntervalEnds, WholeSecondsRoundTripTheDayNumber) {
  const struct {
    QDate date;
    QTime time;
  } cases[] = {{{2018, 6, 4}, {2, 0}},        {{2018, 6, 4}, {23, 59, 58}}, {{1899, 12, 30}, {0, 0}},
               {{1899, 12, 29}, {6, 0}},      {{1850, 3, 1}, {18, 30, 5}},  {{2999, 12, 31}, {0, 0, 1}},
               {{2009, 7, 8}, {14, 25, 35}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + c.time.toString().toStdString());
    const double day = toDayNumber(c.date, c.time);
    const std::int64_t second = WholeSecondOf(day);
    EXPECT_EQ(DayOfWholeSecond(second), day);
    EXPECT_EQ(WholeSecondOf(toDayNumber(c.date, c.time.addSecs(1))) - second, 1);
  }
  EXPECT_EQ(WholeSecondOf(toDayNumber(QDate(2018, 6, 4), QTime(2, 0, 0, 400))),
            WholeSecondOf(toDayNumber(QDate(2018, 6, 4), QTime(2, 0))));
  EXPECT_EQ(WholeSecondOf(std::nan("")), 0);
}

// Ends are first + k lengths however many are passed; a date on an end
// belongs to it; empty intervals are passed over at once.
TEST(IntervalEnds, EndsDoNotDriftAndHoldTheirOwnSecond) {
  const QDate day(2018, 6, 4);
  IntervalEnds ends(toDayNumber(day), 300);
  for (int k = 1; k <= 4032; ++k) {
    const int s = k * 300;
    const double onEnd = toDayNumber(day.addDays(s / 86400), QTime(0, 0).addSecs(s % 86400));
    ASSERT_TRUE(ends.Holds(onEnd)) << k;
    ASSERT_EQ(ends.EndDay(), onEnd) << k;
    ASSERT_EQ(ends.After(onEnd + 1.0 / 86400), 1) << k;
    ends.Next();
  }
  IntervalEnds skip(toDayNumber(day), 3600);
  skip.SkipEmptyBefore(toDayNumber(day, QTime(5, 30)));
  EXPECT_EQ(skip.EndDay(), toDayNumber(day, QTime(5, 0)));
  skip.SkipEmptyBefore(toDayNumber(day, QTime(5, 30)));
  EXPECT_EQ(skip.EndDay(), toDayNumber(day, QTime(5, 0)));
  // A date on an end stays in the interval that end closes: the skip stops at
  // the end before it, and a date one length on is no skip at all.
  skip.SkipEmptyBefore(toDayNumber(day, QTime(21, 0)));
  EXPECT_EQ(skip.EndDay(), toDayNumber(day, QTime(20, 0)));
  skip.SkipEmptyBefore(toDayNumber(day, QTime(21, 0)));
  EXPECT_EQ(skip.EndDay(), toDayNumber(day, QTime(20, 0)));
  skip.Next();
  EXPECT_TRUE(skip.Holds(toDayNumber(day, QTime(21, 0))));
  EXPECT_TRUE(std::abs(SecondsBetween(toDayNumber(day, QTime(1, 0)), toDayNumber(day, QTime(2, 0)))) == 3600);
}

}  // namespace
}  // namespace zurozi
