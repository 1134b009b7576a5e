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
// An extra-bytes reply carrying the logger's sample count.
QByteArray ExtraBytesWithCount(std::uint32_t count);

}  // namespace zurozi::sim
