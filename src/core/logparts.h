#pragma once
// A log whose readings came in parts: a transfer that was cut short in the
// older part of a wrapped memory keeps what came of the older part and the
// whole newer part, and the stretch of the run between them never came. The
// log says so in its subtitle, after the range of its readings: ", gap after "
// and the date of a part's last reading ("From: A To B, gap after C"), so the
// .Dat file carries it unchanged and so does every print and export. The
// chart draws no line across the stretch after a part; the readings
// themselves are only the ones that came.
#include "core/datalog.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace zurozi {

// The subtitle of a log whose points 1..last are dated by `points`: "From: "
// first " To " last as LogRangeSubtitle gives it, then ", gap after " and the
// date of point k for each break k (a part ends after point k). Breaks must
// ascend; those outside 1..last-1 are passed over.
QString LogPartsSubtitle(const LogPointArray& points, std::int32_t last, std::span<const std::int32_t> breaks);

// The breaks the subtitle of `log` names, as points of series 1 of pane 1
// (every series of a decoded log shares its point numbers): for each date
// after "gap after", the point dated in that minute (within a second, as a
// .Dat file keeps whole seconds) from which the step to the next point is
// the longest. Empty for a subtitle that names none; a date that no point
// but the last matches gives no break.
std::vector<std::int32_t> LogPartBreaks(const DataLog& log);

}  // namespace zurozi
