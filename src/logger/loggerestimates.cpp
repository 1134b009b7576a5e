/*
 * Turns a logger's two battery readings, memory use and header into the status window's estimates.
 * ComputeEstimates settles the capacity by model and averages the readings for the percentage and
 * the gauge. It then asks GetBatLife for days left; that uses the header's battery profile when
 * its length byte is nonzero, and the polynomial discharge curve otherwise. Memory days come from
 * the free bytes at 4 bytes a record and the header's logging interval. Gauge widths round to
 * bands of 15 twips.
 */
#include "logger/loggerestimates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kBytesPerRecord = 4.0;
constexpr std::int32_t kDefaultCapacity = 524288;
constexpr std::int32_t kSmallLog = 4096;
constexpr float kLeastUsed = 0.002f;
constexpr int kBand = 15;  // gauge bars grow in bands of 15 twips

// The used fraction of the two batteries from the header's profile: for each
// reading, the place of the first profile point below it relative to the end
// of the recorded profile. Empty when the profile lies beyond the header or a
// fraction cannot be formed (0 / 0).
std::optional<double> ProfileUsedFraction(const EstimateInputs& in) {
  const HeaderBlock& h = *in.header;
  const int base = h[hdr::ProfileStart];
  const int last = h[hdr::ProfileLength];
  // Profile points run from base to base + last inclusive, so the last one must still lie inside
  // the header.
  if (base + last >= HeaderBlockSize) return std::nullopt;
  auto point = [&](int k) { return int(h[std::size_t(base + k)]); };
  double u = 0.0;
  for (int reading : {in.batteryA, in.batteryB}) {
    // j is the first point below the reading (last + 1 when none), and i is the first zero point
    // at or after j. Example: points 200, 150, 100, 0 (last 3) and reading 120 give j = 2, i = 3,
    // and this battery adds 2/3/2 ≈ 0.333.
    int j = last + 1;
    for (int k = 0; k <= last; ++k)
      if (point(k) < reading) { j = k; break; }
    int i = last + 1;
    for (int k = j; k <= last; ++k)
      if (point(k) == 0) { i = k; break; }
    if (i == 0) return std::nullopt;
    u += (double(j) / double(i)) / 2.0;
  }
  return u;
}

std::optional<std::int16_t> DaysOf(double remainingBytes, std::int32_t intervalSeconds) {
  // Records left times seconds per record, in whole days. Example: 345600 bytes at a 60 s interval
  // give 86400 records, or 60 days.
  const double days = std::floor(remainingBytes / kBytesPerRecord * intervalSeconds / kSecondsPerDay);
  if (!std::isfinite(days) || days < std::numeric_limits<std::int16_t>::min() ||
      days > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return std::int16_t(days);
}

}  // namespace

float BatteryDischargeCurve(float x) {
  // The clamps pin the ends, since the polynomial gives about 0.995 at 1 and about -0.0026 at 0.
  if (x >= 1.0f) return 1.0f;
  if (x <= 0.0f) return 0.0f;
  const double v = x;
  const double y = 9.0778752 * std::pow(v, 5) - 24.015627 * std::pow(v, 4) + 20.003259 * std::pow(v, 3) -
                   4.7810269 * v * v + 0.71328689 * v - 0.0026193357;
  return float(y);
}

std::int32_t DataCapacityFor(std::int16_t skin, const HeaderBlock& header, bool headerValid,
                             std::int32_t current) {
  // MemorySize byte 8 (the value WriteHeaderDefaults writes) gives 524288, the same as the
  // default.
  if (headerValid && (skin == 60 || skin == 61)) return HeaderMemoryBytes(header);
  if (!headerValid && skin == 60) return kDefaultCapacity;
  return current;
}

std::optional<std::int16_t> GetBatLife(const EstimateInputs& in) {
  if (!in.header) return std::nullopt;
  const std::int32_t interval = HeaderIntervalSeconds(*in.header);
  double remaining = 0.0;
  if ((*in.header)[hdr::ProfileLength] != 0) {
    const auto u = ProfileUsedFraction(in);
    // A fraction of 0 (no profile point below either reading) gives no estimate. Otherwise the
    // bytes logged so far are scaled by the share of battery they took: 100000 bytes at u = 0.25
    // leave 300000.
    if (!u || *u == 0.0) return std::nullopt;
    remaining = in.loggingUsed / *u - in.loggingUsed;
  } else {
    // Used is 1 minus the mean remaining capacity of both batteries. Its floor of 0.002 bounds the
    // division. Under 4096 bytes logged, the unused share of the capacity is taken instead, and
    // the result is capped at three times the capacity.
    float u = 1.0f - (BatteryDischargeCurve(float(in.batteryA / 255.0)) +
                      BatteryDischargeCurve(float(in.batteryB / 255.0))) / 2.0f;
    u = std::clamp(u, kLeastUsed, 1.0f);
    remaining = in.loggingUsed < kSmallLog ? (1.0 - u) * in.dataCapacity
                                           : in.loggingUsed / double(u) - in.loggingUsed;
    remaining = std::clamp(remaining, 0.0, 3.0 * in.dataCapacity);
  }
  return DaysOf(remaining, interval);
}

QString BatteryLifeText(std::int32_t d) {
  if (d < 1) return QStringLiteral("<1 Day");
  if (d < 2) return QStringLiteral("1 Day");
  if (d >= 1000) return QString::number(d) + QStringLiteral(" D");
  return QString::number(d) + QStringLiteral(" Days");
}

QString MemoryDaysText(double m) {
  if (m < 1.0) return QStringLiteral("<1 Day Left");
  if (m < 2.0) return QStringLiteral("1 Day Left");
  return QString::number(std::int64_t(std::floor(m + 0.5))) + QStringLiteral(" Days Left");
}

std::int32_t RoundHalfEven(double v) { return std::int32_t(std::nearbyint(v)); }

EstimateDisplay ComputeEstimates(EstimateInputs in, bool headerValid, int batteryGaugeTwips,
                                 int memoryGaugeTwips) {
  EstimateDisplay d;
  static const HeaderBlock kEmpty{};
  // A null header is read as all-zero bytes, which also selects the curve path, since the profile
  // length is 0.
  const HeaderBlock& header = in.header ? *in.header : kEmpty;
  in.header = &header;
  in.dataCapacity = d.dataCapacity = DataCapacityFor(in.skin, header, headerValid, in.dataCapacity);

  // The average rounds halves to even: 100 and 101 give 100.5, then 100, then 100/255 ≈ 0.392.
  const double x = RoundHalfEven((in.batteryA + in.batteryB) / 2.0) / 255.0;
  d.batteryPercent = QString::number(std::int64_t(std::floor(100.0 * x + 0.5))) + QStringLiteral("%");
  // Example: a 1500-twip gauge at x ≈ 0.392 gives 588.2, which is 39.2 bands and rounds to 39, or
  // 585 twips.
  d.batteryBarTwips = kBand * int(std::floor(batteryGaugeTwips * x / kBand + 0.5));
  d.batteryToolTip = header[hdr::ProfileLength] == 0;
  // With no estimate, the value 0 shows "<1 Day".
  d.batteryLife = BatteryLifeText(GetBatLife(in).value_or(0));

  // With capacity 0, the memory fields keep their defaults and memoryKnown stays false.
  if (in.dataCapacity == 0) return d;
  d.memoryKnown = true;
  // The fraction is capped at 1, so an overfull log still shows a full gauge and 100%.
  const double f = std::min(double(in.loggingUsed) / in.dataCapacity, 1.0);
  float m = float(double(in.dataCapacity - in.loggingUsed) / kBytesPerRecord * HeaderIntervalSeconds(header) /
                  kSecondsPerDay);
  if (in.skin != 60) m *= 2.0f;
  d.memoryDays = MemoryDaysText(m);
  d.memoryBarTwips = kBand * int(std::floor(memoryGaugeTwips * f / kBand + 0.5));
  d.memoryPercent = QString::number(std::int64_t(std::floor(100.0 * f + 0.5))) + QStringLiteral("% Full");
  return d;
}

}  // namespace zurozi
