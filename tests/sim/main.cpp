// zurozi-sim: runs a simulated instrument on a pseudo-terminal so that the
// program can be tried without hardware. It prints the pseudo-terminal and
// the environment to start the program with, then serves until Ctrl+C.
#include "sim/instrument.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage() {
  std::cout << "usage: zurozi-sim [--model N] [--tag N] [--firmware N] [--sensor N] [--port N]\n"
               "  --model N     model number the instrument reports (60 Quillfin logger; default 60)\n"
               "  --tag N       its tag (default 1)\n"
               "  --firmware N  firmware version x 100 (default 121)\n"
               "  --sensor N    the logger's sensor ID (default 1234)\n"
               "  --port N      port number to point at the pseudo-terminal (33 to 64: a USB port,\n"
               "                listed by the USB scan; default 33)\n";
}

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
  for (int i = 1; i < argc; ++i) {
    long v = 0;
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (!ReadNumber(argc, argv, i, v)) {
      Usage();
      return 2;
    }
    if (a == "--model") setup.model = std::uint16_t(v);
    else if (a == "--tag") setup.tag = std::uint16_t(v);
    else if (a == "--firmware") setup.firmware100 = std::uint16_t(v);
    else if (a == "--sensor") setup.status = LoggerReading(1000, 100, 96, std::uint16_t(v));
    else if (a == "--port") port = v;
    else {
      Usage();
      return 2;
    }
  }
  setup.logger = setup.model >= 60 && setup.model <= 69;

  SimInstrument instrument(setup);
  if (!instrument.ok()) {
    std::cerr << "zurozi-sim: no pseudo-terminal available\n";
    return 1;
  }
  // A USB-serial device tree for the USB scan: ttyUSBn has port 33 + n.
  std::string sysfs;
  if (port >= 33 && port <= 64) {
    char tmpl[] = "/tmp/zurozi-sim-sysfs-XXXXXX";
    if (const char* dir = ::mkdtemp(tmpl)) {
      sysfs = dir;
      UsbTreeDevice device;
      device.tty = "ttyUSB" + std::to_string(port - 33);
      device.serial = "SIM" + std::to_string(setup.tag);
      if (!WriteUsbSerialTree(sysfs, {device})) sysfs.clear();
    }
  }

  std::cout << "Simulated instrument (model " << setup.model << ", tag " << setup.tag << ") on "
            << instrument.devicePath() << "\n\nStart the program with:\n"
            << "  TORVIK_ZUROZI_PORTS=" << port << "=" << instrument.devicePath();
  if (!sysfs.empty()) std::cout << " TORVIK_ZUROZI_SYSFS=" << sysfs;
  std::cout << " ./torvik-zurozi\n\nPress Ctrl+C to stop." << std::endl;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) ::usleep(100000);
  if (!sysfs.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(sysfs, ec);
  }
  std::cout << "\nRequests answered: " << instrument.identifyRequests() << " identification, "
            << instrument.statusRequests() << " status." << std::endl;
  return 0;
}
