#include "platform/commcontrol.h"

#include "core/errors.h"
#include "core/filesizelimit.h"
#include "platform/commerrors.h"
#include "platform/portmap.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <termios.h>
#include <utility>

namespace zurozi {
namespace {

QMutex& CarrierLock() {
  static QMutex lock;
  return lock;
}
QHash<QString, std::function<bool()>>& CarrierProbes() {
  static QHash<QString, std::function<bool()>> probes;
  return probes;
}

QMutex& ObserverLock() {
  static QMutex lock;
  return lock;
}
QHash<const void*, CommControl::LineObserver>& LineObservers() {
  static QHash<const void*, CommControl::LineObserver> observers;
  return observers;
}

void ObserveLine(const QString& device, qint64 written, qint64 received) {
  if (written <= 0 && received <= 0) return;
  QMutexLocker lock(&ObserverLock());
  for (const auto& observer : std::as_const(LineObservers())) observer(device, written, received);
}

// Bytes the system holds for reading on the port; 0 where it cannot tell.
int SystemInQueue(int fd) {
  int queued = 0;
  return ::ioctl(fd, FIONREAD, &queued) == 0 ? queued : 0;
}

// Reads and drops the bytes the system holds for reading on the port (the
// port is non-blocking), showing them to `heard`; returns how many.
qint64 ReadOutSystemInQueue(int fd, const std::function<void(const QByteArray&)>& heard) {
  const int queued = fd < 0 ? 0 : SystemInQueue(fd);
  char buffer[4096];
  qint64 dropped = 0;
  while (dropped < queued) {
    const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, std::size_t(queued - dropped)));
    if (n <= 0) break;
    heard(QByteArray(buffer, qsizetype(n)));
    dropped += n;
  }
  return dropped;
}

QSerialPort::Parity ParityOf(char p) {
  switch (p) {
    case 'e': return QSerialPort::EvenParity;
    case 'o': return QSerialPort::OddParity;
    case 'm': return QSerialPort::MarkParity;
    case 's': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
  }
}

QSerialPort::StopBits StopBitsOf(int timesTwo) {
  if (timesTwo == 3) return QSerialPort::OneAndHalfStop;
  return timesTwo == 4 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// The error number of a failed opening.
int OpenErrorNumber(QSerialPort::SerialPortError e) {
  switch (e) {
    case QSerialPort::DeviceNotFoundError: return commerr::InvalidPort;
    case QSerialPort::PermissionError:  // locked or opened exclusively elsewhere
    case QSerialPort::OpenError: return commerr::PortAlreadyOpen;
    case QSerialPort::ResourceError: return commerr::HardwareNotAvailable;
    case QSerialPort::UnsupportedOperationError: return commerr::SetStateFailed;
    default: return commerr::DeviceNotOpen;
  }
}

// Every program that opens a port through this layer holds an exclusive
// lock on its device while it is open, so a second program (a second copy of
// this one among them) learns that the port is in use instead of sharing its
// bytes. The lock rides on a descriptor of its own, taken before the port
// object touches the line: a device held elsewhere keeps its line settings.
// The descriptor holding the lock; -1 when another program holds the device
// (its lock, or an exclusive opening); -2 when the device does not open here.
int TakeDeviceLock(const QString& device) {
  const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? -1 : -2;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return held ? -1 : -2;
}

// The most the port holds before it is read: far more than any reply, so
// only a line that never falls silent while nobody reads (a box open, a call
// held) reaches it; the system then keeps (or drops) the rest. The port
// object passes what it takes in on at once, so it needs only a little of it.
constexpr qint64 HeldBytesLimit = 64 * 1024;
constexpr qint64 PortObjectBytes = 4 * 1024;

// Bytes the system holds for sending on the port; 0 where it cannot tell.
int SystemOutQueue(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

}  // namespace

CommControl::CommControl(QObject* parent) : QObject(parent) {
  port_.setReadBufferSize(PortObjectBytes);
  connect(&port_, &QSerialPort::readyRead, this, &CommControl::onReadyRead);
  connect(&port_, &QSerialPort::bytesWritten, this, [this](qint64 bytes) {
    noteWritten(bytes);
    onBytesWritten();
  });
  connect(&port_, &QSerialPort::errorOccurred, this, &CommControl::onError);
}

CommControl::~CommControl() {
  if (port_.isOpen()) {
    noteDiscarded();
    port_.close();
  }
  releaseDeviceLock();
}

void CommControl::releaseDeviceLock() {
  if (deviceLock_ >= 0) ::close(deviceLock_);
  deviceLock_ = -1;
}

int CommControl::setCommPort(int number) {
  if (number < 1) return commerr::InvalidPort;
  if (PortOpen()) return commerr::PortAlreadyOpen;
  commPort_ = number;
  return 0;
}

QString CommControl::DevicePath() const { return PortMap::DevicePath(commPort_); }

QString CommControl::OpenDevice() const { return PortOpen() ? openDevice_ : QString(); }

int CommControl::setSettings(const QString& text) {
  const auto parsed = ParseLineSettings(text);
  if (!parsed) return err::InvalidPropertyValue;
  if (PortOpen() && !applySettings(*parsed)) {
    applySettings(settings_);
    return commerr::SetStateFailed;
  }
  settings_ = *parsed;
  return 0;
}

bool CommControl::applySettings(const LineSettings& s) {
  bool ok = port_.setBaudRate(s.rate);
  ok = port_.setParity(ParityOf(s.parity)) && ok;
  ok = port_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) && ok;
  ok = port_.setStopBits(StopBitsOf(s.stopBitsTimesTwo)) && ok;
  ok = port_.setFlowControl(QSerialPort::NoFlowControl) && ok;
  port_.clearError();
  appliedVmin_ = VminUnknown;  // the port object sets the line anew
  return ok;
}

bool CommControl::PortOpen() const { return port_.isOpen() && !lineLost_; }

int CommControl::setPortOpen(bool open) {
  if (!open) {
    const bool wasOpen = port_.isOpen();
    if (wasOpen) {
      noteDiscarded();
      port_.close();
    }
    releaseDeviceLock();
    lineLost_ = false;
    sendArmed_ = false;
    if (wasOpen) emit Closed();
    return 0;
  }
  if (PortOpen()) return commerr::PortAlreadyOpen;
  if (port_.isOpen()) {  // a lost line not yet closed
    port_.close();
    releaseDeviceLock();
    emit Closed();
  }
  lineLost_ = false;
  heldElsewhere_ = false;
  savedVmin_ = -1;
  const QString device = DevicePath();
  if (device.isEmpty() || !QFileInfo::exists(device)) return commerr::InvalidPort;
  port_.setPortName(device);
  openDevice_ = device;
  held_.clear();
  applySettings(settings_);
  const int lock = TakeDeviceLock(device);
  if (lock == -1) {
    heldElsewhere_ = true;
    return commerr::PortAlreadyOpen;
  }
  // The port object writes a lock file for the device as it opens it. A
  // write past the file-size limit refuses the opening as a held lock file
  // would; the limit's signal tells the two apart.
  const unsigned writesPastLimit = WritesPastTheFileSizeLimit();
  if (!port_.open(QIODevice::ReadWrite)) {
    const bool lockFileTooLarge = WritesPastTheFileSizeLimit() != writesPastLimit;
    const int number = lockFileTooLarge ? err::FileTooLarge : OpenErrorNumber(port_.error());
    // The device opened for the lock, so a refusal now is another program's
    // lock file, not a want of permission.
    heldElsewhere_ = !lockFileTooLarge && port_.error() == QSerialPort::PermissionError && lock >= 0;
    port_.clearError();
    if (lock >= 0) ::close(lock);
    return number;
  }
  deviceLock_ = lock;
  // The line signals: a line without them (a pseudo-terminal) is no error.
  port_.setDataTerminalReady(dtr_);
  port_.setRequestToSend(rts_);
  port_.clearError();
  sendArmed_ = false;
  return 0;
}

bool CommControl::CDHolding() const {
  if (!PortOpen()) return false;
  {
    QMutexLocker lock(&CarrierLock());
    const auto it = CarrierProbes().constFind(openDevice_);
    if (it != CarrierProbes().constEnd()) return it.value()();
  }
  auto& port = const_cast<QSerialPort&>(port_);
  const bool cd = port.pinoutSignals().testFlag(QSerialPort::DataCarrierDetectSignal);
  port.clearError();  // a line that cannot tell reads as no carrier
  return cd;
}

qintptr CommControl::CommID() const { return PortOpen() ? qintptr(port_.handle()) : -1; }

int CommControl::InBufferCount() {
  Poll();
  return BytesHeld();
}

int CommControl::BytesHeld() const { return PortOpen() ? int(held_.size() + port_.bytesAvailable()) : 0; }

int CommControl::OutBufferCount() const { return PortOpen() ? int(port_.bytesToWrite()) : 0; }

int CommControl::setInBufferCount(int) {
  if (!PortOpen()) return commerr::PortNotOpen;
  noteTakenIn();
  held_.clear();
  takeFromPortObject(port_.bytesAvailable());  // what did not fit into what is held
  // The system's queue is emptied by reading out what it holds now, so what
  // is thrown away is exactly what had come: a byte arriving meanwhile stays
  // for the next read instead of vanishing uncounted in a flush.
  const auto hearBytes = [this](const QByteArray& bytes) { hear(bytes); };
  ObserveLine(openDevice_, 0, ReadOutSystemInQueue(int(port_.handle()), hearBytes));
  port_.clearError();
  return 0;
}

int CommControl::setOutBufferCount(int) {
  if (!PortOpen()) return commerr::PortNotOpen;
  // Only bytes still waiting to be sent are discarded. The system's flush is
  // asked for only while it holds such bytes: on a pseudo-terminal the queue
  // always reads empty, as written bytes pass to the other end at once, and a
  // flush there would discard a request the other end has not read yet.
  if (port_.bytesToWrite() > 0 || SystemOutQueue(int(port_.handle())) > 0) port_.clear(QSerialPort::Output);
  port_.clearError();
  sendArmed_ = false;
  return 0;
}

QByteArray CommControl::Input(int* error) {
  if (error) *error = 0;
  Poll();
  if (!PortOpen()) {
    if (error) *error = commerr::PortNotOpen;
    return {};
  }
  noteTakenIn();
  QByteArray bytes;
  if (inputLen_ > 0 && inputLen_ < held_.size()) {
    bytes = held_.first(inputLen_);
    held_.remove(0, inputLen_);
  } else {
    bytes = std::exchange(held_, QByteArray());
  }
  noteTakenIn();  // what did not fit into what is held
  return bytes;
}

QString CommControl::InputText(int* error) { return QString::fromLatin1(Input(error)); }

QByteArray CommControl::Peek() {
  Poll();
  return PortOpen() ? held_ + port_.peek(port_.bytesAvailable()) : QByteArray();
}

int CommControl::Output(const QByteArray& bytes) {
  if (beforeSend_ && PortOpen()) {
    const auto beforeSend = beforeSend_;  // it may be replaced as it runs (the port closing)
    beforeSend(bytes);
  }
  if (!PortOpen()) return commerr::PortNotOpen;
  if (port_.write(bytes) != bytes.size()) {
    port_.clearError();
    return commerr::DeviceNotOpen;
  }
  if (sThreshold_ > 0 && port_.bytesToWrite() >= sThreshold_) sendArmed_ = true;
  port_.flush();  // hand the bytes to the system now, not at the next event loop turn
  onBytesWritten();
  closeLostLine();
  return PortOpen() ? 0 : commerr::PortNotOpen;
}

int CommControl::Output(const QString& text) { return Output(text.toLatin1()); }

void CommControl::setDTREnable(bool on) {
  dtr_ = on;
  if (PortOpen()) {
    port_.setDataTerminalReady(on);
    port_.clearError();
  }
}

void CommControl::setRTSEnable(bool on) {
  rts_ = on;
  if (PortOpen()) {
    port_.setRequestToSend(on);
    port_.clearError();
  }
}

int CommControl::SetBaudRate(qint32 rate) {
  if (!PortOpen()) return commerr::PortNotOpen;
  termios state{};
  if (::tcgetattr(int(port_.handle()), &state) != 0) return commerr::GetStateFailed;
  appliedVmin_ = VminUnknown;  // the port object sets the line anew
  if (rate <= 0 || !port_.setBaudRate(rate)) {
    port_.clearError();
    return commerr::SetStateFailed;
  }
  return 0;
}

void CommControl::setHeard(HeardFn heard) {
  heard_ = std::move(heard);
  heardWakeWithin_ = 1;  // until the listener has said what it waits for
  applyWakeThreshold();
}

void CommControl::hear(const QByteArray& bytes) {
  if (!heard_ || bytes.isEmpty()) return;
  const int within = std::max(heard_(bytes), 1);
  if (within == heardWakeWithin_) return;
  heardWakeWithin_ = within;
  applyWakeThreshold();
}

void CommControl::setWakeThreshold(int bytes) {
  wakeAsked_ = std::max(bytes, 0);
  applyWakeThreshold();
}

// The line's VMIN: the threshold a wait asked for, never above the bytes the
// listener waits for; the port's own while none is asked for. The line is
// set only when that changes.
void CommControl::applyWakeThreshold() {
  if (!PortOpen()) {
    savedVmin_ = -1;
    appliedVmin_ = VminOwn;
    return;
  }
  const int bytes = wakeAsked_ > 0 && heard_ ? std::min(wakeAsked_, heardWakeWithin_) : wakeAsked_;
  const int wanted = bytes <= 0 ? VminOwn : std::min(bytes, 255);
  if (wanted == appliedVmin_ || (wanted == VminOwn && savedVmin_ < 0)) return;
  const int fd = int(port_.handle());
  termios state{};
  if (::tcgetattr(fd, &state) != 0) return;
  if (wanted == VminOwn) {
    state.c_cc[VMIN] = cc_t(savedVmin_);
    savedVmin_ = -1;
  } else {
    if (savedVmin_ < 0) savedVmin_ = state.c_cc[VMIN];
    state.c_cc[VMIN] = cc_t(wanted);
  }
  appliedVmin_ = wanted;
  ::tcsetattr(fd, TCSANOW, &state);
}

// A wake threshold keeps the bytes below it from a look: one that waits, or
// that finds bytes the system holds, lifts it first. One that finds none
// leaves it (nothing is hidden), so the line is not set again at every look.
void CommControl::Poll(int waitMs) {
  if (!polling_ && wakeAsked_ > 0 && PortOpen() && (waitMs > 0 || SystemInQueue(int(port_.handle())) > 0))
    setWakeThreshold(0);
  takeIn(waitMs);
}

void CommControl::AwaitWake(int waitMs) { takeIn(waitMs); }

void CommControl::takeIn(int waitMs) {
  if (polling_ || !PortOpen()) {
    closeLostLine();
    return;
  }
  polling_ = true;
  if (port_.bytesToWrite() > 0) port_.flush();
  port_.waitForReadyRead(waitMs);  // reads into the port object and emits readyRead
  if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
  noteTakenIn();
  polling_ = false;
  onBytesWritten();
  closeLostLine();
}

void CommControl::SetTestCarrier(const QString& devicePath, std::function<bool()> probe) {
  QMutexLocker lock(&CarrierLock());
  if (probe) CarrierProbes().insert(devicePath, std::move(probe));
  else CarrierProbes().remove(devicePath);
}

void CommControl::SetTestLineObserver(const void* owner, LineObserver observer) {
  QMutexLocker lock(&ObserverLock());
  if (observer) LineObservers().insert(owner, std::move(observer));
  else LineObservers().remove(owner);
}

void CommControl::noteWritten(qint64 bytes) { ObserveLine(openDevice_, bytes, 0); }

// Each byte the port object took in is passed on once, as it comes: to the
// line observers, to the listener, and into what the port holds.
void CommControl::noteTakenIn() {
  if (port_.isOpen()) held_ += takeFromPortObject(HeldBytesLimit - PortObjectBytes - held_.size());
}

QByteArray CommControl::takeFromPortObject(qint64 most) {
  const qint64 count = std::min(port_.bytesAvailable(), most);
  if (count <= 0) return {};
  QByteArray bytes = port_.read(count);
  ObserveLine(openDevice_, 0, bytes.size());
  hear(bytes);
  return bytes;
}

// What an emptied buffer or a closing port throws away counts as received.
void CommControl::noteDiscarded() {
  noteTakenIn();
  held_.clear();
  takeFromPortObject(port_.bytesAvailable());
  ObserveLine(openDevice_, 0, SystemInQueue(int(port_.handle())));
}

void CommControl::onReadyRead() {
  noteTakenIn();
  // A handler of the event that reads InBufferCount must not poll inside the
  // port object's own read.
  const bool wasPolling = polling_;
  polling_ = true;
  if (rThreshold_ > 0 && BytesHeld() >= rThreshold_) raise(comev::Receive);
  polling_ = wasPolling;
}

void CommControl::onBytesWritten() {
  if (sendArmed_ && port_.bytesToWrite() < sThreshold_) {
    sendArmed_ = false;
    raise(comev::Send);
  }
}

void CommControl::onError(QSerialPort::SerialPortError error) {
  if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
      error != QSerialPort::WriteError)
    return;  // time-outs and unsupported line signals are no fault of the line
  CloseSoon();  // outside the port object's own call chain
}

void CommControl::CloseSoon() {
  if (!port_.isOpen() || lineLost_) return;
  lineLost_ = true;
  QTimer::singleShot(0, this, &CommControl::closeLostLine);
}

void CommControl::closeLostLine() {
  if (!lineLost_ || polling_) return;
  if (port_.isOpen()) {
    noteDiscarded();
    port_.close();
    releaseDeviceLock();
    port_.clearError();
    emit Closed();
    emit LineLost();
  }
}

void CommControl::raise(int event) {
  commEvent_ = event;
  if (event == comev::Receive) ++receiveEvents_;
  emit OnComm();
}

}  // namespace zurozi
