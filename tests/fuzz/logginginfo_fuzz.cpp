// The logging-information reply and the memory block replies that follow
// it. Input: the information reply; its parameters then check the same bytes
// as a block reply. What a usable reply gives stays inside the memory image
// the retrieval fills.
#include "download/blockaddress.h"
#include "download/downloadprotocol.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const std::span<const std::uint8_t> reply(data, size);
  if (!LoggingInfoFramed(reply)) return 0;
  LoggingInfo info;
  if (ParseLoggingInfo(reply, info) != InfoOutcome::Usable) return 0;
  FUZZ_CHECK(info.blockSize > 0 && info.blockSize <= 255, "a block size that a request cannot carry");
  FUZZ_CHECK(info.start >= 0 && info.end >= 0, "a negative address");
  const std::int16_t firmware = info.firmware.value_or(0);
  const int replyLength = info.mode == logmode::Sessions ? BlockReplyLength(info.blockSize, firmware) : info.replyLength;
  (void)CheckBlockReply(reply, info.blockSize, replyLength, EchoesAddress(firmware), info.start);
  MemoryImage image;
  image.LoggingMode = info.mode;
  image.StartAddress = info.start;
  image.EndAddress = info.end;
  image.GapStart = info.end + 256;
  // The transfer's count: whole blocks inside the image, never negative.
  const std::int32_t toRead = BytesLeftToRequest(image, info.start, info.blockSize, false, 2);
  FUZZ_CHECK(toRead >= 0 && toRead % info.blockSize == 0, "a count that is not whole blocks");
  return 0;
}
