#pragma once
// The input of the Quillfin and KVX logger targets, as a download leaves the
// image: a flag byte (bit 0: the download time was set; bit 1: the transfer
// was cut short, only the first half of the memory given arrived), the firmware
// (2 bytes), the start, end and end-before-wrap addresses (3 bytes each),
// the site's level, volume, time and temperature units (a byte each), the
// length of the extra-bytes reply (a byte, at most 16) and its bytes, the
// 256 header bytes, then the logger memory from address 0 (the rest of the
// memory erased, FFh). The addresses are taken modulo the memory given plus
// 64 bytes, as a download reads the memory up to its end address: the
// decoding stays as long as the input.
#include "download/decoders/zurozirecord_decoder.h"
#include "fuzzsupport.h"

#include <algorithm>

namespace zurozi::fuzz {

inline constexpr double LoggerNowDay = 45444.5;

struct LoggerInput {
  MemoryImage image;
  SensorSite site;
};

inline LoggerInput LoggerInputOf(const std::uint8_t* data, std::size_t size, std::int16_t mode) {
  ParamReader in(data, size);
  LoggerInput li;
  MemoryImage& im = li.image;
  im.LoggingMode = mode;
  const std::uint8_t flags = in.Byte();
  im.DownloadTime = (flags & 1) ? LoggerNowDay - 0.01 : 0;
  im.InfoFirmware = std::int16_t(in.Bytes(2));
  const std::uint32_t start = in.Bytes(3), end = in.Bytes(3), endBeforeWrap = in.Bytes(3);
  im.SensorSerial = 66770;
  im.Complete = true;
  li.site.Name = QStringLiteral("Quillfin SN 66770");
  li.site.Serial = 66770;
  li.site.LevelUnit = in.Byte();
  li.site.VolumeUnit = in.Byte();
  li.site.TimeUnit = in.Byte();
  li.site.TemperatureUnit = in.Byte();
  li.site.ChannelType = 0;
  li.site.ChannelParams = {1.0f};
  const int extra = std::min<int>(in.Byte(), 16);
  for (int i = 0; i < extra; ++i) im.ExtraBytes.append(char(in.Byte()));
  for (std::uint8_t& b : im.LogHeader) b = in.Byte();
  std::fill(im.LogMemory.begin(), im.LogMemory.end(), std::uint8_t(0xFF));
  const std::size_t n = std::min(in.RestSize(), im.LogMemory.size() - 64);
  std::copy(in.Rest(), in.Rest() + n, im.LogMemory.begin());
  const std::uint32_t reach = std::uint32_t(n) + 65;
  im.StartAddress = std::int32_t(start % reach);
  im.EndAddress = std::int32_t(end % reach);
  im.EndBeforeWrap = std::int32_t(endBeforeWrap % reach);
  im.CurrentAddress = std::max<std::int32_t>(im.EndAddress, std::int32_t(n));
  if (flags & 2) im.ArrivedEnd = std::int32_t(n / 2);
  return li;
}

inline void CheckLoggerResult(const LoggerDecodeResult& r) {
  if (r.Log) CheckDatRoundTrip(*r.Log);
}

}  // namespace zurozi::fuzz
