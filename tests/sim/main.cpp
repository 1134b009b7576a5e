// zurozi-sim: runs a simulated instrument on a pseudo-terminal so that the
// program can be tried without hardware. It prints the pseudo-terminal and
// the environment to start the program with, then serves until Ctrl+C.
// A logger model runs the simulated logger of the tests, logging as time
// passes; other models keep two logging sessions.
#include "logger/loggerheader.h"
#include "sim/imagebuilder.h"
#include "sim/instrument.h"
#include "sim/loggersim.h"
#include "sim/memoryserver.h"
#include "sim/modem.h"

#include <unistd.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Set by the SIGINT and SIGTERM handler; the main loop polls it every 100 ms and leaves once it is
// non-zero, which is why it is a volatile sig_atomic_t.
volatile std::sig_atomic_t g_stop = 0;
// Set by the SIGUSR1 handler; the main loop clears it and flips babbling, so several signals
// within one 100 ms poll count as one switch.
volatile std::sig_atomic_t g_toggleBabble = 0;
void OnSignal(int) { g_stop = 1; }
void OnToggle(int) { g_toggleBabble = 1; }

// Printed for --help (exit 0) and for any option whose name or value is rejected (exit 2).
void Usage() {
  std::cout << "usage: zurozi-sim [--model N] [--tag N] [--firmware N] [--sensor N] [--port N]\n"
               "                  [--days N] [--logged N] [--interval N] [--ppm N] [--wrap 0|1]\n"
               "                  [--rate N] [--mark N] [--pause N] [--ahead N] [--after N]\n"
               "                  [--babble N] [--modem N] [--stop N --stopat N]\n"
               "  --model N     model number the instrument reports (60 Quillfin logger; default 60)\n"
               "  --tag N       its tag (default 1)\n"
               "  --firmware N  firmware version x 100 (default 121)\n"
               "  --sensor N    the logger's sensor ID (default 1234)\n"
               "  --port N      port number to point at the pseudo-terminal (33 to 64: a USB port,\n"
               "                listed by the USB scan; default 33)\n"
               "  --days N      days the logger has been logging (default 3; 455 fill its memory)\n"
               "  --logged N    the logger has logged N records, the newest half a minute ago (half\n"
               "                an interval when that is shorter)\n"
               "                (in place of --days; 131072 fill its memory)\n"
               "  --interval N  the logger logs every N seconds: 10 to 1270 in steps of 10, 1800 or\n"
               "                3600 (default 300); it goes on logging while its memory is read\n"
               "  --ppm N       the logger's clock runs N parts per million fast (negative: slow)\n"
               "  --mark N      the logger left its battery mark at record N (logging that stops when\n"
               "                full)\n"
               "  --pause N     the logger paused N seconds at its battery mark (default 0)\n"
               "  --stop N      the logger stopped logging for N seconds (a whole number of intervals)\n"
               "                after record --stopat, which is the marker that stands for it; its own\n"
               "                interval count holds them\n"
               "  --stopat N    the record of --stop (default 1000)\n"
               "  --ahead N     the logger's clock is N seconds ahead of the computer's (negative:\n"
               "                behind)\n"
               "  --after N     the header is answered N ms after the logger took its newest record\n"
               "                (the log's start moves to make it so; the newest on a whole second)\n"
               "  --wrap 1      the logger's memory wraps around when full and logging goes on over\n"
               "                its oldest records (default 0: logging stops when full)\n"
               "  --rate N      replies paced at N bit/s, 10 bits a byte, as a real line (default:\n"
               "                at once)\n"
               "  --babble N    the line never falls silent: random bytes at N bit/s without a pause\n"
               "                (a meter left printing, the wrong device on the port); requests are\n"
               "                still answered in between; SIGUSR1 switches it off and on\n"
               "                (from off, at 115200 bit/s unless --babble gave a rate)\n"
               "  --modem N     a Hayes modem on the port, relaying a call to the instrument; a dial\n"
               "                ends in 1 CONNECT, 2 NO ANSWER, 3 ERROR or 4 BUSY (a pseudo-terminal\n"
               "                has no carrier line: after CONNECT the program sees none)\n";
}

// The modem of --modem, dialling to the outcome numbered as in the usage.
std::unique_ptr<zurozi::sim::SimModem> ModemBefore(long outcome, const std::string& instrumentPath) {
  using zurozi::sim::DialOutcome;
  // Indexed by outcome - 1, so outcome must lie in 1 to 4; main accepts --modem only in that
  // range, e.g. --modem 2 picks NoAnswer.
  constexpr DialOutcome kOutcomes[] = {DialOutcome::Connect, DialOutcome::NoAnswer, DialOutcome::Error,
                                       DialOutcome::Busy};
  zurozi::sim::ModemSetup setup;
  setup.outcome = kOutcomes[outcome - 1];
  setup.dialDelayMs = 3000;
  auto modem = std::make_unique<zurozi::sim::SimModem>(setup);
  // A modem without a pseudo-terminal, or one that cannot relay to the instrument's, gives
  // nullptr; main then reports it and exits with 1.
  if (!modem->ok() || !modem->relayTo(instrumentPath)) return nullptr;
  return modem;
}

// Two logging sessions of a flow meter's level: three days at ten-minute
// intervals with a daily swing, then a day at one-minute intervals.
std::vector<std::uint8_t> DemoSessionImage() {
  using zurozi::sim::DeclaredSession;
  zurozi::sim::SessionImageBuilder builder;
  const QDateTime now = QDateTime::currentDateTime();
  // Both sessions hang off 08:00 UTC five days ago: the first runs three days from there, the
  // second starts four days on and lasts 1440 minutes.
  const QDateTime day = QDateTime(now.date().addDays(-5), QTime(8, 0), Qt::UTC);
  DeclaredSession first;
  first.Start = day;
  first.IntervalCode = 8;  // 10 minutes
  // 144 ten-minute samples make a day, so the sine repeats daily; 20000 ± 9000 plus up to 540
  // keeps every value between 11000 and 29540, inside uint16.
  for (int i = 0; i < 3 * 144; ++i)
    first.Samples.push_back(std::uint16_t(20000 + 9000 * std::sin(i * 2 * M_PI / 144) + (i % 7) * 90));
  builder.Add(first);
  DeclaredSession second;
  second.Start = day.addDays(4);
  second.IntervalCode = 5;  // 1 minute
  // A period of 480 one-minute samples is eight hours; 26000 ± 6000 plus up to 400 stays between
  // 20000 and 32400.
  for (int i = 0; i < 1440; ++i)
    second.Samples.push_back(std::uint16_t(26000 + 6000 * std::sin(i * 2 * M_PI / 480) + (i % 11) * 40));
  builder.Add(second);
  return builder.Build();
}

// Consumes the following argument as the value by advancing i, so every option takes one; false
// when no argument follows or when characters remain after the digits.
bool ReadNumber(int argc, char** argv, int& i, long& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  out = std::strtol(argv[++i], &end, 10);
  return end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zurozi::sim;
  InstrumentSetup setup;
  long port = 33;
  std::uint16_t sensorId = 1234;
  // -1 marks logged, mark and after as not given; the later code acts on them only when they are
  // set.
  long days = 3, rate = 0, wrap = 0, babble = 0, logged = -1, ppm = 0, mark = -1, pause = 0, ahead = 0, after = -1;
  // The header's interval code: seconds divided by 10 for 10 to 1270 (default 300 gives 30), and
  // 121 or 122 for 1800 or 3600 seconds.
  long intervalCode = 30;
  long stop = 0, stopAt = 1000;
  long modemOutcome = 0;
  for (int i = 1; i < argc; ++i) {
    long v = 0;
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    // The value is read before the name is checked, so even an unknown option with a missing or
    // non-numeric value ends in usage and exit 2.
    if (!ReadNumber(argc, argv, i, v)) {
      Usage();
      return 2;
    }
    // A value out of an option's range fails its condition and falls to the final else; model,
    // tag, firmware and sensor are cut to 16 bits without a check.
    if (a == "--model") setup.model = std::uint16_t(v);
    else if (a == "--tag") setup.tag = std::uint16_t(v);
    else if (a == "--firmware") setup.firmware100 = std::uint16_t(v);
    else if (a == "--sensor") sensorId = std::uint16_t(v);
    else if (a == "--port") port = v;
    else if (a == "--days" && v >= 0) days = v;
    else if (a == "--rate" && v >= 0) rate = v;
    else if (a == "--logged" && v >= 1) logged = v;
    else if (a == "--interval" && v >= 10 && v <= 1270 && v % 10 == 0) intervalCode = v / 10;
    else if (a == "--interval" && (v == 1800 || v == 3600)) intervalCode = v == 1800 ? 121 : 122;
    else if (a == "--ppm" && v > -100000 && v < 100000) ppm = v;
    else if (a == "--wrap" && (v == 0 || v == 1)) wrap = v;
    else if (a == "--mark" && v >= 0 && v < 131072) mark = v;
    else if (a == "--pause" && v >= 0) pause = v;
    else if (a == "--ahead" && v > -86400 && v < 86400) ahead = v;
    else if (a == "--after" && v >= 0) after = v;
    else if (a == "--babble" && v >= 0) babble = v;
    else if (a == "--modem" && v >= 1 && v <= 4) modemOutcome = v;
    else if (a == "--stop" && v > 0) stop = v;
    else if (a == "--stopat" && v >= 0) stopAt = v;
    else {
      Usage();
      return 2;
    }
  }
  // Only models 60 to 69 run the simulated logger; every other model gets the session instrument.
  setup.logger = setup.model >= 60 && setup.model <= 69;

  setup.status = LoggerReading(1000, 100, 96, sensorId);
  // The logger logs as time passes; other instruments keep a session log
  // that Retrieve Log can fetch.
  std::unique_ptr<SimLogger> logger;
  std::unique_ptr<SimInstrument> instrument;
  std::unique_ptr<MemoryServer> memory;
  if (setup.logger) {
    const QDateTime now = QDateTime::currentDateTime();
    LoggerSimState state = DemoLoggerState(setup.model, setup.tag, setup.firmware100, sensorId, now);
    // The start is now cut to the whole minute, less --days; header bytes 4 to 6 then take its
    // day, month and year less 2000.
    const QDateTime start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addDays(-days);
    state.header[4] = std::uint8_t(start.date().day());
    state.header[5] = std::uint8_t(start.date().month());
    state.header[6] = std::uint8_t(start.date().year() - 2000);
    // 0xFF lets the memory wrap and then counts passes down in this byte; 0 stops logging when the
    // memory is full.
    state.header[7] = wrap ? 0xFF : 0x00;
    state.header[8] = std::uint8_t(intervalCode);
    // E.g. --ppm 100 gives 1.0001, a logger clock 100 ppm fast.
    state.clockRate = 1 + double(ppm) * 1e-6;
    state.clockAheadMs = std::int64_t(ahead) * 1000;
    if (mark >= 0) SetBatteryMark(state, mark, std::int64_t(pause) * 1000);
    if (stop > 0)
      SetMarker(state, stopAt, std::int32_t(stop / zurozi::HeaderIntervalSeconds(state.header)) + 1);
    if (logged > 0) {
      // The newest record goes half an interval back, at most 30 s: 300 s gives min(30000, 150000)
      // = 30000 ms, 10 s gives 5000 ms. This start replaces the one set from --days, and because
      // it runs after the mark and marker are set, it counts their pauses.
      const qint64 agoMs = std::min<qint64>(30000, qint64(zurozi::HeaderIntervalSeconds(state.header)) * 500);
      StartSoThatNewestAt(state, now.addMSecs(-agoMs), logged);
    }
    if (after >= 0) state.headerAfterNewestMs = after;
    // From here on SimLogger owns the state; it answers requests and logs on its own as time
    // passes.
    logger = std::make_unique<SimLogger>(state);
  } else {
    instrument = std::make_unique<SimInstrument>(setup);
    const std::vector<std::uint8_t> image = DemoSessionImage();
    // The size is capped at 131070 bytes and counted in 16-bit words, so the end word is at most
    // 65535 and fits.
    const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
    // Reads the image's bytes at 0x10DFE and 0x10DFF, so the built image must be at least 0x10E00
    // bytes long.
    memory = std::make_unique<MemoryServer>(SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 288),
                                            image);
    // Requests the instrument itself does not answer go on to the memory server's responder.
    instrument->setFallback(memory->responder());
  }
  // Whichever device was built must have got its pseudo-terminal; without one there is nothing to
  // print or serve.
  if (logger ? !logger->ok() : !instrument->ok()) {
    std::cerr << "zurozi-sim: no pseudo-terminal available\n";
    return 1;
  }
  const std::string instrumentPath = logger ? logger->devicePath() : instrument->devicePath();
  std::unique_ptr<SimModem> modem;
  // With --modem the program dials the modem's pseudo-terminal and the modem relays to the
  // instrument's; without it the program talks to the instrument directly.
  if (modemOutcome > 0 && !(modem = ModemBefore(modemOutcome, instrumentPath))) {
    std::cerr << "zurozi-sim: no pseudo-terminal available for the modem\n";
    return 1;
  }
  const std::string devicePath = modem ? modem->devicePath() : instrumentPath;
  (logger ? logger->device() : instrument->device()).setLineRate(int(rate));
  if (babble > 0) (logger ? logger->device() : instrument->device()).setBabble(int(babble));
  // A USB-serial device tree for the USB scan: ttyUSBn has port 33 + n.
  std::string sysfs;
  // Only ports 33 to 64 get a USB tree, named ttyUSB(port - 33): e.g. port 35 is ttyUSB2, serial
  // "SIM" plus the tag.
  if (port >= 33 && port <= 64) {
    char tmpl[] = "/tmp/zurozi-sim-sysfs-XXXXXX";
    if (const char* dir = ::mkdtemp(tmpl)) {
      sysfs = dir;
      UsbTreeDevice device;
      device.tty = "ttyUSB" + std::to_string(port - 33);
      device.serial = "SIM" + std::to_string(setup.tag);
      // Cleared on failure so that no TORVIK_ZUROZI_SYSFS is printed for a tree that was not
      // written.
      if (!WriteUsbSerialTree(sysfs, {device})) sysfs.clear();
    }
  }

  std::cout << "Simulated instrument (model " << setup.model << ", tag " << setup.tag << ") on "
            << (modem ? "the far end of a modem call, the modem on " : "") << devicePath << "\n\nStart the program with:\n"
            << "  TORVIK_ZUROZI_PORTS=" << port << "=" << devicePath;
  if (!sysfs.empty()) std::cout << " TORVIK_ZUROZI_SYSFS=" << sysfs;
  std::cout << " ./torvik-zurozi\n\nPress Ctrl+C to stop." << std::endl;

  // The handlers go in only after the start line is printed; until then Ctrl+C ends the process at
  // once.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGUSR1, OnToggle);
  bool babbling = babble > 0;
  // Polls the flags every 100 ms, because the handlers only set flags and the devices serve on
  // their own threads.
  while (!g_stop) {
    ::usleep(100000);
    if (!g_toggleBabble) continue;
    g_toggleBabble = 0;
    babbling = !babbling;
    (logger ? logger->device() : instrument->device()).setBabble(babbling ? int(babble > 0 ? babble : 115200) : 0);
    std::cout << (babbling ? "Babbling" : "Quiet") << std::endl;
  }
  // Removes the temporary USB tree; the error code keeps a failed removal from throwing at exit.
  if (!sysfs.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(sysfs, ec);
  }
  // The counters are read through the logger's own accessors, which it guards with its mutex,
  // after serving has ended.
  if (logger) {
    std::cout << "\nRequests answered: " << logger->identifyRequests() << " identification, "
              << logger->statusRequests() << " status, " << logger->headerRequests() << " header, "
              << logger->blockAddresses().size() << " memory blocks, " << logger->serviceFrames().size()
              << " service frames." << std::endl;
  } else {
    std::cout << "\nRequests answered: " << instrument->identifyRequests() << " identification, "
              << instrument->statusRequests() << " status, " << memory->blockAddresses().size()
              << " memory blocks." << std::endl;
  }
  return 0;
}
