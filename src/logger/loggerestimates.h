#pragma once
// Battery and memory estimates of the monitored logger: the battery discharge
// curve, the battery life in days (from the header's battery profile, or from
// the curve), the memory left in days, and the texts and gauge widths the
// status window shows.
#include "logger/loggerheader.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace zurozi {

// Remaining capacity fraction for a battery reading normalised to 0..1:
// 1 at or above 1, 0 at or below 0, else a fifth-degree fit.
float BatteryDischargeCurve(float x);

// What the estimates read.
struct EstimateInputs {
  std::int32_t batteryA = 0;     // 0..255
  std::int32_t batteryB = 0;
  std::int32_t loggingUsed = 0;  // bytes of log memory used
  std::int32_t dataCapacity = 0; // bytes of log memory
  std::int16_t skin = 60;        // model: 60 level and velocity, 61 velocity
  const HeaderBlock* header = nullptr;
};

// Bytes of logging memory: byte 13 x 65536 with a valid header (models 60
// and 61); without one 524288 for model 60; otherwise `current` unchanged.
std::int32_t DataCapacityFor(std::int16_t skin, const HeaderBlock& header, bool headerValid,
                             std::int32_t current);

// Battery life in whole days. Empty when no estimate can be formed: the
// profile path finds no used fraction (fresh batteries above the profile's
// first point, or a profile starting with 0), the profile lies beyond the
// header, or the day count leaves the 16-bit range.
std::optional<std::int16_t> GetBatLife(const EstimateInputs& in);

// "<1 Day", "1 Day", "n Days", or "n D" from 1000 days on.
QString BatteryLifeText(std::int32_t days);
// "<1 Day Left", "1 Day Left" or "n Days Left" (rounded, halves up).
QString MemoryDaysText(double days);

// Everything the gauges and labels show after a status reply.
struct EstimateDisplay {
  std::int32_t dataCapacity = 0;
  QString batteryPercent;     // "50%"
  int batteryBarTwips = 0;    // the filled width of the battery gauge
  QString batteryLife;        // "<1 Day", ...
  bool batteryToolTip = false;  // the curve path names the gauge "Main Battery"
  // Memory: absent when the capacity is 0 (nothing known of the memory).
  bool memoryKnown = false;
  QString memoryDays;         // "737 Days Left"
  QString memoryPercent;      // "19% Full"
  int memoryBarTwips = 0;
};

// gaugeWidthTwips: the scale widths of the battery and memory gauges.
EstimateDisplay ComputeEstimates(EstimateInputs in, bool headerValid, int batteryGaugeTwips,
                                 int memoryGaugeTwips);

// Round to nearest, halves to even (as the reading average and version x 100).
std::int32_t RoundHalfEven(double v);

}  // namespace zurozi
