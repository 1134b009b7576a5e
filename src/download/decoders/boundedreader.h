#pragma once
// Bounds-checked reading of a memory image or a log file: every read names its
// address, and a read that would reach past the end of the input gives nothing
// (Try...) or raises a DecodeFault (the plain forms), never undefined bytes.
#include "core/errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

// A run-time failure inside a decoder: the error number that the decoder's
// error policy counts and reports. Raised and caught inside the decoders; it
// never leaves their public functions.
struct DecodeFault {
  int Number = err::SubscriptOutOfRange;
};

class BoundedReader {
 public:
  BoundedReader() = default;
  explicit BoundedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const noexcept { return bytes_.size(); }
  // True when count bytes from address lie inside the input.
  bool Holds(std::int64_t address, std::int64_t count = 1) const noexcept {
    return address >= 0 && count >= 0 && std::uint64_t(address) + std::uint64_t(count) <= bytes_.size();
  }

  std::optional<std::uint8_t> TryByte(std::int64_t address) const noexcept {
    if (!Holds(address)) return std::nullopt;
    return bytes_[std::size_t(address)];
  }
  // Big-endian 16-bit word at address and address + 1.
  std::optional<std::int32_t> TryWord(std::int64_t address) const noexcept {
    if (!Holds(address, 2)) return std::nullopt;
    return std::int32_t(bytes_[std::size_t(address)]) << 8 | bytes_[std::size_t(address) + 1];
  }
  // Big-endian unsigned value of count (1..4) bytes.
  std::optional<std::uint32_t> TryBigEndian(std::int64_t address, int count) const noexcept {
    if (count < 1 || count > 4 || !Holds(address, count)) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | bytes_[std::size_t(address) + std::size_t(i)];
    return v;
  }

  std::uint8_t Byte(std::int64_t address) const {
    if (!Holds(address)) throw DecodeFault{err::SubscriptOutOfRange};
    return bytes_[std::size_t(address)];
  }
  std::int32_t Word(std::int64_t address) const {
    if (!Holds(address, 2)) throw DecodeFault{err::SubscriptOutOfRange};
    return std::int32_t(bytes_[std::size_t(address)]) << 8 | bytes_[std::size_t(address) + 1];
  }
  std::uint32_t BigEndian(std::int64_t address, int count) const {
    const auto v = TryBigEndian(address, count);
    if (!v) throw DecodeFault{err::SubscriptOutOfRange};
    return *v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace zurozi
