#pragma once
// The DO3 family's logging format: a session header followed by records. The
// memory image holds 4-byte records (compressed samples, time stamps, power
// stamps, an end record); instrument log files hold time records and
// three-byte floating-point samples. Both kinds of session become a data log
// the same way (Do3Log).
#include "core/datalog.h"
#include "download/decoders/boundedreader.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zurozi::do3 {

inline constexpr std::uint8_t Marker = 11;           // byte 0 of every session header
inline constexpr int HeaderSize = 32;
inline constexpr int ShortHeaderSize = 28;           // memory images from format variant 15
inline constexpr int ShortHeaderVariant = 15;
inline constexpr int WideRangeVariant = 14;
inline constexpr int EndRecordVariant = 3;           // also the first variant with a year base
inline constexpr int MaxChannels = 4;
inline constexpr int MaxLogPanes = 6;                // one pane per channel; a data log holds 1 to 6
inline constexpr int IntervalCodeOffset = 3;         // interval byte + 3 = interval code

struct HeaderLayoutTable {
  int Marker = 0, Type = 1, Site = 2, Firmware = 3, Variant = 4, Interval = 5, ChannelCount = 6;
  int Kinds = 7, Units = 11, PipeDiameter = 17, YearBase = 20;
};
inline constexpr HeaderLayoutTable Header{};

struct SessionHeader {
  std::uint8_t Type = 0;
  std::uint8_t Site = 0;
  std::uint8_t Firmware = 0;
  std::uint8_t Variant = 0;
  std::uint8_t IntervalByte = 0;
  std::uint8_t ChannelCount = 0;
  std::array<std::uint8_t, MaxChannels> Kinds{};
  std::array<std::uint8_t, MaxChannels> Units{};
  std::array<std::uint8_t, 3> PipeDiameter{};   // stored as DecodeFloat24 bytes
  std::uint8_t YearBase = 0;
  int IntervalCode() const { return IntervalByte + IntervalCodeOffset; }
  std::int32_t IntervalSeconds() const;        // 0 for a code past the table
  int ImageHeaderSize() const { return Variant >= ShortHeaderVariant ? ShortHeaderSize : HeaderSize; }
};

// The header at address (its marker is not checked here). DecodeFault when
// it leaves the input.
SessionHeader ReadHeader(const BoundedReader& in, std::int64_t address);

// Memory-image record kinds by the first byte's top bits.
enum class RecordKind : std::uint8_t { Data, PowerDown, Time, End, NoRecord };
constexpr RecordKind KindOf(std::uint8_t b0, int variant) {
  switch (b0 >> 5) {
    case 0: case 1: return (b0 >> 6) == 0 ? RecordKind::Data : RecordKind::NoRecord;
    case 2: return RecordKind::PowerDown;
    case 4: return RecordKind::PowerDown;
    case 6: return RecordKind::Time;
    case 7: return variant >= EndRecordVariant ? RecordKind::End : RecordKind::Time;
    default: return RecordKind::NoRecord;  // 011, 101
  }
}
inline constexpr int RecordSize = 4;
// The byte after a power-down stamp starts a power-up stamp unless its top two bits are 00.
constexpr bool StartsPowerUp(std::uint8_t b) { return (b >> 6) != 0; }

// One sample slot of a data record.
struct SampleSlot {
  int RangeCode = 0;
  int Value = 0;   // 0..127
  bool Unused() const { return RangeCode == 7 && Value == 127; }
};
std::array<SampleSlot, 3> DataSlots(std::uint32_t record);   // record: b0 most significant

// Range tables: value = Base + Factor x v / 128.
struct RangeEntry {
  double Base;
  double Factor;
};
inline constexpr std::array<RangeEntry, 8> NarrowRange = {{
    {0, 2}, {2, 10}, {12, 40}, {52, 190}, {0, -2}, {-2, -10}, {-12, -40}, {-52, -190}}};
inline constexpr std::array<RangeEntry, 8> WideRange = {{
    {0, 4}, {4, 20}, {24, 84}, {108, 372}, {0, -4}, {-4, -20}, {-24, -84}, {-108, -372}}};
float RangeValue(const SampleSlot& slot, int variant);

// The year of a two-digit (or full) year count: 0..29 2000.., 30..99 1930..
constexpr int FullYear(int y) { return y < 30 ? 2000 + y : y < 100 ? 1900 + y : y; }

// Seconds on the decoders' clock of a stamp's 29-bit seconds count (every
// year 12 months of 31 days; a day past its month runs into the next).
// roundTo > 0 rounds the second of the day to that interval (time stamps);
// power stamps pass 0. yearBase is added from format variant 3 on; a sum
// above 255 is DecodeFault(err::Overflow). A time stamp of a session without
// interval (roundTo < 0) is DecodeFault(err::DivisionByZero).
double StampSeconds(std::uint32_t record, int variant, int yearBase, std::int32_t roundTo);
inline constexpr std::int32_t PowerStamp = 0;

// The model name a header's type and firmware bytes give.
QString ModelOf(const SessionHeader& h);

// The log's tree from a header: one pane per channel, one series "Site n"
// each; the velocity unit rule, the titles (NXH: "A ", "B ", "Difference").
// unitOverride >= 0 replaces every channel's unit code first.
DataLog BuildLog(const SessionHeader& h, const QString& model, int unitOverride = -1);

}  // namespace zurozi::do3
