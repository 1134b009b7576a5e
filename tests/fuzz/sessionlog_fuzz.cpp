// The decoder of the session-logging instruments' memory image. Input: a
// flag byte (bit 0 report mode, bit 1 area-velocity flag, bit 2 the transfer
// was cut short at the end of the image given), the firmware (2 bytes), then
// the image from address 8192. Every log it hands back
// saves as .Dat and reads back the same.
#include "download/decoders/sessionlog.h"
#include "images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  fuzz::ParamReader in(data, size);
  SessionLogInfo info;
  const std::uint8_t flags = in.Byte();
  info.ReportMode = flags & 1;
  info.AreaVelocityFlag = flags & 2;
  info.InfoFirmware = int(in.Bytes(2));
  info.TransferSeconds = 12;
  const std::vector<std::uint8_t> image = fuzz::ImageFrom(in, fuzz::SessionImageBase);
  if (flags & 4) info.ArrivedEnd = std::int64_t(image.size());
  const SessionLogResult r = DecodeSessionLog(image, info);
  for (const DataLog* log : r.Logs()) fuzz::CheckDatRoundTrip(*log);
  return 0;
}
