#pragma once
// The communication settings window. It is loaded hidden at start-up, owns the
// one instrument port and carries the link settings and state: opening and
// closing the port for the chosen connection type, the identification of the
// instrument on it and the list of the maker's USB instruments.
#include <QString>
#include <QWidget>

#include <cstdint>

#include "core/settings.h"
#include "link/identify.h"
#include "link/usbdevices.h"
#include "platform/commcontrol.h"

namespace zurozi {

// Results of Initialize besides 0 and the error numbers.
namespace initresult {
inline constexpr std::int16_t Ready = 0;
inline constexpr std::int16_t ModemConnected = -1;  // the port carries a modem call
inline constexpr std::int16_t InvalidUsbDevice = -3;
}  // namespace initresult

// Results of shutdown besides 0 and the error numbers.
namespace shutresult {
inline constexpr std::int16_t Closed = 0;
inline constexpr std::int16_t ModemConnected = -1;
inline constexpr std::int16_t CarrierPresent = -2;
}  // namespace shutresult

class Comm : public QWidget {
  Q_OBJECT
 public:
  explicit Comm(QWidget* parent = nullptr);

  // The link settings (connection type, port, baud choice and settings text,
  // modem strings, last USB instrument, auto-dial flag) and the call state
  // (Connected); kept in the settings file.
  LinkSettings& cfg() const { return CurrentSettings().Comm; }

  // The instrument port.
  CommControl& Comctrl() { return comctrl_; }

  bool Enagaged = false;          // Initialize opened the port; shutdown closed it
  std::int16_t CommEvent = 0;     // the port's last event; exchanges reset it to 0
  QString ErrorMessage;           // text of the last Initialize failure
  std::int16_t USBInUseIdx = 0;   // index into USBDevices of the chosen instrument; 0 or less: none
  USBDeviceList USBDevices{USBDevice{}};  // entry 0 blank; instruments 1 up

  // Opens the port for the chosen connection type: 0 ready; -1 the port
  // already carries a modem call (ErrorMessage set, port untouched); -3 an own
  // USB instrument is chosen but USBInUseIdx is 0 or less (port closed);
  // otherwise the error number of the failed opening (port closed,
  // ErrorMessage its text).
  std::int16_t Initialize();
  // Whether a caller may run its exchanges after Initialize returned `result`:
  // 0, or -1 while a modem call carries the link. -3 and error numbers fail.
  bool PortReady(std::int16_t result) const;

  // Closes the port unless a modem call, a carrier (not on an RS-232/485
  // adapter) or a Bluetooth link holds it: 0 closed (or a Bluetooth link kept
  // open), -1 modem call, -2 carrier, else the error number.
  std::int16_t shutdown();

  // Closes the port whatever holds it (program exit); errors are ignored.
  void ClosePort();

  // Finds the maker's USB instruments, identifies and names them, and fills
  // USBDevices (sorted). 0 none found (USBInUseIdx 0 when the driver's branch
  // was there, unchanged when not); -1 found but none with tag USBsn
  // (USBInUseIdx 1); else the index of the first with that tag (USBInUseIdx
  // the same). The port is closed after each device.
  std::int16_t ScanForUSBs(std::int32_t USBsn);

  // Identification on the open port, up to 10 tries of waitMs each: 1 with
  // identity filled, 0 with identity untouched. A port error (closed port,
  // lost line) ends it with 0 and the error number in *portError.
  std::int16_t IdentifyInstrument(InstrumentIdentity& identity, std::int16_t waitMs,
                                  int* portError = nullptr);

  // The family name of a model number.
  QString SkinName(std::int16_t SkinNum) const;

  // Records the port's latest event.
  void Comctrl_OnComm();

  // The sysfs root the USB scan reads: TORVIK_ZUROZI_SYSFS when set, else /sys.
  QString SysfsRoot() const;
  void setSysfsRoot(const QString& root) { sysfsRoot_ = root; }

 private:
  std::int16_t failInitialize(int error);
  bool ProbeUsbDevice(int portNumber, USBDevice& device);
  QString loggerName(const InstrumentIdentity& identity);

  CommControl comctrl_;
  QString sysfsRoot_;
};

// Gives the open port a numeric rate: 0, or 8018 (not open), 8021 (state not
// readable), 8015 (rate refused).
int SetPortBaudRate(CommControl& port, std::int32_t rate);

}  // namespace zurozi
