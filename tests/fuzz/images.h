#pragma once
// How the memory-image targets lay out their input: a few parameter bytes,
// then the image bytes from a base address (the bytes below it are 0, as
// in an image whose first blocks carry nothing the decoder reads).
#include "fuzzsupport.h"

#include <vector>

namespace zurozi::fuzz {

// The session table and everything after it start at 8192.
inline constexpr std::size_t SessionImageBase = 8192;

inline std::vector<std::uint8_t> ImageFrom(ParamReader& in, std::size_t base) {
  std::vector<std::uint8_t> image(base + in.RestSize(), 0);
  std::copy(in.Rest(), in.Rest() + in.RestSize(), image.begin() + std::ptrdiff_t(base));
  return image;
}

}  // namespace zurozi::fuzz
