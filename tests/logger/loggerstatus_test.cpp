// The logger status reply, the serial-number rule and the reading conversion.
#include "logger/loggerstatus.h"

#include "core/sensorregistry.h"

#include <gtest/gtest.h>
#include <vector>

namespace zurozi {
namespace {

using B = std::vector<std::uint8_t>;

// A5 00 flags l v t id id used used used state 00 batA batB 5A
B Reply(std::uint8_t flags, std::uint8_t l, std::uint8_t v, std::uint8_t t, std::uint8_t state,
        std::uint8_t id0 = 0x00, std::uint8_t id1 = 0x01) {
  // ID bytes 00 01 give 1, which the serial rule at firmware 121 turns into 65537; the used bytes
  // 01 02 03 read big-endian as 0x010203.
  return {0xA5, 0, flags, l, v, t, id0, id1, 0x01, 0x02, 0x03, state, 0, 210, 190, 0x5A};
}

// The flags' low five bits sit above the level byte and bits 5 and 6 above the velocity byte, so
// 0x7F with 0x10 and 0x20 gives 0x1F10 and 0x320; with the top bit set the low five bits become
// the result (0x9F gives 31) and the readings stay raw.
TEST(LoggerStatus, ReadingsEventsAndStates) {
  struct Case {
    const char* what;
    B reply;
    std::int16_t result;
    std::int32_t level, velocity, temperature;
  };
  // State bytes 0x21, 0x02 and 0x44 give results 91, 61 and 31, the codes PollFailureBanner words
  // as low battery, disconnected sensor and download, and set each reading to 255.
  const Case cases[] = {
      {"reading", Reply(0x7F, 0x10, 0x20, 96, 0xE0), 0, 0x1F10, 0x320, 96},
      {"reading, low bits", Reply(0x03, 0xE8, 0x64, 48, 0xE0), 0, 1000, 100, 48},
      {"top bits set ignore the flags", Reply(0x00, 5, 6, 7, 0xE1), 0, 5, 6, 7},
      {"event code with run count", Reply(0x9F, 1, 2, 3, 0xE0), 31, 1, 2, 3},
      {"unknown event code", Reply(0x85, 0, 0, 9, 0xE0), 5, 0, 0, 9},
      {"memory full, low battery", Reply(0x00, 5, 6, 7, 0x21), 91, 255, 255, 255},
      {"sensor not responding", Reply(0x9F, 5, 6, 7, 0x02), 61, 255, 255, 255},
      {"download", Reply(0x00, 5, 6, 7, 0x44), 31, 255, 255, 255},
      {"not logging, no flags", Reply(0x00, 5, 6, 7, 0x00), 0, 5, 6, 7},
  };
  for (const Case& c : cases) {
    LoggerStatusValues v;
    const auto p = ParseLoggerStatus(c.reply, 121, v);
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->result, c.result) << c.what;
    EXPECT_EQ(p->stateByte, c.reply[11]) << c.what;
    EXPECT_EQ(v.level, c.level) << c.what;
    EXPECT_EQ(v.velocity, c.velocity) << c.what;
    EXPECT_EQ(v.temperature, c.temperature) << c.what;
    EXPECT_EQ(v.batteryA, 210);
    EXPECT_EQ(v.batteryB, 190);
    EXPECT_EQ(v.logUsed, 0x010203);
    EXPECT_EQ(v.sensorId, 65537);
  }
}

// A frame opening and closing with AA passes as well as the A5 to 5A reply; the two-, one- and
// zero-byte inputs do not.
TEST(LoggerStatus, FramingAndShortReplies) {
  B aa = Reply(0, 1, 2, 3, 0xE0);
  aa.front() = 0xAA;
  aa.back() = 0xAA;
  EXPECT_TRUE(IsLoggerStatusFrame(aa));
  EXPECT_TRUE(IsLoggerStatusFrame(Reply(0, 1, 2, 3, 0xE0)));
  EXPECT_FALSE(IsLoggerStatusFrame(B{0xA5, 0xAA}));
  EXPECT_FALSE(IsLoggerStatusFrame(B{0x5A}));
  EXPECT_FALSE(IsLoggerStatusFrame(B{}));

  // A reply cut to 12 bytes, even ending in 5A, is refused before any value is written.
  B shortReply = Reply(0, 1, 2, 3, 0xE0);
  shortReply.resize(12);
  shortReply.back() = 0x5A;
  LoggerStatusValues v;
  v.level = 77;
  EXPECT_FALSE(ParseLoggerStatus(shortReply, 121, v));
  EXPECT_EQ(v.level, 77);  // untouched
  EXPECT_TRUE(IsExtraBytesFrame(B{0xA5, 0x5A}));
  EXPECT_FALSE(IsExtraBytesFrame(B{0xA5}));
}

// 65536 is added at firmware 120 and 121 to IDs 1 and 57999, but not to 0, 58000 or 65535, nor at
// firmware 119; bytes E2 90 are 58000 and so stay 58000.
TEST(LoggerStatus, SerialNumberRule) {
  struct Case { std::int32_t id; int firmware; std::int32_t serial; };
  const Case cases[] = {{1, 121, 65537}, {1, 119, 1}, {1, 120, 65537}, {58000, 121, 58000},
                        {57999, 121, 57999 + 65536}, {0, 121, 0}, {0xFFFF, 200, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(ApplySerialNumberRule(c.id, c.firmware), c.serial) << c.id;
  LoggerStatusValues v;
  ParseLoggerStatus(Reply(0, 0, 0, 0, 0xE0, 0xE2, 0x90), 121, v);
  EXPECT_EQ(v.sensorId, 58000);
  ParseLoggerStatus(Reply(0, 0, 0, 0, 0xE0, 0x00, 0x01), 119, v);
  EXPECT_EQ(v.sensorId, 1);
}

SensorSite Site(int levelUnit, int timeUnit, int temperatureUnit) {
  SensorSite s;
  s.LevelUnit = std::int16_t(levelUnit);
  s.TimeUnit = std::int16_t(timeUnit);
  s.TemperatureUnit = std::int16_t(temperatureUnit);
  return s;
}

// Temperature is count / 2 − 24 °C (98 gives 25, 48 gives 0); a level count less an offset of 4
// scales by 2457.349 / 1280000 feet, and velocity count 825 gives 10 at firmware 121 but 825 /
// 123.75 at 112.
TEST(LoggerStatus, ReadingConversion) {
  struct Case {
    const char* what;
    SensorSite site;
    double level, velocity, temperature;
    int sensorType, firmware;
    double outLevel, outVelocity, outTemperature;
  };
  // Unit codes 1 give inches per minute (10 × 12 × 60) and turn 0 °C into 32 °F, level unit 2
  // gives metres (0.3048 / 12 per inch), and the range sensor subtracts 16 and scales by 1086.254
  // − 1.9140167 × 20 at 20 °C.
  const Case cases[] = {
      {"level sensor at 25 C", Site(0, 0, 0), 5204, 825, 98, 10, 121, 5200.0 * 2457.349 / 1280000.0, 10.0, 25.0},
      {"range sensor at 20 C", Site(0, 0, 0), 1000, 0, 88, 20, 121,
       984.0 * (1086.254 - 1.9140167 * 20) / 2.0 / 320000.0, 0.0, 20.0},
      {"old firmware divisor", Site(0, 0, 0), 0, 825, 48, 10, 112, 0.0, 825 / 123.75, 0.0},
      {"inches per minute, Fahrenheit", Site(1, 1, 1), 0, 825, 48, 10, 121, 0.0, 10.0 * 12 * 60, 32.0},
      {"count 0: -24 C, -12 F", Site(0, 0, 1), 0, 0, 0, 10, 121, 0.0, 0.0, -12.0},
      {"below the offset: 0", Site(0, 0, 0), 3, 0, 98, 10, 121, 0.0, 0.0, 25.0},
      {"under 0.975 inch: 0", Site(0, 0, 0), 46, 0, 98, 10, 121, 0.0, 0.0, 25.0},
      {"0.975 to 1 inch: 1 inch, in metres", Site(2, 0, 0), 47, 0, 98, 10, 121, 0.3048 / 12.0, 0.0, 25.0},
  };
  for (const Case& c : cases) {
    double level = c.level, velocity = c.velocity, temperature = c.temperature;
    ScaleLoggerReadings(c.site, level, velocity, temperature, c.sensorType, c.firmware);
    EXPECT_NEAR(level, c.outLevel, 1e-4) << c.what;
    EXPECT_NEAR(velocity, c.outVelocity, 1e-3) << c.what;
    EXPECT_DOUBLE_EQ(temperature, c.outTemperature) << c.what;
  }
  // The 0.975-inch bound sits between counts 46 and 47 at 25 C.
  EXPECT_LT((46 - 4) * 2457.349 / 1280000.0, 0.975 / 12.0);
  EXPECT_GT((47 - 4) * 2457.349 / 1280000.0, 0.975 / 12.0);
  EXPECT_LT((47 - 4) * 2457.349 / 1280000.0, 1.0 / 12.0);
}

// FindSensorSite returns the lower index of two sites with the same serial, or −1 for none;
// AddSensorSite appends even a serial already listed.
TEST(LoggerStatus, SiteLookupsForLoggerSerials) {
  SensorRegistry reg = DefaultSensorRegistry();
  reg.sites[0].ChannelType = 12;
  EXPECT_EQ(FindSensorSite(reg, 0), 0);
  EXPECT_EQ(FindSensorSite(reg, 65537), -1);
  EXPECT_EQ(AddSensorSite(reg, 65537), 1);
  EXPECT_EQ(reg.sites[1].Name, "Quillfin SN 65537");
  EXPECT_EQ(reg.sites[1].ChannelType, 0);
  EXPECT_EQ(reg.sites[1].Firmware, 121);
  reg.sites[1].ChannelType = 12;
  EXPECT_EQ(AddSensorSite(reg, 0), 2);
  EXPECT_EQ(reg.sites[2].ChannelType, 12);  // kept for serial 0
  EXPECT_EQ(AddSensorSite(reg, 65537), 3);
  EXPECT_EQ(FindSensorSite(reg, 65537), 1);  // the lower of two
  EXPECT_EQ(FindSensorSite(reg, 0), 0);       // even with an entry of serial 0
}

}  // namespace
}  // namespace zurozi
