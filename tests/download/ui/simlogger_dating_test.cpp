// Retrieve Log from the simulated logger over the pseudo-terminal on the real
// clock: every reading is dated at the time the logger took it, and none
// after the download; every record it holds is shown, but for the oldest of a
// ring whose logger answers where it writes only before the header: the
// program cannot know whether that one was written over. Each record carries
// readings of its own, so each point
// is mapped back to the record it shows and compared with the time the
// simulated logger took that record. The logger has its records logged when
// the retrieval starts; the header's reply comes at a chosen time after the
// newest record (the download time is when the header arrived).
#include "core/daynumber.h"
#include "download/decoders/quillfin.h"
#include "graph/eventbox.h"
#include "logger/loggerstatus.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/loggersim.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace zurozi {
namespace {

struct DatingRow {
  const char* name;
  int code;               // interval code: 30 five minutes, 122 an hour
  std::int64_t logged;    // records taken
  bool wraps = false;     // into 64 KiB
  double ppm = 0;         // the logger's clock fast (negative: slow)
  std::uint16_t firmware = 121;
  std::int64_t afterMs = -1;  // the header's reply after the newest record; -1: some 30 s after it
  std::int64_t aheadMs = 0;   // the logger's clock ahead of the computer's
  std::int64_t mark = -1;     // the battery mark's record
  double pauseIntervals = 0;  // the logger's pause at the mark
  // How far a reading may lie from the time its record was taken, in
  // intervals (the readings before a battery mark: exactly at it).
  double within = 0;
  std::int64_t aheadAllowedMs = 0;  // and in ms, by the clocks' disagreement
  bool answersOnce = false;   // the logging-information request is answered only before the header
  std::int64_t leftOut = 0;   // the oldest records left out
  std::int64_t markerAt = -1; // a marker of two hours (the logger took no samples)
};

std::ostream& operator<<(std::ostream& o, const DatingRow& r) { return o << r.name; }

// Readings of record k: velocity k % 1024 and temperature k / 1024 tell it.
sim::LoggerRecordBytes RecordOwnReadings(std::int64_t k, std::int32_t) {
  return sim::QuillfinSample(1000 + int(k % 7000), int(k % 1024), int(k / 1024 % 256));
}

class SimLoggerDatingTest : public test::PtyRetrievalTest, public ::testing::WithParamInterface<DatingRow> {
 protected:
  SimLoggerDatingTest() : PtyRetrievalTest(42) {}
  void SetUp() override {
    PtyRetrievalTest::SetUp();
    ASSERT_TRUE(logger_.ok());
    qputenv(PortMap::OverrideVariable, QByteArray("42=") + QByteArray::fromStdString(logger_.devicePath()));
  }

  sim::LoggerSimState State(const DatingRow& row) const {
    const QDateTime now = QDateTime::currentDateTime();
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, row.firmware, 1234, now);
    s.header[7] = row.wraps ? 0xFF : 0x00;
    s.header[8] = std::uint8_t(row.code);
    s.header[13] = 1;
    s.clockRate = 1 + row.ppm * 1e-6;
    s.clockAheadMs = row.aheadMs;
    s.sample = RecordOwnReadings;
    if (row.mark >= 0)
      sim::SetBatteryMark(s, row.mark, std::llround(row.pauseIntervals * HeaderIntervalSeconds(s.header) * 1000));
    if (row.markerAt >= 0) sim::SetMarker(s, row.markerAt, 7200 / HeaderIntervalSeconds(s.header));
    sim::StartSoThatLogged(s, now, row.logged);
    if (row.afterMs >= 0) s.headerAfterNewestMs = row.afterMs;
    if (row.answersOnce) s.infoRequestsAnswered = 1;
    return s;
  }

  sim::SimLogger logger_;
};

TEST_P(SimLoggerDatingTest, EveryReadingAtTheTimeTheLoggerTookIt) {
  const DatingRow& row = GetParam();
  logger_.setState(State(row));
  logger_.device().setLineRate(row.wraps ? 460800 : 115200);
  {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  const SensorRegistry& registry = CurrentSensorRegistry();
  const SensorSite& site = registry.sites[std::size_t(FindSensorSite(registry, got.SensorSerial))];
  const sim::LoggerSimState s = logger_.state();
  ASSERT_EQ(s.logged, row.logged) << "the logger took a record during the retrieval";
  if (row.answersOnce) EXPECT_GT(logger_.infoRequests(), 1) << "the logger was asked where it writes during the transfer";
  const std::int32_t interval = HeaderIntervalSeconds(s.header);
  // The record each pair of velocity and temperature readings stands for.
  std::map<std::pair<float, float>, std::int64_t> records;
  const std::int64_t oldest = sim::OldestHeldRecord(s);
  for (std::int64_t k = oldest; k < s.logged; ++k) {
    const LoggerRecord record{RecordOwnReadings(k, interval)};
    double level = record.QuillfinLevelRaw(), velocity = record.QuillfinVelocityRaw(),
           temperature = record.QuillfinTemperatureRaw();
    ScaleLoggerReadings(site, level, velocity, temperature, s.header[16], s.firmware100);
    records[{float(velocity), float(temperature)}] = k;
  }
  ASSERT_EQ(std::int64_t(records.size()), s.logged - oldest);
  const LogPointArray& level = got.Panes[1].Channels[1].Series[1].PointList;
  const LogPointArray& velocity = got.Panes[2].Channels[1].Series[1].PointList;
  const LogPointArray& temperature = got.Panes[3].Channels[1].Series[1].PointList;
  const double headerSent = toDayNumber(logger_.headerReplyTime());
  std::int64_t next = oldest + row.leftOut;
  int boxes = 0;
  double worst = 0;
  for (std::int32_t i = 1; i <= level.Count(); ++i) {
    if (level[i].Value == NoValue) {  // an event box: nine points
      ++boxes;
      i += EventBoxSamples - 1;
      continue;
    }
    const auto found = records.find({velocity[i].Value, temperature[i].Value});
    ASSERT_TRUE(found != records.end()) << "point " << i << " shows no record held";
    // Counted back from the download, the clock correction may drop a record
    // or show one twice.
    const std::int64_t k = found->second;
    if (next == row.markerAt) ++next;  // the marker's slot holds no sample
    const std::int64_t slack = row.firmware > 108 ? 0 : 1;
    ASSERT_TRUE(k >= next - slack && k <= next + slack) << "point " << i << " shows record " << k << " for " << next;
    next = k + 1;
    const double off = (level[i].Time - toDayNumber(sim::LoggerRecordTime(s, k))) * 86400;
    const double allowed = (row.mark >= 0 && k < row.mark) ? 0 : row.within * interval + row.aheadAllowedMs / 1000.0;
    ASSERT_LE(std::abs(off), allowed + 0.001) << "record " << k << " (point " << i << "): seconds off";
    ASSERT_LE(level[i].Time, headerSent) << "record " << k << " dated after the download";
    if (std::abs(off) > std::abs(worst)) worst = off;
  }
  EXPECT_EQ(next, s.logged) << "every record held, once";
  EXPECT_EQ(boxes, (row.mark >= 0 ? 1 : 0) + (row.markerAt >= 0 ? 1 : 0));
  RecordProperty("WorstSecondsOff", std::to_string(worst));
}

constexpr int FiveMinutes = 30, AnHour = 122;
constexpr std::int64_t Year5 = 365 * 288, Year60 = 365 * 24;

// A battery mark at record 1,000 of 3,000, with and without a pause of
// one and a half intervals there, the header arriving 5 s, 100 s and late in
// the interval after the newest record.
DatingRow Mark(const char* name, int code, std::int64_t afterS, double pause) {
  DatingRow r{name, code, 3000};
  r.afterMs = afterS * 1000;
  r.mark = 1000;
  r.pauseIntervals = pause;
  r.within = pause > 0 ? 1 : 0;
  return r;
}

DatingRow Drift(const char* name, int code, double ppm, int years, std::uint16_t firmware = 121) {
  const double rate = 1 + ppm * 1e-6;
  DatingRow r{name, code, std::int64_t(std::floor(double(years * (code == AnHour ? Year60 : Year5)) * rate)), true, ppm};
  r.firmware = firmware;
  r.within = firmware > 108 ? 1 : 2;
  return r;
}

DatingRow Row(const char* name, int code, std::int64_t logged, bool wraps, std::int64_t afterMs,
              std::int64_t aheadMs = 0) {
  DatingRow r{name, code, logged, wraps};
  r.afterMs = afterMs;
  r.aheadMs = aheadMs;
  r.aheadAllowedMs = std::abs(aheadMs);
  return r;
}

// A ring with a marker of two hours in its older part: it counts in the
// newest record's place, and no clock drift is read into it.
DatingRow Marker(const char* name, int code) {
  DatingRow r{name, code, 16384 + 5000, true};
  r.afterMs = 150 * 1000;
  r.markerAt = 12000;
  return r;
}

// A ring whose logger does not answer where it writes once the header is in,
// and takes no record during the transfer (its next is due minutes later).
// It might have written its next at once, over the oldest, whatever its
// header says: that one is left out, the others keep their times.
DatingRow AnswersOnce(const char* name, int code, std::int64_t logged, std::uint16_t firmware = 121) {
  DatingRow r{name, code, logged, true};
  r.firmware = firmware;
  r.answersOnce = true;
  r.leftOut = 1;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SimLoggerDatingTest,
    ::testing::Values(
        Mark("MarkNoPause5sAfterAt5Min", FiveMinutes, 5, 0), Mark("MarkNoPause100sAfterAt5Min", FiveMinutes, 100, 0),
        Mark("MarkNoPauseLateAt5Min", FiveMinutes, 280, 0), Mark("MarkPause5sAfterAt5Min", FiveMinutes, 5, 1.5),
        Mark("MarkPause100sAfterAt5Min", FiveMinutes, 100, 1.5), Mark("MarkPauseLateAt5Min", FiveMinutes, 280, 1.5),
        Mark("MarkNoPause5sAfterAt60Min", AnHour, 5, 0), Mark("MarkNoPause60sAfterAt60Min", AnHour, 60, 0),
        Mark("MarkNoPauseLateAt60Min", AnHour, 3500, 0), Mark("MarkPause5sAfterAt60Min", AnHour, 5, 1.5),
        Mark("MarkPause60sAfterAt60Min", AnHour, 60, 1.5), Mark("MarkPauseLateAt60Min", AnHour, 3500, 1.5),
        Row("SameSecondAt5Min", FiveMinutes, 3000, false, 50), Row("SameSecondAt60Min", AnHour, 3000, false, 50),
        Row("SameSecondWrappedTwoYearsAt60Min", AnHour, 2 * Year60, true, 50),
        Row("LoggerClock3sAheadAt60Min", AnHour, 3000, false, 50, 3000),
        Row("NoDriftMidIntervalWrappedAYear", FiveMinutes, Year5, true, 150 * 1000),
        Row("FullRingTwice", FiveMinutes, 2 * 16384, true, 150 * 1000),
        Marker("MarkerTwoHoursInAWrappedRingAt5Min", FiveMinutes), Marker("MarkerTwoHoursInAWrappedRingAt60Min", AnHour),
        AnswersOnce("RingThatAnswersOnlyBeforeTheHeaderAt5Min", FiveMinutes, 16384 + 5000),
        AnswersOnce("RingThatAnswersOnlyBeforeTheHeaderAt60Min", AnHour, 2 * 16384 + 9000),
        Drift("Slow100PpmAYearAt5Min", FiveMinutes, -100, 1), Drift("Slow50PpmTwoYearsAt5Min", FiveMinutes, -50, 2),
        Drift("Slow500PpmAYearAt5Min", FiveMinutes, -500, 1), Drift("Fast100PpmTwoYearsAt5Min", FiveMinutes, 100, 2),
        Drift("Slow50PpmAYearAt5Min", FiveMinutes, -50, 1),
        Drift("Fast50PpmTwoYearsAt60Min", AnHour, 50, 2), Drift("Slow100PpmTwoYearsAt60Min", AnHour, -100, 2),
        Drift("Slow100PpmTwoYearsCountedBack", FiveMinutes, -100, 2, 108),
        Drift("Fast50PpmAYearCountedBack", FiveMinutes, 50, 1, 108)),
    [](const ::testing::TestParamInfo<DatingRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
