// The logger's header block: two 133-byte replies (the input cut in two),
// collected into the header, whose start time, interval and memory size the
// monitor and the decoders read.
#include "download/decoders/zurozirecord.h"
#include "fuzzsupport.h"
#include "logger/loggerheader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const std::size_t half = std::min<std::size_t>(size, HeaderBlockReplyLength);
  const std::span<const std::uint8_t> first(data, half);
  const std::span<const std::uint8_t> second(data + half, size - half);
  HeaderBlockAssembly assembly;
  const bool good1 = assembly.Take(first);
  FUZZ_CHECK(good1 == IsHeaderBlockReply(first), "a header half taken against its check");
  if (good1) assembly.Take(second);
  HeaderBlock header{};
  header.fill(0x5A);
  assembly.CopyInto(header);
  if (!assembly.complete()) WriteHeaderDefaults(header);
  if (const std::optional<double> day = HeaderStartDay(header))
    FUZZ_CHECK(std::isfinite(*day), "a start time that is no number");
  (void)HeaderIntervalSeconds(header);
  (void)HeaderMemoryBytes(header);
  (void)LoggerMemoryWrapped(header);
  (void)LoggerBatteryMarkAddress(header);
  return 0;
}
