// The decoder of the instruments' "*.log" files: every log it hands back
// saves as .Dat and reads back the same.
#include "logfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zurozi::fuzz::InitFuzzProcess();
  auto d = zurozi::NewInstrumentLogDecoder(std::span(data, size), zurozi::fuzz::FuzzLogFileClock());
  zurozi::fuzz::RunLogFileDecoder(*d);
  return 0;
}
