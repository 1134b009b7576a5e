#pragma once
// The padded, rounded Y range of a chart series.
#include <cstdint>

namespace zurozi {

// On entry maxValue and minValue are the largest and smallest value of a
// series in display unit `unit` of measurement kind `measure`; on return they
// are the top and bottom of the Y axis. Works in single precision throughout:
// pads by 10 % of the span, widens to the kind's minimum span in base units
// (0.25 ft for range and level, 2 ft/s for velocity, 12 for delta temperature,
// else a further 20 % at each end), then rounds outward to multiples of 0.5
// (the bottom floors, also below zero).
// Returns 0, or err::Overflow when the single-precision arithmetic overflows
// (the values are then left unchanged).
int NiceAxisRange(float& maxValue, float& minValue, std::int16_t measure, std::int16_t unit);

}  // namespace zurozi
