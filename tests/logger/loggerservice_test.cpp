// The logger's service frames and their replies.
#include "logger/loggerservice.h"

#include <gtest/gtest.h>
#include <vector>

namespace zurozi {
namespace {

using B = std::vector<std::uint8_t>;
// A braced list passed here binds to a temporary vector that lives to the end of the full
// expression, so the returned span stays valid through the call it is an argument of.
std::span<const std::uint8_t> S(const B& b) { return b; }

// The frame is a three-byte head, six time bytes from seconds up to the two-digit year (58, 59,
// 23, 31, 12, 24 here), three bytes from the flags and interval (121 as 79), four guard bytes and
// 5A.
TEST(LoggerService, SetupFrame) {
  const QDateTime t(QDate(2024, 12, 31), QTime(23, 59, 58));
  QByteArray f = WriteSetupCommand(t, true, 121, true);
  ASSERT_EQ(f.size(), WriteSetupCommandLength);
  EXPECT_EQ(f.left(3).toHex(), "a55231");
  EXPECT_EQ(f.mid(3, 6).toHex(), "3a3b171f0c18");
  EXPECT_EQ(f.mid(9, 3).toHex(), "ff79ff");
  EXPECT_EQ(f.mid(12, 4), QByteArray(reinterpret_cast<const char*>(SetupGuard), 4));
  EXPECT_EQ(std::uint8_t(f.back()), 0x5A);

  f = WriteSetupCommand(t, false, 1, false);
  EXPECT_EQ(f.mid(9, 3).toHex(), "000101");
}

// Each 16-byte service frame is A5, seven head guard bytes, a four-byte body, three tail guard
// bytes and 5A; an ID's body is 00, the ID big-endian, then 00, so 300 becomes 01 2c.
TEST(LoggerService, SensorIdAndMemoryTestFrames) {
  const QByteArray head(reinterpret_cast<const char*>(ServiceGuardHead), 7);
  const QByteArray tail(reinterpret_cast<const char*>(ServiceGuardTail), 3);
  struct Case {
    std::int32_t id;
    const char* body;
  };
  for (const Case& c : {Case{300, "00012c00"}, Case{65535, "00ffff00"}, Case{1, "00000100"}}) {
    const QByteArray f = ChangeSensorIdCommand(c.id);
    ASSERT_EQ(f.size(), ServiceCommandLength);
    EXPECT_EQ(std::uint8_t(f[0]), 0xA5);
    EXPECT_EQ(f.mid(1, 7), head);
    EXPECT_EQ(f.mid(8, 4).toHex(), c.body) << c.id;
    EXPECT_EQ(f.mid(12, 3), tail);
    EXPECT_EQ(std::uint8_t(f[15]), 0x5A);
  }
  const QByteArray e = EepromTestCommand();
  ASSERT_EQ(e.size(), ServiceCommandLength);
  EXPECT_EQ(e.mid(1, 7), head);
  EXPECT_EQ(e.mid(8, 4).toHex(), "ff0000ff");
  EXPECT_EQ(e.mid(12, 3), tail);
}

TEST(LoggerService, AcknowledgementsAndMemoryTestReport) {
  EXPECT_TRUE(IsServiceAck(S({'O', 'K'})));
  EXPECT_TRUE(IsServiceAck(S({'O', 'K', 1, 2})));
  EXPECT_FALSE(IsServiceAck(S({'O'})));
  EXPECT_FALSE(IsServiceAck(S({'N', 'O'})));

  // Byte 2 counts the bank bytes that follow; a clear bit marks a bad chip, so FF is good and F6,
  // with bits 0 and 3 clear, names chips 0 and 3.
  const B reply = {'O', 'K', 2, 0xFF, 0xF6};
  const auto banks = EepromBanks(reply);
  ASSERT_EQ(banks, (std::vector<std::uint8_t>{0xFF, 0xF6}));
  EXPECT_EQ(EepromReport(banks),
            "EEP Test Results \n\nBank 1 is Good\nBank 2: EEPRom 0, 3 is Bad\n\n(Datalog may now be corrupted)");
  // A reply shorter than its count: only the banks it holds.
  EXPECT_EQ(EepromBanks(S({'O', 'K', 4, 0x7F})), std::vector<std::uint8_t>{0x7F});
  EXPECT_TRUE(EepromBanks(S({'O', 'K'})).empty());
}

// Whole numbers 1 to 65535 pass, surrounding spaces ignored; zero, larger values, letters and
// decimals fail.
TEST(LoggerService, SensorIdEntry) {
  EXPECT_EQ(ParseSensorId("1"), 1);
  EXPECT_EQ(ParseSensorId(" 65535 "), 65535);
  EXPECT_EQ(ParseSensorId("0"), std::nullopt);
  EXPECT_EQ(ParseSensorId("65536"), std::nullopt);
  EXPECT_EQ(ParseSensorId("12a"), std::nullopt);
  EXPECT_EQ(ParseSensorId("1.5"), std::nullopt);
}

}  // namespace
}  // namespace zurozi
