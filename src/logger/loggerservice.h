#pragma once
// The Quillfin logger's service frames: the setup write (a new log with a new
// start time, wrap-around, interval and battery profile), the sensor-ID
// change and the memory-chip test. Each is a fixed-length frame A5h ... 5Ah
// with guard fields the logger checks; the logger answers "OK" (the memory
// test with its results after it).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zurozi {

// Guard fields: one value per field, in every frame that carries it.
inline constexpr std::uint8_t SetupGuard[4] = {0x51, 0x46, 0x53, 0x55};
inline constexpr std::uint8_t ServiceGuardHead[7] = {0x51, 0x55, 0x49, 0x4C, 0x4C, 0x46, 0x4E};
inline constexpr std::uint8_t ServiceGuardTail[3] = {0x53, 0x56, 0x43};

inline constexpr int WriteSetupCommandLength = 17;
inline constexpr int ServiceCommandLength = 16;

// Wrap-around and profile flags of the setup frame.
inline constexpr std::uint8_t WrapOn = 0xFF, WrapOff = 0x00;
inline constexpr std::uint8_t RenewProfile = 0xFF, KeepProfile = 0x01;

// A5, "R1", second, minute, hour, day, month, year - 2000, wrap, interval
// code, profile flag, guard, 5A. The time fields are the local wall clock.
QByteArray WriteSetupCommand(const QDateTime& now, bool wrap, std::uint8_t intervalCode, bool renewProfile);
// A5, guard, 00, ID high, ID low, 00, guard, 5A.
QByteArray ChangeSensorIdCommand(std::int32_t id);
// A5, guard, FF 00 00 FF, guard, 5A.
QByteArray EepromTestCommand();

// Tries and waits of the three exchanges.
struct ServiceExchange {
  int tries;
  int waitMs;
};
inline constexpr ServiceExchange SetupWriteExchange{6, 1000};
inline constexpr ServiceExchange SensorIdExchange{3, 200};
inline constexpr ServiceExchange EepromTestExchange{3, 1000};
inline constexpr int ServiceReceiveThreshold = 2;
inline constexpr int ServiceSendThreshold = 16;
// The longest reply: "OK", a bank count and one byte for each of up to 255
// banks (the EEPROM test); a longer run is no reply.
inline constexpr int LongestServiceReply = 3 + 255;

// "O" "K" in the first two bytes.
bool IsServiceAck(std::span<const std::uint8_t> reply);

// The per-bank status bytes of an acknowledged memory test ("OK", n, n
// bytes). Only the banks the reply holds are given.
std::vector<std::uint8_t> EepromBanks(std::span<const std::uint8_t> reply);
// "EEP Test Results", a line per bank ("Bank 1 is Good", "Bank 2: EEPRom
// 0, 3 is Bad") and "(Datalog may now be corrupted)".
QString EepromReport(const std::vector<std::uint8_t>& banks);

// A sensor ID typed by the user: a whole number from 1 to 65535.
std::optional<std::int32_t> ParseSensorId(const QString& text);

}  // namespace zurozi
