#pragma once
// Byte images of DO3 sessions from declared parts: a header, data records of
// up to three (range code, value) samples, time, power and end stamps. Used
// for memory images (records are appended at an address) and log files.
#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace zurozi::sim {

struct Do3DeclaredHeader {
  int Type = 0x01;        // RUXK at firmware 8..26
  int Site = 3;
  int Firmware = 20;
  int Variant = 3;
  int IntervalByte = 2;   // code 5: 60 s
  int ChannelCount = 1;
  std::vector<int> Kinds = {1};
  std::vector<int> Units = {0};
  std::uint8_t Diameter[3] = {0, 0, 0};
  int YearBase = 0;
  int Size = 32;          // 28 for a memory image from variant 15
};

class Do3Builder {
 public:
  Do3Builder& Header(const Do3DeclaredHeader& h);
  // A data record; unused slots (range 7, value 127) fill it to three.
  Do3Builder& Data(std::vector<std::pair<int, int>> samples);
  // A stamp with kind bits (top three bits of its first byte) and the
  // calendar of 12 months of 31 days: year count, month, day, second of day.
  Do3Builder& Stamp(int kindBits, int yearCount, int month, int day, int secondOfDay);
  Do3Builder& Time(int y, int m, int d, int s) { return Stamp(0xC0, y, m, d, s); }
  Do3Builder& PowerDown(int y, int m, int d, int s) { return Stamp(0x40, y, m, d, s); }
  Do3Builder& PowerUp(int y, int m, int d, int s) { return Stamp(0x80, y, m, d, s); }
  Do3Builder& End() { return Raw({0xE0, 0, 0, 0}); }
  Do3Builder& Raw(std::vector<std::uint8_t> bytes);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // A memory image: the bytes at start, the image sized to hold them.
  std::vector<std::uint8_t> Image(std::int64_t start, std::int64_t size) const;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zurozi::sim
