#pragma once
// Time stepped through in intervals. Dates are day numbers, and interval
// lengths added up as days drift off the second a reading lies on; so here
// time is counted in whole seconds: the k-th interval end lies exactly k
// lengths after the first date, and a reading belongs to the interval whose
// end it is at or before.
#include <cstdint>

namespace zurozi {

// The whole second of a day number (seconds since the day-number epoch,
// rounded to the nearest second); before the epoch the time of day counts up
// from the whole day, as toDayNumber writes such dates. Dates beyond any
// calendar are held at +-1E13 days, no number at 0.
std::int64_t WholeSecondOf(double day);
// The day number of a whole second, the same double toDayNumber gives for
// that date and time.
double DayOfWholeSecond(std::int64_t second);
// Whole seconds from one date to another.
inline std::int64_t SecondsBetween(double from, double to) { return WholeSecondOf(to) - WholeSecondOf(from); }

// The ends of consecutive intervals of a fixed length counted from a first
// date: first + 1 x length, first + 2 x length, ...
class IntervalEnds {
 public:
  IntervalEnds(double firstDay, std::int64_t lengthSeconds)
      : first_(WholeSecondOf(firstDay)), length_(lengthSeconds > 0 ? lengthSeconds : 1) {}

  std::int64_t Length() const { return length_; }
  std::int64_t End() const { return first_ + k_ * length_; }
  double EndDay() const { return DayOfWholeSecond(End()); }
  // On to the next end.
  void Next() { ++k_; }
  // Whether a date lies at or before the current end (it belongs to this
  // interval or an earlier one).
  bool Holds(double day) const { return WholeSecondOf(day) <= End(); }
  // Whole seconds from the current end to a date (negative before it).
  std::int64_t After(double day) const { return WholeSecondOf(day) - End(); }
  // Passes over the ends of empty intervals: on to the last end before a
  // date that lies after the current end, so that the date, even one on an
  // end, falls in the interval after it (readings in (end - length, end]).
  void SkipEmptyBefore(double day);

 private:
  std::int64_t first_;
  std::int64_t length_;
  std::int64_t k_ = 1;
};

}  // namespace zurozi
