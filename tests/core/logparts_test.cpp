// A log whose readings came in parts keeps where each part ends and its mark
// beside its words: the shown subtitle names them, a .Dat file (which keeps
// whole seconds) carries them through a save and reopen, a file of the last
// round (the facts in its subtitle alone) opens with them, and no words make
// a whole log a part.
#include "core/logparts.h"

#include "core/datfile.h"
#include "core/daynumber.h"
#include "core/linecodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace zurozi {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
const double kStart = toDayNumber(QDate(2025, 3, 1), QTime(0, 0));
const QString kMark = QStringLiteral(" (incomplete: 301.2 of 512.0 KB retrieved)");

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
  const LogPointArray& p = s.PointList;
  log.LogSubtitle = LogRangeSubtitle(p[1].Time, p[p.Count()].Time);
  return log;
}

// Readings every `step` seconds from `from` (inclusive) for `n` readings.
void Every(std::vector<double>& out, double from, double step, int n) {
  for (int i = 0; i < n; ++i) out.push_back(from + i * step);
}

// The subtitle the decoders of the last round wrote, the facts in it alone:
// the range, ", gap after" and the date of each part's last reading as it
// stood in memory, then the mark.
QString LastRoundSubtitle(const DataLog& log, const std::vector<std::int32_t>& breaks) {
  const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
  QString text = LogRangeSubtitle(p[1].Time, p[p.Count()].Time);
  for (const std::int32_t k : breaks)
    text += QStringLiteral(", gap after ") + LogRangeSubtitle(p[k].Time, p[k].Time).section(QStringLiteral(" To "), 1);
  return text + kMark;
}

// The file a program of the last round wrote: the items of the log, and no
// section after its last point.
QByteArray LastRoundFile(DataLog log, const QString& subtitle) {
  log.PartEnds.clear();
  log.IncompleteMark.clear();
  log.LogSubtitle = subtitle;
  QByteArray bytes = DatBytes(log);
  const qsizetype section = bytes.indexOf("\"Log parts\"\r\n");
  if (section >= 0) bytes.truncate(section);
  return bytes;
}

TEST(LogParts, TheFactsComeBackFromAFileOfThisRoundAndOfTheLast) {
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
    // from the file at 10:06:00, in the minute after the one the last
    // round's subtitle names.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataLog log = LogAt(c.seconds);
    const QString words = log.LogSubtitle;
    const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
    log.PartEnds = PartEndsAfter(points, points.Count(), c.breaks);
    log.IncompleteMark = kMark;
    EXPECT_EQ(LogPartBreaks(log), c.breaks);
    const QString shown = ShownSubtitle(log);
    EXPECT_TRUE(shown.startsWith(words + QStringLiteral(", gap after ")) || c.breaks.empty()) << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral(", gap after ")), qsizetype(c.breaks.size()));
    EXPECT_TRUE(shown.endsWith(kMark));

    // Saved and opened again: the words, the facts and what shows.
    const QByteArray bytes = DatBytes(log);
    DataLog read;
    ASSERT_EQ(ReadDatBytes(bytes, read).Error, 0);
    EXPECT_EQ(read.LogSubtitle, words);
    EXPECT_EQ(LogPartBreaks(read), c.breaks);
    EXPECT_EQ(read.IncompleteMark, kMark);
    EXPECT_EQ(ShownSubtitle(read), shown);
    EXPECT_EQ(DatBytes(read), bytes);
    // A reader that knows no section shows the facts in the subtitle item.
    EXPECT_TRUE(bytes.startsWith("\"\"\r\n\"\"\r\n\"" + shown.toLatin1() + "\"\r\n"));

    // A file of the last round opens with the same breaks and mark.
    DataLog old;
    ASSERT_EQ(ReadDatBytes(LastRoundFile(log, LastRoundSubtitle(log, c.breaks)), old).Error, 0);
    EXPECT_EQ(LogPartBreaks(old), c.breaks);
    EXPECT_EQ(old.IncompleteMark, kMark);
    EXPECT_EQ(old.LogSubtitle, words);
  }
}

// Without the section only the last round's exact form carries facts; and a
// whole log whose words read so is saved so that it opens whole again.
TEST(LogParts, NoWordsMakeAWholeLogAPart) {
  std::vector<double> seconds;
  Every(seconds, 0, 60, 5);
  Every(seconds, 86400, 60, 5);
  DataLog whole = LogAt(seconds);
  const QString range = whole.LogSubtitle;
  ASSERT_EQ(range, QStringLiteral("From: Mar 01 2025 0:00 To Mar 02 2025 0:04"));
  const QString gap = QStringLiteral(", gap after Mar 01 2025 0:04");
  struct Case {
    QString subtitle;
    bool lastRoundForm;
    std::vector<std::int32_t> breaks;
  };
  const Case cases[] = {
      {range + gap + kMark, true, {5}},
      // A line break, which the file keeps as a blank.
      {range + QStringLiteral(", gap after\nMar 01 2025 0:04") + kMark, true, {5}},
      {range + kMark, true, {}},
      // A minute in which no reading but the last lies: the mark, no break.
      {range + QStringLiteral(", gap after Mar 02 2025 0:04") + kMark, true, {}},
      {range + gap, false, {}},
      {QStringLiteral("Site visit") + gap + kMark, false, {}},
      {range + gap + kMark + QStringLiteral(" checked"), false, {}},
      {QStringLiteral("Site visit"), false, {}},
      {QString(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtitle.toStdString());
    // Typed words: no facts, and what shows is the words.
    DataLog typed = whole;
    typed.LogSubtitle = c.subtitle;
    EXPECT_TRUE(LogPartBreaks(typed).empty());
    EXPECT_EQ(ShownSubtitle(typed), c.subtitle);
    const QByteArray bytes = DatBytes(typed);
    DataLog read;
    ASSERT_EQ(ReadDatBytes(bytes, read).Error, 0);
    EXPECT_EQ(read.LogSubtitle, TextAsStored(c.subtitle));
    EXPECT_FALSE(IsPart(read));
    // Words that read as the last round's facts get an empty section; any
    // other whole log is written as it always was.
    EXPECT_EQ(bytes.endsWith("\"Log parts\"\r\n0\r\n\"\"\r\n"), c.lastRoundForm);
    EXPECT_EQ(bytes.contains("Log parts"), c.lastRoundForm);

    // The same subtitle in a file of the last round.
    DataLog old;
    ASSERT_EQ(ReadDatBytes(LastRoundFile(whole, c.subtitle), old).Error, 0);
    EXPECT_EQ(LogPartBreaks(old), c.breaks);
    EXPECT_EQ(IsPart(old), c.lastRoundForm);
    EXPECT_EQ(old.LogSubtitle, c.lastRoundForm ? range : TextAsStored(c.subtitle));
  }
}

// The section is refused when its part ends are out of order or it ends
// short; anything else after the last point is no item of the log.
TEST(LogParts, ADamagedSectionIsRefused) {
  DataLog log = LogAt({0, 60, 7200, 7260});
  log.PartEnds = PartEndsAfter(log.Panes[1].Channels[1].Series[1].PointList, 4, std::vector<std::int32_t>{2});
  log.IncompleteMark = kMark;
  const QByteArray good = DatBytes(log);
  const qsizetype at = good.indexOf("\"Log parts\"\r\n");
  ASSERT_GT(at, 0);
  const QByteArray items = good.left(at);
  struct Case {
    const char* name;
    QByteArray tail;
    int error;
  };
  const Case cases[] = {
      {"in order", "\"Log parts\"\r\n1\r\n#2025-03-01 00:01:00#\r\n#2025-03-01 02:00:00#\r\n\"\"\r\n", 0},
      {"a part end backwards", "\"Log parts\"\r\n1\r\n#2025-03-01 02:00:00#\r\n#2025-03-01 00:01:00#\r\n\"\"\r\n", 321},
      {"two overlapping",
       "\"Log parts\"\r\n2\r\n#2025-03-01 00:01:00#\r\n#2025-03-01 02:00:00#\r\n#2025-03-01 00:30:00#\r\n"
       "#2025-03-01 03:00:00#\r\n\"\"\r\n",
       321},
      {"a count that is no number", "\"Log parts\"\r\nmany\r\n", 321},
      {"ended before its mark", "\"Log parts\"\r\n1\r\n#2025-03-01 00:01:00#\r\n#2025-03-01 02:00:00#\r\n", 62},
      {"other lines after the last point", "\"Notes\"\r\n12\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataLog read;
    EXPECT_EQ(ReadDatBytes(items + c.tail, read).Error, c.error);
  }
}

}  // namespace
}  // namespace zurozi
