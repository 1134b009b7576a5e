// A memory transfer through the download window against the simulated
// instrument on a pseudo-terminal, its replies paced at 38400 baud.
//
// Baseline, from the same run: the line time of the replies (10 bits a byte)
// plus the protocol's own waits. Between blocks these are nil but for one:
// the first reply waits a moment for the one more byte a reply may carry,
// which this instrument never sends; each other request goes out as soon as
// the reply before it is in. What the program adds is measured at the
// instrument's end: from the last byte of one block's reply to the first byte
// of the next request (the simulator's own pacing, a millisecond at a time,
// is not the program's). Goals: the program adds under 1 % of the line time
// (added_percent < 1) and the window thread's CPU time stays under 5 % of the
// transfer's wall time (cpu_percent < 5).
//
// The figures are percentages, and the label repeats them in plain decimals:
// a counter below 0.01 prints with an SI prefix (a share of 0.0094 as
// "9.4m"), which reads as a figure a thousand times too large.
//
// The machine may be busy with other work: the shares are ratios to the line
// time of the same transfer, not absolute times.
#include "core/taskscheduler.h"
#include "download/downloadprotocol.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "paired_timing.h"
#include "sim/memorycases.h"

#include <QApplication>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace zurozi {
namespace {

constexpr int kPort = 41;
constexpr int kBaudOption = 6;
constexpr int kBaud = 38400;
constexpr int kBitsPerByte = 10;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool IsBlockRequest(const sim::Bytes& request) {
  return request.size() >= 4 && request[0] == 0x24 && request[1] == 0x21 && request[2] == 0x4D && request[3] == 0x42;
}

void BM_TransferAt38400(benchmark::State& state) {
  const int blocks = int(state.range(0));
  test::ModeCase c = test::DO3Case();
  const std::int32_t start = 65536 + 512;
  c.info = sim::DO3InfoReply(2, std::uint32_t(start + blocks * 128), 42, 3);
  // The server outlives the device, whose thread answers through it.
  sim::MemoryServer server(c.info, c.image);
  sim::SimDevice device;
  qputenv(PortMap::OverrideVariable, QByteArray::number(kPort) + "=" + QByteArray::fromStdString(device.devicePath()));
  device.setResponder(server.responder());
  device.setLineRate(kBaud);

  CommControl port;
  port.setCommPort(kPort);
  DownloadLink& link = CurrentDownloadLink();
  // The link is the program's own and outlives this function: it gets its
  // own functions back before the port they reach goes.
  const DownloadLink programLink = link;
  link.Initialize = [&](QString&) {
    port.setSettings("38400,n,8,1");
    return port.PortOpen() ? 0 : port.setPortOpen(true);
  };
  link.shutdown = [&] { return port.setPortOpen(false); };
  link.Comctrl = [&] { return &port; };
  link.baud = [] { return kBaudOption; };
  std::chrono::steady_clock::time_point end;
  frm_dwnStatus::DecoderStep = [&](frm_dwnStatus&, std::int16_t, bool) {
    end = std::chrono::steady_clock::now();
    return true;
  };

  double addedShare = 0, addedUs = 0, cpuShare = 0, wallShare = 0, lineMs = 0;
  for (auto _ : state) {
    bool ended = false;
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    OpenDownloadWindow(true, {});
    QPointer<frm_dwnStatus> w;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<frm_dwnStatus*>(top)) w = d;
    if (!w) {
      state.SkipWithError("the download window did not open");
      break;
    }
    QObject::connect(w, &frm_dwnStatus::retrievalEnded, w, [&] { ended = true; });
    while (!ended) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double cpu = ThreadCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    // The window deletes itself at the next turn of the loop: it is gone
    // before the port and the device it used.
    for (int turn = 0; w && turn < 1000; ++turn) {
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The turns that precede a block request, but the first (it follows the
    // information reply and the protocol's quiet time after it).
    const std::vector<sim::Bytes> requests = device.requests();
    double turns = 0;
    int counted = 0;
    bool first = true;
    for (const sim::SimDevice::Turn& t : device.turns()) {
      if (t.request >= requests.size() || !IsBlockRequest(requests[t.request])) continue;
      if (first) {
        first = false;
        continue;
      }
      turns += std::chrono::duration<double>(t.length).count();
      ++counted;
    }
    const int replyBytes = 2 + 128 + 2 + 1;  // FE FE, the block, its sum, FE
    const double line = double(replyBytes) * kBitsPerByte / kBaud;
    // The first reply's wait for a byte that never comes lies in the second
    // block's turn.
    const double protocolWaits = TrailingByteWaitMs(kBaudOption, false) / 1000.0;
    const double added = std::max(turns - protocolWaits, 0.0);
    lineMs = line * 1000;
    addedUs = counted ? added / counted * 1e6 : 0;
    addedShare = counted ? added / (counted * line) : 0;
    cpuShare = cpu / wall;
    const double seconds = std::chrono::duration<double>(end - server.firstBlockTime()).count();
    wallShare = seconds / (double(blocks) * line) - 1;
    state.SetIterationTime(seconds);
    if (counted < blocks - 2) state.SkipWithError("the transfer did not run block by block");
  }
  state.counters["line_ms_per_block"] = lineMs;
  state.counters["added_us_per_block"] = addedUs;
  state.counters["added_percent"] = addedShare * 100;  // goal < 1
  state.counters["cpu_percent"] = cpuShare * 100;      // goal < 5
  state.counters["wall_percent_over_line"] = wallShare * 100;  // the simulator's pacing included
  bench::PlainLabel(state, {{"added_percent", addedShare * 100}, {"cpu_percent", cpuShare * 100}});
  frm_dwnStatus::DecoderStep = nullptr;
  link = programLink;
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
