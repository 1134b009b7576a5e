#pragma once
// A simulated instrument's logging memory for log retrievals: it answers the
// logging-information request with the reply of its logging mode, serves
// memory blocks from an image (and a logger's header from its own 256 bytes
// at C00000h), and answers a logger's extra-bytes request. Requests are
// fixed-length and taken by length, since an address may hold the byte 0D.
//
// Faults by block number (the n-th block request served, from 1): a bad
// checksum, no reply, a wrong address echo, an extra byte after the reply.
// Use with SimDevice::setResponder(server.responder()).
#include "sim/simdevice.h"

#include <array>
#include <map>
#include <mutex>

namespace zurozi::sim {

enum class BlockFault { BadChecksum, NoReply, WrongEcho, ExtraByte };

class MemoryServer {
 public:
  MemoryServer(Bytes infoReply, Bytes image);

  // Block replies carry the echoed address (firmware 2.93 and later).
  void setEcho(bool on);
  // Every block reply ends with one more FE; on a paced line it comes a
  // character time after the rest.
  void setTrailingFe(bool on) { setTrailingFe(on ? TrailingFe::Always : TrailingFe::Never); }
  // Which block replies end with one more FE (every other: the first, the
  // third, ...), and how long after the reply's last byte it comes (0: right
  // behind it).
  enum class TrailingFe { Never, Always, EveryOther };
  void setTrailingFe(TrailingFe which, int lateMs = 0);
  void setLoggerHeader(const std::array<std::uint8_t, 256>& header);
  void setExtraBytes(Bytes reply);
  // The fault for the n-th block request; extra is the byte an ExtraByte adds.
  void injectBlockFault(int n, BlockFault fault, std::uint8_t extra = 0xFE);
  // The n-th to (n + count - 1)-th block requests suffer the fault.
  void injectBlockFaults(int n, int count, BlockFault fault);

  SimResponder responder();

  // Addresses of the block requests, in order; the number of information
  // requests.
  std::vector<std::uint32_t> blockAddresses() const;
  int infoRequests() const;
  // When the first block request was taken (the epoch before any).
  std::chrono::steady_clock::time_point firstBlockTime() const;

  SimAnswer respond(std::span<const std::uint8_t> pending);

 private:
  Bytes blockReply(std::uint32_t address, int size, int n);
  std::uint8_t byteAt(std::uint32_t address) const;
  bool sendsTrailingFe(int n) const;

  mutable std::mutex mutex_;
  Bytes info_;
  Bytes image_;
  std::array<std::uint8_t, 256> header_{};
  Bytes extra_ = {0xA5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x5A};
  bool echo_ = false;
  TrailingFe trailingFe_ = TrailingFe::Never;
  int trailingLateMs_ = 0;
  std::map<int, std::pair<BlockFault, std::uint8_t>> faults_;
  std::vector<std::uint32_t> addresses_;
  std::chrono::steady_clock::time_point firstBlock_{};
  int infoRequests_ = 0;
};

// Logging-information replies of each mode (byte 0 is 0, byte 1 and the last
// byte FE).
Bytes SessionInfoReply(std::uint16_t startWord, std::uint16_t endWord, std::uint8_t byte7,
                       std::uint8_t byte8, std::uint16_t firmware, bool areaVelocity = false);
Bytes LoggerInfoReply(std::uint8_t mode, std::uint32_t end, std::uint16_t serial,
                      std::uint16_t firmware);
Bytes DO3InfoReply(std::uint8_t startPage, std::uint32_t end, std::uint8_t firmware,
                   std::uint8_t variant);
Bytes NoLoggingInfoReply();

// A memory image of `size` bytes with a recognisable pattern.
Bytes PatternImage(std::size_t size, std::uint32_t seed = 1);

}  // namespace zurozi::sim
