#pragma once
// Serial port numbers and the devices behind them.
//
// Default table: 1-32 /dev/ttyS0-31, 33-64 /dev/ttyUSB0-31, 65-96
// /dev/ttyACM0-31, 97-128 /dev/rfcomm0-31. The environment variable
// TORVIK_ZUROZI_PORTS ("5=/dev/pts/3,33=/dev/ttyUSB1") points single numbers
// at other devices; it is read on every call, so it can change at run time.
#include <QString>

namespace zurozi::PortMap {

inline constexpr const char* OverrideVariable = "TORVIK_ZUROZI_PORTS";
inline constexpr int HighestDefaultPort = 128;

// The device of a port number; empty when the number has none.
QString DevicePath(int number);

// The port number of a device path (overrides first, then the default table);
// 0 when the device has no number.
int PortNumber(const QString& devicePath);

// "COM5 (/dev/ttyS4)"; "COM200" for a number without a device.
QString DisplayName(int number);

}  // namespace zurozi::PortMap
