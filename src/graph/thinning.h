#pragma once
// Thinning a long series into chart points: each point stands for a block of
// samples. Without smoothing the point is the block's extreme that moved
// further from the previous block's, when the block's range exceeds 1.5 times
// the previous range, else the middle of the block; with smoothing it is the
// mean of the block's non-zero samples. Zero samples take no part in the
// extremes or the mean. When two points are drawn per block (smoothing off,
// more than one sample per block), the second is the sample that closed the
// block, with its own value.
//
// The data cursor stops only on samples of the log: each chart point carries
// the sample the cursor shows there (its stop), or none. An extreme, the
// closing sample and a point of a one-sample block are their own stops; the
// middle of a block stops nowhere (its closing sample follows as the second
// point); a smoothed mean stops at the block's closing sample.
//
// A chart point is drawn only where the log holds a reading: a middle or a
// mean, which falls between the block's extremes, stands at the time of the
// block's sample nearest to it. A block whose samples lie on both sides of a
// stretch without readings (a merged log, a logger that was away) so puts no
// point inside that stretch.
#include <cstdint>

#include "core/datalog.h"

namespace zurozi {

inline constexpr float BlockValueLimit = 3.402823E+37f;

struct TimedValue {
  double Time = 0.0;
  float Value = 0.0f;
};

struct ThinBlock {
  TimedValue Max{0.0, -BlockValueLimit};
  TimedValue Min{0.0, BlockValueLimit};
  float PrevMax = 0.0f;  // Max and Min values of the previous block
  float PrevMin = 0.0f;
  double SmoothSum = 0.0;
  std::int32_t SmoothCount = 0;

  // A non-zero sample joins the block's extremes.
  void Take(double t, float v) {
    if (v > Max.Value) Max = {t, v};
    if (v < Min.Value) Min = {t, v};
  }
  // Start values for the extremes (their times stay).
  void ClearExtremes() {
    Max.Value = -BlockValueLimit;
    Min.Value = BlockValueLimit;
  }
};

struct BlockPoints {
  TimedValue First;
  TimedValue FirstStop{0.0, NoValue};  // NoValue: no stop
  TimedValue Second;
  TimedValue SecondStop{0.0, NoValue};
  bool HasSecond = false;
};

// The samples of the series a block belongs to, up to its closing sample
// (1-based index): where a middle or a mean finds its sample.
struct BlockSamples {
  const LogPointArray* Points = nullptr;
  std::int32_t Closing = 0;
};

// The time of the sample of points 1..closing nearest `time` (the earlier of
// two as near); `time` itself when there is none. The dates are in order.
double SampleTimeNear(const LogPointArray& points, std::int32_t closing, double time);

// Closes the block at its last sample `closing`: returns its chart point(s)
// with their stops, moves the extremes into PrevMax/PrevMin (smoothing off)
// or clears the smoothing sum (on), and restores the extremes' start values.
// twoPoints asks for the second point (smoothing off only). With `samples`,
// a middle or a mean stands at the time of the sample nearest to it.
BlockPoints CloseBlock(ThinBlock& block, TimedValue closing, bool smoothing, bool twoPoints,
                       const BlockSamples& samples = {});

// Samples per thinned point for a series of n samples: n \ 300 + 1.
inline std::int32_t ThinStepFor(std::int32_t n) { return (n < 0 ? 0 : n) / 300 + 1; }

}  // namespace zurozi
