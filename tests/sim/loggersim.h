#pragma once
// A simulated Quillfin logger for the real-time monitor and its setup panel:
// it answers the identification, the status query, the two header-block
// requests ($ ! M B at C00000h and C00080h, 17 bytes) and the service frames
// (setup write, sensor-ID change, memory test). A setup write starts a new
// log: the header takes the new start time, wrap-around and interval.
#include "sim/instrument.h"
#include "sim/simdevice.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace zurozi::sim {

enum class ServiceAnswer { Ack, NoReply, Refuse, OneByte };

struct LoggerSimState {
  bool identifies = true;
  std::uint16_t model = 60;
  std::uint16_t firmware100 = 121;
  std::uint8_t option = 3;
  bool answersStatus = true;
  LoggerStatusFrame status = LoggerReading(5204, 825, 98, 1);
  std::array<std::uint8_t, 256> header{};
  int headerRepliesToSkip = 0;   // header requests left unanswered first
  bool headerBadChecksum = false;
  ServiceAnswer service = ServiceAnswer::Ack;
  Bytes eepromBanks = {0xFF, 0xF6};
};

// A header of a logger that logs every minute into 512 KiB, started
// 2024-03-01 08:30:00, level sensor, no profile.
std::array<std::uint8_t, 256> SampleLoggerHeader();

class SimLogger {
 public:
  explicit SimLogger(LoggerSimState state = {});
  SimLogger(const SimLogger&) = delete;
  SimLogger& operator=(const SimLogger&) = delete;

  bool ok() const { return device_.ok(); }
  const std::string& devicePath() const { return device_.devicePath(); }
  SimDevice& device() { return device_; }

  LoggerSimState state() const;
  void setState(const LoggerSimState& s);
  void setStatus(const LoggerStatusFrame& f);

  int identifyRequests() const;
  int statusRequests() const;
  int headerRequests() const;
  // Service frames received, whole.
  std::vector<Bytes> serviceFrames() const;

 private:
  SimAnswer answer(std::span<const std::uint8_t> pending);
  Bytes headerReply(std::uint32_t address);
  Bytes serviceReply(const Bytes& frame);

  mutable std::mutex mutex_;
  LoggerSimState state_;
  int identifyRequests_ = 0, statusRequests_ = 0, headerRequests_ = 0;
  std::vector<Bytes> service_;
  SimDevice device_;  // last: its thread stops before the state goes
};

}  // namespace zurozi::sim
