#pragma once
// What one retrieval reads from an instrument: the logging memory indexed by
// address, the logger header copy, the logger's extra bytes and the transfer
// parameters the decoders need. A retrieval starts from a fresh value, so
// nothing of an earlier retrieval is left in it.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zurozi {

// Memory addresses 0 to 524544.
inline constexpr std::int32_t MemoryImageLastAddress = 524544;
inline constexpr std::size_t MemoryImageSize = std::size_t(MemoryImageLastAddress) + 1;

// Logging modes of the logging-information reply.
namespace logmode {
inline constexpr std::int16_t None = 0;           // no logging option
inline constexpr std::int16_t DO3 = 15;           // memory image, 24-bit addresses
inline constexpr std::int16_t KvxLogger = 113;
inline constexpr std::int16_t QuillfinLogger = 127;
inline constexpr std::int16_t AreaVelocity = 240; // stored as Sessions with the flag
inline constexpr std::int16_t Sessions = 255;     // session-logging instruments
}  // namespace logmode

struct MemoryImage {
  std::vector<std::uint8_t> LogMemory = std::vector<std::uint8_t>(MemoryImageSize, 0);
  std::array<std::uint8_t, 256> LogHeader{};  // modes 127 and 113
  QByteArray ExtraBytes;                      // modes 127 and 113; empty otherwise

  std::int16_t LoggingMode = 0;   // 240 is kept as 255 with AreaVelocityFlag
  bool AreaVelocityFlag = false;
  std::int32_t StartAddress = 0;
  std::int32_t EndAddress = 0;
  std::int32_t CurrentAddress = 0;  // next address to request: how far the image came
  std::int32_t InfoEndAddress = 0;  // the end the information reply gave
  std::int32_t EndBeforeWrap = 0;   // the reported end of a wrapped logger memory
  std::int32_t GapStart = 0;
  bool ReportMode = true;           // mode 255: 24-hour report area (else sessions)
  std::int16_t SessionCount = 0;
  std::int16_t InfoFirmware = 0;
  std::int16_t InfoByte7 = 0;
  std::int16_t InfoByte8 = 0;
  std::int16_t InfoWrapByte = 0;
  std::int16_t FormatVariant = 0;
  std::int32_t SensorSerial = 0;
  std::int16_t SensorIndex = 0;
  std::int16_t SensorType = 0;
  double DownloadTime = 0;          // day number; when the first blocks arrived
  bool Complete = false;            // every block up to EndAddress arrived
  // The image holds what the instrument sent only below this address: a
  // transfer cut short lowers it to how far the blocks came. An image that
  // did not come over the link (a test's, a saved one) holds it all.
  std::int32_t ArrivedEnd = INT32_MAX;
  // A logger logs on while its memory is read: the records from its write
  // position on (the oldest of a ring; past the end of a log that has not
  // wrapped, then its first ones) that it may have written over before they
  // came. The decoders leave them out.
  std::int32_t WrittenOver = 0;
  // When the logging-information request whose reply gave the write
  // position (the places of a logger's records) was sent; day number, 0
  // when none was.
  double InfoTime = 0;
  // The records a logger wrote between that reply and the write position it
  // gave when asked again after the header (a ring's), and its extra-bytes
  // reply read again right after that answer (one byte 0 when none came):
  // the count of its intervals at the time of that write position.
  std::int32_t WrittenAfterInfo = 0;
  QByteArray ExtraBytesAfterHeader;

  // The big-endian word at address; 0 where the word leaves the image.
  std::uint16_t GetWord(std::int32_t address) const {
    if (address < 0 || address >= MemoryImageLastAddress) return 0;
    return std::uint16_t(LogMemory[std::size_t(address)] << 8 | LogMemory[std::size_t(address) + 1]);
  }
  std::uint8_t At(std::int32_t address) const {
    return address < 0 || address > MemoryImageLastAddress ? 0 : LogMemory[std::size_t(address)];
  }
};

}  // namespace zurozi
