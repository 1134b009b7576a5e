/*
 * Builds the fixed byte requests of the retrieval protocol, parses a logging-information reply
 * into the parameters of a download, and checks memory-block replies. It also derives reply
 * time-outs, trailing-byte waits, transfer estimates and progress figures from the baud option and
 * the image addresses. Replies are read through At, so a short reply reads as zeros and never out
 * of range. ReadBlockReply wraps CheckBlockReply to find a trailing FE that arrived late and now
 * leads the next reading.
 */
#include "download/downloadprotocol.h"

#include "core/datarout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zurozi {
namespace {

constexpr std::uint8_t Fe = 0xFE;

// Bytes past the end of a reply read as 0.
std::int32_t At(std::span<const std::uint8_t> r, std::size_t i) { return i < r.size() ? r[i] : 0; }
// Big-endian: bytes 01 2C at i give 300.
std::int32_t Be16(std::span<const std::uint8_t> r, std::size_t i) { return At(r, i) << 8 | At(r, i + 1); }
std::int32_t Be24(std::span<const std::uint8_t> r, std::size_t i) {
  return At(r, i) << 16 | At(r, i + 1) << 8 | At(r, i + 2);
}

constexpr std::array<std::int32_t, 6> BaudRates = {2400, 4800, 9600, 19200, 28800, 38400};

}  // namespace

QByteArray LoggingInfoCommand() { return QByteArray("\x24\x21\x53\x44\x0D", 5); }

QByteArray LoggerExtraBytesCommand() { return QByteArray("\xA5\x01\x5A", 3); }

QByteArray MemoryBlockCommand(std::int32_t address, std::uint8_t blockSize) {
  QByteArray c("\x24\x21\x4D\x42", 4);
  // The address goes out as three bytes, high first; any bits above the low 24 are dropped.
  c.append(char((address >> 16) & 0xFF));
  c.append(char((address >> 8) & 0xFF));
  c.append(char(address & 0xFF));
  c.append(char(blockSize));
  c.append('\x0D');
  return c;
}

bool LoggingInfoFramed(std::span<const std::uint8_t> reply) {
  return reply.size() >= 8 && reply[1] == Fe && reply.back() == Fe;
}

InfoOutcome ParseLoggingInfo(std::span<const std::uint8_t> r, LoggingInfo& info) {
  info = {};
  info.mode = std::int16_t(At(r, 6));
  if (info.mode == logmode::None) return InfoOutcome::NoLogging;
  // The mode is remapped before the switch, so the reply is parsed under the mode it becomes.
  if (info.mode == logmode::AreaVelocity) {
    info.mode = logmode::Sessions;
    info.areaVelocity = true;
  }
  switch (info.mode) {
    case logmode::QuillfinLogger:
    case logmode::KvxLogger: {
      info.blockSize = 128;
      info.replyLength = 133;
      info.start = 0;
      info.end = Be24(r, 3);
      const auto firmware = std::int16_t(Be16(r, 9));
      info.firmware = firmware;
      std::int32_t serial = Be16(r, 7);
      // Firmware 120 with serial 1234 gives 66770, while serial 0 or 58000 stays as read.
      if (firmware >= 120 && serial != 0 && serial < 58000) serial += 65536;
      info.loggerSerial = serial;
      return info.end == 0 ? InfoOutcome::NothingLogged : InfoOutcome::Usable;
    }
    case logmode::DO3:
      info.blockSize = 128;
      info.replyLength = 133;
      // Byte 2 counts 256-byte units above 65536, so a 3 there gives a start of 66304.
      info.start = At(r, 2) * 256 + 65536;
      info.end = Be24(r, 3);
      info.firmware = std::int16_t(At(r, 9));
      info.formatVariant = std::int16_t(At(r, 10));
      return InfoOutcome::Usable;
    default:
      info.blockSize = 255;
      // These modes report 16-bit word counts; doubling turns 0x0100 into byte address 512.
      info.start = 2 * Be16(r, 2);
      info.end = 2 * Be16(r, 4);
      // byte7 and byte8 stay unset on a reply under 10 bytes, and firmware is 0 unless the reply
      // has at least 12.
      if (r.size() >= 10) {
        info.byte7 = r[7];
        info.byte8 = r[8];
        info.firmware = std::int16_t(r.size() >= 12 ? Be16(r, 9) : 0);
      }
      return InfoOutcome::Usable;
  }
}

BlockCheck CheckBlockReply(std::span<const std::uint8_t> reply, int blockSize, int replyLength,
                           bool echo, std::int32_t address) {
  const auto n = std::ptrdiff_t(reply.size());
  // One extra byte is allowed, so replyLength and replyLength + 1 both pass on to the later
  // checks.
  if (n < replyLength) return BlockCheck::TooShort;
  if (n > replyLength + 1) return BlockCheck::TooLong;
  // The echo sits after FE FE, the data bytes and the two sum bytes, at offset blockSize + 4.
  if (echo && Be24(reply, std::size_t(blockSize) + 4) != address) return BlockCheck::BadEcho;
  if (reply[0] != Fe || reply[1] != Fe || reply.back() != Fe) return BlockCheck::BadFrame;
  const auto sum = ByteSum16(reply, 2, blockSize - 1);
  // A sum that ByteSum16 cannot give counts as a checksum failure.
  if (!sum || *sum != Be16(reply, std::size_t(blockSize) + 2)) return BlockCheck::BadChecksum;
  return BlockCheck::Good;
}

BlockReading ReadBlockReply(std::span<const std::uint8_t> read, const BlockReplyForm& form) {
  auto check = [&](std::span<const std::uint8_t> r) {
    return CheckBlockReply(r, form.blockSize, form.replyLength, form.echo, form.address);
  };
  const BlockCheck asRead = check(read);
  // Only a reading that starts FE FE FE can carry a leading byte left over from the previous
  // reply.
  const bool mayBeLed = read.size() >= 3 && read[0] == Fe && read[1] == Fe && read[2] == Fe;
  if (asRead == BlockCheck::Good || !mayBeLed) return {0, asRead};
  const auto behind = read.subspan(1);
  const BlockCheck behindCheck = check(behind);
  if (behindCheck == BlockCheck::Good) return {1, behindCheck};
  // Behind the first byte, a reply whose own last byte is still on its way
  // holds everything else: its frame, its sum and its echo. One that does
  // not (a whole reply that failed its checks) is not awaited.
  if (behindCheck == BlockCheck::TooShort && std::ptrdiff_t(behind.size()) == form.replyLength - 1) {
    std::vector<std::uint8_t> completed(behind.begin(), behind.end());
    completed.push_back(Fe);
    // The missing last byte is supplied as FE, and the padded copy must pass every check before
    // the reply is awaited.
    if (check(completed) == BlockCheck::Good) return {1, BlockCheck::TooShort};
  }
  return {0, asRead};
}

std::int32_t BaudOfOption(int option) {
  return option >= 1 && option <= 6 ? BaudRates[std::size_t(option - 1)] : 0;
}

std::int32_t DownloadReplyTimeout(int option) {
  // Option 3 gives 2 x 500 + 750 = 1750 ms, and option 6 gives 875 ms.
  return std::int32_t(std::lround(std::pow(2.0, 4 - option) * 500 + 750));
}

std::int32_t TrailingByteWaitMs(int option, bool known) {
  constexpr int AdapterLatencyMs = 20, ProbeSlackMs = 2;
  const std::int32_t baud = BaudOfOption(option) > 0 ? BaudOfOption(option) : BaudRates.front();
  // At option 3 (9600 baud), (20000 + 9599) / 9600 = 3 ms is the two character times rounded up,
  // giving 23 ms in all or 5 ms while the byte is unknown.
  return (2 * 10 * 1000 + baud - 1) / baud + (known ? AdapterLatencyMs : ProbeSlackMs);
}

std::int32_t TransferEstimateSeconds(std::int32_t start, std::int32_t end, int baudOption) {
  const double rate = std::pow(2.0, baudOption - 1) * 2400 / 8;
  const double bytes = double(end) - start;
  // Option 3 gives 1200 bytes/s. For 12000 bytes: floor(0.04 x 12000 / 255) = 1, then 1 + 1 + 10 =
  // 12, times 1.5 is 18, plus 3 gives 21 s.
  return std::int32_t(std::floor(1.5 * (std::floor(0.04 * bytes / 255) + 1 + bytes / rate))) + 3;
}

QString FormatElapsed(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Hours are not padded, so 3725 seconds reads "1:02:05".
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

ProgressBytes AddressProgress(const MemoryImage& image) {
  // An end before the start gives a total of 0, and done is clamped into 0..total.
  const std::int64_t total = std::max<std::int64_t>(std::int64_t(image.EndAddress) - image.StartAddress, 0);
  const std::int64_t done = std::int64_t(image.CurrentAddress) - image.StartAddress;
  return {std::int32_t(std::clamp<std::int64_t>(done, 0, total)), std::int32_t(total)};
}

}  // namespace zurozi
