// The serial port scan behind "Detect": the own USB instruments are found
// again, then ports 1 to 16, the USB-serial and CDC-ACM lines whose devices
// exist (33 to 96) and the port of every USB instrument are opened one after
// the other, an instrument is identified on each serial port that opens, and
// one message reports them.
//
// The ports are probed on a port control of the scan's own, so a port that a
// modem call or a Bluetooth link holds open stays untouched (it reports
// "(in use)", as its device is open). A port that only a carrier keeps open
// is closed first and scanned like the others.
#include "link/ui/comm.h"

#include "core/waits.h"
#include "link/portscanreport.h"
#include "platform/commerrors.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "core/ui/frm_main.h"
#include "platform/waitguard.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace zurozi {
namespace {

constexpr std::int16_t kScanIdentifyWaitMs = 200;
constexpr std::int64_t kNotReadyWaitMs = 1000;

class HourGlass {
 public:
  HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourGlass() { QApplication::restoreOverrideCursor(); }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

const USBDevice* UsbEntryOnPort(const USBDeviceList& devices, int port) {
  for (std::size_t i = 1; i < devices.size(); ++i)
    if (devices[i].PortNumber == port) return &devices[i];
  return nullptr;
}

std::vector<int> UsbInstrumentPorts(const USBDeviceList& devices) {
  std::vector<int> ports;
  for (std::size_t i = 1; i < devices.size(); ++i) ports.push_back(devices[i].PortNumber);
  return ports;
}

bool DeviceExists(int port) {
  const QString device = PortMap::DevicePath(port);
  return !device.isEmpty() && QFileInfo::exists(device);
}

}  // namespace

void Comm::cmd_detect_Click() {
  // The scan reopens the instrument port (the USB instruments) and waits on
  // every port; never while an exchange runs, and it stops when the program
  // ends meanwhile.
  const PortClaim claim(&comctrl_);
  if (!claim.GrantedOrBeep()) return;
  const WaitGuard alive({this, MainForm()});
  // The question and the report open over this window, whichever window the
  // scan's wait left active, so it stays in front of the main window.
  const PromptOwner owner(this);
  // Once the boxes have closed the keys go back to this window, not to
  // wherever the window manager handed them: during the scan, which yields,
  // a key is this window's, not the window's behind it.
  const auto keysBack = qScopeGuard([this, &alive] {
    if (!alive.Gone()) takeKeysBack();
  });
  if (prompts().MsgBox(QStringLiteral("This operation may take several minutes. Do you wish to continue?"),
                       mb::YesNo | mb::Information, QStringLiteral("COM Port scan")) != mb::Yes)
    return;
  if (alive.Gone()) return;
  takeKeysBack();
  // A port that only its carrier kept open after an exchange carries no call:
  // it is closed, so the scan opens it like any other and finds what is on it.
  if (LeftOpenWithoutCall()) ClosePort();
  PortScanReport report;
  {
    const HourGlass hourGlass;
    SafeYield();
    if (alive.Gone()) return;
    ScanForUSBs(-1);
    if (alive.Gone()) return;
    refreshMainUsbList();  // the toolbar's entries stand for the instruments just found
    CommControl probe;
    probe.setSettings(comctrl_.Settings());
    const std::vector<int> ports = PortsToScan(UsbInstrumentPorts(USBDevices), DeviceExists);
    for (std::size_t k = 0; k < ports.size(); ++k) {
      const int port = ports[k];
      probe.setCommPort(port);
      int e = probe.setPortOpen(true);
      const USBDevice* usbEntry = UsbEntryOnPort(USBDevices, port);
      if (e == err::FileTooLarge) report.setLockFileTooLarge();
      QString state = PortStateText(e);
      if (e == commerr::DeviceNotOpen) {
        SleepYielding(kNotReadyWaitMs);
        if (alive.Gone()) return;
        e = probe.setPortOpen(true);
        if (e == 0) state.clear();
      } else if (e == 0 && !usbEntry) {
        report.setHighestFreePort(port);
      }
      if (e != commerr::InvalidPort) {
        if (usbEntry) {
          report.addUsbPort(usbEntry->Name, state, e != 0);
        } else {
          QString model;
          InstrumentIdentity identity;
          if (probe.PortOpen() && identifyOn(probe, identity, kScanIdentifyWaitMs, nullptr) == 1)
            model = QString::number(-int(identity.Model));
          if (alive.Gone()) return;
          report.addSerialPort(port, model, state, e != 0);
        }
      }
      report.endOfPort(port, k + 1 < ports.size() ? ports[k + 1] : 0);
      probe.setPortOpen(false);
    }
  }
  prompts().MsgBox(report.text(), mb::OkOnly | report.icon(), QString::fromLatin1(PortScanReport::Title));
  // The instrument chosen in the toolbar stays chosen while attached.
  if (!alive.Gone()) TellChosenUSBDevice(false);
}

}  // namespace zurozi
