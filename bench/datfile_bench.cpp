// Reading and writing a data-log file of three panes with 1,000,000 points
// each (a logger's level, velocity and temperature). Goal: reading at
// 100 MB/s or more, peak memory no more than three times the decoded model
// (the reader holds the model and one 256 KB read buffer; file_MB and
// model_MB are shown beside the rate).
#include "core/datfile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace zurozi;

constexpr std::int32_t kPoints = 1000000;

DataLog ThreePaneLog() {
  DataLog log;
  log.IntervalText = "1 Minute";
  log.LogTitle = "Quillfin SN 40217 - benchmark";
  log.LogSubtitle = "From: Jan 01 2020 0:00 To Nov 26 2021 10:39";
  log.SensorSerial = 40217;
  log.SetPaneCount(3);
  const char* titles[] = {"Level (ft)", "Velocity (ft/s)", "Temperature (F)"};
  for (std::int16_t p = 1; p <= 3; ++p) {
    LogPane& pane = log.Panes[p];
    pane.SetChannelCount(1);
    LogChannel& ch = pane.Channels[1];
    ch.Title = titles[p - 1];
    ch.SetSeriesCount(1);
    LogSeries& s = ch.Series[1];
    s.Name = "Series";
    s.SeriesKind = 1;
    s.IntervalCode = 5;
    s.SetPointCount(kPoints);
    for (std::int32_t i = 1; i <= kPoints; ++i) {
      const double t = 43831.0 + (i - 1) / 1440.0;  // one point a minute from 2020-01-01
      s.PointList[i] = {t, float(std::round((3 * p + std::sin(i / 500.0)) * 1000) / 1000)};
    }
  }
  return log;
}

struct Fixture {
  QTemporaryDir dir;
  QString path = dir.filePath("bench.Dat");
  DataLog log = ThreePaneLog();
  qint64 bytes = 0;
  Fixture() {
    WriteDatFile(path, log);
    bytes = QFileInfo(path).size();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_ReadDat(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    DataLog log;
    const DatReadResult r = ReadDatFile(f.path, log);
    if (r.Error != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(log.Panes[3].Channels[1].Series[1].PointList[kPoints].Value);
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  state.counters["file_MB"] = double(f.bytes) / 1e6;
  state.counters["model_MB"] = 3.0 * kPoints * sizeof(LogPoint) / 1e6;
}
BENCHMARK(BM_ReadDat)->Unit(benchmark::kMillisecond);

void BM_WriteDat(benchmark::State& state) {
  Fixture& f = Shared();
  const QString out = f.dir.filePath("written.Dat");
  for (auto _ : state)
    if (WriteDatFile(out, f.log) != 0) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_WriteDat)->Unit(benchmark::kMillisecond);

}  // namespace
