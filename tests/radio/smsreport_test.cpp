// SMS report text decoding, checksum, status fields and the appending of
// readings to a site's log.
#include "core/daynumber.h"
#include "radio/cellgraph.h"
#include "radio/smsreport.h"
#include "report_fixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using test::HexOf;
using test::MakeReport;
using test::ReportText;

// Converts a calendar date and time with toDayNumber, so expected times are on the same day-number
// scale the decoder returns.
double Day(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return toDayNumber(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(DecodeReportHex, PairsTable) {
  struct Case {
    const char* text;  // a pair followed by a neutral tail of four pairs
    std::uint8_t first;
    std::size_t errors;
  };
  // Each case keeps its pair in front of eight zero characters, so the report is long enough to
  // decode (a three-character text gives an empty report). For "Fa", 'a' is valued 42, so 15*16 +
  // 42 = 282, which is past 255, and the byte stays 0xF0.
  const Case cases[] = {
      {"A5", 0xA5, 0},
      {"3:", 0x3A, 0},         // ":" counts 10
      {"F ", 0xFF, 0},         // below "0": the high value stands for the low one
      {"@0", '@', 1},          // high value 16 overflows: the byte keeps its code
      {"Fa", 0xF0, 1},         // 15*16 + 42 > 255: stays high*16
  };
  for (const Case& c : cases) {
    const DecodedReportHex d = DecodeReportHex(QString::fromLatin1(c.text) + QStringLiteral("00000000"));
    ASSERT_FALSE(d.Report.empty()) << c.text;
    EXPECT_EQ(d.Report[0], c.first) << c.text;
    EXPECT_EQ(d.Errors.size(), c.errors) << c.text;
  }
  // A lowercase first character is copied as two bytes and shifts the rest.
  const DecodedReportHex copied = DecodeReportHex(QStringLiteral("a5") + HexOf({1, 2, 1, 0}));
  ASSERT_GE(copied.Report.size(), 2u);
  EXPECT_EQ(copied.Report[0], 0x61);
  EXPECT_EQ(copied.Report[1], 0x35);
  EXPECT_FALSE(copied.ChecksumOk);
}

TEST(DecodeReportHex, ChecksumOverBytesOneToSixtyFour) {
  test::ReportBytes b{};
  // bytes 1..64 summing to 1000
  for (int i = 1; i <= 10; ++i) b[std::size_t(i)] = 100;
  QString body;
  for (std::uint8_t v : b) body += HexOf({v});
  // 65 bytes make 130 characters, plus four for the checksum.
  ASSERT_EQ(body.size() + 4, ReportTextLength);
  const DecodedReportHex good = DecodeReportHex(body + QStringLiteral("E803"));
  EXPECT_TRUE(good.ChecksumOk);
  EXPECT_EQ(good.Report.size(), 65u);
  EXPECT_FALSE(DecodeReportHex(body + QStringLiteral("03E8")).ChecksumOk);
  // Byte 0 lies outside the sum.
  b[0] = 0xC5;
  body.clear();
  for (std::uint8_t v : b) body += HexOf({v});
  EXPECT_TRUE(DecodeReportHex(body + QStringLiteral("E803")).ChecksumOk);
  // A longer text checks its own last two bytes over everything after byte 0.
  const QString longer = body + QStringLiteral("0A") + QStringLiteral("F203");
  const DecodedReportHex l = DecodeReportHex(longer);
  EXPECT_TRUE(l.ChecksumOk);
  EXPECT_EQ(l.Report.size(), 66u);
}

TEST(DecodeReportHex, ShortAndOddTexts) {
  const DecodedReportHex tiny = DecodeReportHex(QStringLiteral("A5C"));
  EXPECT_TRUE(tiny.Report.empty());
  EXPECT_FALSE(tiny.ChecksumOk);
  EXPECT_TRUE(tiny.Errors.empty());
  // A lone hex character is taken as doubled after two errors; any other lone
  // character is copied after one.
  const DecodedReportHex oddHex = DecodeReportHex(QStringLiteral("0000000"));
  EXPECT_EQ(oddHex.Errors.size(), 2u);
  const DecodedReportHex oddOther = DecodeReportHex(QStringLiteral("000000z"));
  EXPECT_EQ(oddOther.Errors.size(), 1u);
}

TEST(ReportStatus, LinkStatusAndFields) {
  test::ReportBytes b = MakeReport(0);
  b[0] = 0xC5;
  b[3] = 0x7A;
  b[4] = 0x7C;  // interval bits 4 -> code 15, battery 3, log used 0x70/32 = 3.5 -> 4
  CellSite site;
  site.SendErrors = 3;
  // SendErrors is accumulated: the 3 already held plus this report's 2 gives 5.
  ASSERT_TRUE(ApplyReportToSite(site, b, Day(2020, 3, 1)));
  EXPECT_EQ(site.RemoteBars, 2);
  EXPECT_EQ(site.SendErrorsLast, 2);
  EXPECT_EQ(site.SendErrors, 5);
  EXPECT_TRUE(site.Roaming);
  EXPECT_TRUE(site.Registered);
  EXPECT_EQ(site.SignalStrength, 10);
  EXPECT_EQ(site.EchoConfidence, 7);
  EXPECT_EQ(site.IntervalCode, 15);
  EXPECT_EQ(site.BatteryLevel, 3);
  EXPECT_EQ(site.LogUsed, 4);
  EXPECT_EQ(site.MeasureCode, 1);
  EXPECT_EQ(site.UnitCode, 1);
  EXPECT_FLOAT_EQ(site.Minimum, 0.0f);
  EXPECT_FLOAT_EQ(site.Maximum, 10.0f);
  EXPECT_EQ(site.Updates, 1);
  EXPECT_TRUE(site.NewData && site.HasData);

  b[0] = 0x01;
  ApplyReportToSite(site, b, Day(2020, 3, 1));
  EXPECT_EQ(site.RemoteBars, 0);

  // Indexed by the three interval bits; bits 4 give code 15, the same code the report above
  // carries.
  const std::int16_t codes[] = {5, 6, 7, 8, 15, 9, 10, 11};
  for (std::uint8_t bits = 0; bits < 8; ++bits) EXPECT_EQ(ReportIntervalCode(bits), codes[bits]);

  // 32767 is the largest int16 value, so a further report leaves the counter unchanged.
  site.Updates = 32767;
  ApplyReportToSite(site, b, Day(2020, 3, 1));
  EXPECT_EQ(site.Updates, 32767);  // counters stop rather than wrap
  CellSite partial;
  // A five-byte report is refused, yet the fields of bytes that arrived (byte 4) are still set;
  // fields from later bytes and the update count stay at zero.
  EXPECT_FALSE(ApplyReportToSite(partial, std::span(b).first(5), Day(2020, 3, 1)));
  EXPECT_EQ(partial.IntervalCode, 15);  // byte 4 was there; byte 5 was not
  EXPECT_EQ(partial.MeasureCode, 0);
  EXPECT_EQ(partial.Updates, 0);
}

TEST(ReportReadings, FirstReadingTimeAndValues) {
  // 43170 = 29*1440 + 1410, which is day 29 at 23:30. These three cases show the latest such time
  // not after receipt being chosen: on Mar 1 00:10 that is Feb 29, on Mar 30 it is Mar 29, and on
  // Jan 1 it is Dec 29 of the year before.
  EXPECT_DOUBLE_EQ(FirstReadingDay(43170, Day(2020, 3, 1, 0, 10)), Day(2020, 2, 29, 23, 30));
  EXPECT_NEAR(FirstReadingDay(43170, Day(2020, 3, 30, 10, 0)), Day(2020, 3, 29, 23, 30), 1e-9);
  EXPECT_NEAR(FirstReadingDay(43170, Day(2020, 1, 1, 0, 0)), Day(2019, 12, 29, 23, 30), 1e-9);
  EXPECT_FLOAT_EQ(ReadingValue(0, 10, 65535), 10.0f);
  EXPECT_FLOAT_EQ(ReadingValue(0, 10, 0), 0.0f);
  // The word scales linearly from min to max over 0..65535: 10*32768/65535 = 5.0000763.
  EXPECT_FLOAT_EQ(ReadingValue(0, 10, 32768), 5.0000763f);
  // The interval is in seconds and is added as a fraction of a day, so 14400 s is 1/6 day.
  EXPECT_NEAR(AdvanceInterval(0, 14400), 14400.0 / 86400.0, 1e-12);
}

class AppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Name = QStringLiteral("QORX (15551234567)");
    site_.MeasureCode = 1;
    site_.UnitCode = 1;
    // Log 2 is filled for site 1; NewLogRecord checks the path, title and channel this produces.
    FillCellLog(log_, 2, 1, site_, CellGraphCaption(site_, 2), QStringLiteral("/logs"));
  }
  void Receive(const test::ReportBytes& b, double day) {
    ASSERT_TRUE(ApplyReportToSite(site_, b, day));
  }
  // Series (1,1,1) is dereferenced directly, so each test depends on FillCellLog having created
  // it.
  const LogSeries& Series() { return *log_.FindSeries(1, 1, 1); }
  CellSite site_;
  DataLog log_;
  RadioLoggingState totals_;
};

TEST_F(AppendTest, NewLogRecord) {
  EXPECT_EQ(log_.FilePath, QStringLiteral("/logs/Data2.Dat"));
  EXPECT_TRUE(log_.HasWorkingFilePath());
  EXPECT_EQ(log_.LogTitle, QStringLiteral("Torvik QORX (15551234567) Data Log 2"));
  EXPECT_EQ(log_.CellSiteIndex, 1);
  EXPECT_EQ(log_.Modified, VbTrue);
  EXPECT_EQ(log_.InUse, VbFalse);
  EXPECT_EQ(Series().Name, QStringLiteral("Site 1"));
  EXPECT_EQ(log_.Panes[1].Channels[1].Title, QStringLiteral("Level (in)"));
}

TEST_F(AppendTest, ReadingsThenRepeatedLastPoint) {
  const test::ReportBytes b = MakeReport(43170, 65535);
  Receive(b, Day(2020, 3, 1, 0, 10));
  ASSERT_EQ(AppendReportReadings(log_, site_, b, totals_), AppendResult::Appended);
  // 24 readings one minute apart (interval bits 0) take points 1..24, from 23:30 to 23:53. Point
  // 25 repeats the time and value of point 24.
  ASSERT_EQ(Series().PointCount(), 25);
  EXPECT_NEAR(Series().PointList[1].Time, Day(2020, 2, 29, 23, 30), 1e-9);
  EXPECT_NEAR(Series().PointList[24].Time, Day(2020, 2, 29, 23, 53), 1e-9);
  EXPECT_EQ(Series().PointList[25].Time, Series().PointList[24].Time);
  EXPECT_FLOAT_EQ(Series().PointList[25].Value, 10.0f);
  EXPECT_FLOAT_EQ(site_.Average, 10.0f);
  EXPECT_EQ(totals_.TotalUpdates, 1);
  EXPECT_EQ(log_.InUse, VbTrue);
  EXPECT_EQ(log_.LogSubtitle, QStringLiteral("From: Feb 29 2020 23:30 To: Feb 29 2020 23:53"));

  // The next report follows the repeated point; an older one is refused.
  const test::ReportBytes next = MakeReport(43170 + 24, 0);
  Receive(next, Day(2020, 3, 1, 0, 40));
  ASSERT_EQ(AppendReportReadings(log_, site_, next, totals_), AppendResult::Appended);
  EXPECT_EQ(Series().PointCount(), 50);
  EXPECT_NEAR(Series().PointList[26].Time, Day(2020, 2, 29, 23, 54), 1e-9);

  const test::ReportBytes old = MakeReport(43170, 0);
  Receive(old, Day(2020, 3, 1, 0, 50));
  const std::int16_t lastBefore = site_.SendErrorsLast;
  // The refused report adds an error to both the total and the site, but not an update:
  // TotalUpdates stays at 2.
  EXPECT_EQ(AppendReportReadings(log_, site_, old, totals_), AppendResult::Refused);
  EXPECT_EQ(Series().PointCount(), 50);
  EXPECT_EQ(totals_.TotalErrors, 1);
  EXPECT_EQ(site_.SendErrorsLast, lastBefore + 1);
  EXPECT_EQ(totals_.TotalUpdates, 2);
}

TEST_F(AppendTest, SendErrorsOfTheReportCountAndShortReportsAddNothing) {
  test::ReportBytes b = MakeReport(100, 0);
  b[0] = 0x8C;  // send errors 3 -> 6
  Receive(b, Day(2020, 3, 1, 10, 0));
  ASSERT_EQ(AppendReportReadings(log_, site_, b, totals_), AppendResult::Appended);
  // The report's own send errors go into the totals even though its readings were appended.
  EXPECT_EQ(totals_.TotalErrors, 6);
  // Forty bytes do not reach all the reading words, so nothing is added and the point count stays
  // at 25.
  EXPECT_EQ(AppendReportReadings(log_, site_, std::span(b).first(40), totals_), AppendResult::Incomplete);
  EXPECT_EQ(Series().PointCount(), 25);
}

TEST(SiteLogFile, StaysInTheLogFolder) {
  // Slashes, backslashes and line ends in a site name become underscores, so the file stays in the
  // log folder. Dots inside a name are kept, but a name of only ".." is replaced.
  EXPECT_EQ(SiteLogFilePath(QStringLiteral("/logs"), QStringLiteral("QORX (15551234567)")),
            QStringLiteral("/logs/QORX (15551234567).Dat"));
  EXPECT_EQ(SiteLogFilePath(QStringLiteral("/logs"), QStringLiteral("QORX (../../etc/x)")),
            QStringLiteral("/logs/QORX (.._.._etc_x).Dat"));
  EXPECT_EQ(SiteLogFilePath(QStringLiteral("/logs"), QStringLiteral("..")), QStringLiteral("/logs/___.Dat"));
  EXPECT_EQ(SiteLogFilePath(QStringLiteral("/logs"), QStringLiteral("a\\b\r")), QStringLiteral("/logs/a_b_.Dat"));
}

}  // namespace
}  // namespace zurozi
