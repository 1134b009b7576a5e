/*
 * Closes thinning blocks: CloseBlock turns a ThinBlock's extremes or smoothing sum into one or two
 * chart points with their cursor stops and resets the block, and SampleTimeNear moves a computed
 * middle or mean onto the time of a real sample by a binary search over the series up to the
 * block's closing sample.
 */
#include "graph/thinning.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace zurozi {
namespace {

bool sameSample(const TimedValue& a, const TimedValue& b) { return a.Time == b.Time && a.Value == b.Value; }

// A sample of the log as a stop; a gap is none.
TimedValue stopAt(const TimedValue& sample) { return sample.Value == NoValue ? TimedValue{0.0, NoValue} : sample; }

}  // namespace

double SampleTimeNear(const LogPointArray& points, std::int32_t closing, double time) {
  const std::span<const LogPoint> items = points.Items();
  // The first `closing` items are points 1 to closing; the count is clamped to the array, and 0
  // leaves `time` as it is.
  const auto end = items.begin() + std::clamp<std::ptrdiff_t>(closing, 0, std::ptrdiff_t(items.size()));
  if (end == items.begin()) return time;
  const auto after = std::lower_bound(items.begin(), end, time,
                                      [](const LogPoint& p, double t) { return p.Time < t; });
  if (after == items.begin()) return after->Time;
  const auto before = after - 1;
  // A tie goes to the earlier sample: samples at 1.0 and 3.0 with time 2.0 give 1.0.
  if (after == end || time - before->Time <= after->Time - time) return before->Time;
  return after->Time;
}

BlockPoints CloseBlock(ThinBlock& b, TimedValue closing, bool smoothing, bool twoPoints,
                       const BlockSamples& samples) {
  BlockPoints out;
  bool firstIsSample = false;
  // The extremes still hold their start values only when no sample was taken; the block becomes a
  // zero at the closing time, and SmoothCount 1 gives a mean of 0.
  if (b.Max.Value < b.Min.Value) {  // no non-zero sample since the last point
    b.Max = b.Min = {closing.Time, 0.0f};
    b.SmoothCount = 1;
  }
  if (smoothing) {
    out.First.Value = b.SmoothSum != 0.0 && b.SmoothCount != 0 ? float(b.SmoothSum / b.SmoothCount) : 0.0f;
    out.First.Time = (b.Min.Time + b.Max.Time) / 2.0;
    if (samples.Points) out.First.Time = SampleTimeNear(*samples.Points, samples.Closing, out.First.Time);
    out.FirstStop = stopAt(closing);
    b.SmoothSum = 0.0;
    b.SmoothCount = 0;
  } else {
    const float range = b.Max.Value - b.Min.Value;
    // Example: previous block 1 to 3 (limit 3), this one 1.5 to 6 (range 4.5): the maximum moved
    // 3, the minimum 0.5, so the maximum is drawn. The first block has limit 0, so any non-zero
    // range picks an extreme.
    const double limit = double(b.PrevMax - b.PrevMin) * 1.5;
    if (double(range) > limit) {
      const float dMin = std::fabs(b.Min.Value - b.PrevMin);
      const float dMax = std::fabs(b.Max.Value - b.PrevMax);
      out.First = dMin < dMax ? b.Max : b.Min;
      firstIsSample = true;
    } else {
      out.First.Value = (b.Min.Value + b.Max.Value) / 2.0f;
      out.First.Time = (b.Min.Time + b.Max.Time) / 2.0;
      // One sample for both extremes (a flat block), or an empty block
      // closed by a zero sample.
      firstIsSample = sameSample(b.Min, b.Max) && (b.Max.Value != 0.0f || closing.Value == 0.0f);
      if (!firstIsSample && samples.Points)
        out.First.Time = SampleTimeNear(*samples.Points, samples.Closing, out.First.Time);
    }
    if (firstIsSample) out.FirstStop = out.First;
    b.PrevMax = b.Max.Value;
    b.PrevMin = b.Min.Value;
    if (twoPoints) {
      out.HasSecond = true;
      out.Second = closing;
      if (!(firstIsSample && sameSample(out.First, closing))) out.SecondStop = stopAt(closing);
    }
  }
  b.ClearExtremes();
  return out;
}

}  // namespace zurozi
