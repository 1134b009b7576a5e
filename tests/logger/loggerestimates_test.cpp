// Battery discharge curve, battery life by curve and by profile, memory days
// and the gauge texts.
#include "logger/loggerestimates.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

// Builds an all-zero header with only the interval code and the memory byte set; the default
// memory byte 8 gives 8 × 65536 = 524288 bytes.
HeaderBlock Header(std::uint8_t interval, std::uint8_t memory = 8) {
  HeaderBlock h{};
  h[hdr::Interval] = interval;
  h[hdr::MemorySize] = memory;
  return h;
}

// The curve is held at 0 at or below an empty count and at 1 at or above full scale, and bends in
// between: 128/255 ≈ 0.502 maps to 0.4453, while 50/255 ≈ 0.196 maps to 0.0714.
TEST(LoggerEstimates, DischargeCurve) {
  EXPECT_EQ(BatteryDischargeCurve(1.0f), 1.0f);
  EXPECT_EQ(BatteryDischargeCurve(1.5f), 1.0f);
  EXPECT_EQ(BatteryDischargeCurve(0.0f), 0.0f);
  EXPECT_EQ(BatteryDischargeCurve(-0.1f), 0.0f);
  EXPECT_NEAR(BatteryDischargeCurve(200 / 255.0f), 0.8733, 1e-4);
  EXPECT_NEAR(BatteryDischargeCurve(150 / 255.0f), 0.5981, 1e-4);
  EXPECT_NEAR(BatteryDischargeCurve(128 / 255.0f), 0.4453, 1e-4);
  EXPECT_NEAR(BatteryDischargeCurve(50 / 255.0f), 0.0714, 1e-4);
}

// With the same batteries and log use, the estimate grows with the interval code: 13 days at 1,
// 794 at 60 and 2384 at 121.
TEST(LoggerEstimates, BatteryLifeOnTheCurve) {
  struct Case {
    int a, b, used;
    std::uint8_t interval;
    int days;
  };
  // The capped case traces as 3 × 524288 / 4 = 393216, times 10 s over 86400 s, or 45.5, cut to 45
  // days.
  const Case cases[] = {
      {200, 200, 2000, 1, 13},
      {200, 200, 2000, 60, 794},
      {200, 200, 2000, 121, 2384},
      {150, 150, 100000, 60, 258},
      // u raised to 0.002: 5000 / 0.002 - 5000 is held at 3 x the memory.
      {255, 255, 5000, 1, int(3.0 * 524288 / 4 * 10 / 86400)},
      // Both 0: u = 1, nothing left.
      {0, 0, 100000, 60, 0},
  };
  for (const Case& c : cases) {
    const HeaderBlock h = Header(c.interval);
    EstimateInputs in{c.a, c.b, c.used, 524288, 60, &h};
    EXPECT_EQ(GetBatLife(in), std::optional<std::int16_t>(c.days)) << c.a << " " << c.used << " " << int(c.interval);
  }
}

// The profile at header byte 30 lists nine falling battery counts, and a count of 205, between the
// points 210 and 200, yields 52 days.
TEST(LoggerEstimates, BatteryLifeFromTheProfile) {
  HeaderBlock h = Header(60);
  h[hdr::ProfileStart] = 30;
  h[hdr::ProfileLength] = 9;
  const std::uint8_t points[] = {250, 240, 230, 220, 210, 200, 190, 180, 0, 0};
  for (int i = 0; i < 10; ++i) h[30 + i] = points[i];
  EstimateInputs in{205, 205, 50000, 524288, 60, &h};
  EXPECT_EQ(GetBatLife(in), std::optional<std::int16_t>(52));

  in.batteryA = in.batteryB = 252;  // above the first point: no used fraction
  EXPECT_EQ(GetBatLife(in), std::nullopt);
  // With no estimate the battery-life label reads "<1 Day", the same text as a zero-day estimate.
  EXPECT_EQ(ComputeEstimates(in, true, 1500, 1500).batteryLife, "<1 Day");

  // 250 plus the length 9 reaches 259, beyond the last header byte 255, so no estimate comes back.
  h[hdr::ProfileStart] = 250;  // a profile running past the header's end
  in.batteryA = in.batteryB = 205;
  EXPECT_EQ(GetBatLife(in), std::nullopt);
}

TEST(LoggerEstimates, LabelTexts) {
  EXPECT_EQ(BatteryLifeText(0), "<1 Day");
  EXPECT_EQ(BatteryLifeText(1), "1 Day");
  EXPECT_EQ(BatteryLifeText(2), "2 Days");
  EXPECT_EQ(BatteryLifeText(999), "999 Days");
  EXPECT_EQ(BatteryLifeText(2384), "2384 D");
  EXPECT_EQ(MemoryDaysText(0.5), "<1 Day Left");
  EXPECT_EQ(MemoryDaysText(1.9), "1 Day Left");
  EXPECT_EQ(MemoryDaysText(2.5), "3 Days Left");
  EXPECT_EQ(MemoryDaysText(-10), "<1 Day Left");
}

// The battery bar scales to the 1500 passed and the memory bar to the 3000: 50% draws 15 × 50 =
// 750, and 100000 of 524288 bytes is 19.07%, shown as 19% and drawn as 30 × 19 = 570.
TEST(LoggerEstimates, GaugesAndMemory) {
  const HeaderBlock h = Header(60);
  EstimateInputs in{128, 129, 100000, 0, 60, &h};
  EstimateDisplay d = ComputeEstimates(in, true, 1500, 3000);
  EXPECT_EQ(d.dataCapacity, 524288);
  EXPECT_EQ(d.batteryPercent, "50%") << "128 and 129 average to 128 (halves to even)";
  EXPECT_EQ(d.batteryBarTwips, 15 * 50);
  EXPECT_TRUE(d.memoryKnown);
  EXPECT_EQ(d.memoryDays, "737 Days Left");
  EXPECT_EQ(d.memoryPercent, "19% Full");
  EXPECT_EQ(d.memoryBarTwips, 15 * 38);

  in.skin = 61;
  EXPECT_EQ(ComputeEstimates(in, true, 1500, 3000).memoryDays, "1473 Days Left");

  in.skin = 60;
  // Used bytes beyond the 524288 capacity hold the percent at 100 and the bar at its full 3000,
  // and leave under one day.
  in.loggingUsed = 600000;  // a wrapping log
  d = ComputeEstimates(in, true, 1500, 3000);
  EXPECT_EQ(d.memoryPercent, "100% Full");
  EXPECT_EQ(d.memoryDays, "<1 Day Left");
  EXPECT_EQ(d.memoryBarTwips, 3000);
}

// With a valid header both models take capacity from the memory byte (4 gives 262144); without
// one, model 60 falls back to 524288 and model 61 to the last argument.
TEST(LoggerEstimates, CapacityWithoutAValidHeader) {
  const HeaderBlock h = Header(60, 4);
  EXPECT_EQ(DataCapacityFor(60, h, true, 0), 4 * 65536);
  EXPECT_EQ(DataCapacityFor(61, h, true, 0), 4 * 65536);
  EXPECT_EQ(DataCapacityFor(60, h, false, 0), 524288);
  EXPECT_EQ(DataCapacityFor(61, h, false, 77), 77);

  // Model 61 without a header: nothing is known of the memory, and the
  // memory gauge is left alone rather than showing another figure.
  EstimateInputs in{200, 200, 1000, 0, 61, &h};
  const EstimateDisplay d = ComputeEstimates(in, false, 1500, 1500);
  EXPECT_FALSE(d.memoryKnown);
  // The percent is the raw count over 255, 200/255 = 78.4 giving 78%, not the discharge curve's
  // 0.8733.
  EXPECT_EQ(d.batteryPercent, "78%");
}

}  // namespace
}  // namespace zurozi
