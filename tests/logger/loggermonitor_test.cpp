// The monitor's banners, event durations, chart roles and the setup panel's
// interval list, status line and end estimate.
#include "logger/loggermonitor.h"

#include "logger/loggerstatus.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// The three bytes form a count of intervals, h × 65536 + m × 256 + l, times the interval in
// seconds; exactly 3600 s still reads in minutes, while 10 s more switches to hours with the
// seconds dropped, and likewise past one day.
TEST(LoggerMonitor, EventDurations) {
  struct Case {
    std::int32_t interval, h, m, l;
    const char* text;
  };
  // The last case is 16711679 intervals of 3600 s, about 6.0 × 10^10 s, beyond 32 bits; 696319
  // whole days leave 82800 s, which is 23 hours.
  const Case cases[] = {
      {10, 0, 0, 7, "1 Minute 10 Seconds"},
      {10, 0, 1, 104, "60 Minutes 0 Seconds"},   // 360
      {10, 0, 1, 105, "1 Hour 0 Minutes"},       // 361
      {10, 0, 33, 193, "1 Day 0 Hours"},         // 8641
      {1800, 0, 0, 2, "60 Minutes 0 Seconds"},
      {10, 0, 0, 0, "0 Minutes 0 Seconds"},
      {10, 0, 0, 6, "1 Minute 0 Seconds"},
      {10, 0, 0, 1, "0 Minutes 10 Seconds"},
      {600, 0, 0, 13, "2 Hours 10 Minutes"},
      {10, 255, 255, 255, "an unknown amount of time"},
      // Beyond 32 bits of seconds: still exact.
      {3600, 254, 255, 255, "696319 Days 23 Hours"},
  };
  for (const Case& c : cases) EXPECT_EQ(EventDurationText(c.interval, c.h, c.m, c.l), c.text) << c.text;
}

TEST(LoggerMonitor, Banners) {
  EXPECT_EQ(LoggingStateBanner(0x20).text, "Log File Full");
  EXPECT_EQ(LoggingStateBanner(0x21).back, 2);
  EXPECT_EQ(LoggingStateBanner(0x40).text, "Logging has been shutdown\ndue to dead batteries");
  EXPECT_EQ(LoggingStateBanner(0xE3).text, "Logging OK");
  EXPECT_EQ(LoggingStateBanner(0xE3).back, 10);
  EXPECT_EQ(LoggingStateBanner(0x00).text, "Check Serial Connection/Connection Setup");
  EXPECT_EQ(LoggingStateBanner(0x60).text, "Unrecognized logging state reported");
  EXPECT_EQ(LoggingStateBanner(0x60).back, 1);

  const QString d = "an unknown amount of time";
  // Codes 31, 61 and 91 are the results ParseLoggerStatus gives for a download, an unanswering
  // sensor and a low battery; a first missed reply shows no banner but a second does, and a
  // negative code shows without its sign.
  EXPECT_FALSE(PollFailureBanner(loggerstatus::NoResponse, 1, d).text);
  EXPECT_EQ(PollFailureBanner(loggerstatus::NoResponse, 2, d).text, "Quillfin not responding");
  EXPECT_EQ(PollFailureBanner(loggerstatus::BadResponse, 0, d).text, "Unknown communication error");
  EXPECT_EQ(PollFailureBanner(-8012, 0, d).text, "Communication error 8012");
  EXPECT_EQ(PollFailureBanner(31, 0, d).text, "Data log has been downloading for \n" + d);
  EXPECT_EQ(PollFailureBanner(61, 0, d).text, "Sensor has been disconnected for \n" + d);
  const PollBanner low = PollFailureBanner(91, 0, d);
  EXPECT_EQ(low.text, "Quillfin battery has been low for \n" + d);
  EXPECT_TRUE(low.zeroBatteries);
  // A code with no banner of its own gives no text but asks for the internal-error box, whose text
  // names the code.
  const PollBanner other = PollFailureBanner(17, 0, d);
  EXPECT_FALSE(other.text);
  EXPECT_TRUE(other.showInternalError);
  EXPECT_EQ(InternalErrorText(17), "Internal Error 17 was reported by the Quillfin");
}

// With the second argument false only the state shows, in decimal when unrecognised (0x60 as 96);
// with it true, header byte 17 picks the suffix: 128 adds the count in byte 20, 1 reads not
// available while byte 19 is 0 and in use at 3, and 5 returns the text passed last.
TEST(LoggerMonitor, SetupStatusLine) {
  HeaderBlock h{};
  EXPECT_EQ(SetupStatusLine(0x60, false, h, {}).text, "Unrecognized logging state (96) reported");
  EXPECT_EQ(SetupStatusLine(0x40, false, h, {}).text, "Logging has been shutdown due to dead batteries");
  EXPECT_EQ(SetupStatusLine(0xE0, false, h, {}).text, "Logging OK");
  h[17] = 128;
  h[20] = 7;
  EXPECT_EQ(SetupStatusLine(0xE0, true, h, {}).text, "Logging OK. Updating Battery Profile (7)");
  h[17] = 1;
  EXPECT_EQ(SetupStatusLine(0xE0, true, h, {}).text, "Logging OK. Battery Profile not avaliable");
  h[19] = 3;
  EXPECT_EQ(SetupStatusLine(0xE0, true, h, {}).text, "Logging OK. Battery Profile in use");
  h[17] = 5;
  EXPECT_EQ(SetupStatusLine(0xE0, true, h, "as before").text, "as before");
}

TEST(LoggerMonitor, ModelLayoutsAndColours) {
  const MonitorLayout level = LayoutForModel(60, 10);
  EXPECT_EQ(level.mainView, ChartRole::Level);
  EXPECT_EQ(level.mainMeasure, 1);
  EXPECT_EQ(LayoutForModel(60, 20).mainMeasure, 0);
  const MonitorLayout kvx = LayoutForModel(61, 20);
  EXPECT_EQ(kvx.mainView, ChartRole::Velocity);
  EXPECT_EQ(kvx.smallMeasure, 1);
  EXPECT_FALSE(kvx.showLevel);
  EXPECT_FALSE(kvx.showTemperature);
  EXPECT_EQ(kvx.mainWidthBases, 3);
  EXPECT_EQ(MonitorColours(true).velocity, 2);
  EXPECT_EQ(MonitorColours(false).temperature, 12);
}

TEST(LoggerMonitor, IntervalListsBySoftwareVersion) {
  auto captions = [](float v) {
    QStringList c;
    for (const IntervalItem& i : IntervalItems(v)) c << i.caption;
    return c;
  };
  EXPECT_EQ(captions(1.07f).last(), "20 Minutes");
  EXPECT_EQ(captions(1.07f).size(), 7);
  EXPECT_EQ(captions(1.08f).mid(6), QStringList({"15 Minutes", "30 Minutes", "60 Minutes"}))
      << "the single nearest 1.08 lies above 1.08";
  EXPECT_EQ(captions(1.21f).size(), 9);

  // IntervalItemFor maps a stored code to a list index: 30 and 158 both land on 5 Minutes and 121
  // (1800 s) on 30 Minutes, while the 1.07 list, which lacks that entry, gives index 0.
  const auto items = IntervalItems(1.21f);
  EXPECT_EQ(items[IntervalItemFor(items, 30)].caption, "5 Minutes");
  EXPECT_EQ(items[IntervalItemFor(items, 158)].caption, "5 Minutes");
  EXPECT_EQ(items[IntervalItemFor(items, 121)].caption, "30 Minutes");
  EXPECT_EQ(IntervalItemFor(IntervalItems(1.07f), 121), 0);
}

// Memory byte 8 gives 131072 records; at code 121's 1800 s the end is 131072 × 1800 / 86400 ≈
// 2730.7 days after the start, and 910.2222 days is the same count at 600 s, code 60's spacing.
TEST(LoggerMonitor, EndEstimate) {
  HeaderBlock h{};
  h[13] = 8;
  EXPECT_NEAR(EstimatedEndDay(100.0, h, 60, 60) - 100.0, 910.2222, 1e-4);
  EXPECT_NEAR(EstimatedEndDay(100.0, h, 61, 60) - 100.0, 2 * 910.2222, 1e-4);
  EXPECT_NEAR(EstimatedEndDay(0.0, h, 60, 121), 131072.0 * 1800 / 86400, 1e-6);
  EXPECT_EQ(LoggerIdText(1.21f, 65537), "v1.21  65537");
  // FirmwareOf turns the version into hundredths, 1.21 giving 121.
  EXPECT_EQ(FirmwareOf(1.21f), 121);
  EXPECT_EQ(FirmwareOf(1.11f), 111);
}

}  // namespace
}  // namespace zurozi
