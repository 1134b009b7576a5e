#pragma once
// Decoder of "*.Lg2" instrument log files: sessions one after the other, each
// a 32-byte header (marker A0h) followed by byte-tagged records - A1h time
// records, A2h records of four-byte floating-point samples - and ended by
// AAh AAh or the end of the file. Every session with a data record becomes one
// data log; the records follow the rules of the "*.log" decoder
// (instrumentlog.h), with time stamps rounded to the nearest interval.
#include "core/datalog.h"
#include "download/decoders/boundedreader.h"
#include "download/decoders/instrumentlog.h"

#include <array>
#include <cstdint>

namespace zurozi {

namespace lg2 {

inline constexpr std::uint8_t Marker = 0xA0;
inline constexpr int HeaderSize = 32;
inline constexpr std::uint8_t SixChannelVariant = 60;  // format variant of the six-channel layout
inline constexpr int MaxChannels = 6;

// Where a header keeps its per-channel fields; the format variant (byte 4)
// chooses the layout.
struct HeaderLayout {
  int Kinds;
  int Units;
  int Oem;
  int Channels;
};
inline constexpr HeaderLayout FourChannelLayout{7, 11, 15, 4};
inline constexpr HeaderLayout SixChannelLayout{7, 13, 19, 6};
struct HeaderFixedTable {
  int Marker = 0, Type = 1, Site = 2, Firmware = 3, Variant = 4, Interval = 5, ChannelCount = 6;
};
inline constexpr HeaderFixedTable Header{};

struct SessionHeader {
  std::uint8_t Type = 0;
  std::uint8_t Site = 0;
  std::uint8_t Firmware = 0;
  std::uint8_t Variant = 0;
  std::uint8_t IntervalCode = 0;  // used unchanged
  std::uint8_t ChannelCount = 0;
  std::array<std::uint8_t, MaxChannels> Kinds{};
  std::array<std::uint8_t, MaxChannels> Units{};
  std::uint8_t Oem = 0;
  const HeaderLayout& Layout() const { return Variant == SixChannelVariant ? SixChannelLayout : FourChannelLayout; }
};

// The header at address (its marker is not checked). DecodeFault when it
// leaves the input.
SessionHeader ReadHeader(const BoundedReader& in, std::int64_t address);
// The model name of the header's type, firmware and OEM code.
QString ModelOf(const SessionHeader& h);
// The log's tree as a DO3 header makes it (one pane per channel, "Site n",
// velocity units, NXH titles), with the series' interval code unchanged.
DataLog BuildLog(const SessionHeader& h, const QString& model);

}  // namespace lg2

// The decoder of a "*.Lg2" file. The bytes must outlive the decoder.
std::unique_ptr<LogFileDecoder> NewLg2LogDecoder(std::span<const std::uint8_t> file, const LogFileClock& clock);

// The notice of a session header without its marker (not at the end of the file).
QString Lg2NotLogFileMessage();

}  // namespace zurozi
