/*
 * Builds the simulated instrument's replies and a fake USB-serial sysfs tree. LoggerReading packs
 * counts into a status frame, and LoggerStatusReply turns it into 16 bytes. SimInstrument installs
 * answer as its device's responder. answer finds the earliest known request in the pending bytes,
 * counts it under the mutex and replies from the current setup; when no request is found, it hands
 * the bytes to the fallback responder. WriteUsbSerialTree writes one directory per device, then
 * links them.
 */
#include "sim/instrument.h"

#include "sim/sysfstree.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace zurozi::sim {

LoggerStatusFrame LoggerReading(std::uint16_t level, std::uint16_t velocity, std::uint8_t temperature,
                                std::uint16_t sensorId) {
  LoggerStatusFrame f;
  // Level bits 8-12 go into bits 0-4 and velocity bits 8-9 into bits 5-6. For level 1000 (3E8h)
  // and velocity 100 (64h), flags is 03h, levelLow E8h and velocityLow 64h.
  f.flags = std::uint8_t(((level >> 8) & 0x1F) | (((velocity >> 8) & 0x03) << 5));
  f.levelLow = std::uint8_t(level);
  f.velocityLow = std::uint8_t(velocity);
  f.temperature = temperature;
  f.sensorId = sensorId;
  f.logUsed = 4096;
  f.batteryA = 200;
  f.batteryB = 180;
  return f;
}

Bytes LoggerStatusReply(const LoggerStatusFrame& f) {
  // Bytes 1 and 12 are always zero. sensorId is big-endian, and logUsed is sent as its low three
  // bytes, big-endian.
  return {f.start,
          0x00,
          f.flags,
          f.levelLow,
          f.velocityLow,
          f.temperature,
          std::uint8_t(f.sensorId >> 8),
          std::uint8_t(f.sensorId),
          std::uint8_t(f.logUsed >> 16),
          std::uint8_t(f.logUsed >> 8),
          std::uint8_t(f.logUsed),
          f.state,
          0x00,
          f.batteryA,
          f.batteryB,
          f.end};
}

Bytes LoggerStatusRequest() { return {0x24, 0x21, 0x53, 0x4D, 0x0D}; }
Bytes ExtraBytesRequest() { return {0xA5, 0x01, 0x5A}; }

SimInstrument::SimInstrument(InstrumentSetup setup) : setup_(std::move(setup)) {
  // The lambda captures this, so answers read and change this object's state from the device's
  // thread.
  device_.setResponder([this](std::span<const std::uint8_t> pending) { return answer(pending); });
}

InstrumentSetup SimInstrument::setup() const {
  std::lock_guard lock(mutex_);
  return setup_;
}

void SimInstrument::setSetup(const InstrumentSetup& setup) {
  std::lock_guard lock(mutex_);
  setup_ = setup;
}

void SimInstrument::setStatus(const LoggerStatusFrame& status) {
  std::lock_guard lock(mutex_);
  setup_.status = status;
  // Dropping the raw reply makes status queries use the frame again.
  rawStatus_.clear();
}

void SimInstrument::setRawStatusReply(Bytes reply) {
  std::lock_guard lock(mutex_);
  rawStatus_ = std::move(reply);
}

int SimInstrument::identifyRequests() const {
  std::lock_guard lock(mutex_);
  return identifyRequests_;
}

int SimInstrument::statusRequests() const {
  std::lock_guard lock(mutex_);
  return statusRequests_;
}

// The first known request in the pending bytes is answered; bytes before it
// are taken with it.
void SimInstrument::setFallback(SimResponder fallback) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(fallback);
}

SimAnswer SimInstrument::answer(std::span<const std::uint8_t> pending) {
  enum Kind { Identify, Status, Extra };
  const std::array<std::pair<Kind, Bytes>, 3> requests = {
      {{Identify, IdentifyRequest()}, {Status, LoggerStatusRequest()}, {Extra, ExtraBytesRequest()}}};
  // Starting at pending.size() means any match found beats it; the lowest start position wins.
  std::size_t bestAt = pending.size();
  const std::pair<Kind, Bytes>* best = nullptr;
  for (const auto& r : requests) {
    const auto at = std::search(pending.begin(), pending.end(), r.second.begin(), r.second.end());
    const std::size_t pos = std::size_t(at - pending.begin());
    if (at != pending.end() && pos < bestAt) {
      bestAt = pos;
      best = &r;
    }
  }
  if (!best) {
    SimResponder fallback;
    {
      std::lock_guard lock(mutex_);
      fallback = fallback_;
    }
    return fallback ? fallback(pending) : SimAnswer{};
  }
  SimAnswer a;
  // Bytes before the match are consumed too. With two stray bytes ahead of a status request,
  // consumed is 7.
  a.consumed = bestAt + best->second.size();
  std::lock_guard lock(mutex_);
  switch (best->first) {
    case Identify:
      ++identifyRequests_;
      // The type-byte form keeps only the low byte of tag.
      a.reply = setup_.typeForm ? IdentifyReplyTypeForm(setup_.typeByte, setup_.typeFirmware, std::uint8_t(setup_.tag))
                                : IdentifyReplyModelForm(setup_.model, setup_.firmware100, setup_.option, setup_.tag);
      break;
    case Status:
      ++statusRequests_;
      // A non-logger still has the query counted and consumed, but sends no reply.
      if (setup_.logger) a.reply = rawStatus_.empty() ? LoggerStatusReply(setup_.status) : rawStatus_;
      break;
    case Extra:
      if (setup_.logger) a.reply = setup_.extraBytes;
      break;
  }
  return a;
}

namespace {

bool WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text << '\n';
  // The stream's state after the write covers both a failed open and a failed write.
  return bool(out);
}

}  // namespace

bool WriteUsbSerialTree(const std::string& root, const std::vector<UsbTreeDevice>& devices) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int n = 0;
  for (const UsbTreeDevice& d : devices) {
    // Devices are named 1-1, 1-2, … in input order, each tty directory under the interface
    // "1-n:1.0".
    const std::string name = "1-" + std::to_string(++n);
    const fs::path usb = fs::path(root) / "devices" / "usb1" / name;
    fs::create_directories(usb / (name + ":1.0") / d.tty, ec);
    if (ec) return false;
    if (!WriteText(usb / "idVendor", d.vendor) || !WriteText(usb / "idProduct", d.product) ||
        !WriteText(usb / "manufacturer", d.manufacturer))
      return false;
    // An empty serial leaves the serial file out.
    if (!d.serial.empty() && !WriteText(usb / "serial", d.serial)) return false;
  }
  return LinkUsbSerialDevices(root, root);
}

}  // namespace zurozi::sim
