// Zoomed redraw and one scroll step of the chart window on a log of 1,000,000
// points (one a minute), zoomed to a quarter of its width: the view's stretch
// of 250,000 points is visited once per redraw and thinned to ~300 points.
// And the way back: zoom-out to the full view, goal under 15 ms.
#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/datalog.h"
#include "core/settings.h"
#include "graph/ui/dldata.h"
#include "graph/zoomview.h"
#include "platform/chartcontrol.h"

namespace zurozi {
namespace {

constexpr std::int32_t kPoints = 1'000'000;
constexpr double kDay0 = 40000.0;

void FillBigLog(DataLog& log) {
  log.LogTitle = QStringLiteral("Bench");
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  LogChannel& ch = log.Panes[1].Channels[1];
  ch.Title = QStringLiteral("Flow (cfs)");
  ch.MeasureCode = 4;
  ch.SetSeriesCount(1);
  LogSeries& s = ch.Series[1];
  s.Name = QStringLiteral("Flow");
  s.SeriesKind = 1;
  s.SetPointCount(kPoints);
  for (std::int32_t k = 1; k <= kPoints; ++k)
    s.PointList[k] = {kDay0 + k / 1440.0, 2.0f + float((std::int64_t(k) * 7919) % 1000) / 250.0f};
}

// One chart window over the big log, built and zoomed to level 1.
struct ZoomedWindow {
  DLdata* w = nullptr;
  ZoomedWindow() {
    CurrentSettings().GraphSmoothing = false;
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    FillBigLog(DataLogs()[slot]);
    w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    w->setWindowTitle(QStringLiteral("Bench.Dat"));
    w->resize(1200, 700);
    w->tmr_BuildGraph_Timer();
    w->dlgraph()->setCursorPoint(w->dlgraph()->subsetPoints(0) / 2);
    w->ZoomIn();
  }
  ~ZoomedWindow() {
    w->SilentClose = true;
    delete w;
  }
};

// The window lives from its first use until CloseWindow(), which main()
// calls while the application still stands: a window must not outlive it.
std::unique_ptr<ZoomedWindow>& WindowSlot() {
  static std::unique_ptr<ZoomedWindow> z;
  return z;
}

ZoomedWindow& Window() {
  std::unique_ptr<ZoomedWindow>& z = WindowSlot();
  if (!z) z = std::make_unique<ZoomedWindow>();
  return *z;
}

void CloseWindow() { WindowSlot().reset(); }

void BM_ZoomedViewLoad(benchmark::State& state) {
  static DataLog log;
  if (log.PaneCount() == 0) FillBigLog(log);
  ZoomRequest rq;
  for (auto& row : rq.SubsetOf) row.fill(-1);
  rq.SubsetOf[1][1] = 0;
  rq.SubsetCount = 1;
  const double span = double(kPoints) / 1440.0;
  rq.Low = kDay0 + span * 0.375;
  rq.High = kDay0 + span * 0.625;
  ZoomedView v;
  for (auto _ : state) {
    LoadZoomedView(log, rq, v);
    benchmark::DoNotOptimize(v.Points[0].data());
  }
  state.counters["chart_points"] = double(v.Points[0].size());
  state.counters["stretch"] = double(v.Stretch.Last - v.Stretch.First + 1);
}
BENCHMARK(BM_ZoomedViewLoad)->Unit(benchmark::kMillisecond);

void BM_ZoomedRedraw(benchmark::State& state) {
  DLdata* w = Window().w;
  for (auto _ : state) benchmark::DoNotOptimize(w->DoZoom());
  state.counters["zoom"] = w->Zoom;
  state.counters["chart_points"] = w->dlgraph()->subsetPoints(0);
}
BENCHMARK(BM_ZoomedRedraw)->Unit(benchmark::kMillisecond);

// One arrow click on the scroll bar: a fifth of the view, back and forth.
void BM_ScrollStep(benchmark::State& state) {
  DLdata* w = Window().w;
  QScrollBar* bar = w->HScroll1();
  int direction = 1;
  for (auto _ : state) {
    if (bar->value() + bar->singleStep() > bar->maximum() || bar->value() - bar->singleStep() < 0) direction = -direction;
    bar->setValue(bar->value() + direction * bar->singleStep());
  }
  state.counters["small_change"] = bar->singleStep();
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

// Zoom-out from a zoomed view back to the full view, until the full view is
// built and painted. Its baseline is the goal itself, 15 ms: ratio = median
// time / 15 ms, goal below 1.
void BM_ZoomOutToFullView(benchmark::State& state) {
  constexpr double kGoalMs = 15.0;
  DLdata* w = Window().w;
  ChartControl* g = w->dlgraph();
  auto settle = [&] {
    while (w->tmr_BuildGraph()->isActive())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  };
  settle();
  std::vector<double> times;
  for (auto _ : state) {
    if (w->Zoom == 0) {
      g->setCursorPoint(g->subsetPoints(0) / 2);
      w->ZoomIn();
    }
    const auto t0 = std::chrono::steady_clock::now();
    w->ZoomOut();
    settle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  // The median: a busy machine's stalls fall on a few iterations only.
  std::sort(times.begin(), times.end());
  const double medianMs = times.empty() ? 0 : times[times.size() / 2] * 1000;
  state.counters["median_ms"] = medianMs;
  state.counters["ratio"] = medianMs / kGoalMs;
  state.counters["goal_ms"] = kGoalMs;
  state.counters["chart_points"] = g->subsetPoints(0);
  g->setCursorPoint(g->subsetPoints(0) / 2);
  w->ZoomIn();  // back to the zoomed view the other benchmarks expect
}
BENCHMARK(BM_ZoomOutToFullView)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zurozi

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zurozi::CloseWindow();
  return 0;
}
