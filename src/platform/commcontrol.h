#pragma once
// The instrument serial port: a port number, a settings text, buffers,
// thresholds and an event record, on a QSerialPort.
//
// Every setter and every operation that can fail returns 0 or an error number
// (commerrors.h; 380 for a settings text that is not valid). Events (send 1,
// receive 2) are recorded in CommEvent and announced by OnComm, synchronously,
// whether the data arrived through the event loop or through Poll(): an
// exchange that waits inside a nested wait (where the event loop does not run)
// calls Poll() and still sees its reply.
#include "platform/linesettings.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <functional>

namespace zurozi {

// Event codes of CommEvent.
namespace comev {
inline constexpr int None = 0;
inline constexpr int Send = 1;     // the transmit buffer fell below SThreshold
inline constexpr int Receive = 2;  // at least RThreshold bytes are waiting
inline constexpr int CD = 5;       // the carrier changed
}  // namespace comev

enum class InputModes { Text = 0, Binary = 1 };

class CommControl : public QObject {
  Q_OBJECT

 public:
  explicit CommControl(QObject* parent = nullptr);
  ~CommControl() override;

  // Port number, mapped to a device by PortMap when the port opens.
  int CommPort() const { return commPort_; }
  int setCommPort(int number);  // 8002 below 1, 8005 while open
  QString DevicePath() const;   // the device of CommPort
  QString OpenDevice() const;   // the device the open port uses; empty while closed

  QString Settings() const { return FormatLineSettings(settings_); }
  int setSettings(const QString& text);  // 380 not valid; 8015 refused by an open port

  bool PortOpen() const;
  // open: 8002, 8005, 8010, 8012, 8015 or 8019; 27 (err::FileTooLarge) when
  // the device's lock file cannot be written under the file-size limit.
  int setPortOpen(bool open);
  // The line is over (the call it carried ended): from now on the port reads
  // as closed and takes no byte to send; it is closed as a lost line is,
  // outside the call chain under way (safe from inside a read).
  void CloseSoon();
  // True after an opening that failed (8005) because another program (or
  // another port object) has the device open and locked.
  bool HeldElsewhere() const { return heldElsewhere_; }

  // The carrier; false while closed and where the line cannot tell (a
  // pseudo-terminal), unless a test carrier is set for the device.
  bool CDHolding() const;
  // The system's handle of the open port; -1 while closed.
  qintptr CommID() const;

  // Bytes waiting to be read (polls the system first) / to be sent.
  int InBufferCount();
  int OutBufferCount() const;
  // Bytes the port has taken in already, without asking the system.
  int BytesHeld() const;
  // What was received, left in the buffer for Input (polls the system first).
  QByteArray Peek();
  // Only 0 is meaningful: it empties the buffer. 8018 while closed.
  int setInBufferCount(int count);
  int setOutBufferCount(int count);

  int RThreshold() const { return rThreshold_; }
  void setRThreshold(int n) { rThreshold_ = n < 0 ? 0 : n; }
  int SThreshold() const { return sThreshold_; }
  void setSThreshold(int n) { sThreshold_ = n < 0 ? 0 : n; }
  int InputLen() const { return inputLen_; }
  void setInputLen(int n) { inputLen_ = n < 0 ? 0 : n; }
  InputModes InputMode() const { return inputMode_; }
  void setInputMode(InputModes m) { inputMode_ = m; }

  // Reads and removes what was received (at most InputLen bytes when it is
  // set). On a closed port: empty, and *error = 8018.
  QByteArray Input(int* error = nullptr);
  // The same, as text (text input mode; the line carries 8-bit characters).
  QString InputText(int* error = nullptr);
  int Output(const QByteArray& bytes);
  int Output(const QString& text);

  int CommEvent() const { return commEvent_; }
  void ResetCommEvent() { commEvent_ = comev::None; }
  // Receive events raised since the control was made; an exchange compares
  // two readings to learn whether a receive event came since its request.
  std::uint64_t ReceiveEventCount() const { return receiveEvents_; }

  // DTR and RTS; a line that cannot set them (a pseudo-terminal) is no error.
  bool DTREnable() const { return dtr_; }
  void setDTREnable(bool on);
  bool RTSEnable() const { return rts_; }
  void setRTSEnable(bool on);

  // Gives the open port a numeric rate: 8018 closed, 8021 the line state
  // cannot be read, 8015 the rate is refused.
  int SetBaudRate(qint32 rate);

  // While a reply of known length is awaited: the system reports the port
  // readable only once it holds `bytes` bytes (at most 255; VMIN of the line
  // discipline), so the wait is not woken for every piece of the reply. 0
  // gives the port its own setting back. A line that cannot take it is no
  // error: the wait is then woken more often, nothing else. It holds for the
  // wait it was set for only: a look at the line (Poll, and so InBufferCount,
  // Peek and Input) that waits, or that finds bytes the system holds, lifts
  // it first, so nothing that looks waits behind it or misses bytes it held
  // back.
  void setWakeThreshold(int bytes);
  // The bytes the system holds back for before it wakes a wait: the wake
  // threshold in force (a listener's may hold it lower), 1 where none is.
  int WakeThreshold() const { return appliedVmin_ > 0 ? appliedVmin_ : 1; }

  // A look at the line: takes in what the system holds for the port (a wake
  // threshold hides none of it), waiting up to waitMs for the first byte,
  // and raises the events that are due.
  void Poll(int waitMs = 0);
  // The wait a wake threshold was set for, where the message loop does not
  // run: as Poll, but under the threshold, which it leaves in force.
  void AwaitWake(int waitMs);

  // Shown every byte that comes in on the line once, as it is taken in from
  // the system, whoever reads it or throws it away unread (an emptied
  // buffer). Empty: none. It must not use the port. It answers how many
  // bytes more could bring what it listens for (at least 1): while it is
  // set, no wake threshold holds back more than that, so a wait is woken by
  // the bytes it listens for as they come, not with the rest of a reply.
  using HeardFn = std::function<int(const QByteArray& bytes)>;
  void setHeard(HeardFn heard);
  // Asked before every write, with the bytes to be written, outside any
  // read of the port: it may close the port (CloseSoon), and then nothing is
  // written. Empty: none.
  using BeforeSendFn = std::function<void(const QByteArray& bytes)>;
  void setBeforeSend(BeforeSendFn beforeSend) { beforeSend_ = std::move(beforeSend); }

  // Test seam: the carrier of a device that has no carrier line of its own.
  // An empty probe removes it.
  static void SetTestCarrier(const QString& devicePath, std::function<bool()> probe);

  // Test seam: told, for the device of an open port, of the bytes handed to
  // the system (written) and of those taken in from it or discarded unread
  // (received), so a test's clock can tell an exchange still on the line.
  // Observers are keyed by their owner; an empty observer removes the owner's.
  using LineObserver = std::function<void(const QString& devicePath, qint64 written, qint64 received)>;
  static void SetTestLineObserver(const void* owner, LineObserver observer);

 signals:
  void OnComm();
  // The open port was closed: by the program, or because its line went away
  // (then LineLost follows).
  void Closed();
  // The line went away (device removed, other end closed); the port is closed.
  void LineLost();

 private:
  void onReadyRead();
  void onBytesWritten();
  void onError(QSerialPort::SerialPortError error);
  void closeLostLine();
  void releaseDeviceLock();
  void raise(int event);
  void noteWritten(qint64 bytes);
  void noteTakenIn();
  QByteArray takeFromPortObject(qint64 most);
  void noteDiscarded();
  void hear(const QByteArray& bytes);
  void applyWakeThreshold();
  void takeIn(int waitMs);
  bool applySettings(const LineSettings& s);

  QSerialPort port_;
  QString openDevice_;  // the device path of the last opening
  int commPort_ = 1;
  LineSettings settings_;
  int rThreshold_ = 0;
  int sThreshold_ = 0;
  int inputLen_ = 0;
  InputModes inputMode_ = InputModes::Binary;
  int commEvent_ = comev::None;
  std::uint64_t receiveEvents_ = 0;
  bool sendArmed_ = false;
  bool dtr_ = true;
  bool rts_ = false;
  bool lineLost_ = false;
  bool heldElsewhere_ = false;
  int deviceLock_ = -1;  // descriptor holding the device's lock while open
  bool polling_ = false;
  int savedVmin_ = -1;  // the port's own VMIN while a wake threshold is set
  static constexpr int VminOwn = -1, VminUnknown = -2;
  int appliedVmin_ = VminOwn;  // the VMIN last set on the line, or one of those
  int wakeAsked_ = 0;          // the wake threshold of the wait under way; 0: none
  int heardWakeWithin_ = 1;    // the bytes more the listener waits for
  QByteArray held_;  // taken in from the port object, not yet read, oldest first
  HeardFn heard_;
  BeforeSendFn beforeSend_;
};

}  // namespace zurozi
