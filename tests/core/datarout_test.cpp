/*
 * Table-driven checks of small helpers used on stored log data: a 16-bit checksum over a byte
 * range, decoding of stored single-precision values, model naming from a type byte across header
 * versions, interval codes to and from seconds, and turning a string's text image into bytes. Each
 * test loops over a case array and streams the failing inputs into the message, so a new edge case
 * is one more row.
 */
#include "core/datarout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zurozi {
namespace {

// The range runs from start through start+count inclusive, so count is one less than the number of
// bytes; e.g. start 2, count 2 adds 1+2+3 = 6. Count -1 is an empty sum of 0, while a negative
// start, a range past the end or an int32 overflow of start+count gives nullopt.
TEST(ByteSum16, SumsCountPlusOneBytesInsideTheBlock) {
  const std::vector<std::uint8_t> block = {9, 9, 1, 2, 3, 4, 9};
  struct Case { std::int32_t start, count; std::optional<std::int32_t> sum; };
  const Case cases[] = {
      {2, 2, 6},              // indices 2..4
      {2, 3, 10},             // also index 5
      {0, 6, 37},             // the whole block
      {2, 0, 1},              // one byte
      {2, -1, 0},             // nothing to sum
      {2, 5, std::nullopt},   // index 7 lies past the end
      {-1, 2, std::nullopt},  // index -1
      {7, 0, std::nullopt},
      {1, std::numeric_limits<std::int32_t>::max(), std::nullopt},  // start + count overflows int32
  };
  for (const Case& c : cases)
    EXPECT_EQ(ByteSum16(block, c.start, c.count), c.sum) << c.start << "," << c.count;
}

// The sum is kept in 16 bits: 1000 bytes of 255 give 255000, and 255000 - 3*65536 = 58392.
TEST(ByteSum16, WrapsModulo65536) {
  const std::vector<std::uint8_t> ff(1000, 0xFF);
  EXPECT_EQ(ByteSum16(ff, 0, 999), 58392);  // 255000 mod 65536
  const std::vector<std::uint8_t> exact(257, 0xFF);
  // 257 bytes of 255 sum to 65535, the largest value that fits without wrapping.
  EXPECT_EQ(ByteSum16(exact, 0, 256), (257 * 255) % 65536);
  // An empty block refuses even count 0, since that still asks for one byte.
  EXPECT_EQ(ByteSum16({}, 0, 0), std::nullopt);
}

// Bytes are passed low byte first, so the single 0x3F800000 is given as 00 00 80 3F. The all-zero
// pattern decodes to +0, but the sign bit alone decodes to -2^-127, not -0; the signbit check
// catches a decoder returning -0 there.
TEST(StoredFloats, DecodesFourByteSingles) {
  struct Case { std::uint8_t b[4]; float value; };
  const Case cases[] = {
      {{0x00, 0x00, 0x80, 0x3F}, 1.0f},
      {{0x00, 0x00, 0x20, 0xC1}, -10.0f},
      {{0xDB, 0x0F, 0x49, 0x40}, 3.14159274f},
      {{0xFF, 0xFF, 0x7F, 0x7F}, std::numeric_limits<float>::max()},
      {{0x00, 0x00, 0x80, 0x00}, std::numeric_limits<float>::min()},  // field 1: 2^-126
      {{0x00, 0x00, 0x00, 0x00}, 0.0f},
      // Exponent field 0 is not a denormal here: (1 + fraction) x 2^-127.
      {{0x00, 0x00, 0x00, 0x80}, -std::ldexp(1.0f, -127)},
      {{0x00, 0x00, 0x40, 0x00}, std::ldexp(1.5f, -127)},
      {{0x00, 0x00, 0x80, 0x7F}, std::numeric_limits<float>::infinity()},   // field 255
      {{0x00, 0x00, 0x80, 0xFF}, -std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    const float v = DecodeFloat32(c.b[0], c.b[1], c.b[2], c.b[3]);
    // The two bytes printed hold the sign and exponent.
    EXPECT_EQ(v, c.value) << int(c.b[3]) << " " << int(c.b[2]);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
}

// Each case is a four-byte pattern with its lowest byte removed, so the mantissa loses its bottom
// eight bits: 0x40490FDB becomes 0x40490F00, which is 3.14154053.
TEST(StoredFloats, DecodesThreeByteSinglesWithoutTheLowByte) {
  struct Case { std::uint8_t b[3]; float value; };
  const Case cases[] = {
      {{0x00, 0x80, 0x3F}, 1.0f},
      {{0x00, 0x20, 0xC1}, -10.0f},
      // 3.14159274 (DB 0F 49 40) with its low byte dropped.
      {{0x0F, 0x49, 0x40}, 3.14154053f},
      {{0x00, 0x00, 0x00}, 0.0f},
      {{0x00, 0x00, 0x80}, -std::ldexp(1.0f, -127)},
      {{0x00, 0x80, 0x7F}, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    const float v = DecodeFloat24(c.b[0], c.b[1], c.b[2]);
    EXPECT_EQ(v, c.value) << int(c.b[2]) << " " << int(c.b[1]) << " " << int(c.b[0]);
    // The three-byte form is the four-byte one with a zero low byte.
    EXPECT_EQ(v, DecodeFloat32(0, c.b[0], c.b[1], c.b[2]));
  }
}

// Each row is type byte, header version, optional OEM code, then the expected name and portable
// flag. An OEM code renames only some types: at version 30, 0x0A with 77 stays KTB while 0x02 with
// 77 is renamed. Unknown types come back either as Undefined or as an empty name, e.g. 0xC0 at
// version 30 is Undefined but 0x61 is empty.
TEST(ModelNameFromType, NamesModelsAcrossHeaderVersions) {
  struct Case { std::uint8_t type, version; std::optional<int> oem; const char* name; bool portable; };
  const Case cases[] = {
      // Version 27 and above: family, fixed/portable, variant bits, OEM codes.
      {0x02, 30, {}, "ZEQ", false},
      {0x02, 30, 77, "QK-R8311", false},
      {0x0A, 30, {}, "KTB", false},
      {0x0A, 30, 77, "KTB", false},
      {0x00, 30, {}, "RUXK", true},
      {0x00, 30, 77, "H219", true},
      {0x00, 30, 78, "RUXK", true},
      {0x08, 27, {}, "LQXB", true},
      {0x08, 27, 77, "H219", true},
      {0x24, 30, {}, "WUKX", false},
      {0x24, 30, 79, "K-7811", false},
      {0x24, 30, 73, "QRZ-K738", false},
      {0x21, 30, {}, "HZQB", true},
      {0x21, 30, 76, "RXZB", true},
      {0x21, 30, 73, "QRZ-W849", true},
      {0x21, 30, 79, "HW-7922", true},
      {0x50, 30, {}, "NXH", false},
      {0x40, 30, 77, "QK-WN2777", false},
      {0x70, 30, 73, "QRZ-K738", false},
      {0x61, 30, {}, "", false},
      {0x90, 30, {}, "JRXK", false},
      {0x82, 30, {}, "QORX", false},
      {0x81, 30, {}, "Broadfin", false},
      {0x80, 30, {}, "QORX", false},
      {0xBF, 30, {}, "WKN", false},
      {0xC0, 30, {}, "Undefined", false},
      {0xFF, 255, {}, "Undefined", false},
      // Versions 8 to 26: no OEM names, bit 0 picks the portable variant.
      {0x00, 26, 77, "ZEQ", false},
      {0x01, 20, {}, "RUXK", true},
      {0x03, 20, {}, "ZEQ", false},
      {0x21, 8, {}, "HZQB", true},
      {0x20, 8, 79, "WUKX", false},
      {0x22, 8, {}, "WUKX", false},
      {0x5F, 20, 77, "QWR/WNB", false},
      {0x65, 20, {}, "NXH", false},
      {0x81, 20, {}, "Broadfin", false},
      {0x83, 20, {}, "QORX", false},
      {0xA0, 20, {}, "WKN", false},
      {0xE0, 20, {}, "Undefined", false},
      // Below version 8 the byte is a model number named by its tens.
      {45, 5, {}, "RUXK", false},
      {0, 7, {}, "WKN", false},
      {19, 0, 77, "ZEQ", false},
      {20, 0, {}, "WNB", false},
      {39, 0, {}, "QWR", false},
      {50, 0, {}, "QORX", false},
      {69, 0, {}, "Quillfin", false},
      {70, 0, {}, "", false},
      {255, 7, {}, "", false},
  };
  for (const Case& c : cases) {
    const ModelName m = ModelNameFromType(c.type, c.version, c.oem);
    EXPECT_EQ(m.name, QString::fromLatin1(c.name)) << int(c.type) << " v" << int(c.version);
    EXPECT_EQ(m.portable, c.portable) << int(c.type) << " v" << int(c.version);
  }
}

// Code 15 (900 s) breaks the ascending order and falls between codes 8 and 9 in seconds. Each code
// round-trips through SecondsToIntervalCode; codes outside 0..15 give 0 seconds, and the
// static_assert shows IntervalCodeToSeconds can run at compile time.
TEST(IntervalCodes, SecondsOfEveryCode) {
  const std::int32_t seconds[] = {1,    2,    5,     10,    30,    60,    120,   300,
                                  600,  1800, 3600,  14400, 28800, 43200, 86400, 900};
  for (int code = 0; code < 16; ++code) {
    EXPECT_EQ(IntervalCodeToSeconds(code), seconds[code]);
    EXPECT_EQ(SecondsToIntervalCode(seconds[code]), code);
  }
  for (int code : {-1, 16, -32768, 32767}) EXPECT_EQ(IntervalCodeToSeconds(code), 0) << code;
  static_assert(IntervalCodeToSeconds(15) == 900);
}

// SecondsToIntervalCode picks the nearest interval, with ties going to the smaller one:
// lastSeconds is the last value still on code, and one more moves to nextCode. Between 600 s and
// 900 s the midpoint is 750, so 750 stays code 8 and 751 becomes code 15. Zero and negative inputs
// give code 0, and INT32_MAX gives 14, the largest interval.
TEST(IntervalCodes, EveryBoundaryOfTheSecondsRanges) {
  struct Case { std::int32_t lastSeconds; std::int16_t code, nextCode; };
  const Case cases[] = {
      {1, 0, 1},      {3, 1, 2},       {7, 2, 3},       {20, 3, 4},      {45, 4, 5},
      {90, 5, 6},     {210, 6, 7},     {450, 7, 8},     {750, 8, 15},    {1350, 15, 9},
      {2700, 9, 10},  {9000, 10, 11},  {21600, 11, 12}, {36000, 12, 13}, {64800, 13, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsToIntervalCode(c.lastSeconds), c.code) << c.lastSeconds;
    EXPECT_EQ(SecondsToIntervalCode(c.lastSeconds + 1), c.nextCode) << c.lastSeconds + 1;
  }
  EXPECT_EQ(SecondsToIntervalCode(0), 0);
  EXPECT_EQ(SecondsToIntervalCode(-5), 0);
  EXPECT_EQ(SecondsToIntervalCode(std::numeric_limits<std::int32_t>::min()), 0);
  EXPECT_EQ(SecondsToIntervalCode(std::numeric_limits<std::int32_t>::max()), 14);
}

// Each UTF-16 unit contributes its low byte then its high byte, and every zero byte is skipped;
// the result replaces out and its length is returned.
TEST(StripNulBytes, CopiesTheNonZeroBytesOfTheTextImage) {
  struct Case { QString text; QByteArray bytes; };
  const Case cases[] = {
      {QStringLiteral("AT\r"), QByteArray("AT\r")},
      {QString(QChar(0x20AC)), QByteArray("\xAC\x20", 2)},  // both bytes, low first
      {QString(QChar(0x0100)), QByteArray("\x01", 1)},      // zero low byte dropped
      {QStringLiteral("A") + QChar(0) + QStringLiteral("B"), QByteArray("AB")},
  };
  for (const Case& c : cases) {
    // out starts non-empty to show it is replaced, not appended to.
    QByteArray out("previous contents");
    EXPECT_EQ(StripNulBytes(c.text, out), c.bytes.size());
    EXPECT_EQ(out, c.bytes);
  }
}

// When no byte survives the return is 0 and out keeps its old contents rather than being cleared.
TEST(StripNulBytes, NothingCopiedKeepsThePreviousBytes) {
  QByteArray out("kept");
  EXPECT_EQ(StripNulBytes(QString(), out), 0);
  EXPECT_EQ(StripNulBytes(QString(2, QChar(0)), out), 0);
  EXPECT_EQ(out, QByteArray("kept"));
}

}  // namespace
}  // namespace zurozi
