// Reading and writing a data-log file of three panes with 1,000,000 points
// each (a logger's level, velocity and temperature), each against a baseline
// timed in the same run, iteration by iteration (the machine may be busy):
// reading against a plain memchr count of the file's line ends (goal: at
// least 1 GB/s and a ratio within 5), saving against one write of the same
// bytes with the same fdatasync (goal: a ratio within 1.5). Peak memory stays
// within three times the decoded model (the reader holds the model and one
// 256 KB read buffer; file_MB and model_MB are shown beside the rate).
#include "core/datfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "paired_timing.h"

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

using bench::Clock;
using bench::Paired;
using bench::Seconds;

// The baseline of reading: a plain count of the line ends with memchr.
std::int64_t CountNewlines(const QByteArray& bytes) {
  std::int64_t n = 0;
  const char* p = bytes.constData();
  const char* const end = p + bytes.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))) != nullptr) {
    ++n;
    ++p;
  }
  return n;
}

// Reading the log with `read`, each time against counting the file's line
// ends in memory: goal within 5 x the count.
template <typename Read>
void ReadPaired(benchmark::State& state, Read read) {
  Fixture& f = Shared();
  QFile file(f.path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  Paired pair;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(CountNewlines(bytes));
    const auto t1 = Clock::now();
    DataLog log;
    const DatReadResult r = read(f, bytes, log);
    const auto t2 = Clock::now();
    if (r.Error != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(log.Panes[3].Channels[1].Series[1].PointList[kPoints].Value);
    pair.add(Seconds(t1, t2), Seconds(t0, t1));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  pair.report(state, 5.0);
  state.counters["best_GB_per_s"] = double(f.bytes) / pair.best / 1e9;
}

// Reading the file: goal at least 1 GB/s.
void BM_ReadDat(benchmark::State& state) {
  ReadPaired(state, [](const Fixture& f, const QByteArray&, DataLog& log) { return ReadDatFile(f.path, log); });
  state.counters["file_MB"] = double(Shared().bytes) / 1e6;
  state.counters["model_MB"] = 3.0 * kPoints * sizeof(LogPoint) / 1e6;
}
BENCHMARK(BM_ReadDat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same from bytes in memory, against the count over the same buffer.
void BM_ReadDatBytes(benchmark::State& state) {
  ReadPaired(state, [](const Fixture&, const QByteArray& bytes, DataLog& log) { return ReadDatBytes(bytes, log); });
}
BENCHMARK(BM_ReadDatBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Saving, against one write of the same bytes with the same sync: goal
// within 1.5 x.
void BM_WriteDat(benchmark::State& state) {
  Fixture& f = Shared();
  const QString out = f.dir.filePath("written.Dat");
  const QString plain = f.dir.filePath("plain.Dat");
  const QByteArray bytes = DatBytes(f.log);
  Paired pair;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!bench::WriteOnce(plain, bytes)) state.SkipWithError("plain write failed");
    const auto t1 = Clock::now();
    if (WriteDatFile(out, f.log) != 0) state.SkipWithError("write failed");
    const auto t2 = Clock::now();
    pair.add(Seconds(t1, t2), Seconds(t0, t1));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  pair.report(state, 1.5);
}
BENCHMARK(BM_WriteDat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
