#pragma once
// The memory image of the Quillfin and KVX loggers: a 256-byte header
// (logger/loggerheader.h) and a memory of 4-byte records, each at its own
// logger address. This file reads the records, the header fields that the
// decoders use, the logger's own sample count, the order in which the records
// are decoded and the times of the first decoded record and of the battery
// mark. Clock values are seconds since day 0, as for the other decoders
// (sessiontime.h).
#include "download/decoders/boundedreader.h"
#include "download/memoryimage.h"
#include "download/writewatch.h"
#include "logger/loggerheader.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace zurozi {

enum class LoggerFamily : std::uint8_t { Quillfin, Kvx };

namespace zrec {
inline constexpr int RecordSize = 4;
inline constexpr std::uint8_t MarkerBit = 0x80;
// A marker whose byte 1 is above this stands for one interval.
inline constexpr int MarkerCountLimit = 96;
// No battery mark: an address that decoding never reaches.
inline constexpr std::int64_t NoBatteryMark = 0xFFFFFF;
inline constexpr int LowBatteryCode = 91;
inline constexpr int RecordsPerMemoryUnit = 16384;  // records in 65536 bytes
// The first record of an unwrapped log lies this long after the logging start.
inline constexpr double FirstRecordDelaySeconds = 10;
// The most a logger's crystal runs off its rate, as a share: a watch crystal
// keeps within 20 ppm at room temperature and slows by about 0.034 ppm per
// degree squared away from it (some 150 ppm at -40 or +85 degrees C); with
// its ageing, 200 ppm bounds a logger's clock in the field.
inline constexpr double CrystalRateShare = 200e-6;

// Header bytes beyond those of logger/loggerheader.h.
inline constexpr int BatteryMarkFlags = 21;   // bit 7: a mark; bits 0-3: address bits 16-19
inline constexpr int BatteryMarkMiddle = 22;  // address bits 8-15
inline constexpr int BatteryMarkLow = 23;     // address bits 0-7
inline constexpr std::uint8_t BatteryMarkPresent = 0x80;
}  // namespace zrec

// One 4-byte record; bit 7 of byte 0 tells a marker from a sample.
struct LoggerRecord {
  std::array<std::uint8_t, zrec::RecordSize> B{};

  bool IsMarker() const noexcept { return (B[0] & zrec::MarkerBit) != 0; }
  int EventCode() const noexcept { return B[0] & 0x7F; }
  // Bytes 1 to 3, most significant first.
  std::int32_t Count24() const noexcept { return std::int32_t(B[1]) << 16 | std::int32_t(B[2]) << 8 | B[3]; }
  // The intervals a marker stands for in the decoders.
  std::int32_t MarkerIntervals() const noexcept { return B[1] > zrec::MarkerCountLimit ? 1 : Count24(); }

  // Quillfin sample: 13-bit level, 10-bit velocity (bits 5-6 of byte 0 are
  // its bits 8-9), 8-bit temperature.
  int QuillfinLevelRaw() const noexcept { return (B[0] & 0x1F) * 256 + B[1]; }
  int QuillfinVelocityRaw() const noexcept { return (B[0] & 0x60) * 8 + B[2]; }
  int QuillfinTemperatureRaw() const noexcept { return B[3]; }
  // KVX sample: two 14-bit velocities, k = 1 (the earlier) or 2.
  int KvxVelocityRaw(int k) const noexcept {
    return k == 1 ? (B[0] & 0x3F) * 256 + B[1] : (B[2] & 0x3F) * 256 + B[3];
  }
};

// The record at address; DecodeFault when it leaves the image.
LoggerRecord ReadLoggerRecord(const BoundedReader& image, std::int64_t address);

// The intervals that the records from `from` on cover: samplesPerRecord a
// sample record (a KVX record holds two samples at two successive intervals),
// the full 24-bit value a marker (whatever its byte 1). Walks from, from + 4,
// ... and stops after the first record whose following address is at or
// beyond `to`; the record at `from` always counts. DecodeFault for a record
// outside the image, err::Overflow for a sum beyond a 32-bit signed number.
std::int32_t CalcBackPoints(const BoundedReader& image, std::int64_t from, std::int64_t to,
                            int samplesPerRecord = 1);

// Header byte 7 from 1 to 254: the memory has wrapped.
bool LoggerMemoryWrapped(const HeaderBlock& header);
// Bits 0-6 of header byte 8.
int LoggerIntervalCode(const HeaderBlock& header);
// The logging interval each decoder takes from the code: the Quillfin decoder
// reads 121 as 30 and 122 as 60 minutes, the KVX decoder every code as
// 10-second units.
std::int32_t LoggerDecoderIntervalSeconds(int code, LoggerFamily family);
// Samples a sample record holds: two for the KVX logger, one for the Quillfin.
int LoggerSamplesPerRecord(LoggerFamily family);
// The battery mark address, or zrec::NoBatteryMark without bit 7 of byte 21.
std::int64_t LoggerBatteryMarkAddress(const HeaderBlock& header);
// The logging start of the header on the clock; DecodeFault (err::InvalidCall)
// when no date can be formed.
double LoggerHeaderStartSeconds(const HeaderBlock& header);
// Bytes 1 to 4 of the extra-bytes reply, least significant first; empty when
// the reply holds fewer than five bytes (no reply is one byte 0).
std::optional<std::uint32_t> LoggerSampleCount(const QByteArray& extraBytes);

// The first record address and the last record address of one pass.
struct LoggerPass {
  std::int64_t First = 0;
  std::int64_t Last = 0;
};

// Where decoding starts and what it is timed by.
struct LoggerTimeBase {
  bool Wrapped = false;
  std::int32_t IntervalSeconds = 0;
  int SamplesPerRecord = 1;
  double StartSeconds = 0;         // header start time
  double DownloadSeconds = 0;      // the download time (or now when it was never set), whole seconds
  // The intervals of the records the logger wrote after its write position
  // was read and before it was asked again after the header
  // (MemoryImage::WrittenAfterInfo).
  double WrittenAfterIntervals = 0;
  // The newest record decoded was taken less than one interval before this:
  // the header's arrival, or, where the logger wrote a record after its
  // write position was read, the request for that reading (the record after
  // the newest came later). To the millisecond (NewestBeforeSeconds) and in
  // whole seconds (CountBackFromSeconds, what the records are counted back
  // from); the download time, or now, where the header's arrival is not known.
  double NewestBeforeSeconds = 0;
  double CountBackFromSeconds = 0;
  // When the header arrived, to the millisecond; 0 when the download time
  // was never set.
  double HeaderArrivedSeconds = 0;
  // One of the logger's intervals on the computer's clock: IntervalSeconds,
  // unless the rate of a drifting logger's clock was measured (Quillfin).
  double StepSeconds = 0;
  // How far the computer's clock puts a record from where the logger's own
  // clock does (a clock set off the computer's; Quillfin).
  double ClockShiftSeconds = 0;
  // The intervals the logger's own interval count holds beyond the places of
  // its records: a stop in logging among records that did not come, or
  // before the oldest; none where the count is not known (Quillfin).
  std::optional<double> HiddenIntervals;
  // Those intervals are put before the first record decoded, so that every
  // record lies after them (ClockShiftSeconds holds them); otherwise among
  // the records that did not come (Quillfin).
  bool HiddenBeforeFirst = false;
  LoggerPass FirstPass;            // unwrapped: the only pass
  std::optional<LoggerPass> SecondPass;  // wrapped: from the start up to the oldest record
  // A wrapped memory whose every record is dated by counting back from the
  // download (LoggerFirstRecordCountsBack).
  bool CountedBack = false;

};

// The passes and the interval of an image. Header start and download time are
// filled in; nowSeconds stands in for a download time of 0. A wrapped
// memory's first pass runs to the memory's last record, which is decoded.
// The records the logger may have written over during the transfer (the
// image's WrittenOver, from the write position on) are left out: a ring's
// first pass starts after them (in its newer part when they reach past the
// memory's end), and a log that has not wrapped loses its record at the end
// address and, once the logger went on over the start of its memory, its
// first records.
LoggerTimeBase LoggerPasses(const MemoryImage& image, LoggerFamily family, double nowSeconds);

// The memory as the logger writes into it and the decoder reads it: its size,
// the write position the log ends at (a ring's oldest record), whether
// logging goes on over the oldest records, the last record address decoded
// and the time between two of its records.
LoggerMemoryShape LoggerWriteShape(const MemoryImage& image, LoggerFamily family);
// The family whose logging mode the image has.
LoggerFamily LoggerFamilyOfMode(std::int16_t mode);

// Whether a wrapped memory's first record is timed by counting its records
// back from the download time (Quillfin with firmware 1.08 or older).
bool LoggerFirstRecordCountsBack(const MemoryImage& image, LoggerFamily family);
// CalcBackPoints over the records that arrived; a record that did not
// arrive counts as samplesPerRecord intervals. The write position tells how
// many records lie between a record and the newest, whether they came or
// not; a marker among those that did not come (which would stand for more
// intervals) cannot be seen.
// Whether every record that LoggerCountBack walks from `from` to `to` came.
bool LoggerRecordsArrived(const MemoryImage& image, std::int64_t from, std::int64_t to);
std::int32_t LoggerCountBack(const MemoryImage& image, const BoundedReader& memory, std::int64_t from,
                             std::int64_t to, int samplesPerRecord);
// The time the logger took the sample `place` intervals of its own after the
// first of its run (the header start plus 10 seconds), each interval lasting
// base.StepSeconds on the computer's clock, moved by base.ClockShiftSeconds.
// DecodeFault outside the dates.
double LoggerRecordSeconds(const MemoryImage& image, const LoggerTimeBase& base, double place);
// A wrapped memory's place in the run of its oldest record (the samples
// written before it: the passes the wrap counter tells and the write
// position), and of its newest, the one before the write position.
double LoggerOldestPlace(const MemoryImage& image, const LoggerTimeBase& base);
double LoggerNewestPlace(const MemoryImage& image, const LoggerTimeBase& base);
// The place in the run of the first record decoded: the oldest of a ring,
// or the first of a log, unless they were left out (LoggerPasses).
double LoggerFirstPlace(const MemoryImage& image, const LoggerTimeBase& base);
// The time of the first decoded record: the time the logger took it at its
// place (LoggerFirstPlace; the header start plus 10 seconds for the first
// record of a log, for a wrapped memory the oldest record that survives), or
// (a wrapped memory of the Quillfin with firmware 1.08 or older) counted back
// from the download time over the records decoded (LoggerCountBack), so that
// the newest lies one interval before it.
double LoggerFirstRecordSeconds(const MemoryImage& image, const BoundedReader& memory, const LoggerTimeBase& base,
                                LoggerFamily family);

// The count back from the download over the newer part of a wrapped memory
// (the records below the write position, which come over the link first),
// as LoggerCountBack counts it: the time of its first record when the newest
// was taken up to an interval before the download. Whole: every record it
// counts came, so it lies where the logger took that record, up to an
// interval early, whatever the records that did not come held; otherwise a
// marker among those that did not come would make it earlier. None when a
// battery mark lies in the newer part: a pause there would make it late.
// DecodeFault as above.
struct LoggerCountedTime {
  double Seconds = 0;
  bool Whole = false;
};
std::optional<LoggerCountedTime> LoggerNewerPartBack(const MemoryImage& image, const BoundedReader& memory,
                                                     const LoggerTimeBase& base);
// Whether every record the passes decode came.
bool LoggerDecodedArrived(const MemoryImage& image, const LoggerTimeBase& base);

struct LoggerBatteryMark {
  std::int64_t Address = zrec::NoBatteryMark;
  double Seconds = 0;
  // The count ran over records that did not come, any of which may have been
  // a marker standing for more intervals: the mark lies at Seconds or before.
  bool AtMost = false;
};
// The battery mark's address and time, counted back from the download time
// so that the newest record lies one interval before it; a wrapped memory's
// mark at address 0 moves to the first record decoded (the oldest) and
// counts back over every record decoded. The count runs over the records
// that did not come as their slots place them (LoggerCountBack).
LoggerBatteryMark LoggerBatteryMarkTime(const MemoryImage& image, const BoundedReader& memory,
                                        const LoggerTimeBase& base);

}  // namespace zurozi
