// The area table of a user channel (".chnl"). The program never writes one:
// a table that reads has its N + 1 entries and every flow through it computes.
#include "fuzzsupport.h"
#include "tools/hydraulics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const QString path = fuzz::WriteScratchFile(QStringLiteral("Culvert.chnl"), data, size);
  const ChannelTableRead r = ReadChannelTable(path);
  if (r.error != 0) return 0;
  FUZZ_CHECK(r.table.size() >= 2, "a table that reads has fewer than two entries");
  SensorSite site;
  site.ChannelType = 101;
  site.ChannelParams = {2.0f};
  for (float level : {0.0f, 0.5f, 1.0f, 2.0f, 3.0f, -1.0f})
    (void)AreaVelocityFlow(site, level, 1.5f, r.table);
  return 0;
}
