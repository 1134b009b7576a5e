/*
 * Checks each sample against a small table of bounds per measurement kind, with a general pair for
 * every other kind. Time-stamp bytes are repaired field by field from the date and time of the
 * last good time. Each rejection and each repaired stamp is counted in the caller's counts.
 */
#include "download/decoders/logfilechecks.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "download/decoders/boundedreader.h"
#include "download/decoders/sessiontime.h"

#include <cmath>
#include <limits>

namespace zurozi {
namespace {

constexpr float Unbounded = std::numeric_limits<float>::infinity();

// Plausible range of each measurement kind; kinds without an entry use the
// general bound.
struct SampleBounds {
  int Measure;
  float Low;
  float High;
};
// Kinds 2 and 3 have no lower bound, yet the finiteness test still rejects negative infinity.
constexpr SampleBounds KindBounds[] = {
    {0, -10.0f, 300.0f},              // Range
    {1, -100.0f, 300.0f},             // Level
    {2, -Unbounded, 3000000.0f},      // Volume
    {3, -Unbounded, 3000000.0f},      // Volume
    {4, -20000.0f, 20000.0f},         // Flow
    {5, -100.0f, 100.0f},             // Velocity
    {9, -10000.0f, 10000.0f},         // Return Temp
    {10, -50.0f, 200.0f},             // Delta Temp
};
constexpr SampleBounds GeneralBounds{-1, -1000000.0f, 1000000.0f};
constexpr float SmallestMagnitude = 0.000001f;

// A linear search; a kind not in the table, e.g. 7, gets -1,000,000 to 1,000,000.
const SampleBounds& BoundsOf(int measure) {
  for (const SampleBounds& b : KindBounds)
    if (b.Measure == measure) return b;
  return GeneralBounds;
}

std::uint8_t FitByte(int v) {
  if (v < 0 || v > 255) throw DecodeFault{err::Overflow};
  return std::uint8_t(v);
}

}  // namespace

bool ValidateSample(float Sample, int Measure, LogFileCheckCounts& counts) {
  // Zero is accepted before any bound is consulted, while 0.0000005 fails the magnitude test.
  if (Sample == 0.0f) return true;
  const SampleBounds& b = BoundsOf(Measure);
  const bool plausible = std::isfinite(Sample) && std::fabs(Sample) > SmallestMagnitude && Sample >= b.Low &&
                         Sample <= b.High;
  if (!plausible) ++counts.SampleRejectCount;
  return plausible;
}

void ValidateTimeBytes(TimeBytes& TBs, double GoodTime, int currentYear, LogFileCheckCounts& counts) {
  const QDateTime good = fromDayNumber(DayNumberOfSeconds(GoodTime));
  const QDate d = good.date();
  const QTime t = good.time();
  bool repaired = false;
  // Only an implausible field is overwritten, and a repair of any one field marks the whole stamp
  // as repaired.
  auto fix = [&](std::size_t i, bool implausible, int replacement) {
    if (!implausible) return;
    TBs[i] = FitByte(replacement);
    repaired = true;
  };
  // With currentYear 2024 the year byte must be 8 to 24.
  fix(1, TBs[1] < 8 || TBs[1] > currentYear - 2000, d.year() - 2000);
  fix(2, TBs[2] == 0 || TBs[2] > 12, d.month());
  fix(3, TBs[3] == 0 || TBs[3] > 31, d.day());
  fix(4, TBs[4] > 23, t.hour());
  fix(5, TBs[5] > 59, t.minute());
  fix(6, TBs[6] > 59, t.second());
  if (!repaired) return;
  TBs[6] = std::uint8_t(TBs[6] + 1);  // at most 60: the date arithmetic carries it
  ++counts.TimeRepairCount;
}

}  // namespace zurozi
