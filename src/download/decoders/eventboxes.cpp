/*
 * Writes samples and nine-point power-off boxes into 1-based point lists, growing them as needed,
 * and later sets the tops of boxes already written.
 */
#include "download/decoders/eventboxes.h"

#include "graph/eventbox.h"

namespace zurozi {

void PutPoint(LogPointArray& points, std::int32_t index, LogPoint point) {
  if (index < 1) return;
  if (index > points.Count()) points.Resize(index);
  points[index] = point;
}

void DrawPObox(LogPointArray& points, std::int32_t& runningPointCount, double d1, double d2, float before,
               float bottom, float top, float after) {
  const std::int32_t first = runningPointCount + 1;
  runningPointCount += EventBoxSamples;
  if (runningPointCount > points.Count()) points.Resize(runningPointCount);
  // The NoValue points at both ends break the line around the box, while points 3 to 6 trace its
  // rectangle from d1 to d2.
  const LogPoint box[EventBoxSamples] = {
      {d1, NoValue}, {d1, before}, {d1, top},   {d1, bottom},  {d2, bottom},
      {d2, top},     {d2, after},  {d2, NoValue}, {d2, NoValue},
  };
  for (int k = 0; k < EventBoxSamples; ++k) points[first + k] = box[k];
}

void SetBoxTops(LogPointArray& points, std::int32_t count, float top) {
  if (count > points.Count()) count = points.Count();
  // A NoValue point is taken as the start of a box. The bound count - 5 keeps k + 5 in range, and
  // the jump plus ++k resumes at the point right after the box's nine.
  for (std::int32_t k = 1; k <= count - 5; ++k) {
    if (points[k].Value != NoValue) continue;
    points[k + 2].Value = top;
    points[k + 5].Value = top;
    k += EventBoxSamples - 1;
  }
}

}  // namespace zurozi
