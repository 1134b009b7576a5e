// The identification reply: an accepted reply decodes the same every time,
// and a refused one leaves the identity as it was.
#include "fuzzsupport.h"
#include "link/identify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const std::span<const std::uint8_t> reply(data, size);
  const InstrumentIdentity before{61, 1.21f, 3, 4242};
  InstrumentIdentity a = before;
  InstrumentIdentity b = before;
  const bool framed = IsIdentifyFrame(reply);
  const bool ok = DecodeIdentifyReply(reply, a);
  FUZZ_CHECK(!ok || framed, "a reply that is no frame was accepted");
  FUZZ_CHECK(ok || a == before, "a refused reply changed the identity");
  FUZZ_CHECK(DecodeIdentifyReply(reply, b) == ok && a == b, "the same reply decodes differently");
  (void)SkinName(a.Model, QStringLiteral("Vastrel "));
  (void)SkinName(a.Model, QStringLiteral("Torvik "));
  return 0;
}
