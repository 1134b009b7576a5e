// The .Dat reader: a log that reads saves and reads back the same, and every
// minimum/average/maximum triple it opens holds series of one length.
#include "core/datfile.h"
#include "fuzzsupport.h"

#include <algorithm>

namespace {

void CheckTriplesPaired(const zurozi::DataLog& log) {
  for (const zurozi::LogPane& pane : log.Panes)
    for (const zurozi::LogChannel& channel : pane.Channels) {
      const std::int16_t n = std::min<std::int16_t>(channel.SeriesCount(), 3);
      bool triple = false;
      for (std::int16_t k = 1; k <= n; ++k) triple = triple || channel.Series[k].SeriesKind == 3;
      for (std::int16_t k = 2; triple && k <= n; ++k)
        if (channel.Series[k].PointCount() != channel.Series[1].PointCount())
          zurozi::fuzz::Fail("a triple opens with series of unequal length");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zurozi::fuzz::InitFuzzProcess();
  zurozi::DataLog log;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!zurozi::ReadDatBytes(bytes, log)) return 0;
  CheckTriplesPaired(log);
  zurozi::fuzz::CheckDatRoundTrip(log);
  return 0;
}
