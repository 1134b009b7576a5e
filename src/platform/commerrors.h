#pragma once
// Error numbers of the serial port layer. Messages and return codes show these
// numbers, so they stay numbers; commErrorText() gives the one text of each.
#include <QString>

namespace zurozi {

namespace commerr {
inline constexpr int InvalidPort = 8002;           // no such port number / device
inline constexpr int PortAlreadyOpen = 8005;       // in use (also by this control)
inline constexpr int HardwareNotAvailable = 8010;  // locked by another device
inline constexpr int DeviceNotOpen = 8012;         // the device could not be opened
inline constexpr int SetStateFailed = 8015;        // the line settings were refused
inline constexpr int PortNotOpen = 8018;           // operation needs an open port
inline constexpr int DeviceBusy = 8019;
inline constexpr int GetStateFailed = 8021;        // the line settings could not be read
}  // namespace commerr

// True for the serial layer's own numbers (8000 to 8099).
constexpr bool isCommError(int number) { return number >= 8000 && number < 8100; }

// The text of a serial layer error number; other numbers get the run-time
// error text of errorText().
QString commErrorText(int number);

}  // namespace zurozi
