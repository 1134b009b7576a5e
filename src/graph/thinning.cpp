#include "graph/thinning.h"

#include <cmath>

namespace zurozi {

BlockPoints CloseBlock(ThinBlock& b, double closingTime, bool smoothing, bool twoPoints) {
  BlockPoints out;
  if (b.Max.Value < b.Min.Value) {  // no non-zero sample since the last point
    b.Max = b.Min = {closingTime, 0.0f};
    b.SmoothCount = 1;
  }
  if (smoothing) {
    out.First.Value = b.SmoothSum != 0.0 && b.SmoothCount != 0 ? float(b.SmoothSum / b.SmoothCount) : 0.0f;
    out.First.Time = (b.Min.Time + b.Max.Time) / 2.0;
    b.SmoothSum = 0.0;
    b.SmoothCount = 0;
  } else {
    const float range = b.Max.Value - b.Min.Value;
    const double limit = double(b.PrevMax - b.PrevMin) * 1.5;
    if (double(range) > limit) {
      const float dMin = std::fabs(b.Min.Value - b.PrevMin);
      const float dMax = std::fabs(b.Max.Value - b.PrevMax);
      out.First = dMin < dMax ? b.Max : b.Min;
    } else {
      out.First.Value = (b.Min.Value + b.Max.Value) / 2.0f;
      out.First.Time = (b.Min.Time + b.Max.Time) / 2.0;
    }
    b.PrevMax = b.Max.Value;
    b.PrevMin = b.Min.Value;
    if (twoPoints) {
      out.HasSecond = true;
      out.Second = {closingTime, out.First.Value};
    }
  }
  b.ClearExtremes();
  return out;
}

}  // namespace zurozi
