#include "core/axisrange.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace zurozi {
namespace {

TEST(NiceAxisRange, PadsWidensAndRoundsOutward) {
  struct Case { std::int16_t measure, unit; float max, min, top, bottom; };
  const Case cases[] = {
      {1, 0, 10.0f, 10.0f, 10.5f, 9.5f},     // level: widened to 0.25 ft
      {1, 0, 10.0f, 0.0f, 11.5f, -1.0f},     // padded to -1 .. 11, wide enough
      {4, 0, 100.0f, 0.0f, 134.5f, -34.0f},  // flow: a further 20 % of 120 each end
      {4, 0, 5.0f, 5.0f, 5.5f, 5.0f},        // flow, no span: nothing to widen
      {10, 0, 22.0f, 20.0f, 27.5f, 15.0f},   // delta temperature: span 12
      // Negative values floor to the multiple of 0.5 at or below.
      {1, 0, -3.0f, -3.2f, -2.5f, -3.5f},
      {4, 0, -1.0f, -2.0f, -0.5f, -2.5f},
      {4, 0, -0.1f, -0.1f, 0.0f, -0.5f},
      // Level in metres: the 0.25 ft minimum span is widened in feet.
      {1, 2, 1.0f, 1.0f, 1.5f, 0.5f},
      // Velocity in ft/s: minimum span 2.
      {5, 0, 1.0f, 1.0f, 2.5f, 0.0f},
      // Velocity in in/min (x 720): 2 ft/s spans 1440 in/min.
      {5, 9, 0.0f, 0.0f, 720.5f, -720.0f},
  };
  for (const Case& c : cases) {
    float top = c.max;
    float bottom = c.min;
    EXPECT_EQ(NiceAxisRange(top, bottom, c.measure, c.unit), 0);
    EXPECT_EQ(top, c.top) << c.measure << " " << c.max << ".." << c.min;
    EXPECT_EQ(bottom, c.bottom) << c.measure << " " << c.max << ".." << c.min;
  }
}

TEST(NiceAxisRange, OverflowIsAnErrorAndLeavesTheValues) {
  const float big = std::numeric_limits<float>::max();
  float top = big;
  float bottom = -big;
  EXPECT_EQ(NiceAxisRange(top, bottom, 4, 0), err::Overflow);
  EXPECT_EQ(top, big);
  EXPECT_EQ(bottom, -big);
}

}  // namespace
}  // namespace zurozi
