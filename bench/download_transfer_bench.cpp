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
#include "core/settings.h"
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
#include "sim/modem.h"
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

// The simulated Quillfin logger with the blocks given logged, every five
// minutes (32 records a block) up to now.
sim::LoggerSimState BenchLoggerState(int blocks, const QDateTime& now) {
  sim::LoggerSimState logger = sim::DemoLoggerState(60, 1, 121, 1234, now);
  const QDateTime start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()))
                              .addSecs(-300LL * 32 * blocks + 60);
  logger.header[1] = 0;
  logger.header[2] = std::uint8_t(start.time().minute());
  logger.header[3] = std::uint8_t(start.time().hour());
  logger.header[4] = std::uint8_t(start.date().day());
  logger.header[5] = std::uint8_t(start.date().month());
  logger.header[6] = std::uint8_t(start.date().year() - 2000);
  return logger;
}

// The program's main window on the link given, the logger a site it knows
// already (the retrieval asks for no name).
frm_main* BenchMainWindow(int port, int baudOption) {
  frm_main::EndProgram = [] {};
  DataLogs().Reset();
  frm_main* main = Main(QString());
  LinkSettings& link = main->comm()->cfg();
  link.HalveneUSBOn = link.RS485AdaptorInUse = link.USBAdaptorInUse = link.BTAdaptorInUse = false;
  link.Port = port;
  link.baud = std::int16_t(baudOption);
  CurrentSensorRegistry() = DefaultSensorRegistry();
  SensorRegistry& reg = CurrentSensorRegistry();
  const std::int16_t site = AddSensorSite(reg, 1234 + 65536);
  reg.sites[std::size_t(site)].Name = QStringLiteral("Bench Site");
  return main;
}

void CloseBenchMainWindow(frm_main* main) {
  for (QWidget* win : Forms::All())
    if (win != main) delete Forms::Host(win);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete main;
  DataLogs().Reset();
}

// One "Retrieve Log..." from the menu to the end of the retrieval, with the
// window thread's CPU time and the event loop's wake-ups over the whole of
// it and over its transfer (from the first block request to the last block).
struct RetrievalRun {
  bool ended = false;
  double seconds = 0, cpu = 0, transferSeconds = 0, transferCpu = 0;
  long threadWakes = 0, loopWakes = 0, transferLoopWakes = 0;
};

RetrievalRun RetrieveLog(frm_main* main) {
  long loopWakes = 0;
  const QMetaObject::Connection awake = QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++loopWakes; });
  RetrievalRun run;
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuSeconds();
  const long wake0 = ThreadWakeUps();
  main->menuItem("mnu_Dretrieve")->trigger();
  QPointer<frm_dwnStatus> w = main->findChild<frm_dwnStatus*>(QStringLiteral("frm_dwnStatus"));
  if (!w) {
    QObject::disconnect(awake);
    return run;
  }
  QObject::connect(w, &frm_dwnStatus::retrievalEnded, w, [&] { run.ended = true; });
  std::chrono::steady_clock::time_point from{}, to{};
  double cpuFrom = 0, cpuTo = 0;
  long wakesFrom = 0, wakesTo = 0;
  while (!run.ended && std::chrono::steady_clock::now() - wall0 < std::chrono::minutes(5)) {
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
  run.cpu = ThreadCpuSeconds() - cpu0;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  run.threadWakes = ThreadWakeUps() - wake0;
  run.loopWakes = loopWakes;
  run.transferSeconds = std::chrono::duration<double>(to - from).count();
  run.transferCpu = cpuTo - cpuFrom;
  run.transferLoopWakes = wakesTo - wakesFrom;
  QObject::disconnect(awake);
  return run;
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

  sim::SimLogger sim(BenchLoggerState(blocks, QDateTime::currentDateTime()));
  sim.device().setLineRate(rate);
  qputenv(PortMap::OverrideVariable, QByteArray::number(kSimPort) + "=" + QByteArray::fromStdString(sim.devicePath()));
  frm_main* main = BenchMainWindow(kSimPort, baudOption);

  // The event loop's wake-ups (the thread's own count also holds the
  // system's looks at the port for each piece of a reply on its way).
  double cpuShare = 0, wakeUps = 0, loopWakeUps = 0, seconds = 0, transferCpuShare = 0, transferLoopWakeUps = 0;
  for (auto _ : state) {
    const RetrievalRun run = RetrieveLog(main);
    seconds = run.seconds;
    cpuShare = run.cpu / seconds;
    wakeUps = double(run.threadWakes) / seconds;
    loopWakeUps = double(run.loopWakes) / seconds;
    if (run.transferSeconds > 0) {
      transferCpuShare = run.transferCpu / run.transferSeconds;
      transferLoopWakeUps = double(run.transferLoopWakes) / run.transferSeconds;
    }
    state.SetIterationTime(seconds);
    if (!run.ended || !main->DownloadError.isEmpty() || sim.blockAddresses().size() < std::size_t(blocks))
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
  CloseBenchMainWindow(main);
}
BENCHMARK(BM_RetrieveLogWithWindow)
    ->Args({9600, 100})
    ->Args({38400, 400})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// "Retrieve Log..." through a telephone call against the same retrieval on a
// cable, in the same run: two simulated loggers with the same log, one on a
// pseudo-terminal paced at the rate given (the cable), one behind the
// simulated Hayes modem, which relays the call to it and paces its replies
// at the same rate. A pseudo-terminal has no carrier line: the modem's call
// state is handed to the port layer's test carrier seam. The program dials
// the modem (phone-list entry 0, no boxes), retrieves the log over the call
// with the modem status window open, as the user has it, and leaves the
// call as it found it. The modem waits for the logger's reply to fall quiet
// before it relays it, so the call takes longer on the wall; the program's
// work is the same. Each iteration runs the two back to back, so both meet
// the same load of a busy machine, and the ratio is taken of the best of
// each. Goal: the window thread's CPU time over the call within 1.3 x that on
// the cable (ratio); the transfers' loop wake-ups show where it goes.
void BM_RetrieveLogThroughACall(benchmark::State& state) {
  const int rate = int(state.range(0));
  const int blocks = int(state.range(1));
  const int baudOption = rate == 9600 ? 3 : rate == 19200 ? 4 : 6;
  constexpr int kCablePort = 7, kModemPort = 5;
  test::TestHome home;

  const QDateTime now = QDateTime::currentDateTime();
  sim::SimLogger cable(BenchLoggerState(blocks, now));
  cable.device().setLineRate(rate);
  sim::SimLogger farEnd(BenchLoggerState(blocks, now));
  sim::SimModem modem;
  modem.device().setLineRate(rate);
  if (!modem.relayTo(farEnd.devicePath())) {
    state.SkipWithError("the modem does not reach the far logger");
    return;
  }
  const QString modemPath = QString::fromStdString(modem.devicePath());
  CommControl::SetTestCarrier(modemPath, [&modem] { return modem.carrier(); });
  qputenv(PortMap::OverrideVariable, QByteArray::number(kCablePort) + "=" +
                                         QByteArray::fromStdString(cable.devicePath()) + "," +
                                         QByteArray::number(kModemPort) + "=" + modemPath.toUtf8());
  frm_main* main = BenchMainWindow(kCablePort, baudOption);
  LinkSettings& link = main->comm()->cfg();
  link.Settings = QString::number(rate) + ",n,8,1";
  link.Guard = QStringLiteral("0 Sec");  // the hang-up after each call, quickly
  CurrentSettings().PhoneList[0] = QStringLiteral("555-0101");

  bench::Paired cpu;
  RetrievalRun onCable, onCall;
  for (auto _ : state) {
    link.Port = kCablePort;
    onCable = RetrieveLog(main);
    const bool cableWhole = onCable.ended && main->DownloadError.isEmpty();
    link.Port = kModemPort;
    if (main->comm()->Connect(0) != 0) {
      state.SkipWithError("the call did not come up");
      break;
    }
    onCall = RetrieveLog(main);
    const bool callWhole = onCall.ended && main->DownloadError.isEmpty() && link.Connected;
    main->comm()->Hanger(-1);
    cpu.add(onCall.cpu, onCable.cpu);
    state.SetIterationTime(onCable.seconds + onCall.seconds);
    if (!cableWhole || !callWhole || cable.blockAddresses().size() < std::size_t(blocks) ||
        farEnd.blockAddresses().size() < std::size_t(blocks))
      state.SkipWithError(("a retrieval did not run whole: " + main->DownloadError).toStdString().c_str());
  }
  state.counters["cable_s"] = onCable.seconds;
  state.counters["call_s"] = onCall.seconds;
  state.counters["cable_transfer_loop_wakeups"] = double(onCable.transferLoopWakes);
  state.counters["call_transfer_loop_wakeups"] = double(onCall.transferLoopWakes);
  cpu.report(state, 1.3);  // baseline_ms and best_ms: CPU time on the cable and over the call
  CloseBenchMainWindow(main);
  CommControl::SetTestCarrier(modemPath, {});
}
BENCHMARK(BM_RetrieveLogThroughACall)->Args({9600, 128})->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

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
