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

// Not drawn, but the stop it stands for passes all the same: the record
// after it lies where the logger took it, the marker's intervals later.
TEST(QuillfinDecoder, MarkerInTheLastTwoRecordsIsNotDrawn) {
  for (int at : {5, 6}) {  // the last two of seven records
    DeclaredLoggerLog log = Samples(7);
    log.Records[std::size_t(at)] = LoggerMarker(61, 3);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    EXPECT_EQ(PointsOf(*r.Log, 1).Count(), 6) << at;
    for (int k = 1; k <= PointsOf(*r.Log, 1).Count(); ++k) EXPECT_NE(PointsOf(*r.Log, 1)[k].Value, NoValue);
    for (int i = 0; i < 5; ++i) ExpectSample(*r.Log, i + 1, TimeOf(log, i), RawOf(i));
    if (at == 5) ExpectSample(*r.Log, 6, TimeOf(log, 5 + 3), RawOf(6));
  }
}

// A 512 KiB memory (131072 records) at five minutes, wrap-around off, into
// which the logger logged `logged` records: it stops when full.
DeclaredLoggerLog FullMemory(std::int64_t logged) {
  DeclaredLoggerLog log;
  log.Start = At(2012, 5, 6, 7, 8, 9);
  log.IntervalCode = 30;
  log.Serial = 52001;
  return sim::LoggedLog(log, logged, false, [](std::int64_t i) { return QuillfinSample(int(i % 8000), 100, 90); });
}

TEST(QuillfinDecoder, ClockCorrectionDropsOrRepeatsSamples) {
  struct Case {
    const char* what;
    std::uint32_t count;        // the logger's sample count
    double elapsedIntervals;    // by the computer's clock
    bool mark;
    std::int32_t points;
    std::int32_t affected;      // sample record that is dropped or doubled (1-based); 0 none
    std::int64_t fullAfter = -1;  // a full memory, wrap-around off, downloaded this many intervals after it filled
  };
  constexpr std::int64_t Full = 131072, Day = 288;
  const Case cases[] = {
      {"period 100: every hundredth record dropped", 1001, 990.5, false, 248, 100},
      {"period -99: every ninety-ninth record twice", 991, 1000.5, false, 252, 99},
      {"within two: no correction", 1001, 999.5, false, 250, 0},
      {"a battery mark: no correction", 1001, 990.5, true, 250 + 9, 0},
      // Counts further apart than a clock drifts: no correction.
      {"a count far above the intervals", 1001, 300.5, false, 250, 0},
      {"a full memory's count, downloaded at the start", 131073, 0.5, false, 250, 0},
      {"the computer's clock before the logging start", 1001, -20.5, false, 250, 0},
      {"a third apart", 1001, 1500.5, false, 250, 0},
      // Period -49 would date the last records after the download: only the
      // first repeat keeps it before.
      {"repeats end before the download", 246, 250.5, false, 251, 49},
      // A full memory's count stopped when it filled; the computer's clock went on.
      {"full, 145 days after it filled", Full + 1, 0, false, std::int32_t(Full), 0, 145 * Day},
      {"full, 2 days after it filled", Full + 1, 0, false, std::int32_t(Full), 0, 2 * Day},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeclaredLoggerLog log = Samples(250);
    double elapsed = c.elapsedIntervals;
    if (c.fullAfter >= 0) {
      log = FullMemory(Full + c.fullAfter);
      elapsed = double(Full + c.fullAfter) + 0.5;
    }
    const std::int32_t interval = sim::DeclaredIntervalSeconds(log);
    log.ExtraBytes = sim::ExtraBytesWithCount(c.count);
    log.DownloadTime = log.Start.addMSecs(qint64(elapsed * interval * 1000));
    if (c.mark) log.BatteryMark = 249 * 4;
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    const DataLog& d = *r.Log;
    const LogPointArray& pts = PointsOf(d, 1);
    ASSERT_EQ(pts.Count(), c.points);
    // Where the logger's own timing dates its last record before the download.
    if (elapsed > (c.fullAfter >= 0 ? double(Full) : 250.0)) EXPECT_LT(pts[c.points].Time, toDayNumber(log.DownloadTime)) << "after the download";
    if (c.fullAfter >= 0) {
      // Exactly the records logged, each at the time the logger took it.
      for (std::int32_t k = 1; k <= c.points; ++k)
        ASSERT_NEAR(pts[k].Time, toDayNumber(sim::DeclaredSampleTime(log, k - 1)), 1e-9) << k;
      ExpectSample(d, c.points, sim::DeclaredSampleTime(log, Full - 1), {int((Full - 1) % 8000), 100, 90});
    }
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

// A mark timed after the next sample's time is a pause: the gap ends at the
// mark's time. One timed before it (-0.25) is no pause: the box has no
// length and the records from the mark on keep the start's timing.
TEST(QuillfinDecoder, BatteryMarkGapEndsAtTheMarksTime) {
  for (const double lateIntervals : {100.0, -0.25}) {
    DeclaredLoggerLog log = Samples(5);
    log.BatteryMark = 2 * 4;
    // From the mark to the end address: 3 records.
    log.DownloadTime = TimeOf(log, 2 + 3 + lateIntervals);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    const DataLog& d = *r.Log;
    ExpectSample(d, 2, TimeOf(log, 1), RawOf(1));
    const double gap = std::max(lateIntervals, 0.0);
    ExpectBox(d, 3, TimeOf(log, 1.5), TimeOf(log, 1.5 + gap), 91);
    EXPECT_FLOAT_EQ(PointsOf(d, 1)[9].Value, Expected(RawOf(2))[0]);
    // The record at the mark follows the gap.
    ExpectSample(d, 12, TimeOf(log, 2 + gap), RawOf(2));
    EXPECT_EQ(PointsOf(d, 1).Count(), 5 + 9);
  }
}

// A one-unit memory (16384 records) with wrap-around, into which the logger
// logged `logged` records at interval code `code`; record i reads
// (i % 8000, i % 1000, 100).
DeclaredLoggerLog Ring(std::int64_t logged, int code, int firmware = 121) {
  DeclaredLoggerLog log;
  log.Start = At(2011, 1, 1, 0, 0, 0);
  log.IntervalCode = code;
  log.MemoryUnits = 1;
  log.Firmware = firmware;
  return sim::LoggedLog(log, logged, true,
                        [](std::int64_t i) { return QuillfinSample(int(i % 8000), int(i % 1000), 100); });
}
Raw RingRaw(std::int64_t i) { return {int(i % 8000), int(i % 1000), 100}; }

// Every record of the ring, oldest first, each at the time the logger took it.
TEST(QuillfinDecoder, WrappedRingGivesEveryRecordAtItsTime) {
  constexpr std::int64_t Ring1 = 16384;
  struct Case {
    const char* what;
    std::int64_t logged;
    int code;
  } cases[] = {
      {"wrapped once, one minute", Ring1 + 100, 6},
      {"wrapped three times, one minute", 3 * Ring1 + 7777, 6},
      {"just filled", Ring1, 6},
      {"wrapped once, an hour", Ring1 + 5000, 122},
      {"wrapped five times, an hour", 5 * Ring1 + 1, 122},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DeclaredLoggerLog log = Ring(c.logged, c.code);
    ASSERT_TRUE(log.Wrapped);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    const LogPointArray& pts = PointsOf(*r.Log, 1);
    ASSERT_EQ(pts.Count(), Ring1);
    for (std::int32_t k = 1; k <= pts.Count(); ++k)
      ASSERT_NEAR(pts[k].Time, toDayNumber(sim::DeclaredSampleTime(log, k - 1)), 1e-9) << k;
    ExpectSample(*r.Log, 1, sim::DeclaredSampleTime(log, 0), RingRaw(c.logged - Ring1));
    // The record in the memory's last slot, and the newest.
    const std::int32_t lastSlot = std::int32_t(Ring1 - log.WritePosition / 4);
    ExpectSample(*r.Log, lastSlot, sim::DeclaredSampleTime(log, lastSlot - 1), RingRaw(c.logged - 1 - log.WritePosition / 4));
    ExpectSample(*r.Log, std::int32_t(Ring1), sim::DeclaredSampleTime(log, Ring1 - 1), RingRaw(c.logged - 1));
  }
}

// Firmware 1.08 and older: the records are counted back from the download,
// the newest one interval before it.
TEST(QuillfinDecoder, WrappedRingCountedBackEndsOneIntervalBeforeTheDownload) {
  DeclaredLoggerLog log = Ring(2 * 16384 + 300, 6, 108);
  const QDateTime newest = sim::DeclaredSampleTime(log, 16383);
  log.DownloadTime = newest.addSecs(40);  // within the interval after the newest record
  const LoggerDecodeResult r = Decode(log);
  ASSERT_TRUE(r.Log);
  const LogPointArray& pts = PointsOf(*r.Log, 1);
  ASSERT_EQ(pts.Count(), 16384);
  EXPECT_NEAR(pts[16384].Time, toDayNumber(log.DownloadTime.addSecs(-60)), 1e-9);
  EXPECT_NEAR(pts[1].Time, toDayNumber(log.DownloadTime.addSecs(-60 * 16384)), 1e-9);
  EXPECT_FLOAT_EQ(pts[1].Value, Expected(RingRaw(16384 + 300), 10, 108)[0]);
  EXPECT_FLOAT_EQ(pts[16384].Value, Expected(RingRaw(2 * 16384 + 299), 10, 108)[0]);
  for (std::int32_t k = 1; k <= pts.Count(); ++k)
    ASSERT_NEAR(pts[k].Time, toDayNumber(sim::DeclaredSampleTime(log, k - 1).addSecs(-20)), 1e-9) << k;
}

// A wrap-around logger whose clock runs `ppm` fast (or slow), logging at
// interval code `code` into 64 KiB for `days` of the computer's clock,
// downloaded `afterMs` after it took its newest record (less than one of its
// intervals): it took record k at start + 10 s + k x interval / rate.
DeclaredLoggerLog DriftingRing(double ppm, int days, int firmware, qint64 afterMs, int code = 30) {
  DeclaredLoggerLog log;
  log.Start = At(2011, 1, 1, 0, 0, 0);
  log.IntervalCode = code;
  log.MemoryUnits = 1;
  log.Firmware = firmware;
  log.ClockRate = 1 + ppm * 1e-6;
  const double interval = sim::DeclaredIntervalSeconds(log);
  const auto n = std::int64_t(std::floor(days * 86400.0 * log.ClockRate / interval));
  log = sim::LoggedLog(log, n, true, [](std::int64_t i) { return QuillfinSample(int(i % 8000), int(i % 1000), 100); });
  log.DownloadTime = sim::DeclaredSampleTime(log, std::int64_t(log.Records.size()) - 1).addMSecs(afterMs);
  log.ExtraBytes = sim::ExtraBytesWithCount(std::uint32_t(n + 1));
  return log;
}
// A time with its milliseconds dropped.
QDateTime WholeSecond(const QDateTime& t) { return t.addMSecs(-t.time().msec()); }

// The held record (0 = the oldest) each point shows, told by its readings:
// the one before it again (a repeat), the next one, or the one after that
// (one dropped); -1 where none of them matches.
std::vector<std::int64_t> RecordsShown(const DataLog& log, const DeclaredLoggerLog& declared) {
  const LogPointArray& level = PointsOf(log, 1);
  const LogPointArray& velocity = PointsOf(log, 2);
  std::vector<std::int64_t> shown;
  std::int64_t at = -1;
  for (std::int32_t k = 1; k <= level.Count(); ++k) {
    std::int64_t found = -1;
    for (std::int64_t r = std::max<std::int64_t>(at, 0); r <= at + 2 && r < std::int64_t(declared.Records.size()); ++r) {
      const auto want = Expected(RingRaw(declared.FirstRecord + r), 10, declared.Firmware);
      if (level[k].Value == want[0] && velocity[k].Value == want[1]) {
        found = r;
        break;
      }
    }
    shown.push_back(found);
    if (found < 0) break;
    at = found;
  }
  return shown;
}

// A wrapped memory of a logger whose clock drifts 50 to 1000 ppm fast or
// slow for one or two years, at five minutes or an hour, downloaded in the
// same second as its newest record or late in the interval after it. Dated
// on from the start (firmware above 1.08): every record held once, within an
// interval of the time the logger took it, exactly then without drift.
// Counted back from the download (1.08 and older: the newest one interval
// before it, the correction dropping or repeating samples): within two. None
// after the download.
TEST(QuillfinDecoder, WrappedRingOfADriftingClockIsDatedAsTheLoggerTookIt) {
  for (const int firmware : {121, 108})
    for (const int code : {30, 122})
      for (const double ppm : {0.0, 50.0, -50.0, 100.0, -100.0, 500.0, -500.0, 1000.0, -1000.0})
        for (const int days : {365, 730})
          for (const double phase : {0.001, 0.97}) {
            const double interval = code == 30 ? 300 : 3600;
            if (days * 86400 / interval < 16384) continue;  // an hour for a year does not fill the memory
            SCOPED_TRACE(testing::Message() << "firmware " << firmware << ", " << interval << " s, " << ppm << " ppm, "
                                            << days << " days, downloaded " << phase << " of an interval on");
            const DeclaredLoggerLog log = DriftingRing(ppm, days, firmware, qint64(phase * interval * 1000), code);
            ASSERT_TRUE(log.Wrapped);
            const LoggerDecodeResult r = Decode(log);
            ASSERT_TRUE(r.Log);
            const LogPointArray& pts = PointsOf(*r.Log, 1);
            const std::vector<std::int64_t> shown = RecordsShown(*r.Log, log);
            ASSERT_EQ(shown.size(), std::size_t(pts.Count()));
            ASSERT_GE(shown.back(), 0) << "point " << shown.size() << " shows no record held";
            EXPECT_EQ(shown.front(), 0);
            EXPECT_EQ(shown.back(), std::int64_t(log.Records.size()) - 1);
            if (firmware > 108) ASSERT_EQ(pts.Count(), std::int32_t(log.Records.size()));
            const double allowed = firmware <= 108 ? 2 * interval : ppm == 0 ? 0 : interval;
            for (std::int32_t k = 1; k <= pts.Count(); ++k) {
              const double off = (pts[k].Time - toDayNumber(sim::DeclaredSampleTime(log, shown[std::size_t(k - 1)]))) * 86400;
              ASSERT_LE(std::abs(off), allowed + 0.001) << "point " << k << ": seconds off";
            }
            EXPECT_LE(pts[pts.Count()].Time, toDayNumber(log.DownloadTime) + 1e-9);
            if (firmware <= 108) EXPECT_NEAR(pts[pts.Count()].Time, toDayNumber(WholeSecond(log.DownloadTime).addSecs(-qint64(interval))), 1e-9);
          }
}

// Where the logger's own timing dates readings after the download (the
// computer's clock behind the logger's, counts too far apart to be drift),
// the log keeps every reading and its spacing and is moved back by as much
// as its newest reading lies after the download, in whole seconds, no more.
TEST(QuillfinDecoder, NoReadingIsDatedAfterTheDownload) {
  // Unwrapped, 250 samples a minute apart; the download 100 intervals in,
  // and in the same second as the newest sample by a clock 3 s behind.
  for (const double back : {149 * 60.0, 2.8}) {
    DeclaredLoggerLog log = Samples(250);
    log.DownloadTime = TimeOf(log, 249 - back / 60);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    ASSERT_EQ(PointsOf(*r.Log, 1).Count(), 250);
    const qint64 moved = -qint64(std::ceil(back));
    for (int i = 0; i < 250; ++i) ExpectSample(*r.Log, i + 1, TimeOf(log, i).addSecs(moved), RawOf(i));
  }
  // A battery mark timed before the sample it comes at is no pause: the box
  // has no length, and the newest record lies half an interval after the
  // download.
  {
    DeclaredLoggerLog log = Samples(5);
    log.BatteryMark = 2 * 4;
    log.DownloadTime = TimeOf(log, 2 + 3 - 1.5);
    const LoggerDecodeResult r = Decode(log);
    ASSERT_TRUE(r.Log);
    ASSERT_EQ(PointsOf(*r.Log, 1).Count(), 5 + 9);
    const double back = -0.5;  // intervals
    ExpectSample(*r.Log, 1, TimeOf(log, back), RawOf(0));
    ExpectSample(*r.Log, 2, TimeOf(log, 1 + back), RawOf(1));
    ExpectBox(*r.Log, 3, TimeOf(log, 1.5 + back), TimeOf(log, 1.5 + back), 91);
    ExpectSample(*r.Log, 12, TimeOf(log, 2 + back), RawOf(2));
    ExpectSample(*r.Log, 14, log.DownloadTime, RawOf(4));
  }
  // Wrapped rings, every record held: the computer's clock three days behind
  // the logger's, and a logger whose clock ran 10 % fast for a year (too far
  // apart to be drift: no correction); counted back, the newest lies one
  // interval before the download already.
  struct Case {
    const char* what;
    DeclaredLoggerLog log;
    int before;  // intervals from the newest to the download
  };
  DeclaredLoggerLog behind = Ring(2 * 16384 + 300, 6);
  behind.DownloadTime = sim::DeclaredSampleTime(behind, 16383).addDays(-3);
  behind.ExtraBytes = sim::ExtraBytesWithCount(2 * 16384 + 301);
  for (const Case& c : {Case{"three days behind", behind, 0}, Case{"10 % fast", DriftingRing(100000, 365, 121, 123000), 0},
                        Case{"10 % fast, counted back", DriftingRing(100000, 365, 108, 123000), 1}}) {
    SCOPED_TRACE(c.what);
    const LoggerDecodeResult r = Decode(c.log);
    ASSERT_TRUE(r.Log);
    const LogPointArray& pts = PointsOf(*r.Log, 1);
    ASSERT_EQ(pts.Count(), 16384);
    const std::int32_t interval = sim::DeclaredIntervalSeconds(c.log);
    const QDateTime download = WholeSecond(c.log.DownloadTime);
    for (std::int32_t k = 1; k <= pts.Count(); ++k)
      ASSERT_NEAR(pts[k].Time, toDayNumber(download.addSecs(-std::int64_t(interval) * (16384 + c.before - k))), 1e-9) << k;
    EXPECT_FLOAT_EQ(pts[16384].Value, Expected(RingRaw(c.log.FirstRecord + 16383), 10, c.log.Firmware)[0]);
  }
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
