#pragma once
// A sysfs root for USB-serial scans: links <root>/bus/usb-serial/devices/<tty>
// to every tty folder (named tty*) found under <deviceTree>/devices, as the
// kernel links them.
#include <string>

namespace zurozi::sim {

// Makes the links under root (created when missing); false on failure.
bool LinkUsbSerialDevices(const std::string& root, const std::string& deviceTree);

}  // namespace zurozi::sim
