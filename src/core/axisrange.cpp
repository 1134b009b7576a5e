/*
 * Turns a series' extremes into Y-axis bounds: it pads by a tenth of the span, widens a short span
 * after dividing by UnitFactor, multiplies back, and rounds outward to halves. The bounds are
 * written back only when every figure is finite.
 */
#include "core/axisrange.h"

#include "core/errors.h"
#include "core/units.h"

#include <cmath>

namespace zurozi {

namespace {

// The smallest span of the axis in base units for a measurement kind; other
// kinds widen a span by 40 %.
float minimumSpan(std::int16_t measureCode, float span) {
  switch (measureCode) {
    case measure::Range:
    case measure::Level: return 0.25f;
    case measure::Velocity: return 2.0f;
    case measure::DeltaTemp: return 12.0f;
    // Any other kind widens a positive span by 20 % at each end: 0..10 is padded to -1..11 and
    // then widened to -3.4..13.4.
    default: return 1.4f * span;
  }
}

}  // namespace

int NiceAxisRange(float& maxValue, float& minValue, std::int16_t measureCode, std::int16_t unit) {
  const float pad = (maxValue - minValue) * 0.1f;
  float hi = maxValue + pad;
  float lo = minValue - pad;

  const float f = UnitFactor(measureCode, unit);
  hi = hi / f;
  lo = lo / f;

  const float span = hi - lo;
  const float minimum = minimumSpan(measureCode, span);
  if (span < minimum) {
    const float half = (minimum - span) / 2.0f;
    hi = hi + half;
    lo = lo - half;
  }

  hi = hi * f;
  lo = lo * f;

  // The top goes up to the next half even when it already sits on one, so 11 gives 11.5 and 13.4
  // gives 13.5; the bottom -3.4 floors to -3.5.
  const float top = std::floor(2.0f * hi + 1.0f) / 2.0f;
  const float bottom = std::floor(2.0f * lo) / 2.0f;
  if (!std::isfinite(pad) || !std::isfinite(minimum) || !std::isfinite(top) ||
      !std::isfinite(bottom))
    return err::Overflow;
  maxValue = top;
  minValue = bottom;
  return 0;
}

}  // namespace zurozi
