#pragma once
// Stateless byte routines shared by the instrument protocol, the log decoders,
// the data tools, the table window and radio logging: the 16-bit block
// checksum, the stored single-precision decoders, model names from the log
// header's type byte, and the logging-interval codes.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

// Copies every non-zero byte of the text's UTF-16 image (two bytes per
// character, low byte first) into `bytes` and returns how many were copied.
// `bytes` then holds exactly those bytes; when none are copied it keeps what it
// held and the result is 0.
int StripNulBytes(const QString& text, QByteArray& bytes);

// The sum, modulo 65536, of bytes[start] through bytes[start + count]
// inclusive: count + 1 bytes. Callers pass one less than the number of bytes
// to sum (a block of N data bytes after two frame bytes: start 2, count N - 1).
// A count below 0 sums nothing and gives 0. Empty when any index to be summed
// lies outside `bytes` (err::SubscriptOutOfRange for the caller).
std::optional<std::int32_t> ByteSum16(std::span<const std::uint8_t> bytes, std::int32_t start,
                                      std::int32_t count);

// A single-precision value of which only the three high bytes were stored,
// b0 the lowest of the three. All-zero bytes give 0. An exponent field of 0
// decodes as (1 + fraction) x 2^-127 and a field of 255 as an infinity.
float DecodeFloat24(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

// A four-byte single stored low byte first. All-zero bytes give 0; otherwise
// the same rule as the three-byte form (equal to the IEEE value for every
// exponent field from 1 to 254; a sign bit alone gives -2^-127, not -0).
float DecodeFloat32(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

struct ModelName {
  QString name;
  bool portable = false;
};

// The model name of a log header's or radio report's instrument type byte.
// From header version 8 the byte holds the family (bits 5-7), fixed/portable
// (bits 1-2) and variant bits (0, 3, 4); from version 27 an OEM code may
// rename a model (no OEM code, or one without a name of its own, gives the
// plain name). Below version 8 the byte is a model number named by its tens.
ModelName ModelNameFromType(std::uint8_t type, std::uint8_t headerVersion,
                            std::optional<int> oemCode = std::nullopt);

// Logging-interval codes 0 to 15 and their seconds. Code 15 (15 minutes) comes
// last although its length lies between codes 8 and 9.
inline constexpr std::array<std::int32_t, 16> IntervalSeconds = {
    1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 14400, 28800, 43200, 86400, 900};

// The seconds of an interval code; 0 for any code outside 0 to 15.
constexpr std::int32_t IntervalCodeToSeconds(int code) {
  return code >= 0 && code < static_cast<int>(IntervalSeconds.size()) ? IntervalSeconds[code] : 0;
}

// The code whose length is nearest: the bounds lie halfway between
// neighbouring lengths, all inclusive; below 0 gives code 0.
std::int16_t SecondsToIntervalCode(std::int32_t seconds);

}  // namespace zurozi
