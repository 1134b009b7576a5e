#pragma once
// Memory images of the Quillfin and KVX loggers built from declared records,
// so that tests can decode an image and compare the points with what was
// declared. The logger memory (MemoryUnits x 65536 bytes) starts erased
// (FFh); an unwrapped log holds its records from address 0 and ends at the
// next write position; a wrapped one holds a full ring whose oldest record
// lies at the write position.
#include "download/memoryimage.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zurozi::sim {

using LoggerRecordBytes = std::array<std::uint8_t, 4>;

LoggerRecordBytes QuillfinSample(int level, int velocity, int temperature);
LoggerRecordBytes KvxSample(int first, int second);
// A marker of `intervals` (24 bits, most significant first).
LoggerRecordBytes LoggerMarker(int code, std::int32_t intervals);

struct DeclaredLoggerLog {
  std::int16_t Mode = logmode::QuillfinLogger;
  QDateTime Start;                 // logging start (whole seconds)
  int IntervalCode = 1;            // header byte 8: 10-second units (Quillfin: 121, 122 special)
  int SensorType = 10;             // 20: range sensor
  int MemoryUnits = 8;             // header byte 13
  int Firmware = 121;              // x 100
  std::int32_t Serial = 0;
  std::vector<LoggerRecordBytes> Records;  // oldest first
  // Wrapped: byte 7 (1 to 254) and the write position (the oldest record).
  bool Wrapped = false;
  int WrapCounter = 254;
  std::int32_t WritePosition = 0;
  // Records the logger had written before Records[0] (LoggedLog sets it).
  std::int64_t FirstRecord = 0;
  // The logger's clock against the computer's (LoggerSampleTime).
  double ClockRate = 1.0;
  std::optional<std::int32_t> BatteryMark;  // header bytes 21-23 with bit 7
  QDateTime DownloadTime;                   // invalid: never set (0)
  QByteArray ExtraBytes = QByteArray(1, '\0');
};

// The image as the download leaves it.
MemoryImage BuildLoggerImage(const DeclaredLoggerLog& log);
// The address of declared record i.
std::int64_t LoggerRecordAddress(const DeclaredLoggerLog& log, int i);
// A full one-unit Quillfin ring of 16384 samples at one-minute intervals,
// wrapped with its oldest record at byte 400; sample i reads
// (i % 8000, i % 1000, 100).
DeclaredLoggerLog WrappedQuillfinRing(const QDateTime& start);
// When a logger took sample k (from 0) of its log: 10 seconds after the
// logging start, then one every interval of its own clock, which runs
// `clockRate` times as fast as the computer's (1.0001: 100 ppm fast), so
// k x interval / clockRate on the computer's clock (to the millisecond).
QDateTime LoggerSampleTime(const QDateTime& start, std::int32_t intervalSeconds, std::int64_t k,
                           double clockRate = 1.0);
// The samples a logger started at `start` has taken by `at`, its clock
// running clockRate times as fast as the computer's.
std::int64_t LoggerSamplesTakenBy(const QDateTime& start, std::int32_t intervalSeconds, const QDateTime& at,
                                  double clockRate = 1.0);
// The interval the logger of a declared log takes its samples at: the
// Quillfin reads code 121 as 30 and 122 as 60 minutes, the KVX every code as
// 10-second units.
std::int32_t DeclaredIntervalSeconds(const DeclaredLoggerLog& log);
// When the logger took the k-th sample (from 0) of Records[record]: a KVX
// record holds two, one interval apart.
QDateTime DeclaredSampleTime(const DeclaredLoggerLog& log, std::int64_t record, int k = 0);
// When a wrapped log's newest record (the one before its write position) took
// its last sample: every slot of every pass the wrap counter tells held one
// record of the run.
QDateTime DeclaredNewestRingTime(const DeclaredLoggerLog& log);
// Header byte 7 of a logger with wrap-around after `logged` records into a
// memory of `capacity`: 255 until it first fills, then one less for every
// pass through the memory, never below 1.
std::uint8_t WrapCounterAfter(std::int64_t logged, std::int64_t capacity);
// The log as the logger writes `logged` records into its memory
// (log.MemoryUnits), record i being sample(i): once the memory is full, with
// wrap-around it goes on over its oldest records, without it stops. Records
// holds what the memory then holds, oldest first; FirstRecord, WrapCounter
// and WritePosition are the logger's own.
DeclaredLoggerLog LoggedLog(DeclaredLoggerLog log, std::int64_t logged, bool wraps,
                            const std::function<LoggerRecordBytes(std::int64_t)>& sample);
// An extra-bytes reply carrying the logger's sample count.
QByteArray ExtraBytesWithCount(std::uint32_t count);

}  // namespace zurozi::sim
