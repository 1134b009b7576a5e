/*
 * Exercises reading and writing of a line-based log file form whose items are quoted texts,
 * integers, and times written as #date# or as day numbers, each followed by a value. Reads fill a
 * DataLog whose panes, channels, series and points are indexed from 1 and report an error number,
 * a line and how many points were dropped; DatBytes renders a log back to bytes, and WriteDatFile
 * saves it to a path. The tests pin down byte-for-byte round trips, the counts, truncations and
 * dates that are refused without touching the log, points with time 0 that are dropped, and saves
 * that fail leaving the old file and nothing beside it.
 */
#include "core/datfile.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/settings.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zurozi {
namespace {

// Directory of the .Dat fixtures; file names below are appended to it.
const QString kFixtures = QStringLiteral(ZUROZI_FIXTURES "/dat/");

using test::ReadAll;

// An open failure records a fatal failure and returns from this helper only, without writing.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Day number as DataLog stores times, via toDayNumber: Day(2010, 1, 5, 12) is 40183.5, as the date
// range test below shows.
double Day(int y, int mo, int d, int h = 0, int mi = 0) { return toDayNumber(QDate(y, mo, d), QTime(h, mi)); }

// One pane, one channel, one series; its lines joined by CR LF. The entries
// at kPaneCount etc. are replaced by the cases below.
QByteArray OnePane(const QByteArray& panes = "1", const QByteArray& channels = "1",
                   const QByteArray& series = "1", const QByteArray& points = "2",
                   const QByteArray& value2 = "-9999") {
  // Item order: interval text, title, subtitle, pane count, channel count, channel title, measure
  // code, unit code, series count, series name, series kind, interval code, point count, then a
  // time line and a value line per point.
  QList<QByteArray> lines{"\"\"", "\"Data Log 1\"", "\"sub\"", panes, channels, "\"Level (ft)\"", "1", "0",
                          series, "\"Level\"", "1", "5", points, "#2010-01-05 08:30:00#", "1.25",
                          "#2010-01-05 08:31:00#", value2};
  // The last item also ends in CR LF, as in the writer's output.
  return lines.join("\r\n") + "\r\n";
}

// Each fixture is already in the writer's exact form, so any change in number or date formatting
// shows up as a byte mismatch.
TEST(DatFile, ReadsAndWritesTheFixturesByteForByte) {
  for (const char* name : {"one-pane.Dat", "three-pane.Dat", "triple.Dat", "zero-times-resaved.Dat"}) {
    const QByteArray bytes = ReadAll(kFixtures + name);
    DataLog log;
    const DatReadResult r = ReadDatFile(kFixtures + name, log);
    ASSERT_EQ(r.Error, 0) << name << " line " << r.Line;
    EXPECT_FALSE(r.DroppedPoints) << name;
    EXPECT_EQ(DatBytes(log), bytes) << name;
  }
}

TEST(DatFile, OnePaneLogHoldsTheItemsInOrder) {
  DataLog log;
  log.SensorSerial = 77;  // a reused slot's former logger serial
  ASSERT_EQ(ReadDatFile(kFixtures + "one-pane.Dat", log).Error, 0);
  EXPECT_EQ(log.IntervalText, "");
  EXPECT_EQ(log.LogTitle, "Data Log 1");
  EXPECT_EQ(log.LogSubtitle, "From: Jan 05 2010 8:30 To Jan 05 2010 8:31");
  EXPECT_EQ(log.SensorSerial, 0) << "only a three-pane file carries a logger serial";
  ASSERT_EQ(log.PaneCount(), 1);
  // Panes, channels, series and points are all indexed from 1.
  const LogChannel& ch = log.Panes[1].Channels[1];
  EXPECT_EQ(ch.Title, "Level (ft)");
  EXPECT_EQ(ch.MeasureCode, 1);
  EXPECT_EQ(ch.UnitCode, 0);
  const LogSeries& s = ch.Series[1];
  EXPECT_EQ(s.Name, "Level");
  EXPECT_EQ(s.SeriesKind, 1);
  EXPECT_EQ(s.IntervalCode, 5);
  ASSERT_EQ(s.PointCount(), 2);
  EXPECT_DOUBLE_EQ(s.PointList[1].Time, Day(2010, 1, 5, 8, 30));
  EXPECT_EQ(s.PointList[1].Value, 1.25f);
  // The -9999 value line reads as NoValue; the date range test checks that it is written back as
  // -9999.
  EXPECT_EQ(s.PointList[2].Value, NoValue);
}

TEST(DatFile, ThreePanesCarryTheLoggerSerialAndMayHoldAnEmptySeries) {
  DataLog log;
  ASSERT_EQ(ReadDatFile(kFixtures + "three-pane.Dat", log).Error, 0);
  EXPECT_EQ(log.SensorSerial, 40123);
  EXPECT_EQ(log.LogTitle, QString::fromUtf8("Quillfin Logger Site Café")) << "text is Windows-1252";
  ASSERT_EQ(log.PaneCount(), 3);
  const LogSeries& level = log.Panes[1].Channels[1].Series[1];
  EXPECT_DOUBLE_EQ(level.PointList[1].Time, Day(2021, 3, 1)) << "midnight is the date alone";
  EXPECT_EQ(level.PointList[1].Value, 0.5f);
  EXPECT_EQ(level.PointList[2].Value, -0.5f);
  EXPECT_EQ(log.Panes[2].Channels[1].Series[1].PointList[2].Value, 1e7f);
  EXPECT_EQ(log.Panes[3].Channels[1].Series[1].PointCount(), 0);
}

// A fresh series has an empty name and zero kind, interval code and count, and the writer puts
// nothing after the count of 0.
TEST(DatFile, AnEmptySeriesIsWrittenWithCountZeroAndReadsBackEmpty) {
  DataLog log;
  log.LogTitle = "Empty";
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  log.Panes[1].Channels[1].SetSeriesCount(1);
  const QByteArray bytes = DatBytes(log);
  EXPECT_TRUE(bytes.endsWith("\"\"\r\n0\r\n0\r\n0\r\n")) << bytes.toStdString();
  DataLog back;
  ASSERT_EQ(ReadDatBytes(bytes, back).Error, 0);
  EXPECT_EQ(back.Panes[1].Channels[1].Series[1].PointCount(), 0);
  EXPECT_EQ(DatBytes(back), bytes);
}

// From these cases, 0 or 7 panes, a channel count other than 1, 0 or 7 series, a negative point
// count, a number beyond 16 bits or a line that is no number or date is InvalidFileFormat, while
// running out of input, even with a declared count too large for any integer, is InputPastEnd. A
// failed read must leave every field of the log as it was.
TEST(DatFile, ValidityLimitsAndBadValuesFailWithTheirNumbers) {
  struct Case { const char* what; QByteArray bytes; int error; };
  const Case cases[] = {
      {"pane count 0", OnePane("0"), err::InvalidFileFormat},
      {"pane count 7", OnePane("7"), err::InvalidFileFormat},
      {"channel count 2", OnePane("1", "2"), err::InvalidFileFormat},
      {"channel count 0", OnePane("1", "0"), err::InvalidFileFormat},
      {"series count 0", OnePane("1", "1", "0"), err::InvalidFileFormat},
      {"series count 7", OnePane("1", "1", "7"), err::InvalidFileFormat},
      {"point count -1", OnePane("1", "1", "1", "-1"), err::InvalidFileFormat},
      {"point count of 20 digits below zero", OnePane("1", "1", "1", "-12345678901234567890"),
       err::InvalidFileFormat},
      {"pane count beyond 16 bits", OnePane("70000"), err::InvalidFileFormat},
      {"a measure code beyond 16 bits", OnePane().replace("\r\n1\r\n0\r\n", "\r\n99999\r\n0\r\n"),
       err::InvalidFileFormat},
      {"a value that is no number", OnePane("1", "1", "1", "2", "abc"), err::InvalidFileFormat},
      {"a time that is no date", OnePane().replace("#2010-01-05 08:31:00#", "#2010-13-05#"),
       err::InvalidFileFormat},
      {"one point more than the file holds", OnePane("1", "1", "1", "3"), err::InputPastEnd},
      {"point count of 20 digits", OnePane("1", "1", "1", "12345678901234567890"), err::InputPastEnd},
      {"an empty file", QByteArray(), err::InputPastEnd},
      {"ends inside the items", OnePane().left(40), err::InputPastEnd},
      {"cut inside a title", OnePane().left(OnePane().indexOf("Level (ft)") + 3), err::InputPastEnd},
      {"cut inside the second time", OnePane().left(OnePane().indexOf("#2010-01-05 08:31") + 12),
       err::InputPastEnd},
      {"cut inside the first value", OnePane().left(OnePane().indexOf("1.25") + 2), err::InputPastEnd},
      {"cut after a whole line", OnePane().left(OnePane().indexOf("#2010-01-05 08:31")), err::InputPastEnd},
  };
  for (const Case& c : cases) {
    DataLog log;
    log.LogTitle = "before";
    const DatReadResult r = ReadDatBytes(c.bytes, log);
    EXPECT_EQ(r.Error, c.error) << c.what;
    EXPECT_EQ(log.LogTitle, "before") << c.what << ": a failed read changes nothing";
  }
  DataLog ok;
  // The cut index comes from the default OnePane; its "2" and this "0" have the same length, so
  // the cut lands just before the first time line.
  EXPECT_EQ(ReadDatBytes(OnePane("1", "1", "1", "0").left(OnePane().indexOf("#")), ok).Error, 0)
      << "point count 0 is an empty series";
}

TEST(DatFile, MissingFileIsError53) {
  DataLog log;
  EXPECT_EQ(ReadDatFile(kFixtures + "no such file.Dat", log).Error, err::FileNotFound);
}

// The time bound fails a reader that sizes the point list by the declared count before reading.
TEST(DatFile, AHugeDeclaredCountEndsEarlyWithoutAHugeAllocation) {
  QElapsedTimer t;
  t.start();
  DataLog log;
  EXPECT_EQ(ReadDatBytes(OnePane("1", "1", "1", "2000000000"), log).Error, err::InputPastEnd);
  EXPECT_LT(t.elapsed(), 2000) << "sized by the input, not by the count";
}

// The dropped points' places are filled by the later ones, and saving the result gives the fixture
// with the shorter count.
TEST(DatFile, PointsWithTimeZeroAreDroppedAndTheRestMovesUp) {
  DataLog log;
  const DatReadResult r = ReadDatFile(kFixtures + "zero-times.Dat", log);
  ASSERT_EQ(r.Error, 0);
  EXPECT_TRUE(r.DroppedPoints);
  EXPECT_EQ(r.DroppedCount, 2);  // "#00:00:00#" and "0"
  const LogSeries& s = log.Panes[1].Channels[1].Series[1];
  ASSERT_EQ(s.PointCount(), 2);
  EXPECT_EQ(s.PointList[2].Value, 4.0f);
  EXPECT_EQ(DatBytes(log), ReadAll(kFixtures + "zero-times-resaved.Dat"));
}

// A series that would be left with no reading is refused, not opened empty,
// and so is a triple whose rows would pair readings of different intervals:
// its series unequal in the file, or losing readings at different places;
// one time-0 point among others is left out and counted.
TEST(DatFile, ASeriesLeftWithoutReadingsOrATripleLeftUnequalIsRefused) {
  struct Case { const char* what; QByteArray bytes; int error; std::int64_t dropped; };
  const QByteArray triple = ReadAll(kFixtures + "triple-time-missing.Dat");  // the averages' 2nd time is 0
  // The maxima one reading short in the file: their count 2, their last reading gone.
  const QByteArray maxShort = [] {
    QByteArray b = ReadAll(kFixtures + "triple.Dat");
    b.replace("\"Max Flow\"\r\n3\r\n10\r\n2\r\n", "\"Max Flow\"\r\n3\r\n10\r\n1\r\n");
    // The maxima are the last series, so this removes their last time and value lines.
    b.chop(int(QByteArray("#2020-01-01 00:40:00#\r\n16.75\r\n").size()));
    return b;
  }();
  // Time 0 appears here as #1899-12-30#, #00:00:00# or 0. When all three series of a triple lose
  // the same row it is dropped from each and 3 points are counted; if they lose different rows, or
  // only one series loses one, the file is refused.
  const Case cases[] = {
      {"a triple unequal in the file", maxShort, err::InvalidFileFormat, 0},
      {"a triple unequal in the file, one series losing a reading",
       QByteArray(maxShort).replace("#2020-01-01 00:50:00#", "#1899-12-30#"), err::InvalidFileFormat, 0},
      {"each series of a triple losing one reading, at different places",
       QByteArray(triple).replace("#2020-01-01 00:10:00#\r\n10\r\n", "#1899-12-30#\r\n10\r\n")
           .replace("#2020-01-01 00:30:00#\r\n16.75", "#1899-12-30#\r\n16.75"),
       err::InvalidFileFormat, 0},
      {"every time 0", OnePane().replace("#2010-01-05 08:30:00#", "0").replace("#2010-01-05 08:31:00#", "#1899-12-30#"),
       err::InvalidFileFormat, 0},
      {"one time 0", OnePane().replace("#2010-01-05 08:31:00#", "#00:00:00#"), 0, 1},
      {"one series of a triple", triple, err::InvalidFileFormat, 0},
      {"all three series of a triple", QByteArray(triple).replace("#2020-01-01 00:20:00#", "#1899-12-30#"), 0, 3},
  };
  for (const Case& c : cases) {
    DataLog log;
    log.LogTitle = "before";
    const DatReadResult r = ReadDatBytes(c.bytes, log);
    EXPECT_EQ(r.Error, c.error) << c.what;
    EXPECT_EQ(r.DroppedCount, c.dropped) << c.what;
    EXPECT_EQ(log.LogTitle == "before", c.error != 0) << c.what << ": a refused file leaves the log as it was";
  }
}

// Every CR is removed so only LF ends the lines, and 1.5E-3 checks a value in exponent form.
TEST(DatFile, LineFeedsAloneAndOtherNumberFormsAreRead) {
  DataLog log;
  QByteArray lf = OnePane("1", "1", "1", "2", "1.5E-3");
  lf.replace("\r\n", "\n").replace("1.25", "0.25");
  ASSERT_EQ(ReadDatBytes(lf, log).Error, 0);
  EXPECT_EQ(log.Panes[1].Channels[1].Series[1].PointList[1].Value, 0.25f);
  EXPECT_EQ(log.Panes[1].Channels[1].Series[1].PointList[2].Value, 1.5e-3f);
}

// The writer turns double quotes inside a text into single ones, and the CR LF pair between the
// words ends up as one space.
TEST(DatFile, TextsThatTheFormCannotHoldAreMadeSafe) {
  DataLog log;
  ASSERT_EQ(ReadDatFile(kFixtures + "one-pane.Dat", log).Error, 0);
  log.LogTitle = "Site \"A\"\r\nNorth";
  DataLog back;
  ASSERT_EQ(ReadDatBytes(DatBytes(log), back).Error, 0);
  EXPECT_EQ(back.LogTitle, "Site 'A' North");
  EXPECT_EQ(back.Panes[1].Channels[1].Series[1].PointCount(), 2);
}

// Each name from SampleLogNames is looked up under resources/samples; each must read cleanly, be
// in the writer's byte form and hold over 1000 points per series.
TEST(DatFile, SampleLogsReadWithoutError) {
  for (const QString& name : SampleLogNames()) {
    const QString path = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/") + name;
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    DataLog log;
    const DatReadResult r = ReadDatFile(path, log);
    EXPECT_EQ(r.Error, 0) << name.toStdString() << " line " << r.Line;
    EXPECT_FALSE(r.DroppedPoints) << name.toStdString();
    EXPECT_EQ(DatBytes(log), ReadAll(path)) << name.toStdString() << " is in the writer's form";
    // Only channel 1 is checked, as a pane holds exactly one channel.
    for (const LogPane& p : log.Panes)
      for (const LogSeries& s : p.Channels[1].Series) EXPECT_GT(s.PointCount(), 1000) << name.toStdString();
  }
}

// Dates at and beyond both ends of the years the file form carries (1 to
// 9999, to the second), written as dates or as plain day numbers: what is read
// is written back so that it reads the same; what lies beyond is refused.
TEST(DatFile, DatesAtAndBeyondTheEndsOfTheRangeReadSaveAndReopen) {
  // Day numbers count days from 1899-12-30, the time of day being the fraction. Before day 0 the
  // fraction counts away from zero, so -693593.5 is 0001-01-01 12:00, while -.25 reads as 0.25,
  // 06:00 on the zero date, written as a time alone.
  constexpr double kSecond = 1.0 / 86400;
  struct Case {
    const char* time;     // the second point's time line
    int error;            // the refusal; 0: read
    double day;           // what is read
    const char* written;  // how it is written back
  } cases[] = {
      {"#0001-01-01#", 0, -693593, "#0001-01-01#"},
      {"#0001-01-01 23:59:59#", 0, -693593 - 86399 * kSecond, "#0001-01-01 23:59:59#"},
      {"#9999-12-31 23:59:59#", 0, 2958465 + 86399 * kSecond, "#9999-12-31 23:59:59#"},
      {"-693593", 0, -693593, "#0001-01-01#"},
      {"-693593.5", 0, -693593.5, "#0001-01-01 12:00:00#"},
      {"2958465.5", 0, 2958465.5, "#9999-12-31 12:00:00#"},
      {"2958465.99999", 0, 2958465 + 86399 * kSecond, "#9999-12-31 23:59:59#"},  // 86399.1 s
      {"40183.5000001", 0, 40183.5, "#2010-01-05 12:00:00#"},                      // to the second
      {"-.25", 0, 0.25, "#06:00:00#"},  // the time of day of the zero date
      {"#10000-01-01#", err::InvalidFileFormat, 0, nullptr},
      {"#0000-12-31#", err::InvalidFileFormat, 0, nullptr},
      {"2958465.999995", err::InvalidFileFormat, 0, nullptr},  // 86399.57 s: rounds to 10000-01-01
      {"2958466", err::InvalidFileFormat, 0, nullptr},
      {"3000000", err::InvalidFileFormat, 0, nullptr},
      {"-693594", err::InvalidFileFormat, 0, nullptr},   // 0000-12-31
      {"-800000", err::InvalidFileFormat, 0, nullptr},
      {"8E75", err::InvalidFileFormat, 0, nullptr},
      {"-8E75", err::InvalidFileFormat, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    DataLog log;
    // Only the second point's time changes, so a refusal comes from that date alone.
    const DatReadResult r = ReadDatBytes(OnePane().replace("#2010-01-05 08:31:00#", c.time), log);
    ASSERT_EQ(r.Error, c.error);
    if (c.error) continue;
    // The read time is already rounded to whole seconds, so it matches c.day within 1e-9, and the
    // reread value must equal it exactly.
    const double day = log.Panes[1].Channels[1].Series[1].PointList[2].Time;
    EXPECT_NEAR(day, c.day, 1e-9);
    const QByteArray saved = DatBytes(log);
    // The written time line must be followed by the -9999 value line.
    EXPECT_TRUE(saved.contains(QByteArray("\r\n") + c.written + "\r\n-9999\r\n")) << saved.toStdString();
    DataLog again;
    ASSERT_EQ(ReadDatBytes(saved, again).Error, 0);
    EXPECT_EQ(again.Panes[1].Channels[1].Series[1].PointList[2].Time, day);
    EXPECT_EQ(DatBytes(again), saved);
  }
}

// ---- Saves ---------------------------------------------------------------------

struct SaveTarget {
  // Members are initialised in declaration order, so dir exists before path is formed, and old is
  // read before the constructor writes it to path.
  QTemporaryDir dir;
  QString path = dir.filePath("Site 1.Dat");
  QByteArray old = ReadAll(kFixtures + "one-pane.Dat");
  SaveTarget() { writeFile(path, old); }
  // Hidden files are listed too, so a leftover temporary file beside the target would show up.
  QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// One series of 20000 points one minute (1/1440 day) apart from day 40000 with values i/3, long
// enough that a 4096-byte size limit stops the save part way.
DataLog BigLog() {
  DataLog log;
  log.LogTitle = "Big";
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  log.Panes[1].Channels[1].SetSeriesCount(1);
  LogSeries& s = log.Panes[1].Channels[1].Series[1];
  s.SetPointCount(20000);
  for (std::int32_t i = 1; i <= s.PointCount(); ++i) s.PointList[i] = {40000 + i / 1440.0, float(i) / 3};
  return log;
}

// Writes the log while the file-size limit makes writes past `bytes` fail
// (even for root).
void WriteDatFileWithin(const QString& path, const DataLog& log, rlim_t bytes, int& result) {
  ASSERT_TRUE(test::WithinFileSizeLimit(bytes, [&] { result = WriteDatFile(path, log); }));
}

// After a successful save the directory holds only the target, so no temporary file is left beside
// it.
TEST(DatFileSave, WritesThroughATemporaryFile) {
  SaveTarget t;
  const DataLog log = BigLog();
  EXPECT_EQ(WriteDatFile(t.path, log), 0);
  EXPECT_EQ(ReadAll(t.path), DatBytes(log));
  EXPECT_EQ(t.entries(), QStringList{"Site 1.Dat"});
}

TEST(DatFileSave, AWritePastTheFileSizeLimitLeavesThePreviousFileWhole) {
  SaveTarget t;
  const DataLog log = BigLog();
  // result starts at -1 so a save that never ran is not taken for any expected code.
  int result = -1;
  ASSERT_NO_FATAL_FAILURE(WriteDatFileWithin(t.path, log, 4096, result));
  EXPECT_EQ(result, err::FileTooLarge);
  EXPECT_EQ(ReadAll(t.path), t.old);
  EXPECT_EQ(t.entries(), QStringList{"Site 1.Dat"});
}

// A date beyond the years the form carries would be written as one that does
// not read back: the save fails and the file keeps what it held.
TEST(DatFileSave, ADateTheFormCannotCarryFailsTheSave) {
  // Each day number is one the reader refuses, or NaN; the save reports Overflow and writes
  // nothing.
  for (double day : {3000000.0, -800000.0, 8e75, std::nan(""), 2958466.0, -693594.0}) {
    SCOPED_TRACE(day);
    SaveTarget t;
    DataLog log = BigLog();
    log.Panes[1].Channels[1].Series[1].PointList[7].Time = day;
    EXPECT_EQ(WriteDatFile(t.path, log), err::Overflow);
    EXPECT_EQ(ReadAll(t.path), t.old);
    EXPECT_EQ(t.entries(), QStringList{"Site 1.Dat"});
  }
  SaveTarget t;
  DataLog log = BigLog();
  log.Panes[1].Channels[1].Series[1].PointList[7].Time = 2958465 + 86399.0 / 86400;  // 9999-12-31 23:59:59
  EXPECT_EQ(WriteDatFile(t.path, log), 0);
}

// A long series is written in pieces made side by side: its text is the one
// written point by point, across the pieces' edges, day changes and dates of
// the general path; a date that cannot be carried in a late piece, or a disk
// that fills part way, still fails the save and leaves the previous file.
TEST(DatFileSave, ALongSeriesIsWrittenAsPointByPoint) {
  // 300007 points 1/7000 day (about 12.3 s) apart, plus up to 2 ms of jitter from (i % 3)/86400000
  // day that writing to the second must absorb.
  DataLog log = BigLog();
  LogSeries& s = log.Panes[1].Channels[1].Series[1];
  s.SetPointCount(300007);
  for (std::int32_t i = 1; i <= s.PointCount(); ++i)
    s.PointList[i] = {40000 + i / 7000.0 + (i % 3) / 86400000.0, float(i % 1001) / 8 - 40};
  s.PointList[32768].Time = 40004;           // midnight at a piece's last point
  s.PointList[131073].Time = 0.25;          // a time without a date
  s.PointList[200000].Value = 3.4028235e38f;  // exponent form
  // The expected bytes are built item by item, in the same order as OnePane, and DatBytes must
  // match them exactly.
  LineWriter w;  // the file's items one at a time
  w.writeText(log.IntervalText);
  w.writeText(log.LogTitle);
  w.writeText(log.LogSubtitle);
  // Pane count and channel count.
  for (const std::int64_t count : {1, 1}) w.writeInteger(count);
  const LogChannel& ch = log.Panes[1].Channels[1];
  w.writeText(ch.Title);
  // Measure code, unit code and a series count of 1.
  for (const std::int64_t v : {std::int64_t(ch.MeasureCode), std::int64_t(ch.UnitCode), std::int64_t(1)})
    w.writeInteger(v);
  w.writeText(s.Name);
  // Series kind, interval code and point count.
  for (const std::int64_t v : {std::int64_t(s.SeriesKind), std::int64_t(s.IntervalCode), std::int64_t(s.PointCount())})
    w.writeInteger(v);
  // Iterating PointList visits points 1 to PointCount in order.
  for (const LogPoint& p : s.PointList) {
    w.writeDate(p.Time);
    w.writeSingle(p.Value);
  }
  EXPECT_EQ(DatBytes(log), w.bytes());

  SaveTarget t;
  ASSERT_EQ(WriteDatFile(t.path, log), 0);
  DataLog back;
  ASSERT_EQ(ReadDatFile(t.path, back).Error, 0);
  EXPECT_EQ(DatBytes(back), DatBytes(log));

  SaveTarget late;
  // A date the form cannot carry, near the end of the list.
  s.PointList[290000].Time = 3000000.0;
  EXPECT_EQ(WriteDatFile(late.path, log), err::Overflow);
  EXPECT_EQ(ReadAll(late.path), late.old);
  EXPECT_EQ(late.entries(), QStringList{"Site 1.Dat"});
  // A valid day again, so the next save can fail only on size.
  s.PointList[290000].Time = 40041;

  SaveTarget full;
  int result = -1;
  // 3 << 20 is 3145728 bytes.
  ASSERT_NO_FATAL_FAILURE(WriteDatFileWithin(full.path, log, 3 << 20, result));  // fills in the middle of the pieces
  EXPECT_EQ(result, err::FileTooLarge);
  EXPECT_EQ(ReadAll(full.path), full.old);
  EXPECT_EQ(full.entries(), QStringList{"Site 1.Dat"});
}

// Whatever the reader would refuse, the writer refuses before it writes: the
// target keeps what it held and nothing else is left beside it. Every case is
// checked against the reader itself reading the bytes such a file would hold.
TEST(DatFileSave, ALogTheReaderWouldRefuseIsNotWritten) {
  // Each case is judged three ways that must agree: the reader reading DatBytes, DatWriteRefusal,
  // and a real save.
  DataLog triple;
  ASSERT_EQ(ReadDatFile(kFixtures + "triple.Dat", triple).Error, 0);
  // Point i of series s in the only channel of pane 1.
  auto point = [](DataLog& l, std::int16_t s, std::int32_t i) -> LogPoint& {
    return l.Panes[1].Channels[1].Series[s].PointList[i];
  };
  struct Case {
    const char* what;
    std::function<void(DataLog&)> change;
    int error;
  };
  const Case cases[] = {
      {"a whole triple", [](DataLog&) {}, 0},
      {"a triple's maxima one row short", [](DataLog& l) { l.Panes[1].Channels[1].Series[3].SetPointCount(1); },
       err::InvalidFileFormat},
      {"a triple's minima one row long",
       [](DataLog& l) {
         // Gives the minima a third row a hundredth of a day after their second.
         LogPointArray& p = l.Panes[1].Channels[1].Series[1].PointList;
         p.Resize(3);
         p[3] = {p[2].Time + 0.01, 9};
       },
       err::InvalidFileFormat},
      {"one average without a time", [&](DataLog& l) { point(l, 2, 2).Time = 0; }, err::InvalidFileFormat},
      {"an average a fraction of a second after time 0", [&](DataLog& l) { point(l, 2, 2).Time = 0.3 / 86400; },
       err::InvalidFileFormat},
      {"a row without its times in all three",
       [&](DataLog& l) {
         // The same row without a time in all three series is dropped from each, which the reader
         // accepts.
         for (std::int16_t s = 1; s <= 3; ++s) point(l, s, 1).Time = 0;
       },
       0},
      {"a time within a day of 0 that is no time 0", [&](DataLog& l) {
         // Half a day is 12:00 on the zero date, not time 0, so these points are kept.
         for (std::int16_t s = 1; s <= 3; ++s) point(l, s, 1).Time = 0.5;
       }, 0},
      {"the series of a single log without any time",
       [](DataLog& l) {
         // A single series whose every time is 0 would be left with no reading.
         l.Panes[1].Channels[1].SetSeriesCount(1);
         l.Panes[1].Channels[1].Series[1].SeriesKind = 1;
         for (LogPoint& p : l.Panes[1].Channels[1].Series[1].PointList) p.Time = 0;
       },
       err::InvalidFileFormat},
      {"no pane", [](DataLog& l) { l.SetPaneCount(0); }, err::InvalidFileFormat},
      {"seven panes",
       [](DataLog& l) {
         l.SetPaneCount(7);
         // Each of the seven panes is a copy of pane 1, so only the pane count is wrong.
         for (LogPane& p : l.Panes) p = l.Panes[1];
       },
       err::InvalidFileFormat},
      {"two channels", [](DataLog& l) { l.Panes[1].SetChannelCount(2); }, err::InvalidFileFormat},
      {"no series", [](DataLog& l) { l.Panes[1].Channels[1].SetSeriesCount(0); }, err::InvalidFileFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataLog log = triple;
    c.change(log);
    DataLog back;
    ASSERT_EQ(ReadDatBytes(DatBytes(log), back).Error, c.error) << "the reader's own verdict";
    EXPECT_EQ(DatWriteRefusal(log), c.error);
    SaveTarget t;
    EXPECT_EQ(WriteDatFile(t.path, log), c.error);
    // A refused save leaves the old bytes; an accepted one writes exactly DatBytes.
    EXPECT_EQ(ReadAll(t.path), c.error ? t.old : DatBytes(log));
    EXPECT_EQ(t.entries(), QStringList{"Site 1.Dat"});
  }
}

// A target in a missing directory gives PathNotFound, and a directory as the target gives
// PathFileAccess; neither touches the existing file or leaves anything beside it.
TEST(DatFileSave, ATargetThatCannotBeWrittenFailsAndLeavesNothing) {
  SaveTarget t;
  const DataLog log = BigLog();
  EXPECT_EQ(WriteDatFile(t.dir.filePath("gone/Site 1.Dat"), log), err::PathNotFound);
  EXPECT_EQ(WriteDatFile(t.dir.path(), log), err::PathFileAccess);
  EXPECT_EQ(ReadAll(t.path), t.old);
  EXPECT_EQ(t.entries(), QStringList{"Site 1.Dat"});
}

}  // namespace
}  // namespace zurozi
