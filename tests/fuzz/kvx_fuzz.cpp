// The decoder of the KVX logger's memory image (input: loggers.h): the log
// it hands back saves as .Dat and reads back the same.
#include "download/decoders/kvx.h"
#include "loggers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const fuzz::LoggerInput in = fuzz::LoggerInputOf(data, size, logmode::KvxLogger);
  fuzz::CheckLoggerResult(DecodeKvxLog(in.image, in.site, fuzz::LoggerNowDay));
  return 0;
}
