/*
 * Recognises the maker's own USB-serial devices by exact substring tests on the driver key and the
 * manufacturer text, and builds the names the toolbar list shows. The device list keeps entry 0
 * out of play: every loop over devices here starts at index 1. SortUSBDevices runs two swap passes
 * over entries 1 up. The lookups find an instrument again by tag, or by key and tag across scans,
 * and UnansweredUSBDevice reuses an earlier scan's entry so that a device that did not answer
 * keeps its name.
 */
#include "link/usbdevices.h"

#include <array>
#include <utility>

namespace zurozi {
namespace {

constexpr const char* kVendor = "VID_0403";
constexpr std::array<const char*, 9> kProducts = {"PID_CA90", "PID_CA91", "PID_CA92",
                                                  "PID_CA93", "PID_CA94", "PID_CA95",
                                                  "PID_CA96", "PID_CA97", "PID_6001"};
constexpr std::array<const char*, 2> kMakers = {"FTDI", "Halvene"};

bool ContainsAny(const QString& text, const auto& words) {
  for (const char* w : words)
    if (text.contains(QLatin1String(w), Qt::CaseSensitive)) return true;
  return false;
}

// for j = 1 to ub - 1, for i = j + 1 to ub: swap i and j when before(i, j).
template <typename Before>
void SwapPass(USBDeviceList& d, Before before) {
  // ub is the last index. An empty list gives 0, and a list of entry 0 plus one instrument gives
  // 1, so the outer loop does not run and nothing moves.
  const std::size_t ub = d.empty() ? 0 : d.size() - 1;
  // Each outer step compares every later entry with position j and swaps whenever the later one
  // comes first, like a selection sort done by swaps; it is not stable. Example: tags 7, 3, 5 in
  // entries 1 to 3 become 3, 7, 5 at j = 1 and 3, 5, 7 at j = 2.
  for (std::size_t j = 1; j + 1 <= ub; ++j)
    for (std::size_t i = j + 1; i <= ub; ++i)
      if (before(d[i], d[j])) std::swap(d[i], d[j]);
}

}  // namespace

// All three tests must hold: the vendor text, one of the product texts, and one maker word in the
// manufacturer text.
bool IsOwnUsbDevice(const QString& key, const QString& mfg) {
  return key.contains(QLatin1String(kVendor), Qt::CaseSensitive) && ContainsAny(key, kProducts) &&
         ContainsAny(mfg, kMakers);
}

QString InstrumentListName(const QString& skinName, std::int32_t tag) {
  // The arg call pads to width 4 with zeros: tag 7 gives "0007", and 12345 keeps all five digits.
  return skinName + QStringLiteral(" (Tag ") + QStringLiteral("%1").arg(tag, 4, 10, QLatin1Char('0')) +
         QLatin1Char(')');
}

QString LoggerListName(std::int16_t siteIndex, const QString& siteName, std::int32_t serial) {
  if (siteIndex > 0) return siteName;
  // A serial of 0 leaves the trailing space: "Quillfin SN ".
  return QStringLiteral("Quillfin SN ") + (serial != 0 ? QString::number(serial) : QString());
}

QString LoggerSiteName(const SensorRegistry& registry, std::int32_t sensorId) {
  const std::int16_t site = FindSensorSite(registry, sensorId);
  // The site index is also checked against the registry's size. An index above 0 that is at or
  // past the end gives an empty site name, and LoggerListName returns that empty text.
  const QString siteName =
      site > 0 && std::size_t(site) < registry.sites.size() ? registry.sites[std::size_t(site)].Name : QString();
  return LoggerListName(site, siteName, sensorId);
}

bool NameLoggersBySite(USBDeviceList& devices, const SensorRegistry& registry) {
  bool changed = false;
  for (std::size_t i = 1; i < devices.size(); ++i) {
    USBDevice& d = devices[i];
    // Entry 0, unidentified entries and non-logger models keep their names. changed becomes true
    // only when a name really differs, so the caller rebuilds the list only then.
    if (!d.Identified || !IsLoggerModel(d.Identity.Model)) continue;
    QString name = LoggerSiteName(registry, d.SensorId);
    if (name == d.Name) continue;
    d.Name = std::move(name);
    changed = true;
  }
  return changed;
}

QString UnidentifiedUsbName(int portNumber) {
  return QStringLiteral("USB Instrument (COM") + QString::number(portNumber) + QLatin1Char(')');
}

QString UsbListEntry(const USBDevice& device) {
  if (device.Reach == UsbReach::InUse) return device.Name + QStringLiteral(" (in use)");
  if (device.Reach == UsbReach::LockFileTooLarge) return device.Name + QStringLiteral(" (not opened)");
  return device.Name;
}

void SortUSBDevices(USBDeviceList& d) {
  SwapPass(d, [](const USBDevice& a, const USBDevice& b) { return a.Tag < b.Tag; });
  SwapPass(d, [](const USBDevice& a, const USBDevice& b) {
    return a.Name < b.Name && IsLoggerModel(a.Identity.Model) && IsLoggerModel(b.Identity.Model);
  });
}

int FindUSBDeviceByTag(const USBDeviceList& d, std::int32_t tag) {
  for (std::size_t j = 1; j < d.size(); ++j)
    if (d[j].Tag == tag) return int(j);
  return -1;
}

int FindSameUSBDevice(const USBDeviceList& d, const USBDevice& device) {
  int same = -1;
  for (std::size_t j = 1; j < d.size(); ++j) {
    // A candidate needs the same key, and also the same tag when `device` was identified. A match
    // on the same port returns at once; otherwise the first key match is kept. Example: same key
    // on ports 5 and 7, device on port 9: the port-5 entry.
    if (d[j].Key != device.Key || (device.Identified && d[j].Tag != device.Tag)) continue;
    if (d[j].PortNumber == device.PortNumber) return int(j);
    if (same < 0) same = int(j);
  }
  return same;
}

std::optional<USBDevice> UnansweredUSBDevice(const USBDeviceList& earlier, const QString& key,
                                             std::int16_t port, UsbReach reach) {
  USBDevice device;
  device.Key = key;
  device.PortNumber = port;
  device.Identified = false;
  // same > 0 suffices, since a found index is at least 1. The copied entry still takes the new
  // port and reach below. A silent device with no earlier entry gives no entry.
  if (const int same = FindSameUSBDevice(earlier, device); same > 0) device = earlier[std::size_t(same)];
  else if (reach != UsbReach::Silent) device.Name = UnidentifiedUsbName(port);
  else return std::nullopt;
  device.PortNumber = port;
  device.Reach = reach;
  return device;
}

}  // namespace zurozi
