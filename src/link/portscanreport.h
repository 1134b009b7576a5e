#pragma once
// The report of the serial port scan: the state text of each port from the
// error number of opening it, the serial-port and USB-instrument lists and
// the one message that sums them up.
#include <QString>
#include <cstdint>

namespace zurozi {

// The state text shown after a port: "" opened, "(in use)", "(not ready)",
// "(locked)", "(busy)", "(not avaliable)".
QString PortStateText(int openError);

class PortScanReport {
 public:
  // A serial port that exists. modelText: the negated model number of the
  // instrument that answered, else empty.
  void addSerialPort(int port, const QString& modelText, const QString& state, bool failed);
  // A port that belongs to an own USB instrument.
  void addUsbPort(const QString& name, const QString& state, bool failed);
  // After port 4 the serial list gets an empty line (when it has lines).
  void endOfPort(int port);
  // The highest port that opened at once and belongs to no USB instrument.
  void setHighestFreePort(int port) { highestFree_ = port; }

  int serialCount() const { return serialCount_; }
  int usbCount() const { return usbCount_; }
  int failedCount() const { return failedCount_; }

  // The message: text, icon (mb:: value), title "Communication Scan".
  QString text() const;
  int icon() const;
  static constexpr const char* Title = "Communication Scan";

 private:
  QString serialList() const;
  QString usbList() const;

  QString serial_;
  QString usb_;
  int serialCount_ = 0;
  int usbCount_ = 0;
  int failedCount_ = 0;
  int highestFree_ = 0;
};

}  // namespace zurozi
