#pragma once
// The report an instrument sends in an SMS text message: the frame A5h,
// 65 report bytes, a 16-bit checksum (low byte first, the sum of bytes 1 to
// 64), 5Ah, all written as hexadecimal characters. The message reader hands
// over the characters between "A5" and "5A" (134 for a complete report).
//
// Report bytes:
//   0      link status: bits 0-1 signal bars, bits 2-3 send errors / 2,
//          bit 6 roaming, bit 7 registered
//   1      instrument type byte      2   header version byte
//   3      bits 0-3 SS, bits 4-7 EC (steps of 10 %)
//   4      bits 0-2 logging interval, bits 3-4 battery level, bits 4-6 log used
//   5      bits 0-2 measurement kind, bits 3-7 unit code
//   6-7    minute of the month of the first reading, low byte first:
//          (day x 24 + hour) x 60 + minute
//   8-10   scale minimum, 11-13 scale maximum (three-byte singles)
//   17-64  24 readings, 16-bit words high byte first, scaled over min..max
#include "radio/radioglobals.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace zurozi {

inline constexpr int ReportTextLength = 134;   // characters of a complete report text
inline constexpr int ReportByteCount = 65;     // report bytes without the checksum
inline constexpr int ReportStatusBytes = 14;   // bytes 0..13 carry the status fields
inline constexpr int ReportReadingCount = 24;
inline constexpr int ReportFirstReading = 17;

struct DecodedReportHex {
  std::vector<std::uint8_t> Report;  // the bytes before the checksum
  bool ChecksumOk = false;
  // Run-time errors met on the way (6 overflow, 9 subscript), each reported
  // once to the user; the conversion goes on after each.
  std::vector<int> Errors;
};

// The report bytes of a report text and whether its checksum holds. Pairs
// whose first character lies from "0" to "F" are hex pairs (":" to "@" count
// 10 to 16); other pairs are copied as two bytes, shifting what follows. A
// text of fewer than 6 characters has no room for a report and its checksum
// and is refused (no bytes, checksum false, no errors).
DecodedReportHex DecodeReportHex(const QString& text);

// The logging-interval code of byte 4 bits 0-2: 0..3 -> 5..8, 4 -> 15
// (15 minutes), 5..7 -> 9..11.
std::int16_t ReportIntervalCode(std::uint8_t bits);

// Stores the status of a report in its site (link status, type and version,
// sensor quality, logging status, measurement, scale), counts the update and
// sets LastReport to the receipt time. Stops at the first byte the report
// lacks, keeping what was stored; true when every status field was stored.
// Counters stop at 32767 rather than wrap.
bool ApplyReportToSite(CellSite& site, std::span<const std::uint8_t> report, double receiptDay);

// The time of the first reading: the minute count of bytes 6-7 in the month
// of the receipt time, or in the month before when the count lies later in
// the month than the receipt.
double FirstReadingDay(std::uint16_t minuteOfMonth, double receiptDay);

// The value of reading word w over min..max (computed in double precision).
float ReadingValue(float minimum, float maximum, std::uint16_t word);

// t advanced by one logging interval of s seconds, in three whole-second parts.
double AdvanceInterval(double day, std::int32_t seconds);

}  // namespace zurozi
