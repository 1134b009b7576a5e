#include "sim/loggersim.h"

#include <algorithm>

namespace zurozi::sim {
namespace {

constexpr std::size_t kShortRequest = 5;    // $ ! S S CR, $ ! S M CR
constexpr std::size_t kHeaderRequest = 17;  // $ ! M B, address, 80, CR, filler
constexpr std::size_t kSetupFrame = 17;
constexpr std::size_t kServiceFrame = 16;

bool Starts(std::span<const std::uint8_t> p, std::initializer_list<std::uint8_t> head) {
  return p.size() >= head.size() && std::equal(head.begin(), head.end(), p.begin());
}

}  // namespace

std::array<std::uint8_t, 256> SampleLoggerHeader() {
  std::array<std::uint8_t, 256> h{};
  for (std::size_t i = 24; i < h.size(); ++i) h[i] = std::uint8_t(i);
  h[1] = 0;    // 08:30:00
  h[2] = 30;
  h[3] = 8;
  h[4] = 1;    // 1 March 2024
  h[5] = 3;
  h[6] = 24;
  h[7] = 0;
  h[8] = 6;    // 1 minute
  h[13] = 8;   // 512 KiB
  h[16] = 10;  // level sensor
  h[17] = 1;
  h[18] = 40;
  h[19] = 0;
  return h;
}

SimLogger::SimLogger(LoggerSimState state) : state_(std::move(state)) {
  device_.setResponder([this](std::span<const std::uint8_t> p) { return answer(p); });
}

LoggerSimState SimLogger::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void SimLogger::setState(const LoggerSimState& s) {
  std::lock_guard lock(mutex_);
  state_ = s;
}

void SimLogger::setStatus(const LoggerStatusFrame& f) {
  std::lock_guard lock(mutex_);
  state_.status = f;
}

int SimLogger::identifyRequests() const {
  std::lock_guard lock(mutex_);
  return identifyRequests_;
}

int SimLogger::statusRequests() const {
  std::lock_guard lock(mutex_);
  return statusRequests_;
}

int SimLogger::headerRequests() const {
  std::lock_guard lock(mutex_);
  return headerRequests_;
}

std::vector<Bytes> SimLogger::serviceFrames() const {
  std::lock_guard lock(mutex_);
  return service_;
}

// Requests are taken from the front of the pending bytes by their length;
// a byte that starts no request is dropped.
SimAnswer SimLogger::answer(std::span<const std::uint8_t> p) {
  SimAnswer a;
  if (p.empty()) return a;
  std::lock_guard lock(mutex_);
  if (p[0] == 0x24) {
    if (p.size() < 4) return a;
    if (Starts(p, {0x24, 0x21, 0x4D, 0x42})) {
      if (p.size() < kHeaderRequest) return a;
      a.consumed = kHeaderRequest;
      ++headerRequests_;
      a.reply = headerReply((std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) | p[6]);
      return a;
    }
    if (p.size() < kShortRequest) return a;
    a.consumed = kShortRequest;
    if (Starts(p, {0x24, 0x21, 0x53, 0x53, 0x0D})) {
      ++identifyRequests_;
      if (state_.identifies)
        a.reply = IdentifyReplyModelForm(state_.model, state_.firmware100, state_.option, 1);
    } else if (Starts(p, {0x24, 0x21, 0x53, 0x4D, 0x0D})) {
      ++statusRequests_;
      if (state_.answersStatus) a.reply = LoggerStatusReply(state_.status);
    }
    return a;
  }
  if (p[0] == 0xA5) {
    const std::size_t n = p.size() > 1 && p[1] == 'R' ? kSetupFrame : kServiceFrame;
    if (p.size() < n) return a;
    a.consumed = n;
    a.reply = serviceReply(Bytes(p.begin(), p.begin() + std::ptrdiff_t(n)));
    return a;
  }
  a.consumed = 1;
  return a;
}

Bytes SimLogger::headerReply(std::uint32_t address) {
  if (state_.headerRepliesToSkip > 0) {
    --state_.headerRepliesToSkip;
    return {};
  }
  if (address != 0xC00000 && address != 0xC00080) return {};
  Bytes r = {0xFE, 0xFE};
  int sum = 0;
  for (std::uint32_t i = 0; i < 128; ++i) {
    const std::uint32_t at = address - 0xC00000 + i;
    const std::uint8_t v = at < state_.header.size() ? state_.header[at] : 0;
    r.push_back(v);
    sum += v;
  }
  if (state_.headerBadChecksum) ++sum;
  r.push_back(std::uint8_t((sum >> 8) & 0xFF));
  r.push_back(std::uint8_t(sum & 0xFF));
  r.push_back(0xFE);
  return r;
}

Bytes SimLogger::serviceReply(const Bytes& frame) {
  service_.push_back(frame);
  switch (state_.service) {
    case ServiceAnswer::NoReply: return {};
    case ServiceAnswer::Refuse: return {'N', 'O'};
    case ServiceAnswer::OneByte: return {'O'};
    case ServiceAnswer::Ack: break;
  }
  if (frame.size() == kSetupFrame) {
    // A new log: the start time, wrap-around and interval of the frame.
    auto& h = state_.header;
    for (int i = 0; i < 6; ++i) h[std::size_t(1 + i)] = frame[std::size_t(3 + i)];
    h[7] = frame[9];
    h[8] = frame[10];
    state_.status.logUsed = 0;
    return {'O', 'K'};
  }
  if (frame.size() == kServiceFrame && frame[8] == 0xFF && frame[11] == 0xFF) {
    Bytes r = {'O', 'K', std::uint8_t(state_.eepromBanks.size())};
    r.insert(r.end(), state_.eepromBanks.begin(), state_.eepromBanks.end());
    return r;
  }
  return {'O', 'K'};
}

}  // namespace zurozi::sim
