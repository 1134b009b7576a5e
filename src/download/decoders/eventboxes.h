#pragma once
// Writing event boxes into a series being decoded (the layout and the class
// convention of a box: graph/eventbox.h).
#include "core/datalog.h"

#include <cstdint>

namespace zurozi {

// Appends one event box after point runningPointCount of points: the count
// grows by nine and the list is sized to it. d1/d2 are the start and end of
// the gap (day numbers); before, bottom, top and after are the values of
// points 2, 4-5, 3-6 and 7.
void DrawPObox(LogPointArray& points, std::int32_t& runningPointCount, double d1, double d2, float before,
               float bottom, float top, float after);

// Writes point index (1-based) of points, growing the list to index when it
// is shorter (a list is never shrunk here).
void PutPoint(LogPointArray& points, std::int32_t index, LogPoint point);

// Gives every box among points 1..count the top value `top` (its points 3 and
// 6), scanning for the NoValue that opens a box and stepping past each box.
void SetBoxTops(LogPointArray& points, std::int32_t count, float top);

}  // namespace zurozi
