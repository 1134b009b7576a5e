#pragma once
// The communication settings window. It is loaded hidden at start-up, owns the
// one instrument port and carries the link settings and state.
#include <QString>
#include <QWidget>

namespace zurozi {

class Comm : public QWidget {
  Q_OBJECT
 public:
  explicit Comm(QWidget* parent = nullptr);

  // Connection type: at most one set; none is the standard PC serial port.
  bool RS485AdaptorInUse = false;
  bool USBAdaptorInUse = false;
  bool BTAdaptorInUse = false;
  bool HalveneUSBOn = false;

  bool Connected = false;   // a modem call is up
  bool AutoDialOn = false;  // automatic dialling switched on
  QString LastUSBSerial;    // tag of the USB instrument used last

  // Scans for the maker's USB instruments; 0 when the scan ran.
  int ScanForUSBs(const QString& lastSerial);
  // Closes the instrument port; errors are ignored.
  void ClosePort();
};

}  // namespace zurozi
