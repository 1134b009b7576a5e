#include "download/blockaddress.h"
#include "download/downloadprotocol.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zurozi {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::span<const std::uint8_t> S(const Bytes& b) { return b; }

Bytes BlockReply(const Bytes& data, std::optional<std::int32_t> echo, Bytes tail = {}) {
  Bytes r = {0xFE, 0xFE};
  std::uint32_t sum = 0;
  for (auto b : data) { r.push_back(b); sum += b; }
  r.push_back(std::uint8_t(sum >> 8));
  r.push_back(std::uint8_t(sum));
  if (echo) { r.push_back(std::uint8_t(*echo >> 16)); r.push_back(std::uint8_t(*echo >> 8)); r.push_back(std::uint8_t(*echo)); }
  r.push_back(0xFE);
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

TEST(DownloadProtocol, RequestsAreFixedLengthAndCarryTheAddressBigEndian) {
  EXPECT_EQ(LoggingInfoCommand(), QByteArray("$!SD\r"));
  const QByteArray c = MemoryBlockCommand(0x0D0D0D, 255);
  ASSERT_EQ(c.size(), MemoryBlockCommandLength);
  EXPECT_EQ(c, QByteArray("$!MB\x0D\x0D\x0D\xFF\r", 9));
}

TEST(DownloadProtocol, InformationReplyFraming) {
  EXPECT_TRUE(LoggingInfoFramed(S({0, 0xFE, 0, 0, 0, 0, 255, 0xFE})));
  EXPECT_FALSE(LoggingInfoFramed(S({0, 0xFE, 0, 0, 0, 0, 0xFE})));       // 7 bytes
  EXPECT_FALSE(LoggingInfoFramed(S({0, 0xFE, 0, 0, 0, 0, 255, 0x00})));  // last byte
  EXPECT_FALSE(LoggingInfoFramed(S({0, 0x00, 0, 0, 0, 0, 255, 0xFE})));  // byte 1
}

TEST(DownloadProtocol, InformationOfEachMode) {
  LoggingInfo i;
  // Eight bytes of mode 255: addresses only; bytes 7, 8 and firmware stay.
  ASSERT_EQ(ParseLoggingInfo(S({0, 0xFE, 0x10, 0x00, 0x20, 0x00, 255, 0xFE}), i), InfoOutcome::Usable);
  EXPECT_EQ(i.start, 0x2000);
  EXPECT_EQ(i.end, 0x4000);
  EXPECT_EQ(i.blockSize, 255);
  EXPECT_FALSE(i.firmware);
  EXPECT_FALSE(i.byte7);
  // Ten bytes: bytes 7 and 8, firmware 0. Twelve: the firmware.
  ParseLoggingInfo(S({0, 0xFE, 0, 1, 0, 2, 255, 7, 8, 0xFE}), i);
  EXPECT_EQ(*i.byte7, 7);
  EXPECT_EQ(*i.firmware, 0);
  ParseLoggingInfo(S({0, 0xFE, 0, 1, 0, 2, 240, 7, 8, 0x01, 0x25, 0xFE}), i);
  EXPECT_EQ(i.mode, 255);
  EXPECT_TRUE(i.areaVelocity);
  EXPECT_EQ(*i.firmware, 293);
  // Mode 15.
  ParseLoggingInfo(S({0, 0xFE, 3, 0x01, 0x86, 0xA0, 15, 0, 9, 42, 5, 0xFE}), i);
  EXPECT_EQ(i.start, 65536 + 768);
  EXPECT_EQ(i.end, 100000);
  EXPECT_EQ(*i.firmware, 42);
  EXPECT_EQ(i.formatVariant, 5);
  EXPECT_EQ(i.replyLength, 133);
  // Mode 0 and a logger with nothing logged.
  EXPECT_EQ(ParseLoggingInfo(S({0, 0xFE, 0, 0, 0, 0, 0, 0xFE}), i), InfoOutcome::NoLogging);
  EXPECT_EQ(ParseLoggingInfo(S({0, 0xFE, 0, 0, 0, 0, 127, 0, 1, 0, 121, 0xFE}), i),
            InfoOutcome::NothingLogged);
}

TEST(DownloadProtocol, LoggerSerialGainsTheHighBitFromFirmware120) {
  struct Case { std::uint16_t serial, firmware; std::int32_t expected; };
  for (const Case c : {Case{1234, 121, 1234 + 65536}, Case{1234, 120, 1234 + 65536}, Case{1234, 119, 1234},
                       Case{58000, 121, 58000}, Case{0, 121, 0}}) {
    LoggingInfo i;
    const Bytes r = {0, 0xFE, 0, 0, 0x10, 0, 113, std::uint8_t(c.serial >> 8), std::uint8_t(c.serial),
                     std::uint8_t(c.firmware >> 8), std::uint8_t(c.firmware), 0xFE};
    ASSERT_EQ(ParseLoggingInfo(r, i), InfoOutcome::Usable);
    EXPECT_EQ(i.loggerSerial, c.expected) << c.serial << " " << c.firmware;
  }
}

TEST(DownloadProtocol, BlockReplyChecks) {
  const Bytes data(255, 0x0D);
  const int len = BlockReplyLength(255, 300);  // 263 with the echo
  ASSERT_EQ(len, 263);
  EXPECT_EQ(BlockReplyLength(255, 292), 260);
  struct Case { Bytes reply; BlockCheck expected; };
  Bytes badSum = BlockReply(data, 0x1234);
  badSum[258] ^= 1;
  Bytes badFrame = BlockReply(data, 0x1234);
  badFrame[0] = 0;
  const Case cases[] = {
      {BlockReply(data, 0x1234), BlockCheck::Good},
      {BlockReply(data, 0x1234, {0xFE}), BlockCheck::Good},        // one byte more, ending FE
      {BlockReply(data, 0x1234, {0x00}), BlockCheck::BadFrame},    // one more, not FE
      {BlockReply(data, 0x1234, {0xFE, 0xFE}), BlockCheck::TooLong},
      {Bytes(262, 0xFE), BlockCheck::TooShort},
      {BlockReply(data, 0x1235), BlockCheck::BadEcho},             // right sum, wrong echo
      {badSum, BlockCheck::BadChecksum},
      {badFrame, BlockCheck::BadFrame},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckBlockReply(c.reply, 255, len, true, 0x1234), c.expected);
}

// A third FE at the head of what was read is either the late byte of the
// reply before or this block's first memory byte: the reading that holds
// decides, and a led reply one byte short awaits its own last byte; a whole
// reply that fails its checks awaits nothing.
TEST(DownloadProtocol, ALateByteIsToldApartFromAFirstMemoryByteFE) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo);
    const std::optional<std::int32_t> echoed = echo ? std::optional<std::int32_t>(0x1234) : std::nullopt;
    const BlockReplyForm form{128, echo ? 136 : 133, echo, 0x1234};
    Bytes plain(128), feFirst(128);
    for (int i = 0; i < 128; ++i) plain[std::size_t(i)] = feFirst[std::size_t(i)] = std::uint8_t(i * 7 + 1);
    feFirst[0] = 0xFE;
    auto led = [](Bytes r) { r.insert(r.begin(), 0xFE); return r; };
    auto shortOf = [](Bytes r) { r.pop_back(); return r; };
    Bytes corrupt = BlockReply(feFirst, echoed);
    corrupt[5] ^= 1;
    // Memory whose sum ends in FE: without the echo a led reply one short
    // then ends in FE as a whole reply does.
    Bytes sumFe = plain;
    unsigned sum = 0;
    for (auto b : sumFe) sum += b;
    sumFe[1] = std::uint8_t(sumFe[1] + ((0xFE - sum) & 0xFF));
    struct Case {
      const char* name;
      Bytes read;
      int lead;
      BlockCheck check;
    };
    const Case cases[] = {
        {"plain", BlockReply(plain, echoed), 0, BlockCheck::Good},
        {"first memory byte FE", BlockReply(feFirst, echoed), 0, BlockCheck::Good},
        {"first memory byte FE, with the byte", BlockReply(feFirst, echoed, {0xFE}), 0, BlockCheck::Good},
        {"led", led(BlockReply(plain, echoed)), 1, BlockCheck::Good},
        {"led, one short", shortOf(led(BlockReply(plain, echoed))), 1, BlockCheck::TooShort},
        {"led, first memory byte FE, with the byte", led(BlockReply(feFirst, echoed, {0xFE})), 1, BlockCheck::Good},
        {"led, first memory byte FE, one short", shortOf(led(BlockReply(feFirst, echoed))), 1, BlockCheck::TooShort},
        {"led by another byte", [&] { Bytes r = BlockReply(plain, echoed); r.insert(r.begin(), 0); return r; }(),
         0, echo ? BlockCheck::BadEcho : BlockCheck::BadFrame},
        {"first memory byte FE, bad sum, the byte after", [&] { Bytes r = corrupt; r.push_back(0xFE); return r; }(),
         0, BlockCheck::BadChecksum},
        // A whole reply that fails its checks lacks no byte: it is not awaited.
        {"first memory byte FE, bad sum", corrupt, 0, BlockCheck::BadChecksum},
        {"led, bad sum, one short", shortOf(led(corrupt)), 0, echo ? BlockCheck::BadEcho : BlockCheck::BadFrame},
        {"led, one short, its sum ending FE", shortOf(led(BlockReply(sumFe, echoed))), 1, BlockCheck::TooShort},
    };
    for (const Case& c : cases) {
      const BlockReading r = ReadBlockReply(c.read, form);
      EXPECT_EQ(r.lead, c.lead) << c.name;
      EXPECT_EQ(r.check, c.check) << c.name;
    }
    if (echo) {
      const BlockReading r = ReadBlockReply(BlockReply(feFirst, 0x1235), form);
      EXPECT_EQ(r.lead, 0) << "first memory byte FE, wrong echo";
      EXPECT_EQ(r.check, BlockCheck::BadEcho) << "first memory byte FE, wrong echo";
    }
  }
}

TEST(DownloadProtocol, ReplyTimeoutAndEstimate) {
  const std::int32_t expected[] = {4750, 2750, 1750, 1250, 1000, 875};
  for (int b = 1; b <= 6; ++b) EXPECT_EQ(DownloadReplyTimeout(b), expected[b - 1]);
  // 65280 bytes at the option-6 rate of 9600 bytes a second.
  EXPECT_EQ(TransferEstimateSeconds(0, 65280, 6), int(1.5 * (10 + 1 + 6.8)) + 3);
  EXPECT_EQ(FormatElapsed(3725), "1:02:05");
}

TEST(BlockAddress, SessionMiddleAndLowCarriageReturnBytes) {
  MemoryImage im;
  im.LoggingMode = logmode::Sessions;
  im.ReportMode = true;
  im.GapStart = 0x20000;
  im.InfoByte7 = 0x11;
  im.InfoByte8 = 0x22;
  bool skipped = false;
  EXPECT_EQ(NextBlockAddress(im, 0x0D04, skipped), 0x0CFF);
  EXPECT_TRUE(skipped);
  EXPECT_EQ(im.LogMemory[0x10DFE], 0x11);
  EXPECT_EQ(im.LogMemory[0x10DFF], 0x22);
  EXPECT_EQ(NextBlockAddress(im, 0x0DFE, skipped), 0x0E00);
  EXPECT_EQ(NextBlockAddress(im, 0x2E0D, skipped), 0x2E0C);
  EXPECT_EQ(NextBlockAddress(im, 0xEFF5, skipped), 0x10000);
}

TEST(BlockAddress, SessionAreaSkips) {
  MemoryImage im;
  im.LoggingMode = logmode::Sessions;
  im.GapStart = 12262;
  bool skipped = false;
  im.ReportMode = false;
  EXPECT_EQ(NextBlockAddress(im, 8957, skipped), 10000);
  EXPECT_EQ(NextBlockAddress(im, 12300, skipped), 18944);
  EXPECT_EQ(NextBlockAddress(im, 12000, skipped), 12000);
  im.ReportMode = true;
  EXPECT_EQ(NextBlockAddress(im, 12300, skipped), 16380);
  EXPECT_EQ(NextBlockAddress(im, 8957, skipped), 8957);
}

TEST(BlockAddress, LoggersAlignAndDO3IsLeftAlone) {
  MemoryImage im;
  bool skipped = false;
  im.LoggingMode = logmode::QuillfinLogger;
  EXPECT_EQ(NextBlockAddress(im, 0x0D2F, skipped), 0x0D20);
  im.LoggingMode = logmode::DO3;
  EXPECT_EQ(NextBlockAddress(im, 0x0D0D, skipped), 0x0D0D);
}

TEST(BlockAddress, LoggerHeaderGivesTheEnd) {
  MemoryImage im;
  im.LoggingMode = logmode::QuillfinLogger;
  im.EndAddress = 5000;
  im.LogMemory[9] = 0xAA;
  im.LogMemory[10] = 0x01;
  im.LogMemory[11] = 0x23;
  im.LogMemory[12] = 0x45;
  im.LogMemory[16] = 20;
  im.CurrentAddress = 256;
  ASSERT_EQ(ProcessFirstBlocks(im), FirstBlocksOutcome::Continue);
  EXPECT_EQ(im.EndAddress, 74565);
  EXPECT_EQ(im.CurrentAddress, 0);
  EXPECT_EQ(im.SensorType, 20);
  // A wrapped memory is read to its end; the reported end is kept.
  MemoryImage w;
  w.LoggingMode = logmode::KvxLogger;
  w.EndAddress = 5000;
  w.LogMemory[7] = 1;
  w.LogMemory[13] = 4;
  ProcessFirstBlocks(w);
  EXPECT_EQ(w.EndAddress, 4 * 65536 - 1);
  EXPECT_EQ(w.EndBeforeWrap, 5000);
}

// The end of the logged memory is byte 8240 (bits 16 to 23) and word 8196;
// nothing is logged only while that whole end is the data start (18944 in the
// sessions area, 16380 in the report area). A table end at 8342 between 8176
// and 16112 puts the end at word 8198 + 64K.
TEST(BlockAddress, SessionFirstBlocksOutcomes) {
  struct Case {
    std::uint8_t sessions;
    std::int16_t firmware;
    std::uint8_t high;
    std::uint16_t word8196;
    std::uint16_t word8342;
    FirstBlocksOutcome expected;
    std::int32_t end;
  };
  const Case cases[] = {
      {255, 300, 0, 100, 0, FirstBlocksOutcome::LoggingStopped, 100},
      {0, 288, 0, 100, 0, FirstBlocksOutcome::NoSessions, 100},
      {2, 288, 0, 18944, 0, FirstBlocksOutcome::NoData, 18944},
      {2, 288, 0, 100, 0, FirstBlocksOutcome::Continue, 100},
      {2, 300, 0, 16380, 0, FirstBlocksOutcome::NoData, 16380},
      {2, 300, 0, 100, 0, FirstBlocksOutcome::Continue, 100},
      // exactly 64K above the data start: a full log
      {2, 288, 1, 18944, 0, FirstBlocksOutcome::Continue, 84480},
      {2, 300, 1, 16380, 0, FirstBlocksOutcome::Continue, 81916},
      {2, 250, 1, 16380, 0, FirstBlocksOutcome::Continue, 81916},
      {2, 288, 0, 18946, 0, FirstBlocksOutcome::Continue, 18946},
      {2, 288, 1, 61424, 0, FirstBlocksOutcome::Continue, 126960},
      // a full table reads to word 8198 + 64K, whatever word 8196 holds
      {2, 288, 0, 18944, 9000, FirstBlocksOutcome::Continue, 65536 + 20000},
      {2, 300, 0, 16380, 9000, FirstBlocksOutcome::Continue, 65536 + 20000},
  };
  for (const auto& c : cases) {
    MemoryImage im;
    im.LoggingMode = logmode::Sessions;
    im.InfoFirmware = c.firmware;
    im.LogMemory[8192] = c.sessions;
    im.LogMemory[8240] = c.high;
    im.LogMemory[8196] = std::uint8_t(c.word8196 >> 8);
    im.LogMemory[8197] = std::uint8_t(c.word8196);
    im.LogMemory[8198] = std::uint8_t(20000 >> 8);
    im.LogMemory[8199] = std::uint8_t(20000 & 0xFF);
    im.LogMemory[8342] = std::uint8_t(c.word8342 >> 8);
    im.LogMemory[8343] = std::uint8_t(c.word8342);
    const auto what = ::testing::Message() << int(c.sessions) << " " << c.firmware << " " << int(c.high) << ":"
                                           << c.word8196 << " " << c.word8342;
    EXPECT_EQ(ProcessFirstBlocks(im), c.expected) << what;
    EXPECT_EQ(im.EndAddress, c.end) << what;
  }
}

// The sessions firmware with no session, asked for its report: the report's
// end is the halved word at 8466, empty at 16380, whatever the sessions' end.
TEST(BlockAddress, ReportOfTheSessionsFirmware) {
  for (const auto& [word8466, expected] : {std::pair{std::uint16_t(8190), FirstBlocksOutcome::NoData},
                                           std::pair{std::uint16_t(8191), FirstBlocksOutcome::Continue},
                                           std::pair{std::uint16_t(8190 + 32768), FirstBlocksOutcome::Continue}}) {
    MemoryImage im;
    im.LoggingMode = logmode::Sessions;
    im.InfoFirmware = 290;
    im.LogMemory[8240] = 1;
    im.LogMemory[8196] = std::uint8_t(16380 >> 8);
    im.LogMemory[8197] = std::uint8_t(16380 & 0xFF);
    im.LogMemory[8466] = std::uint8_t(word8466 >> 8);
    im.LogMemory[8467] = std::uint8_t(word8466);
    ASSERT_EQ(ProcessFirstBlocks(im), FirstBlocksOutcome::NoSessions);
    EXPECT_EQ(FirstBlocksAfterReportChoice(im), expected) << word8466;
    EXPECT_TRUE(im.ReportMode);
  }
}

}  // namespace
}  // namespace zurozi
