// The channel definitions (Channels.cfg): a file that loads without the
// defaults saves and loads again to the same definitions, and to the same bytes.
#include "core/channeldefs.h"
#include "fuzzsupport.h"

namespace {

using namespace zurozi;

// The header and the number of entries must match. Entries are compared from index 1 on, so
// defs[0] is not compared. Parameters count as equal to 7 significant digits.
bool SameDefs(const ChannelDefs& a, const ChannelDefs& b) {
  if (!fuzz::SameText(a.ChannelsHeader, b.ChannelsHeader) || a.defs.size() != b.defs.size()) return false;
  for (std::size_t i = 1; i < a.defs.size(); ++i) {
    const ChannelDef& x = a.defs[i];
    const ChannelDef& y = b.defs[i];
    if (x.DefCode != y.DefCode || !fuzz::SameSingle(x.DefParam1, y.DefParam1) ||
        !fuzz::SameSingle(x.DefParam2, y.DefParam2) || !fuzz::SameText(x.Name, y.Name) ||
        !fuzz::SameText(x.DefInfo, y.DefInfo))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InitFuzzProcess();
  // The same folder goes to every load, so anything the loader derives from it is the same each
  // time.
  const QString logFolder = QStringLiteral("/nowhere/logs");
  const QString path = fuzz::WriteScratchFile(QStringLiteral("Channels.cfg"), data, size);
  ChannelDefs first;
  // A file that loads only through the defaults is not checked further.
  if (LoadChannels(path, first, logFolder).defaultsTaken) return 0;
  FUZZ_CHECK(SaveChannels(path, first) == 0, "the channels do not save");
  const QByteArray saved = fuzz::ReadScratchFile(path);
  ChannelDefs second;
  const ChannelsLoadResult r = LoadChannels(path, second, logFolder);
  FUZZ_CHECK(!r.defaultsTaken && r.error == 0, "saved channels do not load");
  FUZZ_CHECK(SameDefs(first, second), "saved channels load to other definitions");
  FUZZ_CHECK(SaveChannels(path, second) == 0, "the channels do not save");
  // What was read back must save to exactly the bytes of the first save.
  FUZZ_CHECK(fuzz::ReadScratchFile(path) == saved, "channels read back save to other bytes");
  return 0;
}
