#pragma once
// The sensor registry: the program's memory of the logger sites, one entry per
// logger serial number, kept in "SMSites.cfg" (program folder). Entry 0 is no
// logger: it stands for logs without a serial number and carries their units
// and channel. Entries 1 up are loggers in the order they were added.
#include "core/linecodec.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace zurozi {

struct SensorSite {
  QString Name;                    // a new site is "Quillfin SN " & serial
  std::int32_t Serial = 0;         // 0 in entry 0
  std::int16_t LevelSource = 0;    // 10 level, 20 range, 40 full pipe; not stored
  std::int16_t LevelUnit = 0;      // distance unit code
  std::int16_t VolumeUnit = 0;     // volume unit code
  std::int16_t TimeUnit = 0;       // time unit code
  std::int16_t TemperatureUnit = 0;  // 0 Celsius, 1 Fahrenheit
  std::int16_t ChannelType = 0;    // 0-3 channels, 10-18 flumes/weirs, 100 + n custom channel n
  std::vector<float> ChannelParams;     // channel dimensions in feet
  std::vector<LineValue> ExtraValues;   // kept only to be written back
  std::int16_t Firmware = 0;       // firmware version x 100
  friend bool operator==(const SensorSite&, const SensorSite&) = default;
};

struct SensorRegistry {
  std::vector<SensorSite> sites;   // index 0 to the upper bound, all stored
  friend bool operator==(const SensorRegistry&, const SensorRegistry&) = default;
};

// The program's registry (one per process).
SensorRegistry& CurrentSensorRegistry();

// The registry a missing or damaged file gives: entry 0 alone, "QORX Site".
SensorRegistry DefaultSensorRegistry();

// Loggers whose firmware was never recorded: a file of the older form tells
// their firmware by the serial numbers (loggers above 52000 run 1.21).
inline constexpr std::int32_t NewerFirmwareSerialFloor = 52000;

struct SensorRegistryLoadResult {
  bool defaultsTaken = false;  // missing or damaged: the default registry applies
  bool olderForm = false;      // the file had no firmware lines
  int error = 0;
  int line = 0;
};

// Reads the file, newer or older form; any fault gives the default registry.
// An older-form file that ends right after its last site keeps its sites.
SensorRegistryLoadResult LoadSensorRegistry(const QString& path, SensorRegistry& reg);
SensorRegistryLoadResult LoadSensorRegistry(const QString& path);  // CurrentSensorRegistry()

// Writes the newer form (firmware always included); 0 or the error number.
int SaveSensorRegistry(const QString& path, const SensorRegistry& reg);
int SaveSensorRegistry(const QString& path);

// 0 for serial 0; else the first entry from 1 up with that serial; -1 when none.
std::int16_t FindSensorSite(const SensorRegistry& reg, std::int32_t serial);
std::int16_t FindSensorSite(std::int32_t serial);
// Appends a copy of the last entry for a new serial and returns its index.
std::int16_t AddSensorSite(SensorRegistry& reg, std::int32_t serial);
std::int16_t AddSensorSite(std::int32_t serial);

}  // namespace zurozi
