// The decoder of the DO3 family's memory image. Input: the default site's
// level, volume and time units (a byte each), a byte that moves the end of
// the logged memory around the end of the input (by 4-byte records), then
// the image from the start address. Every log it hands back saves as .Dat
// and reads back the same.
#include "download/decoders/do3image.h"
#include "images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  fuzz::ParamReader in(data, size);
  Do3ImageInfo info;
  info.Units.LevelUnit = in.Byte();
  info.Units.VolumeUnit = in.Byte();
  info.Units.TimeUnit = in.Byte();
  const int endShift = int(in.Byte() % 8) - 4;
  constexpr std::size_t kStart = 65536;
  const std::vector<std::uint8_t> image = fuzz::ImageFrom(in, kStart);
  info.StartAddress = std::int64_t(kStart);
  info.EndAddress = std::max<std::int64_t>(0, std::int64_t(image.size()) + 4 * endShift);
  Do3ImageDecoder d(image, info);
  for (int n = 0; n < 100000; ++n) {
    std::optional<Do3Session> s = d.Next();
    if (!s) return 0;
    if (s->Log) fuzz::CheckDatRoundTrip(*s->Log);
  }
  fuzz::Fail("the decoder never finishes");
}
