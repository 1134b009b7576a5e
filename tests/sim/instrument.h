#pragma once
// A simulated instrument of the maker on a pseudo-terminal: it answers the
// identification ($ ! S S CR) in the model-number or the type-byte form and,
// as a Quillfin logger, the status query ($ ! S M CR) and the extra-bytes
// request (A5 01 5A). Faults come from the device underneath (injectFault).
// A sysfs tree of USB-serial devices lets the USB scan find such instruments.
#include "sim/simdevice.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zurozi::sim {

// The fields of a logger status reply (16 bytes, A5 ... 5A).
struct LoggerStatusFrame {
  std::uint8_t start = 0xA5;
  std::uint8_t flags = 0;        // byte 2: level bits 8-12, velocity bits 8-9, or 80h + event code
  std::uint8_t levelLow = 0;     // byte 3
  std::uint8_t velocityLow = 0;  // byte 4
  std::uint8_t temperature = 0;  // byte 5
  std::uint16_t sensorId = 0;    // bytes 6-7
  std::uint32_t logUsed = 0;     // bytes 8-10
  std::uint8_t state = 0xE0;     // byte 11: logging normally
  std::uint8_t batteryA = 0;     // byte 13
  std::uint8_t batteryB = 0;     // byte 14
  std::uint8_t end = 0x5A;
};

// A reading: level count 0-8191, velocity count 0-1023, temperature count.
LoggerStatusFrame LoggerReading(std::uint16_t level, std::uint16_t velocity, std::uint8_t temperature,
                                std::uint16_t sensorId);
Bytes LoggerStatusReply(const LoggerStatusFrame& frame);
Bytes LoggerStatusRequest();  // 24 21 53 4D 0D
Bytes ExtraBytesRequest();    // A5 01 5A

struct InstrumentSetup {
  bool typeForm = false;          // identification in the type-byte form
  std::uint16_t model = 60;       // model-number form
  std::uint16_t firmware100 = 121;
  std::uint8_t option = 0;
  std::uint16_t tag = 1;
  std::uint8_t typeByte = 0x84;   // type-byte form (84h: family 80h, fixed)
  std::uint8_t typeFirmware = 3;
  bool logger = true;             // answers the status query and extra bytes
  LoggerStatusFrame status = LoggerReading(1000, 100, 96, 1234);
  Bytes extraBytes = {0xA5, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A};
};

class SimInstrument {
 public:
  explicit SimInstrument(InstrumentSetup setup = {});
  SimInstrument(const SimInstrument&) = delete;
  SimInstrument& operator=(const SimInstrument&) = delete;

  bool ok() const { return device_.ok(); }
  const std::string& devicePath() const { return device_.devicePath(); }
  SimDevice& device() { return device_; }

  InstrumentSetup setup() const;
  void setSetup(const InstrumentSetup& setup);
  void setStatus(const LoggerStatusFrame& status);
  // Replaces the status reply with raw bytes (odd lengths, framings).
  void setRawStatusReply(Bytes reply);
  void injectFault(SimFault fault, int times = 1, int delayMs = 0) { device_.injectFault(fault, times, delayMs); }

  // Answers the requests the instrument itself does not know (a memory
  // server for log retrievals).
  void setFallback(SimResponder fallback);

  // Requests of each kind taken so far.
  int identifyRequests() const;
  int statusRequests() const;

 private:
  SimAnswer answer(std::span<const std::uint8_t> pending);

  mutable std::mutex mutex_;
  InstrumentSetup setup_;
  Bytes rawStatus_;
  SimResponder fallback_;
  int identifyRequests_ = 0;
  int statusRequests_ = 0;
  SimDevice device_;  // last: its thread stops before the state goes
};

// One USB-serial device of a sysfs tree.
struct UsbTreeDevice {
  std::string tty = "ttyUSB0";    // 33 + n for ttyUSBn in the default port table
  std::string vendor = "0403";
  std::string product = "ca90";
  std::string manufacturer = "Halvene Instruments";
  std::string serial = "HV000001";
};

// Writes a device tree under root/devices and links root/bus/usb-serial/
// devices to it, as the kernel does; false on failure.
bool WriteUsbSerialTree(const std::string& root, const std::vector<UsbTreeDevice>& devices);

}  // namespace zurozi::sim
