/*
 * Lays declared logger records and header fields into a MemoryImage and predicts when each sample
 * was taken, so decoded points can be checked against the declaration. LoggedLog turns a count of
 * writes into the records, wrap counter and write position a logger would hold; BuildLoggerImage
 * places each record at LoggerRecordAddress and fills the header from the same fields.
 */
#include "sim/zurozirecordbuilder.h"

#include "core/daynumber.h"
#include "logger/loggerheader.h"

#include <algorithm>
#include <cmath>

namespace zurozi::sim {

// Level's bits 8-12 go to bits 0-4 of byte 0 and velocity's bits 8-9 to bits 5-6, leaving bit 7
// clear; e.g. level 300, velocity 700 give 41h, 2Ch, BCh.
LoggerRecordBytes QuillfinSample(int level, int velocity, int temperature) {
  return {std::uint8_t((level >> 8 & 0x1F) | (velocity >> 3 & 0x60)), std::uint8_t(level),
          std::uint8_t(velocity), std::uint8_t(temperature)};
}

LoggerRecordBytes KvxSample(int first, int second) {
  return {std::uint8_t(first >> 8 & 0x3F), std::uint8_t(first), std::uint8_t(second >> 8 & 0x3F),
          std::uint8_t(second)};
}

// Bit 7 of byte 0 tells a marker from a sample; only the low 24 bits of intervals are kept.
LoggerRecordBytes LoggerMarker(int code, std::int32_t intervals) {
  return {std::uint8_t(0x80 | code), std::uint8_t(intervals >> 16), std::uint8_t(intervals >> 8),
          std::uint8_t(intervals)};
}

// In a wrapped ring record 0 (the oldest) sits at WritePosition and later ones follow modulo the
// memory size: one unit, write position 400, puts record 16283 at 65532 and record 16284 back at
// 0.
std::int64_t LoggerRecordAddress(const DeclaredLoggerLog& log, int i) {
  const std::int64_t size = std::int64_t(log.MemoryUnits) * 65536;
  const std::int64_t a = std::int64_t(i) * 4;
  return log.Wrapped ? (log.WritePosition + a) % size : a;
}

DeclaredLoggerLog WrappedQuillfinRing(const QDateTime& start) {
  DeclaredLoggerLog log;
  log.Start = start;
  log.IntervalCode = 6;
  log.MemoryUnits = 1;
  log.Wrapped = true;
  log.WritePosition = 400;
  for (int i = 0; i < 16384; ++i) log.Records.push_back(QuillfinSample(i % 8000, i % 1000, 100));
  return log;
}

QDateTime LoggerSampleTime(const QDateTime& start, std::int32_t intervalSeconds, std::int64_t k,
                           double clockRate) {
  // The exact-rate path adds whole seconds; otherwise, e.g. k 3, interval 60, rate 1.0001, the
  // offset is 180000/1.0001 rounded to 179982 ms.
  if (clockRate == 1.0) return start.addSecs(10 + k * intervalSeconds);
  return start.addMSecs(10000 + std::llround(double(k) * intervalSeconds * 1000.0 / clockRate));
}

std::int64_t LoggerSamplesTakenBy(const QDateTime& start, std::int32_t intervalSeconds, const QDateTime& at,
                                  double clockRate) {
  if (intervalSeconds <= 0) return 0;
  const qint64 ms = LoggerSampleTime(start, intervalSeconds, 0).msecsTo(at);
  if (ms < 0) return 0;
  // Sample 0 counts as taken at its own time: 130 s after start at 60 s intervals, ms is 120000
  // and the count 3.
  if (clockRate == 1.0) return ms / 1000 / intervalSeconds + 1;
  return std::int64_t(std::floor(double(ms) * clockRate / (1000.0 * intervalSeconds))) + 1;
}

std::int32_t DeclaredIntervalSeconds(const DeclaredLoggerLog& log) {
  return log.Mode == logmode::KvxLogger ? 10 * log.IntervalCode : LoggerIntervalSeconds(log.IntervalCode);
}

QDateTime DeclaredSampleTime(const DeclaredLoggerLog& log, std::int64_t record, int k) {
  const int perRecord = log.Mode == logmode::KvxLogger ? 2 : 1;
  return LoggerSampleTime(log.Start, DeclaredIntervalSeconds(log), (log.FirstRecord + record) * perRecord + k,
                          log.ClockRate);
}

QDateTime DeclaredNewestRingTime(const DeclaredLoggerLog& log) {
  const int perRecord = log.Mode == logmode::KvxLogger ? 2 : 1;
  const std::int64_t capacity = std::int64_t(log.MemoryUnits) * 65536 / 4;
  // The first fill leaves 254 and each further full pass one less, so 254 - WrapCounter extra
  // passes precede the current one; e.g. capacity 16384, counter 254, write position 400 give
  // newest record 100 + 16383 = 16483.
  const std::int64_t newest = std::int64_t(254 - log.WrapCounter) * capacity + log.WritePosition / 4 + capacity - 1;
  return LoggerSampleTime(log.Start, DeclaredIntervalSeconds(log), newest * perRecord + perRecord - 1, log.ClockRate);
}

std::uint8_t WrapCounterAfter(std::int64_t logged, std::int64_t capacity) {
  if (capacity <= 0 || logged < capacity) return 255;
  // Capacity 16384: 16384 logged gives 254, 32768 gives 253.
  return std::uint8_t(std::max<std::int64_t>(1, 255 - logged / capacity));
}

DeclaredLoggerLog LoggedLog(DeclaredLoggerLog log, std::int64_t logged, bool wraps,
                            const std::function<LoggerRecordBytes(std::int64_t)>& sample) {
  const std::int64_t capacity = std::int64_t(log.MemoryUnits) * 65536 / 4;
  // Without wrap-around the logger stops at capacity; with it only the last capacity records
  // survive, FirstRecord counting those overwritten, and the next write position is the oldest
  // record's.
  if (!wraps) logged = std::min(logged, capacity);
  log.FirstRecord = std::max<std::int64_t>(0, logged - capacity);
  log.Records.clear();
  for (std::int64_t i = log.FirstRecord; i < logged; ++i) log.Records.push_back(sample(i));
  log.Wrapped = wraps && logged >= capacity;
  log.WrapCounter = WrapCounterAfter(logged, capacity);
  log.WritePosition = log.Wrapped ? std::int32_t(logged % capacity * 4) : 0;
  return log;
}

QByteArray ExtraBytesWithCount(std::uint32_t count) {
  QByteArray r(16, '\0');
  r[0] = char(0xA5);
  // The count goes little-endian into bytes 1 to 4.
  for (int k = 0; k < 4; ++k) r[1 + k] = char(count >> (8 * k));
  r[15] = char(0x5A);
  return r;
}

MemoryImage BuildLoggerImage(const DeclaredLoggerLog& log) {
  MemoryImage im;
  const std::size_t size = std::min<std::size_t>(std::size_t(log.MemoryUnits) * 65536, im.LogMemory.size());
  // Unwritten memory stays erased FFh.
  std::fill_n(im.LogMemory.begin(), size, std::uint8_t(0xFF));
  for (std::size_t i = 0; i < log.Records.size(); ++i) {
    const std::int64_t a = LoggerRecordAddress(log, int(i));
    std::copy(log.Records[i].begin(), log.Records[i].end(), im.LogMemory.begin() + a);
  }
  auto& h = im.LogHeader;
  const QDate d = log.Start.date();
  const QTime t = log.Start.time();
  h[1] = std::uint8_t(t.second());
  h[2] = std::uint8_t(t.minute());
  h[3] = std::uint8_t(t.hour());
  h[4] = std::uint8_t(d.day());
  h[5] = std::uint8_t(d.month());
  h[6] = std::uint8_t(d.year() - 2000);
  h[7] = log.Wrapped ? std::uint8_t(log.WrapCounter) : 0xFF;
  h[8] = std::uint8_t(log.IntervalCode);
  h[13] = std::uint8_t(log.MemoryUnits);
  h[16] = std::uint8_t(log.SensorType);
  if (log.BatteryMark) {
    h[21] = std::uint8_t(0x80 | (*log.BatteryMark >> 16 & 0x0F));
    h[22] = std::uint8_t(*log.BatteryMark >> 8);
    h[23] = std::uint8_t(*log.BatteryMark);
  }
  im.LoggingMode = log.Mode;
  im.StartAddress = 0;
  // A wrapped log ends at memory's last byte; an unwrapped one ends at the byte after its last
  // record, stored big-endian in header bytes 10-12 behind the AAh in byte 9.
  if (log.Wrapped) {
    im.EndBeforeWrap = log.WritePosition;
    im.EndAddress = log.MemoryUnits * 65536 - 1;
  } else {
    im.EndAddress = std::int32_t(log.Records.size()) * 4;
    h[9] = 0xAA;
    h[10] = std::uint8_t(im.EndAddress >> 16);
    h[11] = std::uint8_t(im.EndAddress >> 8);
    h[12] = std::uint8_t(im.EndAddress);
  }
  im.InfoEndAddress = im.EndAddress;
  im.CurrentAddress = im.EndAddress;
  im.InfoFirmware = std::int16_t(log.Firmware);
  im.SensorSerial = log.Serial;
  im.SensorType = std::int16_t(log.SensorType);
  im.ExtraBytes = log.ExtraBytes;
  im.DownloadTime = log.DownloadTime.isValid() ? toDayNumber(log.DownloadTime) : 0;
  im.Complete = true;
  return im;
}

}  // namespace zurozi::sim
