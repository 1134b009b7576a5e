#pragma once
// The Quillfin logger's header block: 255 bytes at memory address C00000h,
// read in two memory-block requests of 128 bytes. It holds the logging setup
// (start time, wrap-around, interval), the memory size, the sensor type and
// the battery profile.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

inline constexpr int HeaderBlockSize = 256;
inline constexpr int HeaderBytesRead = 255;  // byte 255 is never written
using HeaderBlock = std::array<std::uint8_t, HeaderBlockSize>;

// The program-wide copy of the last header read, and whether that read was
// good (false after a failed read or when the defaults were written).
extern HeaderBlock CalBlock;
extern bool CalBlockValid;

// Header bytes the program reads.
namespace hdr {
inline constexpr int StartSecond = 1, StartMinute = 2, StartHour = 3, StartDay = 4, StartMonth = 5,
                     StartYear = 6;
inline constexpr int Wrap = 7;            // 0: stop when full; else wrap around
inline constexpr int Interval = 8;        // bits 0-6: logger interval code
inline constexpr int EndValid = 9;        // AAh: bytes 10-12 hold the end of the data
inline constexpr int EndAddress = 10;
inline constexpr int MemorySize = 13;     // units of 65536 bytes
inline constexpr int SensorType = 16;     // 20: range sensor
inline constexpr int ProfileState = 17;
inline constexpr int ProfileStart = 18;
inline constexpr int ProfileLength = 19;
inline constexpr int ProfileUpdate = 20;
}  // namespace hdr

inline constexpr int RangeSensorType = 20;

// The header request: $ ! M B, the address C00000h (first half) or C00080h
// (second half) big-endian, 80h, CR, seven FFh and a 00h: 17 bytes.
QByteArray HeaderBlockCommand(int half);
inline constexpr int HeaderBlockCommandLength = 17;
// The reply: FE FE, 128 data bytes, their 16-bit sum big-endian, FE.
inline constexpr int HeaderBlockReplyLength = 133;
inline constexpr int HeaderBlockSendThreshold = 5;
inline constexpr int HeaderBlockWaitMs = 200;
inline constexpr int HeaderBlockTries = 20;  // shared by both halves
// A reply may carry one more byte; a longer run is no reply.
inline constexpr int LongestHeaderBlockReply = HeaderBlockReplyLength + 1;

// At least 133 bytes, FE FE ... FE, and the sum of bytes 2..129 equal to
// bytes 130-131.
bool IsHeaderBlockReply(std::span<const std::uint8_t> reply);

// Collects the two halves: the first half's 128 data bytes become header
// bytes 0..127, the second half's first 127 bytes header bytes 128..254.
class HeaderBlockAssembly {
 public:
  int half() const { return half_; }  // the half to ask for next (0, 1; 2 done)
  bool complete() const { return half_ == 2; }
  // Takes a reply for the current half; false (nothing changes) when it is
  // not a good reply.
  bool Take(std::span<const std::uint8_t> reply);
  // Copies the collected bytes into header bytes 0..254.
  void CopyInto(HeaderBlock& header) const;

 private:
  int half_ = 0;
  std::array<std::uint8_t, HeaderBytesRead> bytes_{};
};

// The defaults when the header cannot be read: start 01:01:01 on 1 January
// 2001, no wrap, interval byte 129 (10 s), no end address, 8 x 65536 bytes of
// memory. Other bytes keep their values.
void WriteHeaderDefaults(HeaderBlock& header);

// Seconds of a logger interval code: 121 is 30 minutes, 122 is 60 minutes,
// any other code c is 10 x c seconds.
constexpr std::int32_t LoggerIntervalSeconds(int code) {
  return code == 121 ? 1800 : code == 122 ? 3600 : 10 * code;
}
// The interval of a header's byte 8 (its top bit ignored).
std::int32_t HeaderIntervalSeconds(const HeaderBlock& header);
// Bytes of logging memory the header tells (byte 13 x 65536).
std::int32_t HeaderMemoryBytes(const HeaderBlock& header);

// The logging start time of a header as a day number: the year byte as a
// two-digit year (0-29: 2000-2029, 30-99: 1930-1999, larger as it stands),
// out-of-range months, days and times carried over as calendar arithmetic
// does. Empty when no date can be formed.
std::optional<double> HeaderStartDay(const HeaderBlock& header);

// Calendar arithmetic on a date given by parts: month 13 is January of the
// next year, day 0 the last day of the month before. Two-digit years as above.
std::optional<double> DateSerialDay(int year, int month, int day, int hour, int minute, int second);

}  // namespace zurozi
