#pragma once
// What the data-path benchmarks share: a baseline timed beside the program's
// work in the same iteration, and the baseline of writing a file.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The baseline of writing: the same bytes in one write to a new file, with
// the same sync as the program's save and export (fdatasync).
inline bool WriteOnce(const QString& path, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  ::unlink(native.constData());
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// The figures a goal is judged by, as the label: name=value in plain
// decimals. Counters print with SI prefixes, so that a figure below 0.01
// shows as, say, "9.4m" for 0.0094.
inline void PlainLabel(benchmark::State& state, std::initializer_list<std::pair<const char*, double>> figures) {
  std::string label;
  for (const auto& [name, value] : figures) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s=%.4g", label.empty() ? "" : " ", name, value);
    label += text;
  }
  state.SetLabel(label);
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
    PlainLabel(state, {{"ratio", best / bestBaseline}, {"goal_ratio", goal}});
  }
};

}  // namespace bench
