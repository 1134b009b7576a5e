/*
 * Builds the status and extra-bytes requests, checks reply framing, and decodes a status reply
 * into readings, a result code and the state byte. It also converts raw counts into a site's units
 * and defines the program-wide LoggerStateByte. ParseLoggerStatus writes into caller-held
 * LoggerStatusValues, and ScaleLoggerReadings takes raw counts by reference and overwrites them
 * with scaled values.
 */
#include "logger/loggerstatus.h"

#include "core/sensorregistry.h"
#include "core/units.h"

#include <cmath>

namespace zurozi {

std::uint8_t LoggerStateByte = 0;

namespace {

constexpr std::uint8_t kStateMask = 0xE0;
// For firmware above 119, IDs from 1 to 57999 get 65536 added, so 1234 becomes 66770. Zero and IDs
// of 58000 and up stay as they are.
constexpr std::int32_t kNewSerialBase = 65536;
constexpr std::int32_t kSerialRuleCeiling = 58000;
constexpr int kSerialRuleFirmware = 119;

// Sound speed and count timing of a sensor kind.
struct SensorConstants {
  double soundSpeed;    // ft/s at the reference temperature
  double perDegree;     // ft/s per degree C
  double referenceC;
  double clockHz;
  double countOffset;
};
// The two sensor kinds differ in sound speed, temperature slope, reference temperature, count
// clock and count offset. The sensor type alone chooses between them.
constexpr SensorConstants kRangeSensor{1086.254, -1.9140167, 0.0, 1280000.0 / 4.0, -16.0};
constexpr SensorConstants kLevelSensor{4914.698, 7.874016, 25.0, 1280000.0, -4.0};
constexpr int kRangeSensorType = 20;

// A unit missing from the units table falls back to factor 1, leaving the value unconverted.
double DistanceFactor(int unit) { return UnitsTableFactor(unitgroup::Distance, unit).value_or(1.0f); }
double TimeFactor(int unit) { return UnitsTableFactor(unitgroup::Time, unit).value_or(1.0f); }

}  // namespace

QByteArray LoggerStatusCommand() { return QByteArray("\x24\x21\x53\x4D\x0D", 5); }
QByteArray ExtraBytesCommand() { return QByteArray("\xA5\x01\x5A", 3); }

// Only the first and last bytes are checked, not the length between them.
bool IsLoggerStatusFrame(std::span<const std::uint8_t> r) {
  if (r.size() < 2) return false;
  return (r.front() == 0xA5 && r.back() == 0x5A) || (r.front() == 0xAA && r.back() == 0xAA);
}

bool IsExtraBytesFrame(std::span<const std::uint8_t> r) {
  return r.size() >= 2 && r.front() == 0xA5 && r.back() == 0x5A;
}

std::int32_t ApplySerialNumberRule(std::int32_t id, int firmware100) {
  if (firmware100 > kSerialRuleFirmware && id > 0 && id < kSerialRuleCeiling) return id + kNewSerialBase;
  return id;
}

std::optional<ParsedLoggerStatus> ParseLoggerStatus(std::span<const std::uint8_t> r, int firmware100,
                                                   LoggerStatusValues& v) {
  // Only bytes 2-11, 13 and 14 are read, so a longer reply's extra bytes are ignored.
  if (r.size() < std::size_t(LoggerStatusReplyLength)) return std::nullopt;
  ParsedLoggerStatus p;
  p.stateByte = r[11];
  // A state code comes only when the state byte is below E0h. Low battery outranks no sensor,
  // which outranks download, so 43h gives LowBattery.
  if (p.stateByte < kStateMask) {
    if (p.stateByte & 0x01) p.result = loggerstatus::LowBattery;
    else if (p.stateByte & 0x02) p.result = loggerstatus::NoSensor;
    else if (p.stateByte & 0x04) p.result = loggerstatus::Download;
  }
  // With a state code the three duration bytes are set to 255, which EventDurationText shows as an
  // unknown amount of time.
  if (p.result != 0) {
    v.level = v.velocity = v.temperature = 255;  // duration unknown
  } else if (r[2] & 0x80) {
    p.result = std::int16_t(r[2] & 0x7F);
    p.eventCode = true;
    v.level = r[3];
    v.velocity = r[4];
    v.temperature = r[5];
  } else {
    // Level is 13 bits, with byte 2's bits 0-4 above byte 3. (x & 60h) * 8 moves bits 5-6 into
    // velocity's bits 8-9. For example, bytes 25h, 10h, 20h give level 1296 and velocity 256 + 32
    // = 288.
    v.level = (r[2] & 0x1F) * 256 + r[3];
    v.velocity = (r[2] & 0x60) * 8 + r[4];
    v.temperature = r[5];
  }
  v.batteryA = r[13];
  v.batteryB = r[14];
  v.sensorId = ApplySerialNumberRule(r[6] * 256 + r[7], firmware100);
  // Bytes 8-10 form a 24-bit big-endian count.
  v.logUsed = (r[8] * 256 + r[9]) * 256 + r[10];
  return p;
}

// Codes 31, 61 and 91 are the state codes ParseLoggerStatus sets. Any other code gets the generic
// message with its number.
LoggerMessage LoggerEventMessage(int code) {
  switch (code) {
    case 31:
      return {QStringLiteral("Sensor Sampling Stopped"),
              QStringLiteral("Data log is currently being downloaded. Sensor sampling has been postponed")};
    case 61:
      return {QStringLiteral("No Sensor Response"),
              QStringLiteral("Sensor is not connected to the Quillfin. Make sure the sensor is securely "
                             "connected to the Quillfin")};
    case 91:
      return {QStringLiteral("Dead Batteries"),
              QStringLiteral("Quillfin battery is dead. Sensor sampling has been postponed until the "
                             "batteries are replaced")};
    default:
      return {QStringLiteral("Unrecoginized Internal Error"),
              QStringLiteral("Internal Error ") + QString::number(code) +
                  QStringLiteral(" was reported by the Quillfin")};
  }
}

LoggerMessage LoggerNoResponseMessage() {
  return {QStringLiteral("No Quillfin Response"),
          QStringLiteral("The Quillfin is not responding. Make sure the Quillfin is properly conncected "
                         "to the serial port, and has good battaries.")};
}

LoggerMessage LoggerBadResponseMessage() {
  return {QStringLiteral("Bad Quillfin Response"),
          QStringLiteral("Bad Data Received from the Quillfin. Make sure that the serial cable is "
                         "properly connected and in good condition.")};
}

LoggerMessage LoggerCommErrorMessage(int error, const QString& description) {
  return {QStringLiteral("Communication error"),
          QStringLiteral("Error ") + QString::number(error) + QStringLiteral(" (") + description +
              QStringLiteral(") occurred while communicating with the Quillfin. Please make sure the "
                             "Quillfin is connected and the USB drivers are properly installed.")};
}

void ScaleLoggerReadings(const SensorSite& site, double& level, double& velocity, double& temperature,
                         int sensorType, int firmware100) {
  const SensorConstants& k = sensorType == kRangeSensorType ? kRangeSensor : kLevelSensor;
  // For example, a count of 165 gives 2.0 on firmware above 112 and about 1.333 otherwise, before
  // the unit factors.
  const double divisor = firmware100 > 112 ? 82.5 : 123.75;
  velocity = velocity / divisor * DistanceFactor(site.LevelUnit) * TimeFactor(site.TimeUnit);

  // The raw value is floored to half degrees: 60 gives 6.0 C and 61 gives 6.5 C. Fahrenheit (unit
  // 1) is then floored to a whole degree, so 6.5 C gives 43 F.
  const double celsius = std::floor((temperature * 0.5 - 24.0) * 2.0) / 2.0;
  temperature = site.TemperatureUnit == 1 ? std::floor(celsius * 9.0 / 5.0 + 32.0) : celsius;

  // A zero count stays zero, so the offset cannot make an empty reading negative. Otherwise the
  // temperature-corrected sound speed converts the count: a level sensor at 25 C with count 1000
  // gives 996 x 2457.35 / 1280000 ≈ 1.912 ft.
  if (level != 0) {
    const double c = k.soundSpeed + k.perDegree * (celsius - k.referenceC);
    double feet = (level + k.countOffset) / (k.clockHz / (c / 2.0));
    // Below 0.975 inch the distance becomes 0, and from there up to 1 inch it is raised to exactly
    // 1 inch.
    if (feet < 0.975 / 12.0) feet = 0;
    else if (feet < 1.0 / 12.0) feet = 1.0 / 12.0;
    level = feet * DistanceFactor(site.LevelUnit);
  }
  if (level < 0) level = 0;
}

bool ScaleLoggerReadings(int siteIndex, double& level, double& velocity, double& temperature,
                         int sensorType, int firmware100) {
  const SensorRegistry& reg = CurrentSensorRegistry();
  // The index is checked against the current registry's site list before any value is changed.
  if (siteIndex < 0 || std::size_t(siteIndex) >= reg.sites.size()) return false;
  ScaleLoggerReadings(reg.sites[std::size_t(siteIndex)], level, velocity, temperature, sensorType,
                      firmware100);
  return true;
}

}  // namespace zurozi
