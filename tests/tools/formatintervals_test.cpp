// The formatted graph's intervals: interval k ends exactly k lengths after
// the first reading, holds the readings dated after the previous end up to
// and including its own end (the first one also its start), the last one
// counts when the log fills it, and the gap question comes only where
// readings are missing.
#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <vector>

#include "core/datarout.h"
#include "core/datfile.h"
#include "core/daynumber.h"
#include "core/intervalends.h"
#include "tools/formatgraph.h"

namespace zurozi {
namespace {

constexpr int kHour = 3600;
constexpr int kDay = 24 * kHour;
const QDate kFirstDay(2018, 6, 4);

// The day number of a time `seconds` after midnight of the first day, as a
// log file or a decoder dates it.
double DayAt(std::int64_t seconds) {
  return toDayNumber(kFirstDay.addDays(seconds / 86400), QTime(0, 0).addSecs(int(seconds % 86400)));
}

struct Hole {
  int from, to;  // no reading dated in [from, to) seconds
};

// Readings every `step` seconds from midnight up to `until` seconds, none in
// the holes; the values wander so that every interval holds a different set.
// Ends with a copy of its last point unless told otherwise.
LogSeries Readings(int step, std::int16_t code, int until, const std::vector<Hole>& holes = {},
                   bool closingCopy = true) {
  std::vector<LogPoint> pts;
  for (std::int64_t s = 0, k = 0; s <= until; s += step, ++k) {
    bool missing = false;
    for (const Hole& h : holes) missing = missing || (s >= h.from && s < h.to);
    if (!missing) pts.push_back({DayAt(s), float((k * 7) % 23) + 0.25f});
  }
  if (closingCopy) pts.push_back(pts.back());
  LogSeries series;
  series.Name = QStringLiteral("S");
  series.SeriesKind = 1;
  series.IntervalCode = code;
  series.PointList.Resize(std::int32_t(pts.size()));
  for (std::size_t k = 0; k < pts.size(); ++k) series.PointList[std::int32_t(k + 1)] = pts[k];
  return series;
}

struct Expected {
  int count = 0;
  LogPoint min{0, 1e36f}, max{0, -1e36f};
  double mean = 0;
};

// The readings dated in (from, to] seconds, or [from, to] for the first
// interval; of equal extremes the earliest counts.
Expected ReadingsIn(const LogSeries& s, std::int64_t from, std::int64_t to, bool withStart) {
  Expected e;
  double sum = 0;
  for (std::int32_t i = 1; i <= LastReadingIndex(s); ++i) {
    const LogPoint& p = s.PointList[i];
    const std::int64_t at = WholeSecondOf(p.Time);
    if (at > to || at < from || (at == from && !withStart)) continue;
    ++e.count;
    sum += p.Value;
    if (p.Value < e.min.Value) e.min = p;
    if (p.Value > e.max.Value) e.max = p;
  }
  e.mean = e.count ? sum / e.count : 0;
  return e;
}

struct IntervalPoint {
  std::int64_t end, dated;  // seconds
  Expected readings;
};

// What the formatted graph must hold, from the readings alone: interval k
// ends k lengths after the first reading and holds the readings in
// (end - length, end]; an interval with readings gets a point when its end
// lies no more than one sample step after the last reading; a point followed
// by empty intervals is dated at the last end before the next reading.
std::vector<IntervalPoint> Intervals(const LogSeries& s, int length) {
  const std::int64_t first = WholeSecondOf(s.PointList[1].Time);
  const std::int64_t lastAt = WholeSecondOf(s.PointList[LastReadingIndex(s)].Time);
  const std::int64_t step = IntervalCodeToSeconds(s.IntervalCode);
  std::vector<IntervalPoint> out;
  for (std::int64_t end = first + length; end <= lastAt + step; end += length) {
    const Expected e = ReadingsIn(s, end - length, end, end == first + length);
    if (e.count == 0) continue;
    std::int64_t dated = end;
    if (const Expected after = ReadingsIn(s, end, lastAt, false); after.count > 0) {
      std::int64_t next = lastAt;
      for (std::int32_t i = 1; i <= LastReadingIndex(s); ++i)
        if (const std::int64_t at = WholeSecondOf(s.PointList[i].Time); at > end) next = std::min(next, at);
      while (dated + length < next) dated += length;
    }
    out.push_back({end, dated, e});
  }
  return out;
}

// Every interval point of `f` against the readings of its interval; returns
// the number of interval points.
int CheckIntervals(const LogSeries& s, const FormattedSeries& f, int lengthSeconds) {
  const std::vector<IntervalPoint> want = Intervals(s, lengthSeconds);
  const std::int32_t points = f.Empty() ? 0 : f.Ave.Count() - 1;  // the last is the closing copy
  EXPECT_EQ(points, std::int32_t(want.size()));
  for (std::int32_t j = 1; j <= std::min(points, std::int32_t(want.size())); ++j) {
    const IntervalPoint& w = want[std::size_t(j - 1)];
    SCOPED_TRACE(testing::Message() << "point " << j << ", interval ending "
                                    << fromDayNumber(DayOfWholeSecond(w.end)).toString().toStdString());
    EXPECT_EQ(f.Ave[j].Time, DayOfWholeSecond(w.dated));
    EXPECT_NEAR(f.Ave[j].Value, w.readings.mean, 1e-5 * std::max(1.0, std::abs(w.readings.mean)));
    EXPECT_EQ(f.Min[j].Value, w.readings.min.Value);
    EXPECT_EQ(f.Min[j].Time, w.readings.min.Time);
    EXPECT_EQ(f.Max[j].Value, w.readings.max.Value);
    EXPECT_EQ(f.Max[j].Time, w.readings.max.Time);
  }
  if (points > 0) EXPECT_EQ(f.Ave[points + 1].Time, f.Ave[points].Time);
  return points;
}

TEST(FormatIntervals, EachIntervalHoldsTheReadingsUpToItsEnd) {
  const int h = kHour, m = 60;
  const struct {
    const char* name;
    int step;
    std::int16_t code;
    int item;  // 0: 1 hour, 1: 4 hours, 2: 8 hours, 4: 24 hours
    int until;  // the last reading, seconds
    std::vector<Hole> holes;
    int points;
    int asked;
    bool closingCopy = true;
  } cases[] = {
      {"1 min, 1 h", 60, 5, 0, 6 * h, {}, 6, 0},
      {"1 min, 4 h", 60, 5, 1, 16 * h, {}, 4, 0},
      {"1 min, 24 h", 60, 5, 4, 72 * h, {}, 3, 0},
      {"5 min, 1 h", 300, 7, 0, 24 * h, {}, 24, 0},
      {"5 min, 8 h", 300, 7, 2, 40 * h, {}, 5, 0},
      {"15 min, 4 h", 900, 15, 1, 24 * h, {}, 6, 0},
      {"15 min, 8 h", 900, 15, 2, 48 * h, {}, 6, 0},
      {"15 min, 24 h", 900, 15, 4, 96 * h, {}, 4, 0},
      {"5 min, 1 h, readings missing 03:10 to 03:40", 300, 7, 0, 12 * h, {{3 * h + 10 * m, 3 * h + 40 * m}}, 12, 1},
      // one reading an hour: an interval is full or empty, never asks
      {"1 h, 1 h, hours 3 and 7 to 9 missing", 3600, 10, 0, 24 * h, {{3 * h, 4 * h}, {7 * h, 10 * h}}, 20, 0},
      {"1 h, 4 h, hours 3 and 7 to 9 missing", 3600, 10, 1, 24 * h, {{3 * h, 4 * h}, {7 * h, 10 * h}}, 6, 1},
      // the reading on 05:00 (20:00) is alone in its interval
      {"5 min, 1 h, reading on an end after 1 empty hour", 300, 7, 0, 12 * h, {{3 * h + 5 * m, 5 * h}}, 11, 1},
      {"5 min, 1 h, reading on an end after 16 empty hours", 300, 7, 0, 24 * h, {{3 * h + 5 * m, 20 * h}}, 8, 1},
      {"5 min, 24 h, reading on an end after an empty day", 300, 7, 4, 5 * kDay, {{kDay + 5 * m, 3 * kDay}}, 4, 1},
      // the last interval: whole when it ends within a step of the last reading
      {"5 min, 1 h, ends 23:55", 300, 7, 0, 24 * h - 5 * m, {}, 24, 0},
      {"5 min, 1 h, ends 23:30", 300, 7, 0, 23 * h + 30 * m, {}, 23, 0},
      {"5 min, 24 h, ends 23:55 of day 3", 300, 7, 4, 3 * kDay - 5 * m, {}, 3, 0},
      {"5 min, 24 h, ends 12:00 of day 3", 300, 7, 4, 2 * kDay + 12 * h, {}, 2, 0},
      {"5 min, 24 h, ends 23:55 of day 3, no closing copy", 300, 7, 4, 3 * kDay - 5 * m, {}, 3, 0, false},
      {"1 min, 1 h, ends 23:58", 60, 5, 0, 24 * h - 2 * m, {}, 23, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LogSeries s = Readings(c.step, c.code, c.until, c.holes, c.closingCopy);
    int asked = 0;
    const FormattedSeries f = FormatSeries(s, c.item, [&] { ++asked; return false; });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(CheckIntervals(s, f, IntervalCodeToSeconds(c.item + 10)), c.points);
  }
}

const LogSeries& FirstSeries(const DataLog& log, std::int16_t series = 1) {
  return log.Panes[1].Channels[1].Series[series];
}

DataLog Sample(const char* name) {
  DataLog log;
  EXPECT_EQ(ReadDatFile(QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/") + QString::fromLatin1(name), log)
                .Error,
            0);
  return log;
}

// Readings every 5 minutes from 4 June 00:00 to 17 June 23:55, no gap: its
// last day and last hour are whole.
TEST(FormatIntervals, SampleLogKeepsItsLastDayAndHour) {
  const DataLog log = Sample("3 Inch Parshall.Dat");
  const LogSeries& s = FirstSeries(log);
  int asked = 0;
  const FormattedSeries hours = FormatSeries(s, 0, [&] { ++asked; return true; });
  EXPECT_EQ(CheckIntervals(s, hours, kHour), 14 * 24);
  const FormattedSeries days = FormatSeries(s, 4, [&] { ++asked; return true; });
  ASSERT_EQ(CheckIntervals(s, days, kDay), 14);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(fromDayNumber(days.Ave[1].Time), QDateTime(QDate(2018, 6, 5), QTime(0, 0)));
  EXPECT_EQ(fromDayNumber(days.Ave[14].Time), QDateTime(QDate(2018, 6, 18), QTime(0, 0)));
  EXPECT_EQ(ReadingsIn(s, WholeSecondOf(days.Ave[14].Time) - kDay, WholeSecondOf(days.Ave[14].Time), false).count,
            287);
}

// The same log with 16 hours cut out (9 June 08:05 to 23:55): midnight's
// reading is alone in its hour, and the question comes.
TEST(FormatIntervals, SampleLogWithAGapAsks) {
  const DataLog log = Sample("3 Inch Parshall.Dat");
  const LogSeries& full = FirstSeries(log);
  const std::int64_t from = WholeSecondOf(toDayNumber(QDate(2018, 6, 9), QTime(8, 5)));
  const std::int64_t to = WholeSecondOf(toDayNumber(QDate(2018, 6, 10), QTime(0, 0)));
  std::vector<LogPoint> kept;
  for (const LogPoint& p : full.PointList)
    if (WholeSecondOf(p.Time) < from || WholeSecondOf(p.Time) >= to) kept.push_back(p);
  LogSeries s = full;
  s.PointList.Resize(std::int32_t(kept.size()));
  for (std::size_t k = 0; k < kept.size(); ++k) s.PointList[std::int32_t(k + 1)] = kept[k];
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    int asked = 0;
    const FormattedSeries f = FormatSeries(s, 0, [&] { ++asked; return yes; });
    EXPECT_EQ(asked, 1);
    if (!yes) EXPECT_EQ(CheckIntervals(s, f, kHour), 14 * 24 - 15);
    // The hour before the gap is dated at 23:00, the last end before midnight.
    const double beforeGap = toDayNumber(QDate(2018, 6, 9), QTime(23, 0));
    int at = 0;
    for (std::int32_t j = 1; j < f.Ave.Count(); ++j)
      if (f.Ave[j].Time == beforeGap) at = j;
    ASSERT_GT(at, 0);
    const double midnight = toDayNumber(QDate(2018, 6, 10), QTime(0, 0));
    float alone = 0;
    for (const LogPoint& p : s.PointList)
      if (p.Time == midnight) alone = p.Value;
    EXPECT_EQ(f.Ave[at + 1].Time, midnight);
    EXPECT_NEAR(f.Ave[at + 1].Value, yes ? alone * 300 / 3600 : alone, 1e-4);
  }
}

// A log of hourly points from 1 April 00:00 to 3 August 23:00 (the averages),
// with minima and maxima at their own times: each formats into hourly points.
TEST(FormatIntervals, HourlySampleFormatsHourByHour) {
  const DataLog log = Sample("Formatted WNB.Dat");
  for (std::int16_t k = 1; k <= 3; ++k) {
    const LogSeries& s = FirstSeries(log, k);
    SCOPED_TRACE(s.Name.toStdString());
    int asked = 0;
    const FormattedSeries f = FormatSeries(s, 0, [&] { ++asked; return true; });
    const int points = CheckIntervals(s, f, kHour);
    EXPECT_EQ(asked, 0);
    // every hour through the last reading, the first holding 00:00 and 01:00
    if (k == 2) EXPECT_EQ(points, 2999);
  }
}

}  // namespace
}  // namespace zurozi
