// Halving search for a time over a series of 1,000,000 points.
#include "core/datalog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace zurozi;

// Sets both the series length and the span of the query times.
constexpr std::int32_t kPoints = 1000000;

const DataLogList& MillionPointLog() {
  // Built once on the first call and shared by later runs, so building a million points is never
  // timed; panes, channels, series and points are all indexed from 1.
  static const DataLogList list = [] {
    DataLogList l;
    const std::int16_t slot = l.TakeSlot().Slot;
    l.MarkInUse(slot);
    DataLog& log = l[slot];
    log.SetPaneCount(1);
    log.Panes[1].SetChannelCount(1);
    log.Panes[1].Channels[1].SetSeriesCount(1);
    LogSeries& s = log.Panes[1].Channels[1].Series[1];
    s.SetPointCount(kPoints);
    // Times are in days, so a minute is 60/86400 of a day; point i lies at 40000 + (i-1)/1440, the
    // last near 40694.44.
    const double start = 40000.0, step = 60.0 / 86400.0;  // one point a minute
    for (std::int32_t i = 1; i <= kPoints; ++i) s.PointList[i] = {start + (i - 1) * step, float(i)};
    return l;
  }();
  return list;
}

std::vector<double> QueryTimes() {
  // A fixed seed gives the same 4096 query times on every run.
  std::mt19937 gen(7);
  // The range runs one day past each end of the series, so some queries fall before the first
  // point or after the last.
  std::uniform_real_distribution<double> pick(40000.0 - 1, 40000.0 + kPoints * 60.0 / 86400.0 + 1);
  std::vector<double> times(4096);
  for (double& t : times) t = pick(gen);
  return times;
}

void BM_FindSampleByTime_MillionPoints(benchmark::State& state) {
  const DataLogList& list = MillionPointLog();
  const std::vector<double> times = QueryTimes();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindSampleByTime(list, 1, 1, times[k]));
    // Cycles through the 4096 times, wrapping to the first.
    k = (k + 1) % times.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindSampleByTime_MillionPoints);

void BM_FillMillionPointSeries(benchmark::State& state) {
  for (auto _ : state) {
    // A new series each iteration, so the timing includes allocating the million points as well as
    // filling them.
    LogSeries s;
    s.SetPointCount(kPoints);
    for (std::int32_t i = 1; i <= kPoints; ++i) s.PointList[i] = {double(i), float(i)};
    benchmark::DoNotOptimize(s.PointList.Items().data());
  }
}
BENCHMARK(BM_FillMillionPointSeries)->Unit(benchmark::kMillisecond);

}  // namespace
