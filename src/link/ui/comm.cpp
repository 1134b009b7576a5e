#include "link/ui/comm.h"

#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/types.h"
#include "link/linktexts.h"
#include "logger/ui/loggerlink.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/linesettings.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/usbserialscan.h"
#include "platform/waitguard.h"

#include <QTimer>

#include <limits>
#include <utility>

namespace zurozi {
namespace {

constexpr const char* kSysfsVariable = "TORVIK_ZUROZI_SYSFS";
constexpr std::int16_t kUsbIdentifyWaitMs = 25;
constexpr std::int16_t kAssumedLoggerFirmware = 121;
// How often the modem lines are looked at while a call is up: a serial port
// tells no carrier change by itself.
constexpr int kCallWatchMs = 250;

ExchangeSpec IdentifySpec(int waitMs) {
  ExchangeSpec s;
  s.receiveThreshold = IdentifyReplyThreshold;
  s.sendThreshold = IdentifySendThreshold;
  s.waitMs = waitMs;
  s.tries = IdentifyTries;
  s.fullWait = true;
  s.yield = YieldKind::Safe;
  s.onEmptyRead = EmptyReadAction::Stop;
  s.minReplyLength = IdentifyReplyThreshold;
  s.maxReplyLength = LongestIdentifyReply;
  return s;
}

}  // namespace

int SetPortBaudRate(CommControl& port, std::int32_t rate) { return port.SetBaudRate(rate); }

Comm::Comm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Comm"));
  setWindowTitle(QStringLiteral("Communication Settings"));
  comctrl_.setObjectName(QStringLiteral("Comctrl"));
  comctrl_.setSettings(QStringLiteral("9600,n,8,1"));
  comctrl_.setCommPort(1);
  comctrl_.setInputMode(InputModes::Binary);
  connect(&comctrl_, &CommControl::OnComm, this, &Comm::Comctrl_OnComm);
  // A closed port carries no call: closing it drops DTR, which ends a modem's
  // call, and the next command opens the port the link names. So whatever
  // closes it (a hang-up the modem did not answer, a cancelled dial, a lost
  // line) ends the call state.
  connect(&comctrl_, &CommControl::Closed, this, [this] {
    cfg().Connected = false;
    Enagaged = false;
    stopCallWatch();
  });
  callWatch_ = new QTimer(this);
  callWatch_->setInterval(kCallWatchMs);
  connect(callWatch_, &QTimer::timeout, this, &Comm::watchCall);
  buildWindow();
  connectControls();
}

Comm::~Comm() {
  // The port goes after the members its observers use.
  comctrl_.setHeard({});
  comctrl_.setBeforeSend({});
}

bool Comm::CallUp() const {
  // A line lost a moment ago reads closed before its port is closed.
  if (cfg().Connected && (!comctrl_.PortOpen() || CallLost())) cfg().Connected = false;
  return cfg().Connected;
}

bool Comm::PortHeld() const { return comctrl_.PortOpen() && (CallUp() || cfg().BTAdaptorInUse); }

void Comm::Comctrl_OnComm() { CommEvent = std::int16_t(comctrl_.CommEvent()); }

QString Comm::SysfsRoot() const {
  if (!sysfsRoot_.isEmpty()) return sysfsRoot_;
  const QString env = qEnvironmentVariable(kSysfsVariable);
  return env.isEmpty() ? QString::fromLatin1(SystemSysfsRoot) : env;
}

std::int16_t Comm::failInitialize(int error) {
  ErrorMessage = commErrorText(error);
  if (comctrl_.PortOpen()) comctrl_.setPortOpen(false);
  return std::int16_t(error);
}

bool Comm::OpenPortIsNamed() const {
  const LinkSettings& link = cfg();
  int number = link.Port;
  QString settings = link.Settings;
  if (link.HalveneUSBOn) {
    if (USBInUseIdx <= 0 || std::size_t(USBInUseIdx) >= USBDevices.size()) return false;
    number = USBDevices[std::size_t(USBInUseIdx)].PortNumber;
    settings = QString::fromLatin1(UsbInstrumentSettings);
  }
  const auto named = ParseLineSettings(settings);
  const QString device = comctrl_.OpenDevice();
  return named && !device.isEmpty() && comctrl_.CommPort() == number && device == PortMap::DevicePath(number) &&
         ParseLineSettings(comctrl_.Settings()) == named;
}

std::int16_t Comm::Initialize() {
  LinkSettings& link = cfg();
  if (comctrl_.PortOpen() && link.BTAdaptorInUse) return initresult::Ready;
  openedOnCall_ = false;
  // A carrier that dropped, or the modem's words, since the call was last
  // looked at.
  noticeCallEnd(false);
  // Over a call that is gone nothing reaches the instrument: the modem in
  // command mode would take the requests. A carrier-detect line it holds on
  // keeps the port open no longer.
  if (CallLost()) {
    ErrorMessage = CallLostText();
    ClosePort();
    return initresult::CallLost;
  }
  if (CallUp()) {
    ErrorMessage = QStringLiteral("Comm Port already Connected through a modem");
    openedOnCall_ = true;
    return initresult::ModemConnected;
  }
  // A carrier without a modem call keeps the port open between exchanges only
  // while it is the port the link names: once the connection type, the port
  // or the rate changed, the old port is closed and the named one opened.
  if (comctrl_.CDHolding() && OpenPortIsNamed()) return initresult::Ready;
  if (comctrl_.PortOpen()) {
    if (int e = comctrl_.setPortOpen(false)) return failInitialize(e);
  }

  std::int32_t rate = 0;
  if (link.HalveneUSBOn) {
    if (USBInUseIdx <= 0) {
      ErrorMessage = QStringLiteral("Invalid USB device in use");
      return initresult::InvalidUsbDevice;
    }
    if (std::size_t(USBInUseIdx) >= USBDevices.size()) return failInitialize(err::SubscriptOutOfRange);
    if (int e = comctrl_.setSettings(QString::fromLatin1(UsbInstrumentSettings))) return failInitialize(e);
    rate = UsbInstrumentRate;
    if (int e = comctrl_.setCommPort(USBDevices[std::size_t(USBInUseIdx)].PortNumber)) return failInitialize(e);
  } else {
    const double lead = LeadingNumber(link.Settings);
    if (lead > std::numeric_limits<std::int32_t>::max() || lead < std::numeric_limits<std::int32_t>::min())
      return failInitialize(err::Overflow);
    rate = std::int32_t(lead);
    if (int e = comctrl_.setSettings(link.Settings)) return failInitialize(e);
    if (int e = comctrl_.setCommPort(link.Port)) return failInitialize(e);
  }
  if (int e = comctrl_.setPortOpen(true)) return failInitialize(e);
  if (int e = SetPortBaudRate(comctrl_, rate)) return failInitialize(e);
  Enagaged = true;
  ErrorMessage.clear();
  return initresult::Ready;
}

bool Comm::PortReady(std::int16_t result) const {
  return result == initresult::Ready || (result == initresult::ModemConnected && CallUp());
}

std::int16_t Comm::shutdown() {
  const LinkSettings& link = cfg();
  const bool carrier = comctrl_.CDHolding();
  if ((!carrier || link.RS485AdaptorInUse) && !CallUp() && !link.BTAdaptorInUse) {
    if (int e = comctrl_.setPortOpen(false)) return std::int16_t(e);
    Enagaged = false;
    return shutresult::Closed;
  }
  if (link.Connected) return shutresult::ModemConnected;
  if (carrier) return shutresult::CarrierPresent;
  return shutresult::Closed;  // a Bluetooth link stays open
}

void Comm::ClosePort() {
  if (comctrl_.PortOpen()) comctrl_.setPortOpen(false);
}

QString Comm::SkinName(std::int16_t SkinNum) const {
  return zurozi::SkinName(SkinNum, QString::fromLatin1(BrandWord));
}

std::int16_t Comm::IdentifyInstrument(InstrumentIdentity& identity, std::int16_t waitMs, int* portError) {
  return identifyOn(comctrl_, identity, waitMs, portError);
}

std::int16_t Comm::identifyOn(CommControl& port, InstrumentIdentity& identity, std::int16_t waitMs,
                              int* portError) {
  if (portError) *portError = 0;
  CommEvent = 0;
  const ExchangeResult r = RunExchange(port, IdentifyCommand(), IdentifySpec(waitMs), IsIdentifyFrame);
  if (r.status == ExchangeStatus::PortError) {
    if (portError) *portError = r.error;
    return 0;
  }
  if (!r.ok()) return 0;
  return DecodeIdentifyReply(r.bytes(), identity) ? 1 : 0;
}

std::int32_t Comm::loggerSensorId() {
  LoggerStatusValues values;
  ReadLoggerStatus(*this, values, false, kAssumedLoggerFirmware);
  return values.sensorId;
}

bool Comm::ProbeUsbDevice(int portNumber, USBDevice& device) {
  // The port may still be open where a carrier kept it after an exchange;
  // the device is opened on it, so it is closed first.
  ClosePort();
  probeReach_ = UsbReach::Silent;
  bool found = false;
  const auto open = [this] {
    const int e = comctrl_.setPortOpen(true);
    if (e == 0) return true;
    if (comctrl_.HeldElsewhere()) probeReach_ = UsbReach::InUse;
    else if (e == err::FileTooLarge) probeReach_ = UsbReach::LockFileTooLarge;
    return false;
  };
  if (comctrl_.setSettings(QString::fromLatin1(UsbInstrumentSettings)) == 0 &&
      comctrl_.setCommPort(portNumber) == 0 && open() && SetPortBaudRate(comctrl_, UsbInstrumentRate) == 0) {
    InstrumentIdentity identity;
    if (IdentifyInstrument(identity, kUsbIdentifyWaitMs) == 1) {
      if (IsLoggerModel(identity.Model)) {
        device.SensorId = loggerSensorId();
        device.Name = LoggerSiteName(CurrentSensorRegistry(), device.SensorId);
      } else {
        device.Name = InstrumentListName(SkinName(identity.Model), identity.Tag);
      }
      device.Tag = identity.Tag;
      device.PortNumber = std::int16_t(portNumber);
      device.Identity = identity;
      found = true;
    }
  }
  ClosePort();
  return found;
}

const USBDevice* Comm::ChosenUSBDevice() const {
  if (USBInUseIdx <= 0 || std::size_t(USBInUseIdx) >= USBDevices.size()) return nullptr;
  return &USBDevices[std::size_t(USBInUseIdx)];
}

std::int16_t Comm::ScanForUSBs(std::int32_t USBsn) {
  lostUsbName_.clear();
  // The instrument the toolbar shows chosen, when it shows one.
  std::optional<USBDevice> before;
  if (const USBDevice* chosen = ChosenUSBDevice(); chosen && cfg().HalveneUSBOn) before = *chosen;
  if (PortHeld()) {
    // A modem call or a Bluetooth link holds the port: the instruments found
    // last stay, and the port is left alone.
    if (USBDevices.size() <= 1) return 0;
    if (before) return USBInUseIdx;
    const int index = FindUSBDeviceByTag(USBDevices, USBsn);
    return std::int16_t(index > 0 ? index : -1);
  }
  const UsbSerialScanResult scan = UsbSerialScan(SysfsRoot());
  if (!scan.driverBranch) {
    USBDevices = USBDeviceList{USBDevice{}};
    return 0;
  }
  USBDeviceList found{USBDevice{}};
  const WaitGuard alive(this);
  for (const UsbSerialEntry& entry : scan.entries) {
    if (!IsOwnUsbDevice(entry.key, entry.mfg)) continue;
    // A device without a port number of its own cannot be opened.
    if (entry.portNumber <= 0 || entry.portNumber > std::numeric_limits<std::int16_t>::max()) continue;
    USBDevice device;
    const bool probed = ProbeUsbDevice(entry.portNumber, device);
    if (alive.Gone()) return 0;  // the program ends: the list stays as it was
    device.Key = entry.key;
    if (probed) {
      found.push_back(device);
    } else if (const auto kept =
                   UnansweredUSBDevice(USBDevices, entry.key, std::int16_t(entry.portNumber), probeReach_)) {
      found.push_back(*kept);
    }
  }
  USBDevices = std::move(found);
  if (USBDevices.size() == 1) {
    USBInUseIdx = 0;
    return 0;
  }
  SortUSBDevices(USBDevices);
  return chooseAfterScan(before, USBsn);
}

std::int16_t Comm::chooseAfterScan(const std::optional<USBDevice>& before, std::int32_t USBsn) {
  if (before) {
    const int same = FindSameUSBDevice(USBDevices, *before);
    if (same > 0) {
      USBInUseIdx = std::int16_t(same);
      return USBInUseIdx;
    }
    lostUsbName_ = before->Name;
  }
  const int index = FindUSBDeviceByTag(USBDevices, USBsn);
  USBInUseIdx = std::int16_t(index > 0 ? index : 1);
  return std::int16_t(index > 0 ? index : -1);
}

bool Comm::ChosenUSBDeviceUnusable() const {
  if (!lostUsbName_.isEmpty()) return true;
  const USBDevice* chosen = ChosenUSBDevice();
  return chosen && cfg().HalveneUSBOn && chosen->Reach != UsbReach::Answered;
}

bool Comm::TellChosenUSBDevice(bool commandStopped) {
  const QString lost = std::exchange(lostUsbName_, QString());
  const USBDevice* now = ChosenUSBDevice();
  if (!now) return false;
  if (!lost.isEmpty()) {
    prompts().MsgBox(ChosenUsbGoneMessage(lost, now->Name, commandStopped), mb::OkOnly | mb::Exclamation,
                     QString::fromLatin1(ChosenUsbGoneTitle));
    return true;
  }
  if (!cfg().HalveneUSBOn || now->Reach == UsbReach::Answered) return false;
  prompts().MsgBox(ChosenUsbUnreachedMessage(now->Name, now->Reach, commandStopped), mb::OkOnly | mb::Exclamation,
                   QString::fromLatin1(ChosenUsbUnreachedTitle(now->Reach)));
  return true;
}

}  // namespace zurozi
