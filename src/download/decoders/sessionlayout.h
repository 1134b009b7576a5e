#pragma once
// Memory layout of the session-logging instruments, as their memory image is
// read back: a session table, one header per session followed by its time
// stamps, and a data area of sample words or extreme records. Every
// multi-byte field is big-endian; stored addresses are halved (a word holds
// address / 2).
#include <array>
#include <cstdint>

namespace zurozi::sessionlayout {

// Fixed locations.
inline constexpr std::int64_t SessionCountAddress = 8192;   // 1 byte; 255 = logging stopped
inline constexpr std::int64_t SessionTableAddress = 8320;   // word k = header of session k
inline constexpr std::int64_t StampAreaEndAddress = 8342;   // word: stamp that starts the newer part of a wrap
inline constexpr std::int64_t WrapSearchStartAddress = 8344;  // word: first stamp to examine in a wrap
inline constexpr int MaxSessions = 10;                      // larger counts are taken as 10

// Whole memory image of the download (addresses 0..524544).
inline constexpr std::int64_t ImageSize = 524545;

// Time-stamp and header addresses are kept in 16-bit signed integers.
inline constexpr std::int64_t MaxHeaderAddress = 32767;
inline constexpr std::int64_t MaxStampPointer = 32767;
inline constexpr std::int64_t MaxStampDateAddress = 32764;  // a stamp read reaches address + 3

// Session header: field offsets from the header address.
struct HeaderField {
  int Offset;
  int Size;
};
struct HeaderLayoutTable {
  HeaderField Site{0, 1};
  HeaderField MeasureKind{1, 1};
  HeaderField UnitCode{2, 1};
  HeaderField IntervalCode{3, 1};   // below 10: sample words; 10 or above: extreme records
  HeaderField SpanDigits{4, 4};     // eight BCD digits, most significant first
  HeaderField SpanExponent{9, 1};   // digits before the decimal point, biased by 128
  HeaderField StartMonth{10, 1};    // month - 1
  HeaderField StartDay{11, 1};
  HeaderField StartYear{12, 1};     // year - 1900; below 1979 add 100
  HeaderField StartHour{13, 1};
  HeaderField StartMinute{14, 1};
  HeaderField StartSecond{15, 1};
  HeaderField DataStart{16, 2};     // halved
  HeaderField DataEnd{18, 2};       // halved
  HeaderField WrapAddress{20, 2};   // halved
  int FirstStamp = 22;              // the session's time stamps follow the header
};
inline constexpr HeaderLayoutTable Header{};
inline constexpr int HeaderSize = Header.FirstStamp;
inline constexpr int SpanExponentBias = 128;
inline constexpr int StartYearBase = 1900;
inline constexpr int StartYearPivot = 1979;  // years below it are in the next century

// Time stamp, 6 bytes.
struct StampLayoutTable {
  int Size = 6;
  int Flags = 0;               // bits 7/6 flags, 5-4 year code, 3-0 month - 1
  std::uint8_t PowerOffBit = 0x80;  // first stamp of a power-down/power-up pair
  std::uint8_t OldestBit = 0x40;    // with bit 7: how far back the oldest point's stamp lies
  std::uint8_t YearMask = 0x30;
  int YearShift = 4;
  std::uint8_t MonthMask = 0x0F;
  int SecondsOfMonth = 1;      // 24 bits: day x 86400 + seconds of the day
  int DataAddress = 4;         // halved address of the sample it dates
};
inline constexpr StampLayoutTable Stamp{};
inline constexpr std::int64_t ErasedStampAddress = 131070;  // address word FFFFh
inline constexpr std::int64_t NoNextStamp = 16777215;
inline constexpr std::int64_t NextStampLimit = 196607;  // drift is measured only below it

// Year code of a stamp -> years after the session's start year. Firmware 240
// and later store the difference itself; older firmware stores it reversed.
inline constexpr int NewYearCodeFirmware = 240;
inline constexpr std::array<int, 4> OldFirmwareYearOffset = {0, 3, 2, 1};

// Data area.
inline constexpr std::int64_t GapFirst = 61426;    // 61426..65535 hold no data
inline constexpr std::int64_t GapResume = 65536;
inline constexpr std::int64_t GapLength = 4110;
inline constexpr std::int64_t GapReadLimit = 61424;  // a read leaving the address above it resumes at 65536
inline constexpr std::int64_t GapDistanceLimit = 61425;  // distances from below it over the gap lose 4110
inline constexpr std::int64_t RingTop = 126962;      // top of the ring for distances over the wrap
inline constexpr std::int64_t WrapThreshold = 126960;  // an end below it means the session never wrapped

// The two record kinds.
enum class RecordKind : std::uint8_t { Sample, Extreme };
struct RecordLayout {
  RecordKind Kind;
  int Bytes;   // also the decode budget it uses
  int Words;
};
inline constexpr std::array<RecordLayout, 2> Records = {{
    {RecordKind::Sample, 2, 1},     // value
    {RecordKind::Extreme, 10, 5},   // average, maximum, minimum, time of maximum, time of minimum
}};
inline constexpr int ExtremeIntervalCode = 10;  // interval codes from 10 up hold extreme records
constexpr const RecordLayout& RecordFor(int intervalCode) {
  return intervalCode >= ExtremeIntervalCode ? Records[1] : Records[0];
}

// Word offsets inside an extreme record.
inline constexpr int ExtremeAverage = 0;
inline constexpr int ExtremeMaximum = 2;
inline constexpr int ExtremeMinimum = 4;
inline constexpr int ExtremeMaximumTime = 6;
inline constexpr int ExtremeMinimumTime = 8;

// The address after a word read at address: the gap is skipped.
constexpr std::int64_t NextReadAddress(std::int64_t address) {
  const std::int64_t next = address + 2;
  return next > GapReadLimit && next < 65535 ? GapResume : next;
}

}  // namespace zurozi::sessionlayout
