#pragma once
// Where the memory transfer goes next, and what its first blocks tell.
#include "download/memoryimage.h"

#include <cstdint>

namespace zurozi {

// The address after a good block, by the logging mode's rules:
// - session logging (255, also area-velocity): skip the top of the first 64K
//   (EFF0h..FFFFh), the unused part of the report or sessions area, the head
//   of the sessions area below 10000, and never put 0D in an address: the
//   first middle byte 0D steps back to ..CFF (and stores the information
//   reply's bytes 7 and 8 at 10DFEh and 10DFFh), any later one moves on to
//   ..E00; a low byte 0D is requested one byte earlier.
// - loggers (127, 113): down to a multiple of 32.
// - mode 15: unchanged.
// midCrSkipped carries the first-time state of the middle-byte rule.
std::int32_t NextBlockAddress(MemoryImage& image, std::int32_t address, bool& midCrSkipped);

// The bytes the transfer still requests, one block of blockSize a request,
// from the address `from` until it reaches the image's EndAddress (at least
// blocksAtLeast requests), each next address by the mode's rules; a block
// that would reach past the image's last address ends the transfer there.
std::int32_t BytesLeftToRequest(const MemoryImage& image, std::int32_t from, int blockSize,
                                bool midCrSkipped, int blocksAtLeast);

enum class FirstBlocksOutcome {
  Continue,
  LoggingStopped,   // session count 255
  NoSessions,       // sessions firmware with no sessions: ask for the report
  NoData,           // nothing logged yet
};

// Reads the log's limits from the first two blocks (the logger header for
// 127 and 113). For session logging it decides the area (ReportMode) and
// whether there is anything to read; NoSessions asks the caller whether to
// read the 24-hour report instead (then call FirstBlocksAfterReportChoice).
// A logger that reported the end address 0 has logged nothing (NoData)
// unless its header tells that the memory has wrapped: then the whole ring
// is read, its oldest record at address 0.
FirstBlocksOutcome ProcessFirstBlocks(MemoryImage& image);
FirstBlocksOutcome FirstBlocksAfterReportChoice(MemoryImage& image);

}  // namespace zurozi
