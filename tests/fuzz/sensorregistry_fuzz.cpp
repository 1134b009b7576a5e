// The sensor registry (SMSites.cfg): a file that loads without the default
// registry saves and loads again to the same sites, and saves to the same bytes.
#include "core/sensorregistry.h"
#include "fuzzsupport.h"

#include <cmath>

namespace {

using namespace zurozi;

// Values of different kinds never match. A number matches when it is exactly equal or within a
// relative 1e-14 of a; the exact test comes first, so equal infinities (whose difference is NaN)
// still match. Kinds not listed always match.
bool SameValue(const LineValue& a, const LineValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case LineValue::Kind::Text: return fuzz::SameText(a.text, b.text);
    case LineValue::Kind::Number:
      return a.number == b.number || std::fabs(a.number - b.number) <= std::fabs(a.number) * 1e-14;
    case LineValue::Kind::Date: return fuzz::SameDay(a.number, b.number);
    case LineValue::Kind::Boolean: return a.boolean == b.boolean;
    default: return true;
  }
}

// The sizes are compared first, so the two loops below index both sites only within range.
bool SameSite(const SensorSite& a, const SensorSite& b) {
  if (!fuzz::SameText(a.Name, b.Name) || a.Serial != b.Serial || a.LevelUnit != b.LevelUnit ||
      a.VolumeUnit != b.VolumeUnit || a.TimeUnit != b.TimeUnit || a.TemperatureUnit != b.TemperatureUnit ||
      a.ChannelType != b.ChannelType || a.Firmware != b.Firmware ||
      a.ChannelParams.size() != b.ChannelParams.size() || a.ExtraValues.size() != b.ExtraValues.size())
    return false;
  for (std::size_t i = 0; i < a.ChannelParams.size(); ++i)
    if (!fuzz::SameSingle(a.ChannelParams[i], b.ChannelParams[i])) return false;
  for (std::size_t i = 0; i < a.ExtraValues.size(); ++i)
    if (!SameValue(a.ExtraValues[i], b.ExtraValues[i])) return false;
  return true;
}

}  // namespace

// Files that make the load fall back to defaults are skipped. Otherwise, saving must succeed,
// reloading must bring back the same sites in the same order, and a second save must give exactly
// the first save's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InitFuzzProcess();
  const QString path = fuzz::WriteScratchFile(QStringLiteral("SMSites.cfg"), data, size);
  SensorRegistry first;
  if (LoadSensorRegistry(path, first).defaultsTaken) return 0;
  FUZZ_CHECK(SaveSensorRegistry(path, first) == 0, "the registry does not save");
  const QByteArray saved = fuzz::ReadScratchFile(path);
  SensorRegistry second;
  const SensorRegistryLoadResult r = LoadSensorRegistry(path, second);
  FUZZ_CHECK(!r.defaultsTaken && r.error == 0, "a saved registry does not load");
  FUZZ_CHECK(first.sites.size() == second.sites.size(), "a saved registry loads another number of sites");
  for (std::size_t i = 0; i < first.sites.size(); ++i)
    if (!SameSite(first.sites[i], second.sites[i]))
      fuzz::Fail("a saved registry loads another site", QString::number(i));
  FUZZ_CHECK(SaveSensorRegistry(path, second) == 0, "the registry does not save");
  FUZZ_CHECK(fuzz::ReadScratchFile(path) == saved, "a registry read back saves to other bytes");
  return 0;
}
