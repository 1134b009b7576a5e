/*
 * Builds the command that reads one half of the logger header and checks each framed reply by its
 * 16-bit byte sum. HeaderBlockAssembly takes the halves in order, first then second, before
 * CopyInto writes them into a HeaderBlock. It also writes header defaults and reads the interval,
 * memory size and start date from fixed header bytes. CalBlock and CalBlockValid are globals
 * shared with other code.
 */
#include "logger/loggerheader.h"

#include "core/datarout.h"
#include "core/daynumber.h"

#include <algorithm>

namespace zurozi {

HeaderBlock CalBlock{};
bool CalBlockValid = false;

namespace {
constexpr std::uint8_t kFrame = 0xFE;
constexpr int kDataBytes = 128;
constexpr int kSumAt = 2 + kDataBytes;  // 130
}  // namespace

QByteArray HeaderBlockCommand(int half) {
  QByteArray b;
  b.reserve(HeaderBlockCommandLength);
  b.append("\x24\x21\x4D\x42", 4);
  b.append(char(0xC0));
  b.append(char(0x00));
  // Only this byte differs between the halves: 0x00 for half 0, and 0x80 for any other value.
  b.append(char(half == 0 ? 0x00 : 0x80));
  b.append(char(kDataBytes));
  b.append(char(0x0D));
  b.append(QByteArray(7, char(0xFF)));
  b.append(char(0x00));
  return b;
}

bool IsHeaderBlockReply(std::span<const std::uint8_t> r) {
  if (r.size() < std::size_t(HeaderBlockReplyLength)) return false;
  if (r[0] != kFrame || r[1] != kFrame || r.back() != kFrame) return false;
  const auto sum = ByteSum16(r, 2, kDataBytes - 1);
  // The sum must exist and match the two bytes at 130 and 131, high byte first. The reply needs
  // two frame bytes at its start and one at its end.
  return sum && *sum == r[kSumAt] * 256 + r[kSumAt + 1];
}

bool HeaderBlockAssembly::Take(std::span<const std::uint8_t> reply) {
  // half_ advances only on an accepted reply, so a rejected one can be retried for the same half.
  // Once both halves are taken, further replies are refused.
  if (complete() || !IsHeaderBlockReply(reply)) return false;
  if (half_ == 0) {
    std::copy_n(reply.begin() + 2, kDataBytes, bytes_.begin());
  } else {
    // The second half's last data byte lies beyond the header.
    std::copy_n(reply.begin() + 2, HeaderBytesRead - kDataBytes, bytes_.begin() + kDataBytes);
  }
  ++half_;
  return true;
}

void HeaderBlockAssembly::CopyInto(HeaderBlock& header) const {
  std::copy(bytes_.begin(), bytes_.end(), header.begin());
}

void WriteHeaderDefaults(HeaderBlock& h) {
  // Sets every index from StartSecond to StartYear to 1.
  for (int i = hdr::StartSecond; i <= hdr::StartYear; ++i) h[i] = 1;
  h[hdr::Wrap] = 0;
  h[hdr::Interval] = 129;
  h[hdr::EndValid] = 0;
  h[hdr::EndAddress] = 0;
  h[hdr::MemorySize] = 8;
}

// Only the low 7 bits count: the default 129 passes 1 to LoggerIntervalSeconds.
std::int32_t HeaderIntervalSeconds(const HeaderBlock& h) { return LoggerIntervalSeconds(h[hdr::Interval] & 0x7F); }

std::int32_t HeaderMemoryBytes(const HeaderBlock& h) { return std::int32_t(h[hdr::MemorySize]) * 65536; }

std::optional<double> DateSerialDay(int year, int month, int day, int hour, int minute, int second) {
  // Two-digit years are windowed: 24 becomes 2024 and 95 becomes 1995. Month and day are added as
  // offsets, so month 13 rolls into the next year.
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  const QDate first(year, 1, 1);
  if (!first.isValid()) return std::nullopt;
  const QDate date = first.addMonths(month - 1).addDays(day - 1);
  if (!date.isValid()) return std::nullopt;
  const double seconds = double(hour) * 3600.0 + double(minute) * 60.0 + double(second);
  // The time is a fraction of the day: 12:00:00 adds 0.5.
  return toDayNumber(date) + seconds / 86400.0;
}

std::optional<double> HeaderStartDay(const HeaderBlock& h) {
  return DateSerialDay(h[hdr::StartYear], h[hdr::StartMonth], h[hdr::StartDay], h[hdr::StartHour],
                       h[hdr::StartMinute], h[hdr::StartSecond]);
}

}  // namespace zurozi
