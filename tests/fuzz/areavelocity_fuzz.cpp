// The decoder of the area-velocity instruments' memory image. Input: a flag
// byte (bit 0 report mode, bit 1 the transfer was cut short at the end of the
// image given), the firmware (2 bytes), the default site's level,
// volume and time units (a byte each), then the image from address 8192.
// Every log it hands back saves as .Dat and reads back the same.
#include "download/decoders/areavelocity.h"
#include "images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  fuzz::ParamReader in(data, size);
  AreaVelocityInfo info;
  const std::uint8_t flags = in.Byte();
  info.ReportMode = flags & 1;
  info.InfoFirmware = int(in.Bytes(2));
  info.Units.LevelUnit = in.Byte();
  info.Units.VolumeUnit = in.Byte();
  info.Units.TimeUnit = in.Byte();
  info.TransferSeconds = 12;
  const std::vector<std::uint8_t> image = fuzz::ImageFrom(in, fuzz::SessionImageBase);
  if (flags & 2) info.ArrivedEnd = std::int64_t(image.size());
  const AreaVelocityResult r = DecodeAreaVelocity(image, info);
  for (const AreaVelocitySession& s : r.Sessions)
    if (s.Session.Log) fuzz::CheckDatRoundTrip(*s.Session.Log);
  return 0;
}
