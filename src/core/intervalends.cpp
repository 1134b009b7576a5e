/*
 * Converts day numbers to whole-second counts and back, counting the time of day forward from the
 * day's start even before the epoch. It also holds IntervalEnds::SkipEmptyBefore, which steps k_
 * by whole multiples of length_.
 */
#include "core/intervalends.h"

#include <cmath>

namespace zurozi {

namespace {
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr double kFarthestDay = 1e13;  // keeps every second count well inside 64 bits
}  // namespace

std::int64_t WholeSecondOf(double day) {
  if (std::isnan(day)) return 0;
  if (std::fabs(day) > kFarthestDay) day = std::copysign(kFarthestDay, day);
  const double whole = std::trunc(day);
  const double timeOfDay = std::fabs(day - whole);
  // For example, -1.25 gives -86400 + 21600 = -64800. DayOfWholeSecond(-64800) floors that to day
  // -1 with rest 21600, which gives -1.25 back.
  return std::int64_t(whole) * kSecondsPerDay + std::int64_t(std::llround(timeOfDay * double(kSecondsPerDay)));
}

double DayOfWholeSecond(std::int64_t second) {
  std::int64_t whole = second / kSecondsPerDay;
  std::int64_t rest = second % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --whole;
  }
  const double timeOfDay = double(rest) / double(kSecondsPerDay);
  return whole >= 0 ? double(whole) + timeOfDay : double(whole) - timeOfDay;
}

void IntervalEnds::SkipEmptyBefore(double day) {
  const std::int64_t after = After(day);
  // For After 25 and length_ 10, k_ grows by (25 - 1) / 10 = 2.
  if (after > length_) k_ += (after - 1) / length_;
}

}  // namespace zurozi
