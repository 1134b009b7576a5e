// A logger logs on while its memory is read. The watch of the transfer tells
// when to ask the logger where it writes and which records it may have
// written over before they came; the decoders leave those out, and every
// other record keeps the time the logger took it.
#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "download/decoder_test_support.h"
#include "download/decoders/kvx.h"
#include "download/decoders/quillfin.h"
#include "download/writewatch.h"
#include "logger/loggerstatus.h"
#include "sim/zurozirecordbuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace zurozi {
namespace {

using sim::DeclaredLoggerLog;
using test::At;

// ---- The watch ---------------------------------------------------------------

// 1024 bytes (256 records, 32 to a block of 128), a record every 10 s.
LoggerMemoryShape Shape(std::int64_t writePosition, bool wraps, std::int64_t lastDecoded = 1020) {
  return {1024, writePosition, wraps, lastDecoded, 10};
}

struct WatchStep {
  std::int64_t block = -1;          // a block came at `at`
  std::optional<std::int64_t> answer;  // or: the logger answered, asked at `at` (-1: no answer)
  double at = 0;
  bool asks = false;                // after the block: ask
  std::int64_t leftOut = 0;         // after the step
};

TEST(LoggerWriteWatch, AsksAfterTheBlocksTheLoggerMayHaveWrittenOver) {
  struct Case {
    const char* what;
    LoggerMemoryShape shape;
    std::vector<WatchStep> steps;
  };
  // The ring's write position 400 lies in the block at 384.
  const Case cases[] = {
      {"nothing written", Shape(400, true),
       {{0, {}, 1, false, 0}, {128, {}, 2, false, 0}, {384, {}, 3, true, 0}, {-1, 400, 3, false, 0},
        {512, {}, 4, false, 0}, {896, {}, 5, false, 0}}},
      {"two written before the block came", Shape(400, true),
       {{384, {}, 3, true, 0}, {-1, 408, 3, false, 2}, {512, {}, 4, false, 2}}},
      {"written before the header's question: left out without asking again", Shape(400, true),
       {{-1, 408, 1, false, 0}, {384, {}, 2, true, 2}, {-1, 408, 2, false, 2}}},
      {"no answer: what it may have written by then, and no question more", Shape(400, true),
       {{384, {}, 30, true, 0}, {-1, -1, 30, false, 4}, {512, {}, 400, false, 43}}},
      // Unanswered, what it may have written is left out whatever its
      // header says of when its next record is due: its clock may lead or
      // lag the computer's by minutes. The next may be written at once.
      {"no answer, a block soon after the question", Shape(400, true),
       {{384, {}, 3, true, 0}, {-1, -1, 3, false, 1}, {512, {}, 30, false, 1}}},
      // The record at the memory's end comes before the one at its start.
      {"a ring at its last record", Shape(1020, true),
       {{0, {}, 1, false, 0}, {896, {}, 2, true, 0}, {-1, 4, 2, false, 2}}},
      // The blocks stood still for 400 s before the next came: it may have
      // been written over; the records before it are left out with it.
      {"a transfer that stood still", Shape(400, true),
       {{384, {}, 1, true, 0}, {-1, 400, 1, false, 0}, {512, {}, 401, true, 0}, {-1, 400 + 4 * 40, 401, false, 40}}},
      // Without wrap-around: only past the end (the KVX reads the record there).
      {"an end the decoder reads", Shape(600, false, 600),
       {{0, {}, 1, false, 0}, {512, {}, 9, true, 0}, {-1, 604, 9, false, 1}}},
      {"an end it does not", Shape(600, false, 596), {{0, {}, 1, false, 0}, {512, {}, 900, false, 0}}},
      // An answer that is no log going on from there.
      {"a write position gone back", Shape(400, true),
       {{-1, 408, 1, false, 0}, {384, {}, 2, true, 2}, {-1, 404, 2, false, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoggerWriteWatch watch(c.shape, 0);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const WatchStep& s = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      if (s.block >= 0) EXPECT_EQ(watch.BlockCame(s.block, 128, s.at), s.asks);
      else if (*s.answer < 0) watch.NoAnswer();
      else watch.WritePositionAt(*s.answer, s.at);
      EXPECT_EQ(watch.LeftOut(), s.leftOut);
    }
  }
  EXPECT_FALSE(LoggerWriteWatch(Shape(600, false, 596), 0).Active());
}

// ---- The decoders ------------------------------------------------------------

sim::LoggerRecordBytes Own(std::int64_t k, std::int16_t mode) {
  return mode == logmode::KvxLogger ? sim::KvxSample(int(k % 16000), int((k / 16000 + 100 + k % 97) % 16384))
                                    : sim::QuillfinSample(1000 + int(k % 7000), int(k % 1024), int(k / 1024 % 256));
}

SensorSite TestSite() {
  SensorSite s = DefaultSensorRegistry().sites[0];
  s.Name = QStringLiteral("Weir");
  return s;
}

struct Transfer {
  DeclaredLoggerLog log;  // what the header described
  MemoryImage image;      // what came
};

// A log of `logged` records into 64 KiB at `code`; during the transfer the
// logger wrote `written` more, of which the first `over` came over the link in
// place of the records they wrote over.
Transfer Written(std::int16_t mode, int firmware, std::int64_t logged, bool wraps, int written, int over,
                 double ppm = 0, int code = 1) {
  DeclaredLoggerLog log;
  log.Mode = mode;
  log.Start = At(2021, 3, 4, 5, 6, 0);
  log.IntervalCode = code;
  log.MemoryUnits = 1;
  log.Firmware = firmware;
  log.ClockRate = 1 + ppm * 1e-6;
  log = sim::LoggedLog(log, logged, wraps, [mode](std::int64_t k) { return Own(k, mode); });
  const int perRecord = mode == logmode::KvxLogger ? 2 : 1;
  log.DownloadTime = sim::DeclaredSampleTime(log, std::int64_t(log.Records.size()) - 1, perRecord - 1).addSecs(2);
  log.ExtraBytes = sim::ExtraBytesWithCount(std::uint32_t(logged + 1));
  Transfer t{log, sim::BuildLoggerImage(log)};
  const std::int64_t capacity = 16384;
  for (int j = 0; j < over; ++j) {
    const std::int64_t slot = (logged + j) % capacity;
    const sim::LoggerRecordBytes r = Own(logged + j, mode);
    std::copy(r.begin(), r.end(), t.image.LogMemory.begin() + slot * 4);
  }
  t.image.WrittenOver = written;  // as the watch of the transfer counts them
  return t;
}

using Shown = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The decoded log shows the declared records of each range [from, to) in
// turn, each sample within `withinSeconds` of the time the logger took it,
// with its readings.
void ExpectShown(const Transfer& t, const Shown& shown, double withinSeconds) {
  const DeclaredLoggerLog& log = t.log;
  const bool kvx = log.Mode == logmode::KvxLogger;
  const SensorSite site = TestSite();
  const double now = toDayNumber(At(2030, 1, 1, 0, 0, 0));
  const LoggerDecodeResult r = kvx ? DecodeKvxLog(t.image, site, now) : DecodeQuillfinLog(t.image, site, now);
  ASSERT_TRUE(r.Log);
  const int perRecord = kvx ? 2 : 1;
  const LogPointArray& first = r.Log->Panes[1].Channels[1].Series[1].PointList;
  std::vector<std::int64_t> records;
  for (const auto& [from, to] : shown)
    for (std::int64_t k = from; k < to; ++k) records.push_back(k);
  ASSERT_EQ(first.Count(), std::int32_t(records.size()) * perRecord);
  for (std::size_t n = 0; n < records.size(); ++n) {
    const std::int64_t k = records[n];
    const LoggerRecord record{log.Records[std::size_t(k)]};
    for (int j = 0; j < perRecord; ++j) {
      double level = kvx ? 0 : record.QuillfinLevelRaw();
      double velocity = kvx ? record.KvxVelocityRaw(j + 1) : record.QuillfinVelocityRaw();
      double temperature = kvx ? 0 : record.QuillfinTemperatureRaw();
      ScaleLoggerReadings(site, level, velocity, temperature, 10, std::int16_t(log.Firmware));
      const double values[] = {kvx ? velocity : level, velocity, temperature};
      const auto i = std::int32_t(n) * perRecord + j + 1;
      const double off = (first[i].Time - toDayNumber(sim::DeclaredSampleTime(log, k, j))) * 86400;
      ASSERT_LE(std::abs(off), withinSeconds + 1e-3) << "record " << k << " sample " << j;
      for (std::int16_t p = 1; p <= r.Log->PaneCount(); ++p)
        ASSERT_EQ(r.Log->Panes[p].Channels[1].Series[1].PointList[i].Value, float(values[p - 1]))
            << "record " << k << " pane " << p;
    }
  }
}

TEST(WrittenOverRecords, AreLeftOutAndTheOthersKeepTheirTimesAndReadings) {
  struct Case {
    const char* what;
    Transfer t;
    Shown shown;  // the declared records shown
    double withinSeconds = 0;
  };
  constexpr std::int64_t Ring = 16384;
  const std::int64_t third = Ring + 5800;  // the write position at record 5800
  const std::int64_t older = Ring - 5800;  // records from it to the memory's end
  // The line lost 100 records into the older part of the ring.
  Transfer cut = Written(logmode::QuillfinLogger, 121, third, true, 2, 1);
  cut.image.ArrivedEnd = 4 * (5800 + 100);
  cut.image.Complete = false;
  const Case cases[] = {
      {"Quillfin ring", Written(logmode::QuillfinLogger, 121, third, true, 2, 1), {{2, Ring}}},
      {"Quillfin ring, its clock 400 ppm slow (measured)",
       Written(logmode::QuillfinLogger, 121, 2 * Ring + 5800, true, 3, 3, -400, 30), {{3, Ring}}, 300},
      {"Quillfin ring counted back from the download", Written(logmode::QuillfinLogger, 108, third, true, 2, 2),
       {{2, Ring}}, 10},
      {"KVX ring", Written(logmode::KvxLogger, 121, third, true, 2, 1), {{2, Ring}}},
      {"a ring cut in its older part", cut, {{2, 100}, {older, Ring}}},
      {"a ring whose records written over reach past the memory's end",
       Written(logmode::QuillfinLogger, 121, 2 * Ring - 2, true, 5, 5), {{5, Ring}}},
      {"a log that filled its memory and went on over its start",
       Written(logmode::QuillfinLogger, 121, Ring - 3, false, 5, 5), {{2, Ring - 3}}},
      {"a KVX log and the record at its end", Written(logmode::KvxLogger, 121, 9000, false, 1, 1), {{0, 9000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectShown(c.t, c.shown, c.withinSeconds);
  }
}

}  // namespace
}  // namespace zurozi
