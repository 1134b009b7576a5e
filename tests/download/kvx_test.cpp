// The KVX logger decoder: images built from declared records, decoded points
// compared with the declared ones.
#include "download/decoders/kvx.h"

#include "core/datarout.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "graph/eventbox.h"
#include "logger/loggerstatus.h"
#include "sim/zurozirecordbuilder.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace zurozi {
namespace {

using sim::DeclaredLoggerLog;
using sim::KvxSample;
using sim::LoggerMarker;

QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

SensorSite Site() {
  SensorSite s;
  s.Name = QStringLiteral("Creek");
  return s;
}

// A KVX sample is a velocity count of 1/82.5 ft/s (1/123.75 up to firmware
// 1.12); the site is in feet per second.
float Expected(int raw, int firmware = 121) { return float(raw / (firmware > 112 ? 82.5 : 123.75)); }

const LogPointArray& Points(const DataLog& log) { return log.Panes[1].Channels[1].Series[1].PointList; }

// n records of two samples, 10 s apart.
DeclaredLoggerLog Records(int n) {
  DeclaredLoggerLog log;
  log.Mode = logmode::KvxLogger;
  log.Start = At(2013, 8, 9, 10, 11, 12);
  log.IntervalCode = 1;
  log.Serial = 40000;
  for (int i = 0; i < n; ++i) log.Records.push_back(KvxSample(1000 + 2 * i, 1001 + 2 * i));
  return log;
}
QDateTime TimeOf(const DeclaredLoggerLog& log, double intervals) {
  return log.Start.addMSecs(qint64((10 + intervals * 10) * 1000));
}

void ExpectPoint(const DataLog& log, std::int32_t i, const QDateTime& t, float v) {
  ASSERT_TRUE(Points(log).Contains(i)) << i;
  EXPECT_NEAR(Points(log)[i].Time, toDayNumber(t), 1e-9) << i;
  EXPECT_FLOAT_EQ(Points(log)[i].Value, v) << i;
}

LoggerDecodeResult Decode(const MemoryImage& im) { return DecodeKvxLog(im, Site(), 0); }

TEST(KvxDecoder, EachRecordGivesTwoSamplesOneIntervalApart) {
  const DeclaredLoggerLog log = Records(4);
  MemoryImage im = sim::BuildLoggerImage(log);
  im.EndAddress = 12;  // the last record's address: it is decoded as well
  const LoggerDecodeResult r = Decode(im);
  ASSERT_TRUE(r.Log);
  const DataLog& d = *r.Log;
  ASSERT_EQ(d.PaneCount(), 1);
  const LogChannel& c = d.Panes[1].Channels[1];
  EXPECT_EQ(c.Title, QStringLiteral("Velocity (ft/s)"));
  EXPECT_EQ(c.MeasureCode, 5);
  EXPECT_EQ(c.Series[1].Name, QStringLiteral("Creek"));
  EXPECT_EQ(c.Series[1].IntervalCode, 3);
  EXPECT_EQ(d.SensorSerial, 40000);
  ASSERT_EQ(Points(d).Count(), 8);
  for (int k = 0; k < 8; ++k) ExpectPoint(d, k + 1, TimeOf(log, k), Expected(1000 + k));
  EXPECT_EQ(KvxLogTitle(QStringLiteral("Creek"), 4), QStringLiteral("CreekTorvik dKVX Log  4"));
  EXPECT_EQ(KvxLogCaption(4), QStringLiteral("dKVX Log 4"));
}

TEST(KvxDecoder, BoxTopsCarryTheirCodeInTheirLastDigits) {
  EXPECT_FLOAT_EQ(EventCodeTop(14.5f * 1.000011f, 91), 14.50091f);
  struct Case {
    float top;
    int code;
    EventClass reads;
  };
  const Case cases[] = {
      {3.5f * 1.000011f, 61, EventClass::NoSensorResponse},
      {0, 31, EventClass::Download},  // "031" alone would be the whole number 31
      {0, 91, EventClass::LowBattery},
      {0, 92, EventClass::DeadBatteries},
      {-0.5f, 61, EventClass::NoSensorResponse},
      {12.0f, 31, EventClass::Download},
  };
  for (const Case& c : cases) {
    const float top = EventCodeTop(c.top, c.code);
    EXPECT_EQ(EventBoxClass(top), c.reads) << c.top << " " << c.code;
    EXPECT_NEAR(top, c.top, 0.01f) << c.top << " " << c.code;
  }
}

TEST(KvxDecoder, MarkerBoxIsStretchedOverTheRange) {
  DeclaredLoggerLog log = Records(3);
  log.Records.insert(log.Records.begin() + 1, LoggerMarker(61, 4));
  const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
  ASSERT_TRUE(r.Log);
  const LogPointArray& p = Points(*r.Log);
  ASSERT_EQ(p.Count(), 2 + 9 + 4);
  // Before: the second sample of the record before; after: the first of the record after.
  EXPECT_EQ(p[3].Value, NoValue);
  EXPECT_FLOAT_EQ(p[4].Value, Expected(1001));
  EXPECT_FLOAT_EQ(p[9].Value, Expected(1002));
  EXPECT_NEAR(p[3].Time, toDayNumber(TimeOf(log, 1.5)), 1e-9);
  EXPECT_NEAR(p[7].Time, toDayNumber(TimeOf(log, 5.5)), 1e-9);
  EXPECT_EQ(EventBoxClass(p[5].Value), EventClass::NoSensorResponse);
  EXPECT_EQ(p[5].Value, p[8].Value);
  EXPECT_GT(p[5].Value, Expected(1005));
  EXPECT_LT(p[6].Value, Expected(1000));
  EXPECT_EQ(p[6].Value, p[7].Value);
  ExpectPoint(*r.Log, 12, TimeOf(log, 6), Expected(1002));
}

TEST(KvxDecoder, BatteryMarkNeverStepsTheClockBack) {
  // -0.5: the mark's time lies before the next sample's, by less than would
  // date the samples after it past the download.
  for (const double late : {30.0, -0.5}) {
    DeclaredLoggerLog log = Records(4);
    log.BatteryMark = 2 * 4;
    // Counted back from the download: the records at 8 and 12, two samples
    // each, the newest one interval before the download.
    log.DownloadTime = TimeOf(log, 4 + 4 + late);
    const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
    ASSERT_TRUE(r.Log);
    const LogPointArray& p = Points(*r.Log);
    ASSERT_EQ(p.Count(), 4 + 9 + 4);
    EXPECT_EQ(EventBoxClass(p[7].Value), EventClass::LowBattery);
    const double gap = late > 0 ? late : 0;
    EXPECT_NEAR(p[9].Time - p[5].Time, gap * 10 / 86400, 1e-9);
    ExpectPoint(*r.Log, 14, TimeOf(log, 4 + gap), Expected(1004));
    for (int k = 2; k <= p.Count(); ++k) EXPECT_GE(p[k].Time, p[k - 1].Time) << k;
    if (late > 0) ExpectPoint(*r.Log, p.Count(), log.DownloadTime.addSecs(-10), Expected(1007));
  }
}

// A wrapped KVX memory: every record, oldest first, its two samples at the
// times the logger took them (two intervals a record).
TEST(KvxDecoder, WrappedRingGivesEverySampleAtItsTime) {
  constexpr std::int64_t Ring = 16384;
  struct Case {
    const char* what;
    std::int64_t logged;
    int code;
  } cases[] = {
      {"wrapped once, 1210 s (code 121: no 30-minute reading here)", Ring + 10, 121},
      {"wrapped four times, 10 s", 4 * Ring + 9000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeclaredLoggerLog log = Records(0);
    log.IntervalCode = c.code;
    log.MemoryUnits = 1;
    log = sim::LoggedLog(log, c.logged, true, [](std::int64_t i) {
      return KvxSample(int(i % 4000), 8000 + int(i % 4000));
    });
    ASSERT_TRUE(log.Wrapped);
    const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
    ASSERT_TRUE(r.Log);
    const LogPointArray& p = Points(*r.Log);
    ASSERT_EQ(p.Count(), 2 * Ring);
    for (std::int32_t k = 1; k <= p.Count(); ++k)
      ASSERT_NEAR(p[k].Time, toDayNumber(sim::DeclaredSampleTime(log, (k - 1) / 2, (k - 1) % 2)), 1e-9) << k;
    const std::int64_t oldest = c.logged - Ring;
    ExpectPoint(*r.Log, 1, sim::DeclaredSampleTime(log, 0), Expected(int(oldest % 4000)));
    // The memory's last slot, and the newest record's second sample.
    const std::int32_t lastSlot = std::int32_t(Ring - log.WritePosition / 4);
    ExpectPoint(*r.Log, 2 * lastSlot, sim::DeclaredSampleTime(log, lastSlot - 1, 1),
                Expected(8000 + int((oldest + lastSlot - 1) % 4000)));
    ExpectPoint(*r.Log, 2 * Ring, sim::DeclaredSampleTime(log, Ring - 1, 1), Expected(8000 + int((c.logged - 1) % 4000)));
    EXPECT_EQ(r.Log->Panes[1].Channels[1].Series[1].IntervalCode, SecondsToIntervalCode(sim::DeclaredIntervalSeconds(log)));
  }
}

// Where the logger's own timing dates samples after the download (the
// computer's clock behind the logger's), the log keeps every sample and its
// spacing and is moved back by as much as its newest sample lies after the
// download, no more: the newest then lies at the download. A battery mark
// timed before the sample it comes at is no pause.
TEST(KvxDecoder, NoSampleIsDatedAfterTheDownload) {
  {
    DeclaredLoggerLog log = Records(4);
    log.BatteryMark = 2 * 4;
    log.DownloadTime = TimeOf(log, 4 + 4 - 3);
    const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
    ASSERT_TRUE(r.Log);
    ASSERT_EQ(Points(*r.Log).Count(), 4 + 9 + 4);
    ExpectPoint(*r.Log, 1, TimeOf(log, -2), Expected(1000));
    ExpectPoint(*r.Log, 14, TimeOf(log, 4 - 2), Expected(1004));
    ExpectPoint(*r.Log, 17, log.DownloadTime, Expected(1007));
  }
  {
    DeclaredLoggerLog log = Records(0);
    log.MemoryUnits = 1;
    log = sim::LoggedLog(log, 16384 + 77, true, [](std::int64_t i) { return KvxSample(int(i % 4000), 8000 + int(i % 4000)); });
    log.DownloadTime = sim::DeclaredSampleTime(log, 16383, 1).addSecs(-3600);
    const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
    ASSERT_TRUE(r.Log);
    const LogPointArray& p = Points(*r.Log);
    ASSERT_EQ(p.Count(), 2 * 16384);
    for (std::int32_t k = 1; k <= p.Count(); ++k)
      ASSERT_NEAR(p[k].Time, toDayNumber(log.DownloadTime.addSecs(-10 * (2 * 16384 - k))), 1e-9) << k;
    ExpectPoint(*r.Log, p.Count(), log.DownloadTime, Expected(8000 + (16384 + 76) % 4000));
  }
}

TEST(KvxDecoder, GapTooLongForTheClockIsAFailureThatIsPassedOver) {
  DeclaredLoggerLog log = Records(3);
  log.IntervalCode = 127;
  log.Records.insert(log.Records.begin() + 1, LoggerMarker(5, 96 * 65536 + 65535));
  const LoggerDecodeResult r = Decode(sim::BuildLoggerImage(log));
  ASSERT_EQ(r.ErrorCount, 2);  // reported and tried again, then passed over
  EXPECT_EQ(r.Issues[0].Number, err::Overflow);
  EXPECT_EQ(r.DownloadError, QStringLiteral("Decompiling Error: 6"));
  ASSERT_TRUE(r.Log);
  EXPECT_EQ(r.End, LoggerLogEnd::Complete);
  EXPECT_EQ(Points(*r.Log).Count(), 6);
}

}  // namespace
}  // namespace zurozi
