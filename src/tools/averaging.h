#pragma once
// Averaging and interval increase of a series. N is the number of the
// series' sample steps in the chosen period (whole part).
#include "core/datalog.h"

#include <span>

namespace zurozi {

// The whole part of the chosen period over the series' step; 0 when the
// series' interval has no length.
std::int32_t AveragingFactor(int itemIndex, int seriesCode);

// Running average in place: each reading moves the average 1/N of the way
// towards itself; the first point and the first point after each event box
// keep their own values, and so does the first point after each row in
// `breaks` (a part of the log ends there: logparts.h); box points are
// unchanged. False (nothing changed) when N is below 1.
bool ApplyRunningAverage(LogSeries& series, std::int32_t n, std::span<const std::int32_t> breaks = {});

// One point per block of N readings (dated at the block's last reading, the
// block's mean); event boxes copied whole, dropping the readings gathered
// before them; the readings gathered when a part of the log ends (after a row
// in `breaks`) dropped the same way; leftovers dropped. The walk ends at the
// series' last reading: a closing copy of it is not read. Empty when N is
// below 1.
LogPointArray IncreaseIntervalPoints(const LogSeries& series, std::int32_t n,
                                     std::span<const std::int32_t> breaks = {});
// The same for series s of a channel. A triple's three series are walked
// along its rows: the blocks, the boxes and the end are those of its average,
// so all three get the same points.
LogPointArray IncreaseIntervalPoints(const LogChannel& channel, std::int16_t s, std::int32_t n,
                                     std::span<const std::int32_t> breaks = {});

// The largest N for which the interval increase gives every series of the
// log a point (a block of N readings within one part of the log, or an event
// box); 0 when some series gets none whatever N is.
std::int32_t IncreaseIntervalMostSteps(const DataLog& log);

}  // namespace zurozi
