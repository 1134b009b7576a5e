#pragma once
// The USB-serial devices of the system, from sysfs (<root>/bus/usb-serial/
// devices), in the shape of the USB-serial driver's device list: a key
// "VID_vvvv+PID_pppp+serial" (upper-case hex), the manufacturer text ("Mfg")
// and the port name "COMn" (PortMap's number of the device's tty).
#include <QList>
#include <QString>

namespace zurozi {

struct UsbSerialEntry {
  QString key;         // "VID_0403+PID_6001+A6008isZ"
  QString mfg;         // manufacturer text; empty when the device gives none
  QString portName;    // "COM33"; empty when the tty has no port number
  int portNumber = 0;  // 0 when the tty has no port number
  QString tty;         // "ttyUSB0"
  QString driver;      // "ftdi_sio"; empty when unknown
};

struct UsbSerialScanResult {
  // False when there is no usb-serial branch (no driver loaded, no device
  // ever attached): the caller treats that as "no driver branch".
  bool driverBranch = false;
  QList<UsbSerialEntry> entries;  // in key order, then tty order
};

inline constexpr const char* SystemSysfsRoot = "/sys";

// Scans <sysfsRoot>/bus/usb-serial/devices. Devices whose USB ids cannot be
// read are left out.
UsbSerialScanResult UsbSerialScan(const QString& sysfsRoot = QString::fromLatin1(SystemSysfsRoot));

}  // namespace zurozi
