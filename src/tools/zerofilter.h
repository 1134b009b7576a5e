#pragma once
// The "Zero" filter: runs of exactly-zero values no longer than N points are
// replaced by a straight line (by index) between the reading before the run
// and the point that ends it.
#include "core/datalog.h"

#include <span>

namespace zurozi {

// N = seconds of item `itemIndex`'s code over the series' step (not rounded);
// 0 when the series' interval has no length.
double ZeroFilterLimit(int itemIndex, int seriesCode);

// Filters in place. False (nothing changed) when the series has fewer than two
// points or N is not above 0. Box points and non-zero values never change.
// Where a part of the log ends (after a row in `breaks`: logparts.h) a run
// ends as at an event box, and the next part starts as after one: no line is
// drawn across a stretch that did not come.
bool ZeroFilterSeries(LogSeries& series, double n, std::span<const std::int32_t> breaks = {});

}  // namespace zurozi
