// The settings file (DataLog.cfg): a file that loads without its defaults
// saves and loads again to the same settings, and saves to the same bytes.
#include "core/settings.h"
#include "fuzzsupport.h"

namespace {

using namespace zurozi;
using fuzz::SameText;

// Kept paths come back exactly; the other texts as the file's code page
// stores them.
bool SameSettings(const AppSettings& a, const AppSettings& b) {
  // Recent-file paths and menu texts are compared exactly; phone numbers and link texts go through
  // SameText.
  for (int i = 0; i < RecentFileRows; ++i)
    if (a.RecentFiles[i].path != b.RecentFiles[i].path || a.RecentFiles[i].menuText != b.RecentFiles[i].menuText)
      return false;
  for (int i = 0; i < PhoneListSize; ++i)
    if (!SameText(a.PhoneList[i], b.PhoneList[i])) return false;
  // The link settings are compared field by field, followed by the display and folder settings of
  // the whole settings object.
  const LinkSettings& x = a.Comm;
  const LinkSettings& y = b.Comm;
  return x.Port == y.Port && x.baud == y.baud && SameText(x.Attn, y.Attn) && SameText(x.Dial, y.Dial) &&
         SameText(x.Escape, y.Escape) && SameText(x.Hangup, y.Hangup) && SameText(x.Guard, y.Guard) &&
         x.Numdials == y.Numdials && SameText(x.Timeouts, y.Timeouts) && SameText(x.Settings, y.Settings) &&
         x.RS485AdaptorInUse == y.RS485AdaptorInUse && x.USBAdaptorInUse == y.USBAdaptorInUse &&
         x.AutoDialOn == y.AutoDialOn && x.HalveneUSBOn == y.HalveneUSBOn &&
         x.BTAdaptorInUse == y.BTAdaptorInUse && x.LastUSBSerial == y.LastUSBSerial &&
         a.ToolbarVisible == b.ToolbarVisible && a.GraphSmoothing == b.GraphSmoothing &&
         a.ShowSetupOnOpen == b.ShowSetupOnOpen && a.HighContrastGraphs == b.HighContrastGraphs &&
         a.LogFolder == b.LogFolder && a.InstrumentLogDir == b.InstrumentLogDir &&
         a.InstrumentLogFilterIndex == b.InstrumentLogFilterIndex;
}

}  // namespace

// A file that makes the load take defaults is skipped. Otherwise, one save and reload must give
// the same settings, and saving again must reproduce the first save's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InitFuzzProcess();
  const QString path = fuzz::WriteScratchFile(QStringLiteral("DataLog.cfg"), data, size);
  AppSettings first;
  if (LoadSettings(path, first).defaultsTaken) return 0;
  FUZZ_CHECK(SaveSettings(path, first) == 0, "settings do not save");
  const QByteArray saved = fuzz::ReadScratchFile(path);
  AppSettings second;
  const SettingsLoadResult r = LoadSettings(path, second);
  FUZZ_CHECK(!r.defaultsTaken && r.error == 0, "saved settings do not load");
  FUZZ_CHECK(SameSettings(first, second), "saved settings load to other settings");
  FUZZ_CHECK(SaveSettings(path, second) == 0, "settings do not save");
  FUZZ_CHECK(fuzz::ReadScratchFile(path) == saved, "settings read back save to other bytes");
  return 0;
}
