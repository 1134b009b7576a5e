// Delimited export of 1,000,000 rows: goal under 2 s on one core.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/datalog.h"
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

void BM_ExportMillionRows(benchmark::State& state) {
  const bool triple = state.range(0) != 0;
  const DataLog& log = benchLog(triple);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.txt"));
  for (auto _ : state) {
    const int e = WriteDelimitedExport(path, log, 1, 1, triple ? 2 : 1, ',');
    if (e) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ExportMillionRows)->Arg(0)->Arg(1)->ArgNames({"triple"})->Unit(benchmark::kMillisecond);

}  // namespace
