#include "tools/averaging.h"

#include "core/logparts.h"
#include "tools/derivedlog.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace zurozi {

std::int32_t AveragingFactor(int itemIndex, int seriesCode) {
  return std::int32_t(StepsPerPeriod(ToolItemCode(itemIndex), seriesCode));
}

bool ApplyRunningAverage(LogSeries& series, std::int32_t n, std::span<const std::int32_t> breaks) {
  LogPointArray& p = series.PointList;
  const std::int32_t count = p.Count();
  if (n < 1) return false;
  if (count < 1) return true;
  double a = p[1].Value;
  for (std::int32_t i = 1; i <= count; ++i) {
    // No average reaches across a stretch that did not come.
    if (PartEndsAfterRow(breaks, i - 1)) a = p[i].Value;
    if (IsBoxStart(p[i].Value)) {
      i += EventBoxPoints - 1;  // the loop's own step goes on after the box
      if (i + 1 <= count) a = p[i + 1].Value;
      continue;
    }
    a = a + (double(p[i].Value) - a) / double(n);
    p[i].Value = float(a);
  }
  return true;
}

namespace {

// The block points of `series`, walked along `rows` over its first `count`
// points (at most as many as both series hold): the boxes and the last reading
// are those of `rows`.
LogPointArray blockPoints(const LogSeries& series, const LogSeries& rows, std::int32_t n, std::int32_t count,
                          std::span<const std::int32_t> breaks) {
  const LogPointArray& p = series.PointList;
  const LogPointArray& r = rows.PointList;
  const std::int32_t last = std::min(LastReadingIndex(rows), count);
  std::vector<LogPoint> out;
  if (n >= 1) {
    float sum = 0;
    std::int32_t c = 0;
    for (std::int32_t i = 1; i <= last;) {
      // No block reaches across a stretch that did not come.
      if (PartEndsAfterRow(breaks, i - 1)) {
        sum = 0;
        c = 0;
      }
      if (IsBoxStart(r[i].Value)) {
        if (!BoxFits(i, count)) break;  // a cut box is never copied
        for (std::int32_t k = i; k < i + EventBoxPoints; ++k) out.push_back(p[k]);
        i += EventBoxPoints;
        sum = 0;
        c = 0;
        continue;
      }
      sum += p[i].Value;
      if (++c == n) {
        out.push_back({p[i].Time, sum / float(c)});
        sum = 0;
        c = 0;
      }
      ++i;
    }
  }
  LogPointArray result;
  result.Resize(std::int32_t(out.size()));
  for (std::size_t k = 0; k < out.size(); ++k) result[std::int32_t(k + 1)] = out[k];
  return result;
}

// The largest N for which blockPoints gives a point along `rows` over its
// first `count` points: any N once a whole box is met (it is copied), else
// the most readings within one part before the walk ends, at the last
// reading or at a cut box.
std::int32_t mostSteps(const LogSeries& rows, std::int32_t count, std::span<const std::int32_t> breaks) {
  const LogPointArray& r = rows.PointList;
  const std::int32_t last = std::min(LastReadingIndex(rows), count);
  std::int32_t most = 0, run = 0;
  for (std::int32_t i = 1; i <= last; ++i) {
    if (PartEndsAfterRow(breaks, i - 1)) run = 0;
    if (IsBoxStart(r[i].Value)) return BoxFits(i, count) ? std::numeric_limits<std::int32_t>::max() : most;
    most = std::max(most, ++run);
  }
  return most;
}

}  // namespace

LogPointArray IncreaseIntervalPoints(const LogSeries& series, std::int32_t n, std::span<const std::int32_t> breaks) {
  return blockPoints(series, series, n, series.PointCount(), breaks);
}

LogPointArray IncreaseIntervalPoints(const LogChannel& channel, std::int16_t s, std::int32_t n,
                                     std::span<const std::int32_t> breaks) {
  const LogSeries* series = channel.Series.Find(s);
  if (!series) return {};
  if (!IsTriple(channel) || s > TripleSeriesCount)
    return blockPoints(*series, *series, n, series->PointCount(), breaks);
  return blockPoints(*series, *TripleRowSeries(channel), n, TripleRowCount(channel), breaks);
}

std::int32_t IncreaseIntervalMostSteps(const DataLog& log) {
  std::int32_t most = std::numeric_limits<std::int32_t>::max();
  for (const LogPane& pane : log.Panes)
    for (const LogChannel& channel : pane.Channels) {
      const bool triple = IsTriple(channel);
      for (std::int16_t s = 1; s <= channel.SeriesCount(); ++s) {
        const LogSeries& series = channel.Series[s];
        const std::vector<std::int32_t> breaks = SeriesPartBreaks(channel, s, log.PartEnds);
        most = std::min(most, triple && s <= TripleSeriesCount
                                  ? mostSteps(*TripleRowSeries(channel), TripleRowCount(channel), breaks)
                                  : mostSteps(series, series.PointCount(), breaks));
      }
    }
  return most;
}

}  // namespace zurozi
