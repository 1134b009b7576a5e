// A memory transfer through the download window against the simulated
// instrument on a pseudo-terminal, its replies paced at 38400 baud. Reports
// the share of the transfer time in which the line carries memory bytes and
// the time the program adds per block beyond what the line needs.
#include "core/taskscheduler.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "sim/memorycases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <chrono>

namespace zurozi {
namespace {

constexpr int kPort = 41;
constexpr int kBaud = 38400;
constexpr int kBitsPerByte = 10;

void BM_TransferAt38400(benchmark::State& state) {
  const int blocks = int(state.range(0));
  sim::SimDevice device;
  qputenv(PortMap::OverrideVariable, QByteArray::number(kPort) + "=" + QByteArray::fromStdString(device.devicePath()));
  test::ModeCase c = test::DO3Case();
  const std::int32_t start = 65536 + 512;
  c.info = sim::DO3InfoReply(2, std::uint32_t(start + blocks * 128), 42, 3);
  sim::MemoryServer server(c.info, c.image);
  device.setResponder(server.responder());
  device.setLineRate(kBaud);

  CommControl port;
  port.setCommPort(kPort);
  DownloadLink& link = CurrentDownloadLink();
  link.Initialize = [&](QString&) {
    port.setSettings("38400,n,8,1");
    return port.PortOpen() ? 0 : port.setPortOpen(true);
  };
  link.shutdown = [&] { return port.setPortOpen(false); };
  link.Comctrl = [&] { return &port; };
  link.baud = [] { return 6; };
  std::chrono::steady_clock::time_point end;
  frm_dwnStatus::DecoderStep = [&](frm_dwnStatus&, std::int16_t, bool) {
    end = std::chrono::steady_clock::now();
    return true;
  };

  double share = 0, addedMs = 0;
  for (auto _ : state) {
    bool ended = false;
    OpenDownloadWindow(true, {});
    frm_dwnStatus* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<frm_dwnStatus*>(top)) w = d;
    QObject::connect(w, &frm_dwnStatus::retrievalEnded, [&] { ended = true; });
    while (!ended) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const double seconds = std::chrono::duration<double>(end - server.firstBlockTime()).count();
    const double memoryLine = double(blocks) * 128 * kBitsPerByte / kBaud;
    // The simulator paces its replies only; a request reaches it at once.
    const double requestAndFrame = double(blocks) * 5 * kBitsPerByte / kBaud;
    share = memoryLine / seconds;
    addedMs = (seconds - memoryLine - requestAndFrame) / blocks * 1000;
    state.SetIterationTime(seconds);
  }
  state.counters["memory_share"] = share;
  state.counters["added_ms_per_block"] = addedMs;
  state.counters["line_ms_per_block"] = (128.0 + 5) * kBitsPerByte / kBaud * 1000;
  frm_dwnStatus::DecoderStep = nullptr;
}
BENCHMARK(BM_TransferAt38400)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zurozi

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
