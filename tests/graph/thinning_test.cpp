#include "graph/thinning.h"

#include <gtest/gtest.h>

#include <vector>

#include "graph/eventbox.h"
#include "graph/viewtotal.h"

namespace zurozi {
namespace {

// Feeds one block (times 1, 2, 3, ...) and closes it at its last sample.
BlockPoints Block(ThinBlock& b, const std::vector<float>& values, double firstTime, bool smoothing,
                  bool twoPoints = false) {
  double t = firstTime;
  for (float v : values) {
    if (v != 0.0f && v != NoValue) {
      b.Take(t, v);
      if (smoothing) {
        b.SmoothSum += v;
        ++b.SmoothCount;
      }
    }
    t += 1.0;
  }
  return CloseBlock(b, {t - 1.0, values.back()}, smoothing, twoPoints);
}

bool Same(const TimedValue& a, const TimedValue& b) { return a.Time == b.Time && a.Value == b.Value; }
const TimedValue kNoStop{0.0, NoValue};

TEST(ThinningTest, PeakKeepingPicksMiddleOrTheExtremeThatMovedFurther) {
  ThinBlock b;
  BlockPoints p = Block(b, {1, 1, 1, 1}, 1, false);
  EXPECT_FLOAT_EQ(p.First.Value, 1.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 1.0);  // flat: the middle, at its first sample
  p = Block(b, {1, 1, 9, 1}, 5, false);
  EXPECT_FLOAT_EQ(p.First.Value, 9.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 7.0);
  // Range 2 is below 1.5 x 8: the middle of min 4 (t 9) and max 6 (t 10).
  p = Block(b, {4, 6}, 9, false);
  EXPECT_FLOAT_EQ(p.First.Value, 5.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 9.5);
  // The first block of a series compares with range 0 and previous extremes 0:
  // the extreme further from 0; a tie gives the minimum.
  ThinBlock fresh;
  p = Block(fresh, {3, 5}, 1, false);
  EXPECT_FLOAT_EQ(p.First.Value, 5.0f);
  ThinBlock fresh2;
  p = Block(fresh2, {-5, 5}, 1, false);
  EXPECT_FLOAT_EQ(p.First.Value, -5.0f);
}

TEST(ThinningTest, SecondPointIsTheClosingSampleWithItsOwnValue) {
  ThinBlock b;
  const BlockPoints p = Block(b, {2, 8, 3}, 100, false, true);
  ASSERT_TRUE(p.HasSecond);
  EXPECT_FLOAT_EQ(p.First.Value, 8.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 101.0);
  EXPECT_DOUBLE_EQ(p.Second.Time, 102.0);  // not day 0
  EXPECT_FLOAT_EQ(p.Second.Value, 3.0f);   // not the first point's 8
}

// The cursor stops only on samples: an extreme and the closing sample are
// their own stops; a middle between two samples has none; a smoothed mean
// stops at the closing sample; a sample is never a stop twice.
TEST(ThinningTest, EachPointStopsOnlyAtASampleOfItsBlock) {
  struct Case {
    const char* what;
    std::vector<float> previous;  // a block closed before, for the previous range
    std::vector<float> block;
    bool smoothing, twoPoints;
    TimedValue firstStop, secondStop;
  };
  // Blocks start at time 10.
  const Case cases[] = {
      {"extreme", {}, {2, 8, 3}, false, true, {11, 8}, {12, 3}},
      {"middle", {1, 9}, {4, 6, 5}, false, true, kNoStop, {12, 5}},
      {"flat block: its first sample", {1, 9}, {4, 4, 4}, false, true, {10, 4}, {12, 4}},
      {"extreme closes the block", {}, {2, 3, 8}, false, true, {12, 8}, kNoStop},
      {"all zero", {}, {0, 0, 0}, false, true, {12, 0}, kNoStop},
      {"closed by a gap", {}, {0, 0, NoValue}, false, true, kNoStop, kNoStop},
      {"one sample a block", {}, {7}, false, false, {10, 7}, kNoStop},
      {"smoothed mean", {}, {2, 0, 4}, true, false, {12, 4}, kNoStop},
      {"smoothed, one sample", {}, {7}, true, false, {10, 7}, kNoStop},
  };
  for (const Case& c : cases) {
    ThinBlock b;
    if (!c.previous.empty()) Block(b, c.previous, 1, c.smoothing);
    const BlockPoints p = Block(b, c.block, 10, c.smoothing, c.twoPoints);
    EXPECT_TRUE(Same(p.FirstStop, c.firstStop) || (p.FirstStop.Value == NoValue && c.firstStop.Value == NoValue))
        << c.what << ": " << p.FirstStop.Time << " " << p.FirstStop.Value;
    EXPECT_TRUE(Same(p.SecondStop, c.secondStop) || (p.SecondStop.Value == NoValue && c.secondStop.Value == NoValue))
        << c.what << ": " << p.SecondStop.Time << " " << p.SecondStop.Value;
  }
}

TEST(ThinningTest, SmoothingAveragesNonZeroSamplesAndAllZeroBlockIsZeroAtItsEnd) {
  ThinBlock b;
  BlockPoints p = Block(b, {2, 0, 4}, 1, true, true);
  EXPECT_FLOAT_EQ(p.First.Value, 3.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 2.0);
  EXPECT_FALSE(p.HasSecond);
  p = Block(b, {0, 0, 0}, 4, true);
  EXPECT_FLOAT_EQ(p.First.Value, 0.0f);
  EXPECT_DOUBLE_EQ(p.First.Time, 6.0);
}

TEST(ThinningTest, ThinStepPerHundredsOfSamples) {
  EXPECT_EQ(ThinStepFor(0), 1);
  EXPECT_EQ(ThinStepFor(299), 1);
  EXPECT_EQ(ThinStepFor(300), 2);
  EXPECT_EQ(ThinStepFor(599), 2);
  EXPECT_EQ(ThinStepFor(1000000), 3334);
}

TEST(EventBoxTest, ClassFromTheLastTwoDigitsOfTheSevenDigitText) {
  struct Case {
    float top;
    EventClass cls;
    int colour;
  };
  const Case cases[] = {
      {12.31f, EventClass::Download, 8},        {7.61f, EventClass::NoSensorResponse, 0},
      {3.91f, EventClass::LowBattery, 5},       {3.92f, EventClass::DeadBatteries, 0},
      {12.0f, EventClass::PowerOut, 5},         {5.47f, EventClass::PowerOut, 5},
      {-0.31f, EventClass::Download, 8},        {1234.561f, EventClass::NoSensorResponse, 0},
      {0.1f + 0.21f, EventClass::Download, 8},  // 0.31000003 prints as 0.31
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EventBoxClass(c.top), c.cls) << c.top;
    EXPECT_EQ(EventClassColour(c.cls), c.colour) << c.top;
  }
  EXPECT_EQ(EventValueText(12.31f), QStringLiteral("12.31"));
  EXPECT_EQ(EventValueText(1234567.5f), QStringLiteral("1234568"));
}

TEST(ViewTotalTest, DecimalsByMagnitude) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.00"}, {1.5, "1.50"}, {1.2346, "1.235"}, {-3.0, "-3.00"}, {12.345, "12.35"},
      {123.45, "123.5"}, {1800.0, "1,800"}, {1234567.4, "1,234,567"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(FormatViewTotal(t), QLatin1String(text)) << t;
}

}  // namespace
}  // namespace zurozi
