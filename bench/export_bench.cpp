// Delimited export of 1,000,000 rows, against one write of the same bytes
// with the same sync, timed in the same run: goal within 1.5 x (ratio).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

#include "core/datalog.h"
#include "paired_timing.h"
#include "table/delimitedexport.h"

namespace {

using namespace zurozi;

DataLog& benchLog(bool triple) {
  static DataLog single, flow;
  DataLog& log = triple ? flow : single;
  if (log.PaneCount() != 0) return log;
  constexpr std::int32_t n = 1000001;  // the last point is not written
  log.LogTitle = QStringLiteral("Benchmark");
  log.LogSubtitle = QStringLiteral("From: Jan 05 2010 8:30 To Jan 05 2012 8:30");
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  LogChannel& ch = log.Panes[1].Channels[1];
  ch.Title = QStringLiteral("Flow (USG/min)");
  ch.MeasureCode = triple ? 4 : 1;
  ch.UnitCode = triple ? 9 : 0;
  ch.SetSeriesCount(triple ? 3 : 1);
  for (std::int16_t s = 1; s <= ch.SeriesCount(); ++s) {
    LogSeries& series = ch.Series[s];
    series.Name = QStringLiteral("S%1").arg(s);
    series.SeriesKind = triple ? 3 : 1;
    series.IntervalCode = 5;
    series.SetPointCount(n);
    for (std::int32_t i = 1; i <= n; ++i)
      series.PointList[i] = {40000.0 + i / 1440.0, float(i % 1000) * 0.125f + float(s)};
  }
  return log;
}

using bench::Clock;
using bench::Seconds;

// Each iteration times the baseline (one write of the same bytes with the
// same sync) and the export back to back. Goal: within 1.5 x.
void BM_ExportMillionRows(benchmark::State& state) {
  const bool triple = state.range(0) != 0;
  const DataLog& log = benchLog(triple);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.txt"));
  const QString plain = dir.filePath(QStringLiteral("plain.txt"));
  QByteArray bytes;
  AppendDelimitedExport(bytes, log, 1, 1, triple ? 2 : 1, ',');
  bench::Paired pair;
  double bestFormat = 1e300;
  for (auto _ : state) {
    // The text alone, chunk by chunk into one reused buffer: what the export
    // adds to the write.
    QByteArray text;
    text.reserve(1 << 21);
    const auto f0 = Clock::now();
    AppendDelimitedExport(text, log, 1, 1, triple ? 2 : 1, ',', [](QByteArray& b) {
      b.resize(0);
      return true;
    });
    bestFormat = std::min(bestFormat, Seconds(f0, Clock::now()));
    const auto t0 = Clock::now();
    if (!bench::WriteOnce(plain, bytes)) state.SkipWithError("plain write failed");
    const auto t1 = Clock::now();
    const int e = WriteDelimitedExport(path, log, 1, 1, triple ? 2 : 1, ',');
    const auto t2 = Clock::now();
    if (e) state.SkipWithError("export failed");
    pair.add(Seconds(t1, t2), Seconds(t0, t1));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  pair.report(state, 1.5);
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  state.counters["text_ms"] = bestFormat * 1000;
}
BENCHMARK(BM_ExportMillionRows)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"triple"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
