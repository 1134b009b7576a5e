// A log whose readings came in parts names in its subtitle where each part
// ends, and the breaks are found again from it: in memory, and after a .Dat
// file (which keeps whole seconds) has been written and read back.
#include "core/logparts.h"

#include "core/datfile.h"
#include "core/daynumber.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace zurozi {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
const double kStart = toDayNumber(QDate(2025, 3, 1), QTime(0, 0));

// A one-pane log of the readings at `seconds` after the start.
DataLog LogAt(const std::vector<double>& seconds) {
  DataLog log;
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  LogChannel& ch = log.Panes[1].Channels[1];
  ch.SetSeriesCount(1);
  LogSeries& s = ch.Series[1];
  s.SeriesKind = 1;
  s.SetPointCount(std::int32_t(seconds.size()));
  for (std::size_t i = 0; i < seconds.size(); ++i)
    s.PointList[std::int32_t(i + 1)] = {kStart + seconds[i] * kSecond, float(i)};
  return log;
}

// Readings every `step` seconds from `from` (inclusive) for `n` readings.
void Every(std::vector<double>& out, double from, double step, int n) {
  for (int i = 0; i < n; ++i) out.push_back(from + i * step);
}

TEST(LogParts, TheBreaksASubtitleNamesAreFoundAgainAfterASaveAndReload) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
    std::vector<std::int32_t> breaks;
  };
  std::vector<Case> cases;
  {
    Case c{"one stretch of 35 days missing at five minutes", {}, {1400}};
    Every(c.seconds, 0, 300, 1400);
    Every(c.seconds, 300 * (1400 + 9984), 300, 5000);
    cases.push_back(c);
  }
  {
    // The part's last reading at 10:05:59.7 (a drifting clock) reads back
    // from the file at 10:06:00, in the minute after the one the subtitle names.
    Case c{"a part ending at a fraction of a second before a minute", {}, {3}};
    c.seconds = {36239.7, 36299.7, 36359.7, 52000, 52060};
    cases.push_back(c);
  }
  {
    // At ten seconds, two readings missing within one minute: the step of
    // the stretch is the longest of those in that minute.
    Case c{"a stretch shorter than a minute", {}, {3}};
    c.seconds = {36000, 36010, 36020, 36050, 36060, 36070};
    cases.push_back(c);
  }
  {
    Case c{"three parts", {}, {2, 4}};
    c.seconds = {0, 60, 7200, 7260, 90000, 90060, 90120};
    cases.push_back(c);
  }
  {
    Case c{"one part", {}, {}};
    Every(c.seconds, 0, 60, 10);
    cases.push_back(c);
  }
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataLog log = LogAt(c.seconds);
    const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
    log.LogSubtitle = LogPartsSubtitle(points, points.Count(), c.breaks);
    EXPECT_EQ(log.LogSubtitle.count(QStringLiteral(", gap after ")), qsizetype(c.breaks.size()));
    EXPECT_EQ(LogPartBreaks(log), c.breaks) << log.LogSubtitle.toStdString();
    // The retrieval's mark follows the parts.
    log.LogSubtitle += QStringLiteral(" (incomplete: 301.2 of 512.0 KB retrieved)");
    EXPECT_EQ(LogPartBreaks(log), c.breaks);
    const QString path = dir.filePath(QStringLiteral("parts.Dat"));
    ASSERT_EQ(WriteDatFile(path, log), 0);
    DataLog read;
    ASSERT_EQ(ReadDatFile(path, read).Error, 0);
    EXPECT_EQ(LogPartBreaks(read), c.breaks) << read.LogSubtitle.toStdString();
  }
}

TEST(LogParts, OnlyAGapNamedAfterTheRangeAtAReadingBreaksTheLog) {
  std::vector<double> seconds;
  Every(seconds, 0, 60, 5);
  Every(seconds, 86400, 60, 5);
  DataLog log = LogAt(seconds);
  const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
  const QString parts = LogPartsSubtitle(points, points.Count(), std::vector<std::int32_t>{5});
  ASSERT_EQ(parts, QStringLiteral("From: Mar 01 2025 0:00 To Mar 02 2025 0:04, gap after Mar 01 2025 0:04"));
  for (const QString& subtitle :
       {LogRangeSubtitle(points[1].Time, points[10].Time), QStringLiteral("Site visit"), QString(),
        QStringLiteral("Site visit, gap after Mar 01 2025 0:04"),
        // A minute in which no reading but the last lies.
        QStringLiteral("From: Mar 01 2025 0:00 To Mar 02 2025 0:04, gap after Mar 01 2025 3:00"),
        QStringLiteral("From: Mar 01 2025 0:00 To Mar 02 2025 0:04, gap after Mar 02 2025 0:04")}) {
    log.LogSubtitle = subtitle;
    EXPECT_TRUE(LogPartBreaks(log).empty()) << subtitle.toStdString();
  }
}

}  // namespace
}  // namespace zurozi
