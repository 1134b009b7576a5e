#include "download/blockaddress.h"

namespace zurozi {
namespace {

constexpr std::int32_t ReportDataStart = 16380;  // data of the 24-hour report area
constexpr std::int32_t SessionsAreaStart = 18944;  // 4A00h: data of the sessions area
constexpr std::int32_t SessionsHeadEnd = 10000;
constexpr std::int32_t SessionTableAddress = 8192;
constexpr std::int32_t SessionsFirmwareLow = 286;
constexpr std::int32_t SessionsFirmwareHigh = 295;

// The address rules of session logging; midCrSkipped turns true where the
// first middle byte 0D steps back (the caller stores the information bytes).
std::int32_t SessionNextAddress(const MemoryImage& im, std::int32_t a, bool& midCrSkipped) {
  if (a > 0xEFF0 && a < 0xFFFF) {
    a = 0x10000;
  } else if (im.ReportMode) {
    if (im.GapStart < a && a < ReportDataStart) a = ReportDataStart;
  } else if (im.GapStart < a && a < SessionsAreaStart) {
    a = SessionsAreaStart;
  }
  if (!im.ReportMode && a < SessionsHeadEnd) a = SessionsHeadEnd;
  if ((a & 0xFF00) == 0x0D00) {
    if (!midCrSkipped) {
      a = (a & 0xFFF000) | 0xCFF;
      midCrSkipped = true;
    } else {
      a = (a & 0xFFF000) | 0xE00;
    }
  }
  if ((a & 0xFF) == 0x0D) a = (a & 0xFFFF00) | 0x0C;
  return a;
}

// A reported end (write position) of 0 is the start of an empty memory, or,
// once the memory has wrapped, the oldest record of a full ring: the logger
// has just filled it, or ended a later pass through it.
FirstBlocksOutcome LoggerFirstBlocks(MemoryImage& im) {
  std::copy_n(im.LogMemory.begin(), im.LogHeader.size(), im.LogHeader.begin());
  im.CurrentAddress = im.StartAddress;
  const auto& h = im.LogHeader;
  const bool wrapped = h[7] != 0 && h[7] != 255;
  im.SensorType = h[16];
  if (!wrapped && im.EndAddress == 0) return FirstBlocksOutcome::NoData;
  if (wrapped) {
    im.EndBeforeWrap = im.EndAddress;
    im.EndAddress = h[13] * 65536 - 1;
  } else if (h[9] == 0xAA) {
    im.EndAddress = h[10] << 16 | h[11] << 8 | h[12];
  }
  return FirstBlocksOutcome::Continue;
}

// Nothing is logged yet while the end of the logged memory is still the start
// of the data area being read: 16380 for the 24-hour report area, 18944 for
// the sessions area. The end is compared whole: one 64K above the data start
// holds a full log. The sessions firmware keeps the end of its report apart,
// halved, at 8466.
bool NoDataYet(const MemoryImage& im, bool sessionsFirmware) {
  if (sessionsFirmware && im.ReportMode) return 2 * std::int32_t(im.GetWord(8466)) == ReportDataStart;
  return im.EndAddress == (im.ReportMode ? ReportDataStart : SessionsAreaStart);
}

bool SessionsFirmware(const MemoryImage& im) {
  return im.InfoFirmware >= SessionsFirmwareLow && im.InfoFirmware <= SessionsFirmwareHigh;
}

std::int32_t AddressAfter(const MemoryImage& image, std::int32_t address, bool& midCrSkipped) {
  switch (image.LoggingMode) {
    case logmode::QuillfinLogger:
    case logmode::KvxLogger: return 32 * (address / 32);
    case logmode::DO3: return address;
    default: return SessionNextAddress(image, address, midCrSkipped);
  }
}

}  // namespace

std::int32_t NextBlockAddress(MemoryImage& image, std::int32_t address, bool& midCrSkipped) {
  const bool skippedBefore = midCrSkipped;
  const std::int32_t next = AddressAfter(image, address, midCrSkipped);
  if (midCrSkipped && !skippedBefore) {
    image.LogMemory[0x10DFE] = std::uint8_t(image.InfoByte7);
    image.LogMemory[0x10DFF] = std::uint8_t(image.InfoByte8);
  }
  return next;
}

std::int32_t BytesLeftToRequest(const MemoryImage& image, std::int32_t from, int blockSize,
                                bool midCrSkipped, int blocksAtLeast) {
  if (blockSize <= 0) return 0;
  std::int64_t bytes = 0;
  std::int32_t a = from;
  for (int blocks = 0; blocks < blocksAtLeast || a < image.EndAddress; ++blocks) {
    // A block past the image's last address ends the transfer there.
    if (a < 0 || std::int64_t(a) + blockSize - 1 > MemoryImageLastAddress) break;
    bytes += blockSize;
    const std::int32_t next = AddressAfter(image, a + blockSize, midCrSkipped);
    if (next <= a) break;
    a = next;
  }
  return std::int32_t(bytes);
}

FirstBlocksOutcome ProcessFirstBlocks(MemoryImage& im) {
  switch (im.LoggingMode) {
    case logmode::QuillfinLogger:
    case logmode::KvxLogger: return LoggerFirstBlocks(im);
    case logmode::DO3: im.GapStart = 32; return FirstBlocksOutcome::Continue;
    default: break;
  }
  // The end of the logged memory: its bits 16 to 23 at 8240, the low word at 8196.
  im.EndAddress = im.At(8240) * 65536 + im.GetWord(8196);
  const auto tableEnd = im.GetWord(8342);
  if (8176 < tableEnd && tableEnd < 16112) im.EndAddress = im.GetWord(8198) + 65536;
  im.GapStart = im.GetWord(8322 + 2 * im.At(SessionTableAddress)) + 262;
  im.ReportMode = true;
  im.SessionCount = im.At(SessionTableAddress);
  if (im.SessionCount == 255) return FirstBlocksOutcome::LoggingStopped;
  if (SessionsFirmware(im)) {
    im.ReportMode = false;
    if (im.SessionCount == 0) return FirstBlocksOutcome::NoSessions;
  }
  return NoDataYet(im, SessionsFirmware(im)) ? FirstBlocksOutcome::NoData
                                             : FirstBlocksOutcome::Continue;
}

FirstBlocksOutcome FirstBlocksAfterReportChoice(MemoryImage& im) {
  im.ReportMode = true;
  return NoDataYet(im, true) ? FirstBlocksOutcome::NoData : FirstBlocksOutcome::Continue;
}

}  // namespace zurozi
