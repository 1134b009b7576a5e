#include "tools/zerofilter.h"

#include "core/logparts.h"
#include "tools/derivedlog.h"

namespace zurozi {

double ZeroFilterLimit(int itemIndex, int seriesCode) {
  return StepsPerPeriod(ToolItemCode(itemIndex), seriesCode);
}

bool ZeroFilterSeries(LogSeries& series, double n, std::span<const std::int32_t> breaks) {
  LogPointArray& p = series.PointList;
  const std::int32_t count = p.Count();
  if (count < 2 || !(n > 0)) return false;
  const std::int32_t lastButOne = count - 1;
  auto partEndsAfter = [&](std::int32_t k) { return PartEndsAfterRow(breaks, k); };
  float s = 0, e = 0;
  for (std::int32_t k = 1; k <= count - 1; ++k) {
    if (partEndsAfter(k - 1)) {
      s = 0;
      e = 0;
    }
    const float v = p[k].Value;
    if (v == 0) {
      std::int32_t i = 1;
      for (;; ++i) {
        const std::int32_t at = k + i;
        // Past the end (a run from the last-but-one point over a zero last
        // point), at the last-but-one point, at a box or where its part
        // ends: flat with s.
        if (partEndsAfter(at - 1) || at > count || at == lastButOne || IsBoxStart(p[at].Value)) {
          e = s;
          break;
        }
        if (p[at].Value != 0) {
          e = p[at].Value;
          break;
        }
      }
      const std::int32_t runLength = i;
      if (double(runLength) <= n) {
        for (std::int32_t m = 1; m <= runLength; ++m)
          p[k + m - 1].Value = float(double(s) + double(e - s) * m / double(runLength + 1));
      }
      k += runLength - 1;  // the scan goes on at the point that ended the run
    } else if (IsBoxStart(v)) {
      s = 0;
      e = 0;
      k += EventBoxPoints - 1;
    } else {
      s = v;
    }
  }
  return true;
}

}  // namespace zurozi
