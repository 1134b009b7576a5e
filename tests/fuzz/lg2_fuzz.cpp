// The decoder of the instruments' "*.Lg2" files: every log it hands back
// saves as .Dat and reads back the same.
#include "download/decoders/lg2.h"
#include "logfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zurozi::fuzz::InitFuzzProcess();
  auto d = zurozi::NewLg2LogDecoder(std::span(data, size), zurozi::fuzz::FuzzLogFileClock());
  zurozi::fuzz::RunLogFileDecoder(*d);
  return 0;
}
