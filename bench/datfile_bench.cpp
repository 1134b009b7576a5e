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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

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

// The baseline of writing: the same bytes in one write to a new file, with
// the same sync as the program's save (fdatasync).
bool WriteOnce(const QString& path, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  ::unlink(native.constData());
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Each iteration times the baseline and the program's work back to back, so
// that both meet the same load of a busy machine; the ratio is taken of the
// best of each.
struct Paired {
  double best = 1e300, bestBaseline = 1e300;
  void add(double subject, double baseline) {
    best = std::min(best, subject);
    bestBaseline = std::min(bestBaseline, baseline);
  }
  void report(benchmark::State& state, double goal) const {
    state.counters["ratio"] = best / bestBaseline;
    state.counters["goal_ratio"] = goal;
    state.counters["baseline_ms"] = bestBaseline * 1000;
    state.counters["best_ms"] = best * 1000;
  }
};

// Reading the file, against counting its line ends in memory: goal at least
// 1 GB/s and within 5 x the count.
void BM_ReadDat(benchmark::State& state) {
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
    const DatReadResult r = ReadDatFile(f.path, log);
    const auto t2 = Clock::now();
    if (r.Error != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(log.Panes[3].Channels[1].Series[1].PointList[kPoints].Value);
    pair.add(Seconds(t1, t2), Seconds(t0, t1));
    state.SetIterationTime(Seconds(t1, t2));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  pair.report(state, 5.0);
  state.counters["best_GB_per_s"] = double(f.bytes) / pair.best / 1e9;
  state.counters["file_MB"] = double(f.bytes) / 1e6;
  state.counters["model_MB"] = 3.0 * kPoints * sizeof(LogPoint) / 1e6;
}
BENCHMARK(BM_ReadDat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same from bytes in memory, against the count over the same buffer.
void BM_ReadDatBytes(benchmark::State& state) {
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
    const DatReadResult r = ReadDatBytes(bytes, log);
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
    if (!WriteOnce(plain, bytes)) state.SkipWithError("plain write failed");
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
