#pragma once
// Small value conventions shared by every layer.
#include <cstdint>

namespace zurozi {

// Booleans that files, protocols and return codes carry as -1 (true) / 0 (false).
using VbBool = std::int16_t;
inline constexpr VbBool VbTrue = -1;
inline constexpr VbBool VbFalse = 0;
constexpr VbBool toVb(bool b) { return b ? VbTrue : VbFalse; }
constexpr bool fromVb(VbBool v) { return v != 0; }

// The brand word (with its trailing blank) from which captions and titles are built.
inline constexpr const char* BrandWord = "Torvik ";

}  // namespace zurozi
