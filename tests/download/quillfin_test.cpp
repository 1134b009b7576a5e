// The Quillfin logger decoder: images built from declared records, decoded
// points compared with the declared ones.
#include "download/decoders/quillfin.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "graph/eventbox.h"
#include "logger/loggerstatus.h"
#include "sim/zurozirecordbuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDateTime>

namespace zurozi {
namespace {

using sim::DeclaredLoggerLog;
using sim::LoggerMarker;
using sim::QuillfinSample;

QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

SensorSite Site() {
  SensorSite s;
  s.Name = QStringLiteral("North Weir");
  s.Serial = 52001;
  return s;
}

struct Raw {
  int level, velocity, temperature;
};

// The values of a declared sample, worked out here from the logger's scaling:
// temperature in half degrees from a count of half degrees above -24 C;
// velocity in counts of 1/82.5 ft/s (1/123.75 up to firmware 1.12); level as
// the echo's time of flight at the speed of sound of that temperature, with
// the sensor type's constants; then the site's units (feet, seconds and
// Celsius for a site left at its defaults).
std::array<float, 3> Expected(const Raw& r, int sensorType = 10, int firmware = 121,
                              const SensorSite& site = Site()) {
  const double celsius = std::floor((r.temperature * 0.5 - 24.0) * 2.0) / 2.0;
  const double temperature = site.TemperatureUnit == 1 ? std::floor(celsius * 9.0 / 5.0 + 32.0) : celsius;
  const double perFoot[] = {1.0, 12.0, 0.3048, 304.8, 1.0};  // ft, in, m, mm, %
  const double secondsPer[] = {1.0, 60.0, 3600.0, 86400.0};   // s, min, h, d
  const double distance = perFoot[site.LevelUnit];
  const double velocity = r.velocity / (firmware > 112 ? 82.5 : 123.75) * distance * secondsPer[site.TimeUnit];
  double feet = 0.0;
  if (r.level != 0) {
    const bool range = sensorType == 20;
    const double c0 = range ? 1086.254 : 4914.698, c1 = range ? -1.9140167 : 7.874016;
    const double t0 = range ? 0.0 : 25.0, f = range ? 320000.0 : 1280000.0, k = range ? -16.0 : -4.0;
    feet = (r.level + k) * (c0 + c1 * (celsius - t0)) / 2.0 / f;
    if (feet < 0.975 / 12.0) feet = 0.0;
    else if (feet < 1.0 / 12.0) feet = 1.0 / 12.0;
  }
  return {float(feet * distance), float(velocity), float(temperature)};
}

const LogPointArray& PointsOf(const DataLog& log, int pane) { return log.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList; }

void ExpectSample(const DataLog& log, std::int32_t index, const QDateTime& time, const Raw& raw) {
  const auto values = Expected(raw);
  for (int p = 1; p <= 3; ++p) {
    const LogPointArray& points = PointsOf(log, p);
    ASSERT_TRUE(points.Contains(index)) << "point " << index;
    EXPECT_NEAR(points[index].Time, toDayNumber(time), 1e-9) << "pane " << p << " point " << index;
    EXPECT_FLOAT_EQ(points[index].Value, values[std::size_t(p - 1)]) << "pane " << p << " point " << index;
  }
}

// A log of n samples 60 s apart, raw(i) for sample i.
DeclaredLoggerLog Samples(int n) {
  DeclaredLoggerLog log;
  log.Start = At(2012, 5, 6, 7, 8, 9);
  log.IntervalCode = 6;
  log.Serial = 52001;
  for (int i = 0; i < n; ++i) log.Records.push_back(QuillfinSample(1000 + i, 100 + i, 90 + i % 5));
  return log;
}
Raw RawOf(int i) { return {1000 + i, 100 + i, 90 + i % 5}; }
QDateTime TimeOf(const DeclaredLoggerLog& log, double intervals) {
  return log.Start.addMSecs(qint64((10 + intervals * 60) * 1000));
}

LoggerDecodeResult Decode(const DeclaredLoggerLog& log) {
  return DecodeQuillfinLog(sim::BuildLoggerImage(log), Site(), toDayNumber(At(2020, 1, 1, 0, 0, 0)));
}

TEST(QuillfinDecoder, ThreePanesOfDeclaredSamples) {
  const DeclaredLoggerLog log = Samples(6);
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  EXPECT_EQ(r.End, LoggerLogEnd::Complete);
  EXPECT_TRUE(r.Issues.empty());
  const DataLog& d = *r.Log;
  ASSERT_EQ(d.PaneCount(), 3);
  EXPECT_EQ(d.SensorSerial, 52001);
  const char* titles[] = {"Level (ft)", "Velocity (ft/s)", "Temperature (°C)"};
  const std::int16_t measures[] = {1, 5, 10};
  for (int p = 1; p <= 3; ++p) {
    const LogChannel& c = d.Panes[std::int16_t(p)].Channels[1];
    EXPECT_EQ(c.Title, QString::fromUtf8(titles[p - 1]));
    EXPECT_EQ(c.MeasureCode, measures[p - 1]);
    EXPECT_EQ(c.Series[1].Name, QStringLiteral("North Weir"));
    EXPECT_EQ(c.Series[1].IntervalCode, 5);  // 60 s
    EXPECT_EQ(c.Series[1].PointCount(), 6);
  }
  for (int i = 0; i < 6; ++i) ExpectSample(d, i + 1, TimeOf(log, i), RawOf(i));
  EXPECT_EQ(d.LogSubtitle, LogRangeSubtitle(toDayNumber(TimeOf(log, 0)), toDayNumber(TimeOf(log, 5))));
  EXPECT_EQ(QuillfinLogTitle(QStringLiteral("North Weir"), 3), QStringLiteral("Torvik North Weir Log 3"));
  EXPECT_EQ(QuillfinLogCaption(3), QStringLiteral("Quillfin Log 3"));
}

TEST(QuillfinDecoder, ReadingsTakeTheSitesUnitsAndTheSensorsConstants) {
  // A worked reading: count 1000 at 21 C (count 90) is 996 counts of
  // 1/1280000 s at 4883.2 ft/s there and back: 1.89987 ft.
  EXPECT_NEAR(Expected({1000, 100, 90})[0], 1.89987, 1e-5);
  EXPECT_NEAR(Expected({1000, 165, 90})[1], 2.0, 1e-6);
  EXPECT_FLOAT_EQ(Expected({1000, 100, 90})[2], 21.0f);
  SensorSite site = Site();
  site.LevelUnit = 2;        // metres
  site.TimeUnit = 1;         // per minute
  site.TemperatureUnit = 1;  // Fahrenheit
  DeclaredLoggerLog log = Samples(3);
  for (const int sensor : {10, 20}) {
    log.SensorType = sensor;
    const LoggerDecodeResult r = DecodeQuillfinLog(sim::BuildLoggerImage(log), site, toDayNumber(At(2020, 1, 1, 0, 0, 0)));
    ASSERT_TRUE(r.Log) << sensor;
    for (int i = 0; i < 3; ++i) {
      const auto want = Expected(RawOf(i), sensor, 121, site);
      for (int p = 1; p <= 3; ++p)
        EXPECT_FLOAT_EQ(PointsOf(*r.Log, p)[i + 1].Value, want[std::size_t(p - 1)]) << sensor << " pane " << p;
    }
  }
  EXPECT_NEAR(Expected({1000, 100, 90}, 10, 121, site)[0], 0.57908, 1e-5);
  EXPECT_FLOAT_EQ(Expected({1000, 100, 90}, 10, 121, site)[2], 69.0f);  // 21 C: 69.8 F, whole degrees down
}

TEST(QuillfinDecoder, RangeSensorAndHalfHourInterval) {
  DeclaredLoggerLog log = Samples(2);
  log.SensorType = 20;
  log.IntervalCode = 121;
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  const LogChannel& c = r.Log->Panes[1].Channels[1];
  EXPECT_EQ(c.Title, QStringLiteral("Range (ft)"));
  EXPECT_EQ(c.MeasureCode, 0);
  EXPECT_EQ(c.Series[1].IntervalCode, 9);
  EXPECT_NEAR(PointsOf(*r.Log, 1)[2].Time - PointsOf(*r.Log, 1)[1].Time, 1800.0 / 86400, 1e-9);
}

// The nine points of the box that starts at index i, in every pane.
void ExpectBox(const DataLog& log, std::int32_t i, const QDateTime& s, const QDateTime& e, int code) {
  for (int p = 1; p <= 3; ++p) {
    const LogPointArray& pts = PointsOf(log, p);
    ASSERT_TRUE(pts.Contains(i + 8));
    EXPECT_EQ(pts[i].Value, NoValue);
    EXPECT_EQ(pts[i + 7].Value, NoValue);
    EXPECT_EQ(pts[i + 8].Value, NoValue);
    EXPECT_NEAR(pts[i].Time, toDayNumber(s), 1e-9);
    EXPECT_NEAR(pts[i + 4].Time, toDayNumber(e), 1e-9);
    EXPECT_TRUE(EventValueText(pts[i + 2].Value).endsWith(QString::number(code)))
        << EventValueText(pts[i + 2].Value).toStdString();
    EXPECT_EQ(pts[i + 2].Value, pts[i + 5].Value);
    EXPECT_LT(pts[i + 3].Value, pts[i + 2].Value);
  }
}

TEST(QuillfinDecoder, MarkersBecomeBoxesCarryingTheirCode) {
  DeclaredLoggerLog log = Samples(0);
  log.Records = {QuillfinSample(1000, 100, 90), QuillfinSample(1001, 101, 91), LoggerMarker(61, 5),
                 QuillfinSample(1002, 102, 92), LoggerMarker(5, 97 << 16 | 0x1234),  // byte 1 above 96: one interval
                 QuillfinSample(1003, 103, 93), QuillfinSample(1004, 104, 94), QuillfinSample(1005, 105, 95)};
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  const DataLog& d = *r.Log;
  ExpectSample(d, 1, TimeOf(log, 0), {1000, 100, 90});
  ExpectSample(d, 2, TimeOf(log, 1), {1001, 101, 91});
  // The gap runs from half an interval before the next sample, for 5 intervals.
  ExpectBox(d, 3, TimeOf(log, 1.5), TimeOf(log, 6.5), 61);
  const auto before = Expected({1001, 101, 91}), after = Expected({1002, 102, 92});
  EXPECT_FLOAT_EQ(PointsOf(d, 1)[4].Value, before[0]);
  EXPECT_FLOAT_EQ(PointsOf(d, 1)[9].Value, after[0]);
  ExpectSample(d, 12, TimeOf(log, 7), {1002, 102, 92});
  ExpectBox(d, 13, TimeOf(log, 7.5), TimeOf(log, 8.5), 5);
  ExpectSample(d, 22, TimeOf(log, 9), {1003, 103, 93});
  EXPECT_EQ(PointsOf(d, 2).Count(), 24);
  // Stretched over each pane's range: the bottom is below every reading.
  EXPECT_LE(PointsOf(d, 3)[6].Value, Expected({1000, 100, 90})[2]);
}

TEST(QuillfinDecoder, MarkerFirstHasEqualValuesBeforeAndAfter) {
  DeclaredLoggerLog log = Samples(3);
  log.Records.insert(log.Records.begin(), LoggerMarker(61, 2));
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(PointsOf(*r.Log, p)[2].Value, PointsOf(*r.Log, p)[7].Value);
  ExpectSample(*r.Log, 10, TimeOf(log, 2), RawOf(0));
}

TEST(QuillfinDecoder, MarkerInTheLastTwoRecordsIsNotDrawn) {
  for (int at : {5, 6}) {  // the last two of seven records
    DeclaredLoggerLog log = Samples(7);
    log.Records[std::size_t(at)] = LoggerMarker(61, 3);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    EXPECT_EQ(PointsOf(*r.Log, 1).Count(), 6) << at;
    for (int k = 1; k <= PointsOf(*r.Log, 1).Count(); ++k) EXPECT_NE(PointsOf(*r.Log, 1)[k].Value, NoValue);
  }
}

TEST(QuillfinDecoder, ClockCorrectionDropsOrRepeatsSamples) {
  struct Case {
    std::uint32_t count;        // the logger's sample count
    double elapsedIntervals;    // by the computer's clock
    bool mark;
    std::int32_t points;
    std::int32_t affected;      // sample record that is dropped or doubled (1-based); 0 none
  };
  const Case cases[] = {
      {1001, 990.5, false, 248, 100},   // period 100: every hundredth record dropped
      {991, 1000.5, false, 252, 99},    // period -99: every ninety-ninth record twice
      {1001, 999.5, false, 250, 0},     // within two: no correction
      {1001, 990.5, true, 250 + 9, 0},  // a battery mark: no correction
      // Periods of 1, which would drop every record: no correction.
      {1001, 300.5, false, 250, 0},     // a count far above the intervals
      {131073, 0.5, false, 250, 0},     // a full memory's count, downloaded at the start
      {1001, -20.5, false, 250, 0},     // the computer's clock before the logging start
  };
  for (const Case& c : cases) {
    DeclaredLoggerLog log = Samples(250);
    log.ExtraBytes = sim::ExtraBytesWithCount(c.count);
    log.DownloadTime = log.Start.addMSecs(qint64(c.elapsedIntervals * 60000));
    if (c.mark) log.BatteryMark = 249 * 4;
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    const DataLog& d = *r.Log;
    EXPECT_EQ(PointsOf(d, 1).Count(), c.points) << c.count;
    if (c.affected == 0) continue;
    const int k = c.affected;
    ExpectSample(d, k - 1, TimeOf(log, k - 2), RawOf(k - 2));
    if (c.points < 250) {
      ExpectSample(d, k, TimeOf(log, k - 1), RawOf(k));  // record k dropped; the clock goes on
    } else {
      ExpectSample(d, k, TimeOf(log, k - 1), RawOf(k - 1));
      ExpectSample(d, k + 1, TimeOf(log, k), RawOf(k - 1));
      ExpectSample(d, k + 2, TimeOf(log, k + 1), RawOf(k));
    }
  }
}

TEST(QuillfinDecoder, BatteryMarkGapEndsAtTheMarksTime) {
  for (const double lateIntervals : {100.0, -1.5}) {
    DeclaredLoggerLog log = Samples(5);
    log.BatteryMark = 2 * 4;
    // From the mark to the end address: 3 records.
    log.DownloadTime = TimeOf(log, 2 + 3 + lateIntervals);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    const DataLog& d = *r.Log;
    ExpectSample(d, 2, TimeOf(log, 1), RawOf(1));
    const double gap = std::abs(lateIntervals);
    ExpectBox(d, 3, TimeOf(log, 1.5), TimeOf(log, 1.5 + gap), 91);
    EXPECT_FLOAT_EQ(PointsOf(d, 1)[9].Value, Expected(RawOf(2))[0]);
    // The record at the mark follows the gap.
    ExpectSample(d, 12, TimeOf(log, 2 + gap), RawOf(2));
    EXPECT_EQ(PointsOf(d, 1).Count(), 5 + 9);
  }
}

TEST(QuillfinDecoder, WrappedRingInTwoPasses) {
  const DeclaredLoggerLog log = sim::WrappedQuillfinRing(At(2011, 1, 1, 0, 0, 0));
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  const LogPointArray& pts = PointsOf(*r.Log, 1);
  // The last record of the memory (ring index 16283) is not decoded.
  ASSERT_EQ(pts.Count(), 16383);
  const QDateTime first = log.Start.addSecs(10 + (400 / 4 - 1) * 60);
  ExpectSample(*r.Log, 1, first, {0, 0, 100});
  ExpectSample(*r.Log, 16283, first.addSecs(16282 * 60), {16282 % 8000, 16282 % 1000, 100});
  ExpectSample(*r.Log, 16284, first.addSecs(16283 * 60), {16284 % 8000, 16284 % 1000, 100});
  ExpectSample(*r.Log, 16383, first.addSecs(16382 * 60), {16383 % 8000, 16383 % 1000, 100});
}

TEST(QuillfinDecoder, TruncatedImageClosesTheLogAtTheTenthFailure) {
  DeclaredLoggerLog log = Samples(4);
  MemoryImage im = sim::BuildLoggerImage(log);
  std::fill(im.LogMemory.begin() + 16, im.LogMemory.end(), std::uint8_t(0));  // samples up to the end
  im.EndAddress = std::int32_t(im.LogMemory.size()) + 400;                  // beyond the image
  const LoggerDecodeResult r = DecodeQuillfinLog(im, Site(), 0);
  EXPECT_EQ(r.End, LoggerLogEnd::ClosedTooCorrupt);
  ASSERT_EQ(r.ErrorCount, 10);
  EXPECT_EQ(r.Issues.front().Notice, DecoderNotice::FirstError);
  EXPECT_EQ(r.Issues.back().Notice, DecoderNotice::TooCorrupt);
  EXPECT_EQ(r.DownloadError, QStringLiteral("Decompiling Error: 9"));
  ASSERT_TRUE(r.Log);
  ExpectSample(*r.Log, 4, TimeOf(log, 3), RawOf(3));
}

TEST(QuillfinDecoder, UnreadableBatteryMarkIsLeftOut) {
  DeclaredLoggerLog log = Samples(4);
  log.BatteryMark = 0xFFFFC;  // beyond the image: its time cannot be counted
  const LoggerDecodeResult r = Decode(log);
  ASSERT_EQ(r.ErrorCount, 2);  // reported and tried again, then passed over
  ASSERT_TRUE(r.Log);
  EXPECT_EQ(r.End, LoggerLogEnd::Complete);
  EXPECT_EQ(PointsOf(*r.Log, 1).Count(), 4);
}

TEST(QuillfinDecoder, EmptyMemoryGivesNoLog) {
  const LoggerDecodeResult r = Decode(Samples(0));
  EXPECT_FALSE(r.Log);
  EXPECT_EQ(r.End, LoggerLogEnd::NoSamples);
}

TEST(QuillfinDecoder, StepsOfAtMost750Records) {
  const MemoryImage im = sim::BuildLoggerImage(Samples(2000));
  const auto decoder = NewQuillfinDecoder(im, Site(), 0);
  decoder->Step();  // set-up
  decoder->Step();
  EXPECT_EQ(decoder->BytesDecoded(), 3000);
  const LoggerDecodeResult r = RunLoggerDecoder(*decoder);
  ASSERT_TRUE(r.Log);
  EXPECT_EQ(PointsOf(*r.Log, 1).Count(), 2000);
}

}  // namespace
}  // namespace zurozi
