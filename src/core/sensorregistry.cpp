#include "core/sensorregistry.h"

#include "core/errors.h"

#include <cmath>
#include <optional>

namespace zurozi {
namespace {

constexpr std::int16_t kOlderFirmware = 119;
constexpr std::int16_t kNewerFirmware = 121;

std::int16_t olderFormFirmware(std::int32_t serial) {
  return serial > NewerFirmwareSerialFloor ? kNewerFirmware : kOlderFirmware;
}

// An array's upper bound read from the file: -1 for no entries. The array is
// grown as its values are read, so the file itself bounds its size.
int readUpperBound(LineReader& r, std::int32_t& upper) {
  if (int e = r.readInt32(upper)) return e;
  return upper < -1 ? err::SubscriptOutOfRange : 0;
}

int roundedTo(double v, std::int32_t lo, std::int32_t hi, std::int32_t& out) {
  const double r = std::nearbyint(v);
  if (!(r >= lo && r <= hi)) return err::Overflow;
  out = std::int32_t(r);
  return 0;
}

// A line that holds a quoted text (a site's name; serials and firmware
// versions are plain numbers).
bool isQuotedText(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  return at != std::string_view::npos && line[at] == '"';
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The value after a site's extra values is its firmware version (the newer
// form) or, in the older form, the next site's serial. Any number can be
// either (a firmware version is the logger's 16-bit word), so the line after
// it decides: the next site's name follows a serial, a serial follows a
// firmware version, and the last site of the newer form ends the file.
struct SiteReader {
  LineReader& r;
  std::optional<std::int32_t> pendingSerial;
  std::optional<QString> pendingName;
  bool olderForm = false;

  // Reads one site; `last` tells whether it is the last one the file declares.
  int read(SensorSite& site, bool last) {
    if (pendingSerial) {
      site.Serial = *pendingSerial;
      pendingSerial.reset();
    } else if (int e = r.readInt32(site.Serial)) {
      return e;
    }
    if (pendingName) {
      site.Name = *pendingName;
      pendingName.reset();
    } else if (int e = r.readText(site.Name)) {
      return e;
    }
    for (std::int16_t* code : {&site.LevelUnit, &site.VolumeUnit, &site.TimeUnit,
                               &site.TemperatureUnit, &site.ChannelType})
      if (int e = r.readInt16(*code)) return e;
    std::int32_t upper = 0;
    if (int e = readUpperBound(r, upper)) return e;
    for (std::int64_t k = 0; k <= upper; ++k) {
      float v = 0;
      if (int e = r.readSingle(v)) return e;
      site.ChannelParams.push_back(v);
    }
    if (int e = readUpperBound(r, upper)) return e;
    for (std::int64_t k = 0; k <= upper; ++k) {
      LineValue v;
      if (int e = r.readValue(v)) return e;
      site.ExtraValues.push_back(v);
    }
    return readClosingValue(site, last);
  }

  int readClosingValue(SensorSite& site, bool last) {
    std::string_view line;
    int e = r.readRaw(line);
    const bool blank = e == 0 && isBlank(line);
    double v = 0;
    if (e == 0) e = LineToDouble(line, v);  // before reading on moves the line
    // An older-form file ends right after its last site, or after one empty
    // line more (the writer never leaves a firmware line empty).
    if (last && (e == err::InputPastEnd || (blank && r.atEnd()))) {
      olderForm = true;
      site.Firmware = olderFormFirmware(site.Serial);
      return 0;
    }
    if (e != 0) return e;
    std::int32_t n = 0;
    std::string_view next;
    const int en = last ? err::InputPastEnd : r.readRaw(next);
    if (en != 0 && en != err::InputPastEnd) return en;
    if (en == 0 && isQuotedText(next)) {
      if (int e2 = roundedTo(v, INT32_MIN, INT32_MAX, n)) return e2;
      QString name;
      if (int e2 = LineToText(next, name)) return e2;
      olderForm = true;
      pendingSerial = n;
      pendingName = name;
      site.Firmware = olderFormFirmware(n);
      return 0;
    }
    // The logger's unsigned 16-bit word, kept in the 16-bit field.
    if (int e2 = roundedTo(v, -32768, 65535, n)) return e2;
    site.Firmware = std::int16_t(std::uint16_t(n));
    if (en == 0) {
      std::int32_t serial = 0;
      if (int e2 = LineToInt32(next, serial)) return e2;
      pendingSerial = serial;
    } else if (!last) {
      return err::InputPastEnd;  // the file declares more sites than it holds
    }
    return 0;
  }
};

}  // namespace

SensorRegistry& CurrentSensorRegistry() {
  static SensorRegistry registry = DefaultSensorRegistry();
  return registry;
}

SensorRegistry DefaultSensorRegistry() {
  SensorSite site;
  site.Name = QStringLiteral("QORX Site");
  site.LevelSource = 10;
  site.ChannelParams = {1.0f};
  site.ExtraValues = {LineValue()};
  SensorRegistry reg;
  reg.sites.push_back(site);
  return reg;
}

SensorRegistryLoadResult LoadSensorRegistry(const QString& path, SensorRegistry& reg) {
  SensorRegistryLoadResult result;
  LineReader r(path);
  SensorRegistry loaded;
  SiteReader sites{r, std::nullopt, std::nullopt, false};
  int e = r.openError();
  QString version;  // read and not used
  std::int32_t upper = 0;
  if (e == 0) e = r.readText(version);
  if (e == 0) e = r.readInt32(upper);
  if (e == 0 && upper < 0) e = err::SubscriptOutOfRange;
  if (e == 0 && upper > 32767) e = err::Overflow;
  for (std::int64_t i = 0; e == 0 && i <= upper; ++i) {
    SensorSite site;
    e = sites.read(site, i == upper);
    if (e == 0) loaded.sites.push_back(std::move(site));
  }
  if (e != 0) {
    reg = DefaultSensorRegistry();
    result.defaultsTaken = true;
    result.error = e;
    result.line = r.lineNumber();
    return result;
  }
  reg = std::move(loaded);
  result.olderForm = sites.olderForm;
  return result;
}

SensorRegistryLoadResult LoadSensorRegistry(const QString& path) {
  return LoadSensorRegistry(path, CurrentSensorRegistry());
}

int SaveSensorRegistry(const QString& path, const SensorRegistry& reg) {
  LineWriter w(path);
  w.writeText(QStringLiteral("V%1.%2")
                  .arg(ZUROZI_VERSION_MAJOR)
                  .arg(ZUROZI_VERSION_MINOR, 2, 10, QLatin1Char('0')));
  w.writeInteger(std::int64_t(reg.sites.size()) - 1);
  for (const SensorSite& s : reg.sites) {
    w.writeInteger(s.Serial);
    w.writeText(s.Name);
    for (std::int16_t code : {s.LevelUnit, s.VolumeUnit, s.TimeUnit, s.TemperatureUnit, s.ChannelType})
      w.writeInteger(code);
    w.writeInteger(std::int64_t(s.ChannelParams.size()) - 1);
    for (float v : s.ChannelParams) w.writeSingle(v);
    w.writeInteger(std::int64_t(s.ExtraValues.size()) - 1);
    for (const LineValue& v : s.ExtraValues) w.writeValue(v);
    w.writeInteger(s.Firmware);
  }
  return w.commit();
}

int SaveSensorRegistry(const QString& path) { return SaveSensorRegistry(path, CurrentSensorRegistry()); }

std::int16_t FindSensorSite(const SensorRegistry& reg, std::int32_t serial) {
  if (serial == 0) return 0;
  for (std::size_t i = 1; i < reg.sites.size(); ++i)
    if (reg.sites[i].Serial == serial) return std::int16_t(i);
  return -1;
}

std::int16_t FindSensorSite(std::int32_t serial) { return FindSensorSite(CurrentSensorRegistry(), serial); }

std::int16_t AddSensorSite(SensorRegistry& reg, std::int32_t serial) {
  SensorSite site = reg.sites.empty() ? SensorSite() : reg.sites.back();
  site.Name = QStringLiteral("Quillfin SN ") + QString::number(serial);
  site.Serial = serial;
  if (serial != 0 && site.ChannelType > 9) site.ChannelType = 0;
  site.Firmware = kNewerFirmware;
  reg.sites.push_back(std::move(site));
  return std::int16_t(reg.sites.size() - 1);
}

std::int16_t AddSensorSite(std::int32_t serial) { return AddSensorSite(CurrentSensorRegistry(), serial); }

}  // namespace zurozi
