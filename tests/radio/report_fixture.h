#pragma once
// Report texts as instruments send them: 65 report bytes and their checksum
// (sum of bytes 1..64, low byte first) in hexadecimal.
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace zurozi::test {

using ReportBytes = std::array<std::uint8_t, 65>;

// A report with min 0 and max 10 (bytes 8-13), interval bits 0 (60 s),
// the first reading at minute `minuteOfMonth` and all 24 words `word`.
inline ReportBytes MakeReport(std::uint16_t minuteOfMonth, std::uint16_t word = 0xFFFF) {
  ReportBytes b{};
  b[0] = 0x81;  // registered, 1 bar
  b[1] = 0x80;
  b[2] = 8;
  b[3] = 0x75;
  b[5] = 0x09;  // level, unit 1
  b[6] = std::uint8_t(minuteOfMonth & 0xFF);
  b[7] = std::uint8_t(minuteOfMonth >> 8);
  b[12] = 0x20;
  b[13] = 0x41;  // 10.0
  for (int k = 0; k < 24; ++k) {
    b[std::size_t(17 + 2 * k)] = std::uint8_t(word >> 8);
    b[std::size_t(18 + 2 * k)] = std::uint8_t(word & 0xFF);
  }
  return b;
}

inline std::uint16_t ReportChecksum(const ReportBytes& b) {
  unsigned sum = 0;
  for (int i = 1; i <= 64; ++i) sum += b[std::size_t(i)];
  return std::uint16_t(sum);
}

inline QString HexOf(std::initializer_list<std::uint8_t> bytes) {
  QString s;
  for (std::uint8_t v : bytes) s += QStringLiteral("%1").arg(v, 2, 16, QChar(u'0')).toUpper();
  return s;
}

// The report text (without the A5/5A frame).
inline QString ReportText(const ReportBytes& b) {
  QString s;
  for (std::uint8_t v : b) s += HexOf({v});
  const std::uint16_t sum = ReportChecksum(b);
  return s + HexOf({std::uint8_t(sum & 0xFF), std::uint8_t(sum >> 8)});
}

}  // namespace zurozi::test
