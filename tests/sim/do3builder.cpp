/*
 * Appends DO3 header, record and stamp bytes to one buffer in call order. Every method returns the
 * builder so calls chain, and Image copies the result into a zero-filled memory image.
 */
#include "sim/do3builder.h"

#include <algorithm>

namespace zurozi::sim {

Do3Builder& Do3Builder::Header(const Do3DeclaredHeader& h) {
  std::vector<std::uint8_t> b(std::size_t(h.Size), 0);
  // Bytes 15-16 and any after 20 stay zero; Size must be at least 21.
  b[0] = 11;
  b[1] = std::uint8_t(h.Type);
  b[2] = std::uint8_t(h.Site);
  b[3] = std::uint8_t(h.Firmware);
  b[4] = std::uint8_t(h.Variant);
  b[5] = std::uint8_t(h.IntervalByte);
  b[6] = std::uint8_t(h.ChannelCount);
  for (std::size_t k = 0; k < 4; ++k) {
    // Only four kinds and four units are written; missing ones become 0xEE.
    b[7 + k] = std::uint8_t(k < h.Kinds.size() ? h.Kinds[k] : 0xEE);
    b[11 + k] = std::uint8_t(k < h.Units.size() ? h.Units[k] : 0xEE);
  }
  for (std::size_t k = 0; k < 3; ++k) b[17 + k] = h.Diameter[k];
  b[20] = std::uint8_t(h.YearBase);
  return Raw(std::move(b));
}

Do3Builder& Do3Builder::Data(std::vector<std::pair<int, int>> samples) {
  while (samples.size() < 3) samples.push_back({7, 127});
  std::uint8_t b0 = 0;
  std::vector<std::uint8_t> r(4, 0);
  for (std::size_t k = 0; k < 3; ++k) {
    const auto [range, value] = samples[k];
    // Range bits 1-2 of sample k go to bits 2k..2k+1 of byte 0, and range bit 0 goes into the
    // value byte: (5, 100) adds 2 there and gives 201.
    b0 = std::uint8_t(b0 | ((range >> 1) & 3) << (2 * k));
    r[1 + k] = std::uint8_t(value << 1 | (range & 1));
  }
  r[0] = b0;
  return Raw(std::move(r));
}

Do3Builder& Do3Builder::Stamp(int kindBits, int y, int m, int d, int s) {
  // Year 1, month 1, day 1, second 0 counts 32140800 = 0x1EA6E00, giving kindBits | 0x01, 0xEA,
  // 0x6E, 0x00.
  const std::int64_t count = ((std::int64_t(y) * 12 + (m - 1)) * 31 + (d - 1)) * 86400 + s;
  return Raw({std::uint8_t(kindBits | ((count >> 24) & 0x1F)), std::uint8_t(count >> 16), std::uint8_t(count >> 8),
              std::uint8_t(count)});
}

Do3Builder& Do3Builder::Raw(std::vector<std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> Do3Builder::Image(std::int64_t start, std::int64_t size) const {
  // The image grows past size when the bytes would not fit.
  std::vector<std::uint8_t> img(std::size_t(std::max<std::int64_t>(size, start + std::int64_t(bytes_.size()))), 0);
  std::copy(bytes_.begin(), bytes_.end(), img.begin() + start);
  return img;
}

}  // namespace zurozi::sim
