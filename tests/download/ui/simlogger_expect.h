// What a retrieval from the simulated logger must show, checked against the
// simulator's own records: the log as the header described it, oldest first,
// every reading at the time the logger took its sample and with its record's
// values. The logger logs on while its memory is read: a record it wrote
// over before the block that held it was read is left out, and so may be one
// it wrote over just after (the program learns where the logger writes only
// by asking it); a record written during the transfer is never shown. A
// logger that does not answer where it writes during the transfer may have
// written each record the program could not ask about: those are left out.
#pragma once

#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "download/decoders/zurozirecord.h"
#include "logger/loggerheader.h"
#include "logger/loggerstatus.h"
#include "sim/loggersim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zurozi::test {

// A record written over this soon after its slot was read may have been
// written over by the time the program asked the logger where it writes.
inline constexpr qint64 AskedWithinMs = 2000;

// The records [First, End) the retrieval must show, but that it may start
// anywhere from First to LastFirst.
struct ExpectedRun {
  std::int64_t First = 0;
  std::int64_t LastFirst = 0;
  std::int64_t End = 0;
};

// The records the header's log held: up to the logging information taken
// before the header (a ring), or up to the header (a log that has not
// wrapped, whose header gives its end). A ring that went past the memory's
// end between the two is the new pass's, from the memory's start.
inline std::int64_t DescribedEnd(const sim::SimLogger& logger, std::int64_t capacity) {
  const sim::LoggerSimState s = logger.state();
  const std::int64_t atHeader = logger.loggedAtHeader();
  if (s.header[7] == 0 || atHeader < capacity) return atHeader;
  // The information reply before the header, and the one just after it.
  const std::vector<std::int64_t> info = logger.loggedAtInfo();
  const std::size_t n = logger.infoRepliesBeforeHeader();
  const std::int64_t before = n > 0 ? info[n - 1] : atHeader;
  const std::int64_t after = n < info.size() ? info[n] : before;
  const bool crossed = after / capacity > before / capacity && atHeader / capacity > before / capacity;
  return crossed ? (before / capacity + 1) * capacity : before;
}

// How many records a logger that gave no answer where it writes once the
// header was in may have written by the time `at`, as far as the program can
// tell: the next at once after the information reply it took, then one every
// record interval of a clock up to 5 % fast. None for a logger that answered.
inline std::int64_t MayHaveWrittenUnasked(const sim::SimLogger& logger, const QDateTime& at) {
  const sim::LoggerSimState s = logger.state();
  const std::vector<QDateTime> infoAt = logger.infoReplyTimes();
  const std::size_t taken = logger.infoRepliesBeforeHeader();
  const bool unanswered = taken > 0 && logger.infoRequests() > int(infoAt.size());
  if (!unanswered) return 0;
  const double record = double(HeaderIntervalSeconds(s.header)) * sim::SamplesPerRecord(s);
  const double elapsed = std::max<qint64>(0, infoAt[taken - 1].msecsTo(at)) / 1000.0;
  return 1 + std::int64_t(std::floor(elapsed / (0.95 * record)));
}

inline ExpectedRun ExpectedRecords(const sim::SimLogger& logger) {
  const sim::LoggerSimState s = logger.state();
  const std::int64_t capacity = std::int64_t(HeaderMemoryBytes(s.header)) / 4;
  ExpectedRun run;
  run.End = DescribedEnd(logger, capacity);
  run.First = std::max<std::int64_t>(0, run.End - capacity);
  const std::int64_t oldest = run.First;
  const std::vector<sim::ServedRecord> served = logger.served();
  std::int64_t mustGo = run.First, mayGo = run.First;
  for (std::int64_t k = run.First; k < run.End; ++k) {
    const auto slot = std::size_t(k % capacity);
    const bool readAsItself = slot < served.size() && served[slot].record == k;
    if (!readAsItself) {
      mustGo = mayGo = k + 1;  // written over before it was read
      continue;
    }
    const std::int64_t over = k + capacity;  // the record written over it
    const bool overSoon = over < s.logged &&
                          served[slot].at.msecsTo(sim::LoggerRecordWritten(s, over)) <= AskedWithinMs;
    if (mayGo == k && overSoon) mayGo = k + 1;
    if (k - oldest < MayHaveWrittenUnasked(logger, served[slot].at)) mayGo = std::max(mayGo, k + 1);
  }
  run.First = mustGo;
  run.LastFirst = std::max(mustGo, mayGo);
  return run;
}

// Checks the log against the logger's records; `withinSeconds`: how far a
// reading may lie from its sample's time (a log counted back from the
// download). Returns the first record shown.
inline std::int64_t ExpectTheLoggersRecords(const sim::SimLogger& logger, const DataLog& got, const SensorSite& site,
                                            double withinSeconds = 0) {
  const sim::LoggerSimState s = logger.state();
  const ExpectedRun run = ExpectedRecords(logger);
  const int perRecord = sim::SamplesPerRecord(s);
  const bool kvx = s.loggingMode == logmode::KvxLogger;
  const std::int32_t interval = HeaderIntervalSeconds(s.header);
  const LogPointArray& first = got.Panes[1].Channels[1].Series[1].PointList;
  const std::int64_t records = first.Count() / perRecord;
  const std::int64_t shownFirst = run.End - records;
  EXPECT_GE(shownFirst, run.First) << "a record written over during the transfer is shown";
  EXPECT_LE(shownFirst, run.LastFirst) << "a record read before the logger wrote over it is left out";
  EXPECT_EQ(first.Count() % perRecord, 0);
  for (std::int64_t k = shownFirst; k < run.End; ++k) {
    const LoggerRecord record{s.sample(k, interval)};
    for (int j = 0; j < perRecord; ++j) {
      double level = kvx ? 0 : record.QuillfinLevelRaw();
      double velocity = kvx ? record.KvxVelocityRaw(j + 1) : record.QuillfinVelocityRaw();
      double temperature = kvx ? 0 : record.QuillfinTemperatureRaw();
      ScaleLoggerReadings(site, level, velocity, temperature, s.header[16], s.firmware100);
      const double values[] = {level, velocity, temperature};
      const double time = toDayNumber(sim::LoggerRecordTime(s, k * perRecord + j));
      const auto i = std::int32_t((k - shownFirst) * perRecord + j + 1);
      for (std::int16_t pane = 1; pane <= got.PaneCount(); ++pane) {
        const LogPoint& p = got.Panes[pane].Channels[1].Series[1].PointList[i];
        const double value = kvx ? velocity : values[pane - 1];
        if (std::abs(p.Time - time) * 86400 > withinSeconds + 1e-3 || p.Value != float(value)) {
          ADD_FAILURE() << "record " << k << " sample " << j << " pane " << pane << ": "
                        << (p.Time - time) * 86400 << " s off, " << p.Value << " for " << value;
          return shownFirst;
        }
      }
    }
  }
  return shownFirst;
}

}  // namespace zurozi::test
