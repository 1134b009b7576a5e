#pragma once
// A log whose readings came in parts: a transfer that was cut short in the
// older part of a wrapped memory keeps what came of the older part and the
// whole newer part, and the stretch of the run between them never came. The
// log says so in its subtitle, which names every part's first and last
// reading ("From: A To B, C To D"), so the .Dat file carries it unchanged and
// so does every print and export. The chart draws no line across the stretch
// between two parts; the readings themselves are only the ones that came.
#include "core/datalog.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace zurozi {

// The subtitle of a log whose points 1..last are dated by `points`: "From: "
// first " To " last as LogRangeSubtitle gives it, or, with breaks, each
// part's first and last date joined by ", ". A break k ends a part after
// point k; breaks must ascend, and those outside 1..last-1 are passed over.
QString LogPartsSubtitle(const LogPointArray& points, std::int32_t last, std::span<const std::int32_t> breaks);

// The breaks the subtitle of `log` names, as points of series 1 of pane 1
// (every series of a decoded log shares its point numbers): for each part's
// last date and the next part's first date, the two successive points dated
// in those minutes (within a second, as a .Dat file keeps whole seconds), the
// longest step when there are several. Empty for a subtitle of one range or
// none; a part boundary that no two points match gives no break.
std::vector<std::int32_t> LogPartBreaks(const DataLog& log);

}  // namespace zurozi
