// The formatted graph's intervals: interval k ends exactly k lengths after
// the first reading, holds the readings dated after the previous end up to
// and including its own end (the first one also its start), and the gap
// question comes only where readings are missing.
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
const QDate kFirstDay(2018, 6, 4);

// The day number of a time `seconds` after midnight of the first day, as a
// log file or a decoder dates it.
double DayAt(std::int64_t seconds) {
  return toDayNumber(kFirstDay.addDays(seconds / 86400), QTime(0, 0).addSecs(int(seconds % 86400)));
}

// Readings every `step` seconds from midnight through `hours` hours, none
// from `gapFrom` up to `gapTo` seconds; the values wander so that every
// interval holds a different set. Ends with a copy of its last point.
LogSeries Readings(int step, std::int16_t code, int hours, int gapFrom = 0, int gapTo = 0) {
  std::vector<LogPoint> pts;
  for (std::int64_t s = 0, k = 0; s <= std::int64_t(hours) * kHour; s += step, ++k)
    if (s < gapFrom || s >= gapTo) pts.push_back({DayAt(s), float((k * 7) % 23) + 0.25f});
  pts.push_back(pts.back());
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
  for (std::int32_t i = 1; i < s.PointCount(); ++i) {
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

// Every interval point of `f` against the readings of its interval; returns
// the number of interval points.
int CheckIntervals(const LogSeries& s, const FormattedSeries& f, int lengthSeconds) {
  const std::int64_t first = WholeSecondOf(s.PointList[1].Time);
  const std::int32_t points = f.Ave.Count() - 1;  // the last is the closing copy
  for (std::int32_t j = 1; j <= points; ++j) {
    SCOPED_TRACE(j);
    const std::int64_t end = first + std::int64_t(j) * lengthSeconds;
    EXPECT_EQ(f.Ave[j].Time, DayOfWholeSecond(end));
    const Expected e = ReadingsIn(s, end - lengthSeconds, end, j == 1);
    EXPECT_GT(e.count, 0);
    EXPECT_NEAR(f.Ave[j].Value, e.mean, 1e-5 * std::max(1.0, std::abs(e.mean)));
    EXPECT_EQ(f.Min[j].Value, e.min.Value);
    EXPECT_EQ(f.Min[j].Time, e.min.Time);
    EXPECT_EQ(f.Max[j].Value, e.max.Value);
    EXPECT_EQ(f.Max[j].Time, e.max.Time);
  }
  return points;
}

TEST(FormatIntervals, EachIntervalHoldsTheReadingsUpToItsEnd) {
  const struct {
    const char* name;
    int step;
    std::int16_t code;
    int item;  // 0: 1 hour, 1: 4 hours, 2: 8 hours, 4: 24 hours
    int hours;
    int gapFrom, gapTo;
  } cases[] = {
      {"1 min, 1 h", 60, 5, 0, 6, 0, 0},
      {"1 min, 4 h", 60, 5, 1, 16, 0, 0},
      {"1 min, 24 h", 60, 5, 4, 72, 0, 0},
      {"5 min, 1 h", 300, 7, 0, 24, 0, 0},
      {"5 min, 8 h", 300, 7, 2, 40, 0, 0},
      {"15 min, 4 h", 900, 15, 1, 24, 0, 0},
      {"15 min, 8 h", 900, 15, 2, 48, 0, 0},
      {"15 min, 24 h", 900, 15, 4, 96, 0, 0},
      {"5 min, 1 h, readings missing 03:10 to 03:40", 300, 7, 0, 12, 3 * kHour + 600, 3 * kHour + 2400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LogSeries s = Readings(c.step, c.code, c.hours, c.gapFrom, c.gapTo);
    int asked = 0;
    const FormattedSeries f = FormatSeries(s, c.item, [&] { ++asked; return false; });
    const int length = IntervalCodeToSeconds(c.item + 10);
    EXPECT_EQ(asked, c.gapTo > c.gapFrom ? 1 : 0);
    // The interval that the last reading ends is never written.
    EXPECT_EQ(CheckIntervals(s, f, length), c.hours * kHour / length - 1);
  }
}

// The sample log: readings every 5 minutes over two weeks, no gap.
TEST(FormatIntervals, SampleLogInHourIntervalsAsksNothing) {
  DataLog log;
  ASSERT_EQ(ReadDatFile(QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/3 Inch Parshall.Dat"), log).Error, 0);
  const LogSeries& s = log.Panes[1].Channels[1].Series[1];
  int asked = 0;
  const FormattedSeries f = FormatSeries(s, 0, [&] { ++asked; return true; });
  EXPECT_EQ(asked, 0);
  EXPECT_GT(CheckIntervals(s, f, kHour), 300);
  EXPECT_EQ(ReadingsIn(s, WholeSecondOf(f.Ave[2].Time) - kHour, WholeSecondOf(f.Ave[2].Time), false).count, 12);
}

}  // namespace
}  // namespace zurozi
