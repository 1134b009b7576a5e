#pragma once
// The formatted minimum/average/maximum graph: one point per formatting
// interval (1, 4, 8, 12 or 24 hours) in each of three series - the smallest
// reading with its time, the mean at the interval's end, the largest reading
// with its time - with the series' event boxes carried over whole.
#include "core/datalog.h"

#include <functional>
#include <span>

namespace zurozi {

inline constexpr const char* FormatRefusalTitle = "Invalid graph type";
inline constexpr const char* FormatRefusalText =
    "The Interval of the plot selected is too large to generate a formatted graph. A Formatted graph can "
    "only be built from a plot with an interval of 30 minutes or less";
inline constexpr const char* GapQuestionTitle = "Time Gap Detected";
// The question's text (two carriage returns inside).
QString GapQuestionText();

// Series of 4, 8, 12 or 24 hours cannot be formatted.
constexpr bool FormatRefused(int seriesCode) { return seriesCode > 10 && seriesCode < 15; }

struct FormattedSeries {
  LogPointArray Min, Ave, Max;  // equal counts; each ends with a copy of its last point
  bool Empty() const { return Min.Count() == 0; }
};

// Formats `src` in intervals of item `itemIndex` (0..4, codes 10..14). The gap
// question is asked at most once (true: Yes, readings missing in a gap count
// as zero). Interval k ends k lengths after the first reading and holds the
// readings in (end - length, end]; the last one is written only when it ends
// within one sample step after the last reading. An interval with no reading
// gets no point, and the point before such intervals is dated at the last end
// before the next reading; a box that runs past the end of the series ends
// the scan. Empty when not one interval point could
// be written (the command then leaves no log).
//
// Where a part of the log ends (after a row in `breaks`: logparts.h) the
// interval ends too, at the part's last reading, which dates its mean; the
// next interval holds the readings after the stretch that did not come up to
// its own end. No point is formed from readings on both sides of the stretch,
// and neither such interval takes the zero-filled mean or asks the gap
// question: the readings that never came are no zeros.
FormattedSeries FormatSeries(const LogSeries& src, int itemIndex, const std::function<bool()>& gapQuestion,
                             std::span<const std::int32_t> breaks = {});

}  // namespace zurozi
