#pragma once
// The retrieval protocol: the logging-information request and its reply, the
// memory block request and its reply, and the figures derived from the link
// rate. Requests are fixed-length byte runs; an address may hold the byte 0D.
#include "download/memoryimage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

// $ ! S D CR
QByteArray LoggingInfoCommand();
// $ ! M B, address (24 bits, big-endian), block size, CR: nine bytes.
QByteArray MemoryBlockCommand(std::int32_t address, std::uint8_t blockSize);
inline constexpr int MemoryBlockCommandLength = 9;
// The logger header addresses (modes 127 and 113): C0 00 00 and C0 00 80.
inline constexpr std::int32_t LoggerHeaderAddress = 0xC00000;
// A5 01 5A: the logger's extra-bytes request.
QByteArray LoggerExtraBytesCommand();

// A logging-information reply is at least 8 bytes with FE in byte 1 and in
// its last byte.
bool LoggingInfoFramed(std::span<const std::uint8_t> reply);
// Its longest form is 12 bytes; a run of more bytes than this is no reply.
inline constexpr int LongestLoggingInfoReply = 32;

// The retrieval parameters one information reply gives.
struct LoggingInfo {
  std::int16_t mode = 0;          // 240 becomes 255 with areaVelocity
  bool areaVelocity = false;
  std::int16_t blockSize = 0;
  std::int16_t replyLength = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::optional<std::int16_t> firmware;  // absent: keep the value as it is
  std::optional<std::int16_t> byte7, byte8;
  std::int16_t formatVariant = 0;        // mode 15
  std::int32_t loggerSerial = 0;         // modes 127, 113 (already adjusted)
};

enum class InfoOutcome {
  Usable,
  NoLogging,        // mode 0
  // A logger that reports end address 0 (the rest of the reply is read as
  // for Usable): nothing logged, unless its header tells that the memory has
  // wrapped and the write position is back at the memory's start.
  NothingLogged,
};

// Parses a well-framed reply (LoggingInfoFramed). A logger's serial gains
// 65536 from firmware 1.20 on unless it is 0 or 58000 and above.
InfoOutcome ParseLoggingInfo(std::span<const std::uint8_t> reply, LoggingInfo& info);

// Whether block replies carry the echoed address.
constexpr bool EchoesAddress(std::int16_t firmware) { return firmware >= 293; }
constexpr std::int16_t BlockReplyLength(std::int16_t blockSize, std::int16_t firmware) {
  return std::int16_t(blockSize + (EchoesAddress(firmware) ? 8 : 5));
}

enum class BlockCheck { Good, TooShort, TooLong, BadEcho, BadFrame, BadChecksum };

// FE FE, N memory bytes, the 16-bit sum of those bytes (big-endian), the
// echoed address when echo is set, FE. The reply may carry one byte more.
BlockCheck CheckBlockReply(std::span<const std::uint8_t> reply, int blockSize, int replyLength,
                           bool echo, std::int32_t address);

// The reply one block request awaits.
struct BlockReplyForm {
  int blockSize = 0;
  int replyLength = 0;
  bool echo = false;
  std::int32_t address = 0;  // the address requested (and echoed)
};

// What was read for a block request. The one more FE a reply may carry can
// come so late (an adapter's buffering) that it leads the next reply; a
// reply whose first memory byte is FE starts FE FE FE as well. The reading
// as it came is taken when it holds; otherwise, when it starts FE FE FE, the
// reading behind the first byte when it holds (lead 1), or when it lacks
// only its own last byte, everything else of it holding: lead 1 and
// TooShort, the last byte still on its way. A whole reply that failed its
// checks is otherwise taken as it came, and not awaited.
struct BlockReading {
  int lead = 0;
  BlockCheck check = BlockCheck::TooShort;
  bool good() const { return check == BlockCheck::Good; }
  bool awaitsLastByte() const { return lead == 1 && check == BlockCheck::TooShort; }
};
BlockReading ReadBlockReply(std::span<const std::uint8_t> read, const BlockReplyForm& form);

// Baud option 1 to 6: 2400, 4800, 9600, 19200, 28800, 38400; 0 outside.
std::int32_t BaudOfOption(int option);
// The reply time-out of every retrieval request: 2^(4 - option) x 500 + 750 ms.
std::int32_t DownloadReplyTimeout(int option);
// How long after a block reply the one more byte it may carry can still come:
// two character times of the line (10 bits a character, 2400 baud outside the
// options) and the latency of a serial adapter's own buffering. While it is
// not yet known whether the instrument sends the byte at all, the first reply
// waits for it only a moment past the two character times.
std::int32_t TrailingByteWaitMs(int option, bool known = true);
// The transfer estimate in seconds for the addresses start..end; it takes
// 2^(option - 1) x 2400 baud as the line rate, with a half again for the
// protocol and per-block turnarounds.
std::int32_t TransferEstimateSeconds(std::int32_t start, std::int32_t end, int baudOption);
// h:mm:ss
QString FormatElapsed(std::int64_t seconds);

// Bytes of the progress display: done of total, 0 <= done <= total.
struct ProgressBytes {
  std::int32_t done = 0;
  std::int32_t total = 0;
};
// The count by addresses from StartAddress: CurrentAddress of EndAddress (a
// decoder's position, a log file's read position).
ProgressBytes AddressProgress(const MemoryImage& image);

}  // namespace zurozi
