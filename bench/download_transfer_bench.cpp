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
#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/taskscheduler.h"
#include "core/ui/frm_main.h"
#include "download/downloadprotocol.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "paired_timing.h"
#include "sim/loggersim.h"
#include "sim/memorycases.h"
#include "support/test_home.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>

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

// Times the window thread went to sleep (and woke again) so far.
long ThreadWakeUps() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

// "Retrieve Log..." as the user runs it: the program's main window, the
// simulated Quillfin logger on a pseudo-terminal as a plain serial port (the
// line paced at the rate chosen in the link settings), the download window
// shown with its count, bar and clocks, the decoder and the chart of the log.
// The logger has logged the blocks the argument gives (about 14 s of line).
// Goal: the window thread's CPU time under 5 % of the retrieval's wall time
// (cpu_percent); wakeups_per_s counts the times it slept and woke again.
void BM_RetrieveLogWithWindow(benchmark::State& state) {
  const int rate = int(state.range(0));
  const int blocks = int(state.range(1));
  const int baudOption = rate == 9600 ? 3 : rate == 19200 ? 4 : 6;
  constexpr int kSimPort = 7;
  test::TestHome home;

  const QDateTime now = QDateTime::currentDateTime();
  sim::LoggerSimState logger = sim::DemoLoggerState(60, 1, 121, 1234, now);
  // Logging every five minutes long enough to fill the blocks (32 records each).
  const QDateTime start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()))
                              .addSecs(-300LL * 32 * blocks + 60);
  logger.header[1] = 0;
  logger.header[2] = std::uint8_t(start.time().minute());
  logger.header[3] = std::uint8_t(start.time().hour());
  logger.header[4] = std::uint8_t(start.date().day());
  logger.header[5] = std::uint8_t(start.date().month());
  logger.header[6] = std::uint8_t(start.date().year() - 2000);
  sim::SimLogger sim(logger);
  sim.device().setLineRate(rate);
  qputenv(PortMap::OverrideVariable, QByteArray::number(kSimPort) + "=" + QByteArray::fromStdString(sim.devicePath()));

  frm_main::EndProgram = [] {};
  DataLogs().Reset();
  frm_main* main = Main(QString());
  LinkSettings& link = main->comm()->cfg();
  link.HalveneUSBOn = link.RS485AdaptorInUse = link.USBAdaptorInUse = link.BTAdaptorInUse = false;
  link.Port = kSimPort;
  link.baud = std::int16_t(baudOption);
  CurrentSensorRegistry() = DefaultSensorRegistry();
  // A site the program knows already: the retrieval asks for no name.
  SensorRegistry& reg = CurrentSensorRegistry();
  const std::int16_t site = AddSensorSite(reg, 1234 + 65536);
  reg.sites[std::size_t(site)].Name = QStringLiteral("Bench Site");

  // The event loop's wake-ups (the thread's own count also holds the
  // system's looks at the port for each piece of a reply on its way).
  long loopWakes = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++loopWakes; });
  double cpuShare = 0, wakeUps = 0, loopWakeUps = 0, seconds = 0, transferCpuShare = 0, transferLoopWakeUps = 0;
  for (auto _ : state) {
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    const long wake0 = ThreadWakeUps();
    loopWakes = 0;
    main->menuItem("mnu_Dretrieve")->trigger();
    QPointer<frm_dwnStatus> w = main->findChild<frm_dwnStatus*>(QStringLiteral("frm_dwnStatus"));
    if (!w) {
      state.SkipWithError("the download window did not open");
      break;
    }
    bool ended = false;
    QObject::connect(w, &frm_dwnStatus::retrievalEnded, w, [&] { ended = true; });
    // The transfer: from its first block request to its last block.
    std::chrono::steady_clock::time_point from{}, to{};
    double cpuFrom = 0, cpuTo = 0;
    long wakesFrom = 0, wakesTo = 0;
    while (!ended && std::chrono::steady_clock::now() - wall0 < std::chrono::minutes(5)) {
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      const Retrieval* r = w && !w->closed() ? w->retrieval() : nullptr;
      if (r && r->BlockCount() > 0 && cpuFrom == 0) {
        from = std::chrono::steady_clock::now();
        cpuFrom = ThreadCpuSeconds();
        wakesFrom = loopWakes;
      }
      if (r && r->Image().Complete && cpuTo == 0) {
        to = std::chrono::steady_clock::now();
        cpuTo = ThreadCpuSeconds();
        wakesTo = loopWakes;
      }
    }
    const double cpu = ThreadCpuSeconds() - cpu0;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpuShare = cpu / seconds;
    wakeUps = double(ThreadWakeUps() - wake0) / seconds;
    loopWakeUps = double(loopWakes) / seconds;
    const double transferSeconds = std::chrono::duration<double>(to - from).count();
    if (transferSeconds > 0) {
      transferCpuShare = (cpuTo - cpuFrom) / transferSeconds;
      transferLoopWakeUps = double(wakesTo - wakesFrom) / transferSeconds;
    }
    state.SetIterationTime(seconds);
    if (!ended || !main->DownloadError.isEmpty() || sim.blockAddresses().size() < std::size_t(blocks))
      state.SkipWithError(("the retrieval did not run whole: " + main->DownloadError).toStdString().c_str());
  }
  state.counters["cpu_percent"] = cpuShare * 100;  // goal < 5
  state.counters["transfer_cpu_percent"] = transferCpuShare * 100;
  state.counters["loop_wakeups_per_s"] = loopWakeUps;
  state.counters["transfer_loop_wakeups_per_s"] = transferLoopWakeUps;
  state.counters["thread_wakeups_per_s"] = wakeUps;
  state.counters["blocks_per_s"] = seconds > 0 ? double(sim.blockAddresses().size()) / seconds : 0;
  bench::PlainLabel(state, {{"cpu_percent", cpuShare * 100},
                            {"transfer_cpu_percent", transferCpuShare * 100},
                            {"loop_wakeups_per_s", loopWakeUps}});

  for (QWidget* win : Forms::All())
    if (win != main) delete Forms::Host(win);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete main;
  DataLogs().Reset();
}
BENCHMARK(BM_RetrieveLogWithWindow)
    ->Args({9600, 100})
    ->Args({38400, 400})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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
