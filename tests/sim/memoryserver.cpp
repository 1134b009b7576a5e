/*
 * Plays a simulated instrument's logging memory behind a serial responder. respond looks at the
 * bytes pending on the line, recognises a block, information or extra-bytes request by its prefix
 * and fixed length, and returns how many bytes it consumed together with the reply and an optional
 * late part. blockReply builds each block from the image, or from the 256-byte header for
 * addresses from C00000h, and adds a 16-bit sum, an optional address echo and any fault injected
 * for that request's 1-based number. One mutex guards all state: the setters and read-back
 * accessors lock it, and respond holds it while it calls the private helpers, which take no lock
 * of their own.
 */
#include "sim/memoryserver.h"

#include <algorithm>

namespace zurozi::sim {
namespace {

constexpr std::uint8_t Fe = 0xFE;
constexpr std::uint32_t HeaderAddress = 0xC00000;
constexpr std::array<std::uint8_t, 4> BlockPrefix = {0x24, 0x21, 0x4D, 0x42};  // $!MB
constexpr std::array<std::uint8_t, 4> InfoPrefix = {0x24, 0x21, 0x53, 0x44};   // $!SD
constexpr std::array<std::uint8_t, 3> ExtraRequest = {0xA5, 0x01, 0x5A};
// Nine bytes are four prefix bytes, three address bytes (4–6), a size byte (7) and a ninth byte
// that is consumed but never read.
constexpr std::size_t BlockCommandLength = 9;
constexpr std::size_t InfoCommandLength = 5;

// Whether pending starts with (a prefix of) command: 1 complete prefix,
// 0 not yet known, -1 something else.
template <std::size_t N>
int StartsWith(std::span<const std::uint8_t> pending, const std::array<std::uint8_t, N>& command) {
  // Compares only as many bytes as pending holds. Pending "$!" against "$!MB" gives 0 (wait for
  // more). Pending "$!S" gives -1 here but 0 against "$!SD", so respond goes on to try the next
  // prefix.
  const std::size_t n = std::min(pending.size(), N);
  if (!std::equal(pending.begin(), pending.begin() + std::ptrdiff_t(n), command.begin())) return -1;
  return n == N ? 1 : 0;
}

}  // namespace

MemoryServer::MemoryServer(Bytes infoReply, Bytes image)
    : info_(std::move(infoReply)), image_(std::move(image)) {}

void MemoryServer::setEcho(bool on) {
  std::lock_guard lock(mutex_);
  echo_ = on;
}

void MemoryServer::setLoggerHeader(const std::array<std::uint8_t, 256>& header) {
  std::lock_guard lock(mutex_);
  header_ = header;
}

void MemoryServer::setTrailingFe(TrailingFe which, int lateMs) {
  std::lock_guard lock(mutex_);
  trailingFe_ = which;
  trailingLateMs_ = lateMs;
}


void MemoryServer::setExtraBytes(Bytes reply) {
  std::lock_guard lock(mutex_);
  extra_ = std::move(reply);
}

void MemoryServer::injectBlockFault(int n, BlockFault fault, std::uint8_t extra) {
  std::lock_guard lock(mutex_);
  // A later call for the same n replaces the earlier fault.
  faults_[n] = {fault, extra};
}

void MemoryServer::injectBlockFaults(int n, int count, BlockFault fault) {
  // Each request gets the default extra byte, and each call takes the lock on its own.
  for (int i = 0; i < count; ++i) injectBlockFault(n + i, fault);
}

SimResponder MemoryServer::responder() {
  // The lambda captures this, so the server must outlive any device that holds this responder.
  return [this](std::span<const std::uint8_t> pending) { return respond(pending); };
}

std::vector<std::uint32_t> MemoryServer::blockAddresses() const {
  std::lock_guard lock(mutex_);
  return addresses_;
}

std::chrono::steady_clock::time_point MemoryServer::firstBlockTime() const {
  std::lock_guard lock(mutex_);
  return firstBlock_;
}

int MemoryServer::infoRequests() const {
  std::lock_guard lock(mutex_);
  return infoRequests_;
}

std::uint8_t MemoryServer::byteAt(std::uint32_t address) const {
  if (address >= HeaderAddress) {
    const std::uint32_t i = address - HeaderAddress;
    // Bytes past the header's 256 or past the image end read as 0, so a block that runs off the
    // image is padded with zeros.
    return i < header_.size() ? header_[i] : 0;
  }
  return address < image_.size() ? image_[address] : 0;
}

Bytes MemoryServer::blockReply(std::uint32_t address, int size, int n) {
  // Reply layout: FE FE, the data bytes, the sum's high and low bytes, three echo bytes when echo
  // is on, FE, then possibly one more byte. For example, data 01 02 03 sums to 6 and is sent as 00
  // 06; BadChecksum sends 00 07.
  Bytes r = {Fe, Fe};
  std::uint32_t sum = 0;
  for (int i = 0; i < size; ++i) {
    const std::uint8_t b = byteAt(address + std::uint32_t(i));
    r.push_back(b);
    sum += b;
  }
  const auto fault = faults_.find(n);
  const bool has = fault != faults_.end();
  // The data is read before the fault lookup; NoReply discards it and returns nothing.
  if (has && fault->second.first == BlockFault::NoReply) return {};
  if (has && fault->second.first == BlockFault::BadChecksum) sum += 1;
  r.push_back(std::uint8_t(sum >> 8));
  r.push_back(std::uint8_t(sum));
  if (echo_) {
    // WrongEcho shifts the echoed address by one, so a request at 002000h echoes 002001h. With
    // echo off, this fault changes nothing.
    const std::uint32_t echoed = has && fault->second.first == BlockFault::WrongEcho ? address + 1 : address;
    r.push_back(std::uint8_t(echoed >> 16));
    r.push_back(std::uint8_t(echoed >> 8));
    r.push_back(std::uint8_t(echoed));
  }
  r.push_back(Fe);
  // An ExtraByte fault takes the place of the trailing FE for that block, whatever the trailing
  // setting.
  if (has && fault->second.first == BlockFault::ExtraByte) r.push_back(fault->second.second);
  else if (sendsTrailingFe(n)) r.push_back(Fe);
  return r;
}

bool MemoryServer::sendsTrailingFe(int n) const {
  return trailingFe_ == TrailingFe::Always || (trailingFe_ == TrailingFe::EveryOther && n % 2 == 1);
}

SimAnswer MemoryServer::respond(std::span<const std::uint8_t> pending) {
  std::lock_guard lock(mutex_);
  if (pending.empty()) return {};
  const int block = StartsWith(pending, BlockPrefix);
  if (block >= 0) {
    // A partial block command is left pending until all nine bytes arrive. Its address is not
    // recorded until then, so numbering counts only complete requests.
    if (pending.size() < BlockCommandLength) return {};
    // The address is 24-bit big-endian, so bytes 00 20 00 give 8192. The size is one byte, so a
    // block holds at most 255 bytes.
    const std::uint32_t address = std::uint32_t(pending[4]) << 16 | pending[5] << 8 | pending[6];
    if (addresses_.empty()) firstBlock_ = std::chrono::steady_clock::now();
    addresses_.push_back(address);
    // n is the count after the push, so the first request is block 1, matching both the fault map
    // and the odd-numbered rule for EveryOther.
    SimAnswer a{BlockCommandLength, blockReply(address, pending[7], int(addresses_.size())), 0};
    // A late trailing byte follows the reply on its own.
    if (trailingLateMs_ > 0 && a.reply.size() > 1 && sendsTrailingFe(int(addresses_.size())) &&
        !faults_.contains(int(addresses_.size()))) {
      // The condition requires no fault on this block, so an ExtraByte's byte or an empty NoReply
      // reply is never split. Here the final FE is popped and sent alone after trailingLateMs_.
      a.reply.pop_back();
      a.late = {Fe};
      a.lateMs = trailingLateMs_;
    }
    return a;
  }
  const int info = StartsWith(pending, InfoPrefix);
  if (info >= 0) {
    // Only the four prefix bytes are checked; the fifth byte is consumed unread.
    if (pending.size() < InfoCommandLength) return {};
    ++infoRequests_;
    return {InfoCommandLength, info_, 0};
  }
  const int extra = StartsWith(pending, ExtraRequest);
  // A partial extra-bytes request waits for the rest; a complete one consumes three bytes and
  // returns extra_.
  if (extra >= 0) return extra == 1 ? SimAnswer{ExtraRequest.size(), extra_, 0} : SimAnswer{};
  // Dropping one unrecognised byte per call lets respond find the start of the next request.
  return {1, {}, 0};  // a byte that starts no request
}

Bytes SessionInfoReply(std::uint16_t startWord, std::uint16_t endWord, std::uint8_t byte7,
                       std::uint8_t byte8, std::uint16_t firmware, bool areaVelocity) {
  // Twelve bytes: 00, FE, start word, end word, 240 or 255 by areaVelocity, byte7 at index 7,
  // byte8 at index 8, firmware word, FE.
  return {0x00, Fe, std::uint8_t(startWord >> 8), std::uint8_t(startWord), std::uint8_t(endWord >> 8),
          std::uint8_t(endWord), std::uint8_t(areaVelocity ? 240 : 255), byte7, byte8,
          std::uint8_t(firmware >> 8), std::uint8_t(firmware), Fe};
}

Bytes LoggerInfoReply(std::uint8_t mode, std::uint32_t end, std::uint16_t serial,
                      std::uint16_t firmware) {
  // The end is sent as 24 bits in bytes 3–5 after a zero byte 2, then mode in byte 6, serial in
  // bytes 7–8 and firmware in bytes 9–10.
  return {0x00, Fe, 0x00, std::uint8_t(end >> 16), std::uint8_t(end >> 8), std::uint8_t(end), mode,
          std::uint8_t(serial >> 8), std::uint8_t(serial), std::uint8_t(firmware >> 8),
          std::uint8_t(firmware), Fe};
}

Bytes DO3InfoReply(std::uint8_t startPage, std::uint32_t end, std::uint8_t firmware,
                   std::uint8_t variant) {
  // startPage sits in byte 2 and end in bytes 3–5; the mode byte is fixed at 15 and bytes 7–8 are
  // zero.
  return {0x00, Fe, startPage, std::uint8_t(end >> 16), std::uint8_t(end >> 8), std::uint8_t(end),
          15, 0x00, 0x00, firmware, variant, Fe};
}

Bytes NoLoggingInfoReply() { return {0x00, Fe, 0, 0, 0, 0, 0, Fe}; }

Bytes PatternImage(std::size_t size, std::uint32_t seed) {
  Bytes image(size);
  // A linear congruential sequence seeded from seed, where each byte is bits 16–23 of the state.
  // The same seed always gives the same bytes, so a shorter image is a prefix of a longer one with
  // the same seed.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : image) {
    x = x * 1103515245u + 12345u;
    b = std::uint8_t(x >> 16);
  }
  return image;
}

}  // namespace zurozi::sim
