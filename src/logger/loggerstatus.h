#pragma once
// The Quillfin logger's status query ($ ! S M CR) and its reply, the
// extra-bytes request, the serial-number rule and the conversion of raw
// readings into the units of a sensor site.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

struct SensorSite;

QByteArray LoggerStatusCommand();   // 24 21 53 4D 0D
QByteArray ExtraBytesCommand();     // A5 01 5A

inline constexpr int LoggerStatusReplyLength = 16;  // also the receive threshold
inline constexpr int LoggerStatusSendThreshold = 5;
inline constexpr int LoggerStatusTries = 30;
inline constexpr int LoggerStatusWaitMs = 150;
inline constexpr int ExtraBytesThreshold = 16;
inline constexpr int ExtraBytesSendThreshold = 3;
inline constexpr int ExtraBytesTries = 12;
inline constexpr int ExtraBytesWaitMs = 200;
// The most bytes a status reply (16 bytes, or a little longer) and an
// extra-bytes reply (16 bytes) can hold; a longer run is no reply.
inline constexpr int LongestLoggerStatusReply = 64;
inline constexpr int LongestExtraBytesReply = 64;

// Result codes of the status query besides 0 and the event codes.
namespace loggerstatus {
inline constexpr std::int16_t NoResponse = -1;
inline constexpr std::int16_t BadResponse = -2;
inline constexpr std::int16_t Download = 31;
inline constexpr std::int16_t NoSensor = 61;
inline constexpr std::int16_t LowBattery = 91;
}  // namespace loggerstatus

// The logging-state byte of the last good status reply (program-wide).
extern std::uint8_t LoggerStateByte;

// A5 ... 5A, or AA ... AA.
bool IsLoggerStatusFrame(std::span<const std::uint8_t> reply);
// A5 ... 5A.
bool IsExtraBytesFrame(std::span<const std::uint8_t> reply);

// A sensor ID read from the logger becomes ID + 65536 when firmware x 100 is
// above 119 and the ID is above 0 and below 58000.
std::int32_t ApplySerialNumberRule(std::int32_t sensorId, int firmware100);

// The outputs of one status query.
struct LoggerStatusValues {
  std::int32_t level = 0;        // level count, run-count high byte, or 255
  std::int32_t velocity = 0;     // velocity count, run-count middle byte, or 255
  std::int32_t temperature = 0;  // temperature count, run-count low byte, or 255
  std::int32_t sensorId = 0;     // after the serial-number rule; 0 after a failure
  std::int16_t batteryA = 0;
  std::int16_t batteryB = 0;
  std::int32_t logUsed = 0;      // bytes of log memory used
};

struct ParsedLoggerStatus {
  std::int16_t result = 0;       // 0, a state code (31, 61, 91) or the logger's event code
  bool eventCode = false;        // result came from the reading flags (bit 7)
  std::uint8_t stateByte = 0;
};

// Parses a well-framed reply of at least LoggerStatusReplyLength bytes into
// values; empty (values untouched) for a shorter reply.
std::optional<ParsedLoggerStatus> ParseLoggerStatus(std::span<const std::uint8_t> reply,
                                                   int firmware100, LoggerStatusValues& values);

// The message shown for a logger event code (title, text).
struct LoggerMessage {
  QString title;
  QString text;
};
LoggerMessage LoggerEventMessage(int code);
LoggerMessage LoggerNoResponseMessage();
LoggerMessage LoggerBadResponseMessage();
LoggerMessage LoggerCommErrorMessage(int error, const QString& description);

// Converts raw counts (in) into the site's units (out): level in the site's
// distance unit, velocity in its distance per time unit, temperature in
// degrees C or whole degrees F. sensorType 20 is the range sensor (sound in
// air); any other is the level sensor (sound in water).
void ScaleLoggerReadings(const SensorSite& site, double& level, double& velocity,
                         double& temperature, int sensorType, int firmware100);
// The same for an entry of the program's sensor registry; false (values
// untouched) for an index outside it.
bool ScaleLoggerReadings(int siteIndex, double& level, double& velocity, double& temperature,
                         int sensorType, int firmware100);

}  // namespace zurozi
