// Delimited export of 1,000,000 rows, against one write of the same bytes
// with the same sync, timed in the same run: goal within 1.5 x (ratio).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The baseline: the same bytes in one write to a new file, with the same
// sync as the export's (fdatasync).
bool WriteOnce(const QString& path, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  ::unlink(native.constData());
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Each iteration times the baseline and the export back to back, so that
// both meet the same load of a busy machine; the ratio is taken of the best
// of each. Goal: within 1.5 x.
void BM_ExportMillionRows(benchmark::State& state) {
  const bool triple = state.range(0) != 0;
  const DataLog& log = benchLog(triple);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.txt"));
  const QString plain = dir.filePath(QStringLiteral("plain.txt"));
  QByteArray bytes;
  AppendDelimitedExport(bytes, log, 1, 1, triple ? 2 : 1, ',');
  double best = 1e300, bestBaseline = 1e300, bestFormat = 1e300;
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
    if (!WriteOnce(plain, bytes)) state.SkipWithError("plain write failed");
    const auto t1 = Clock::now();
    const int e = WriteDelimitedExport(path, log, 1, 1, triple ? 2 : 1, ',');
    const auto t2 = Clock::now();
    if (e) state.SkipWithError("export failed");
    best = std::min(best, Seconds(t1, t2));
    bestBaseline = std::min(bestBaseline, Seconds(t0, t1));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  state.counters["ratio"] = best / bestBaseline;
  state.counters["goal_ratio"] = 1.5;
  state.counters["baseline_ms"] = bestBaseline * 1000;
  state.counters["best_ms"] = best * 1000;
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
