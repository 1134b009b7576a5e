// The logger header block: its request, reply check, the assembly of the two
// halves, the defaults and the fields read from it.
#include "logger/loggerheader.h"

#include "core/daynumber.h"

#include <gtest/gtest.h>
#include <vector>

namespace zurozi {
namespace {

using B = std::vector<std::uint8_t>;

// Builds one half as it arrives: two FE bytes, 128 data bytes counting up from first and wrapping
// at 256, their sum as a big-endian 16-bit value shifted by sumDelta, then the end byte, 133 bytes
// in all.
B Reply(std::uint8_t first, std::uint8_t end = 0xFE, int sumDelta = 0) {
  B r{0xFE, 0xFE};
  int sum = 0;
  for (int i = 0; i < 128; ++i) {
    r.push_back(std::uint8_t(first + i));
    sum += std::uint8_t(first + i);
  }
  sum = (sum + sumDelta) & 0xFFFF;
  r.push_back(std::uint8_t(sum >> 8));
  r.push_back(std::uint8_t(sum));
  r.push_back(end);
  return r;
}

// The two requests differ in one byte only, 00 for the first half and 80 (128) for the second, the
// number of data bytes one half carries.
TEST(LoggerHeader, RequestsForBothHalves) {
  const QByteArray first = HeaderBlockCommand(0);
  ASSERT_EQ(first.size(), HeaderBlockCommandLength);
  EXPECT_EQ(first.toHex(), "24214d42c00000800dffffffffffffff00");
  EXPECT_EQ(HeaderBlockCommand(1).toHex(), "24214d42c00080800dffffffffffffff00");
}

TEST(LoggerHeader, ReplyCheck) {
  EXPECT_TRUE(IsHeaderBlockReply(Reply(0)));
  EXPECT_FALSE(IsHeaderBlockReply(Reply(0, 0x5A))) << "right sum, wrong end byte";
  EXPECT_FALSE(IsHeaderBlockReply(Reply(0, 0xFE, 1))) << "wrong sum";
  B shortReply = Reply(0);
  // Dropping one byte leaves 132, too short for a reply.
  shortReply.erase(shortReply.begin() + 10);
  EXPECT_FALSE(IsHeaderBlockReply(shortReply));
  B longer = Reply(0);
  longer.push_back(0xFE);
  EXPECT_TRUE(IsHeaderBlockReply(longer)) << "a longer reply ending in FE still sums bytes 2..129";
}

// A refused reply leaves the half counter where it was; each accepted one advances it, and once
// both halves are in, any further reply is refused.
TEST(LoggerHeader, AssemblesTwoHalvesIntoBytes0To254) {
  HeaderBlockAssembly a;
  EXPECT_FALSE(a.Take(Reply(0, 0x00)));
  EXPECT_EQ(a.half(), 0);
  ASSERT_TRUE(a.Take(Reply(0)));
  EXPECT_EQ(a.half(), 1);
  ASSERT_TRUE(a.Take(Reply(100)));
  EXPECT_TRUE(a.complete());
  EXPECT_FALSE(a.Take(Reply(0)));
  HeaderBlock h;
  h.fill(0x77);
  a.CopyInto(h);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[127], 127);
  EXPECT_EQ(h[128], 100);
  // The second half fills only bytes 128 to 254, so just 127 of its 128 bytes land and its last
  // one (100 + 127) is not copied.
  EXPECT_EQ(h[254], std::uint8_t(100 + 126));
  EXPECT_EQ(h[255], 0x77) << "byte 255 is never written";
}

// Bytes 1 to 10 and 13 are overwritten while 11 and 16 keep the fill; bytes 1 to 6 run from the
// start time's second up to its year, so six ones read back as 2001-01-01 01:01:01.
TEST(LoggerHeader, DefaultsKeepTheOtherBytes) {
  HeaderBlock h;
  h.fill(0x42);
  WriteHeaderDefaults(h);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(h[i], 1) << i;
  EXPECT_EQ(h[7], 0);
  EXPECT_EQ(h[8], 129);
  EXPECT_EQ(h[9], 0);
  EXPECT_EQ(h[10], 0);
  EXPECT_EQ(h[11], 0x42);
  EXPECT_EQ(h[13], 8);
  EXPECT_EQ(h[16], 0x42) << "the previous sensor type stays";
  EXPECT_EQ(HeaderMemoryBytes(h), 524288);
  EXPECT_EQ(HeaderIntervalSeconds(h), 10);
  EXPECT_EQ(fromDayNumber(*HeaderStartDay(h)), QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1), Qt::UTC));
}

TEST(LoggerHeader, IntervalsAndStartTimes) {
  EXPECT_EQ(LoggerIntervalSeconds(121), 1800);
  EXPECT_EQ(LoggerIntervalSeconds(122), 3600);
  EXPECT_EQ(LoggerIntervalSeconds(90), 900);
  HeaderBlock h{};
  h[8] = 0x79;
  EXPECT_EQ(HeaderIntervalSeconds(h), 1800);
  h[8] = 0x81;
  EXPECT_EQ(HeaderIntervalSeconds(h), 10);

  struct Case {
    int year, month, day, hour, minute, second;
    QDateTime expected;
  };
  // Fields out of range roll over rather than fail: years up to 29 are 20xx and 30 is 1930, month
  // 13 is January of the next year, 30 February 2024 at hour 25 is 2 March 01:00, and day 0 is the
  // last day before.
  const Case cases[] = {
      {8, 3, 15, 14, 30, 5, QDateTime(QDate(2008, 3, 15), QTime(14, 30, 5), Qt::UTC)},
      {29, 1, 1, 0, 0, 0, QDateTime(QDate(2029, 1, 1), QTime(0, 0), Qt::UTC)},
      {30, 1, 1, 0, 0, 0, QDateTime(QDate(1930, 1, 1), QTime(0, 0), Qt::UTC)},
      {24, 13, 1, 0, 0, 0, QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)},
      {24, 2, 30, 25, 0, 0, QDateTime(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC)},
      {24, 1, 0, 0, 0, 0, QDateTime(QDate(2023, 12, 31), QTime(0, 0), Qt::UTC)},
  };
  for (const Case& c : cases) {
    h[6] = std::uint8_t(c.year);
    h[5] = std::uint8_t(c.month);
    h[4] = std::uint8_t(c.day);
    h[3] = std::uint8_t(c.hour);
    h[2] = std::uint8_t(c.minute);
    h[1] = std::uint8_t(c.second);
    const auto day = HeaderStartDay(h);
    ASSERT_TRUE(day);
    EXPECT_EQ(fromDayNumber(*day), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace zurozi
