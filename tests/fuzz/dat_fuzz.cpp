// The .Dat reader: a log that reads saves and reads back the same.
#include "core/datfile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zurozi::fuzz::InitFuzzProcess();
  zurozi::DataLog log;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!zurozi::ReadDatBytes(bytes, log)) return 0;
  zurozi::fuzz::CheckDatRoundTrip(log);
  return 0;
}
