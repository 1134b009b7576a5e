#pragma once
// The report of the serial port scan: the state text of each port from the
// error number of opening it, the serial-port and USB-instrument lists and
// the one message that sums them up.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace zurozi {

// The state text shown after a port: "" opened, "(in use)", "(not ready)",
// "(locked)", "(busy)", "(not avaliable)".
QString PortStateText(int openError);

// The ports the scan tries, in order: 1 to 16 whether their devices exist or
// not (a missing one reports itself when it fails to open), then every port
// of the USB-serial and CDC-ACM ranges (33 to 96) whose device exists, then
// the port of every USB instrument not yet among them, whatever its number.
std::vector<int> PortsToScan(const std::vector<int>& usbInstrumentPorts,
                             const std::function<bool(int)>& deviceExists);

class PortScanReport {
 public:
  // A serial port that exists: "COM", its number, the model text and the
  // state, one blank before each that is not empty ("COM1 -40",
  // "COM5 (in use)"). modelText: the negated model number of the instrument
  // that answered, else empty.
  void addSerialPort(int port, const QString& modelText, const QString& state, bool failed);
  // A port that belongs to an own USB instrument: its name and, on the same
  // line, its state ("QORX (Tag 0042) (in use)").
  void addUsbPort(const QString& name, const QString& state, bool failed);
  // After port 4 the serial list gets an empty line (when it has lines), and
  // so does the port before the first USB line (33 up), which stands apart.
  void endOfPort(int port, int nextPort = 0);
  // The highest port that opened at once and belongs to no USB instrument.
  void setHighestFreePort(int port) { highestFree_ = port; }
  // A port that did not open because its lock file was past the file-size
  // limit: the message ends with why no port opens in this session.
  void setLockFileTooLarge() { lockFileTooLarge_ = true; }

  int serialCount() const { return serialCount_; }
  int usbCount() const { return usbCount_; }
  int failedCount() const { return failedCount_; }

  // The message: text, icon (mb:: value), title "Communication Scan".
  QString text() const;
  int icon() const;
  static constexpr const char* Title = "Communication Scan";

 private:
  QString listText() const;
  QString serialList() const;
  QString usbList() const;

  QString serial_;
  QString usb_;
  int serialCount_ = 0;
  int usbCount_ = 0;
  int failedCount_ = 0;
  int highestFree_ = 0;
  bool lockFileTooLarge_ = false;
};

}  // namespace zurozi
