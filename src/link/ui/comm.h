#pragma once
// The communication settings window "Communication Settings". It is loaded
// hidden at start-up, owns the one instrument port and carries the link
// settings and state: opening and closing the port for the chosen connection
// type, the identification of the instrument on it, the list of the maker's
// USB instruments, the Hayes modem dialogue (Connect, Hanger, Quickhangup)
// and the serial port scan. Shown modeless, it edits the connection type,
// port, baud choice, modem strings and phone list.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/settings.h"
#include "link/identify.h"
#include "link/linktexts.h"
#include "link/modemdialogue.h"
#include "link/usbdevices.h"
#include "platform/commcontrol.h"
#include "platform/waitguard.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zurozi {

// Results of Initialize besides 0 and the error numbers.
namespace initresult {
inline constexpr std::int16_t Ready = 0;
inline constexpr std::int16_t ModemConnected = -1;  // the port carries a modem call
inline constexpr std::int16_t InvalidUsbDevice = -3;
inline constexpr std::int16_t CallLost = CallLostResult;  // the modem call the link used is gone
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
  ~Comm() override;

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
  // already carries a modem call (ErrorMessage set, port untouched); a port
  // kept open by its carrier is used as it is while it is the port the link
  // names, and reopened as the named one when not; -3 an own
  // USB instrument is chosen but USBInUseIdx is 0 or less (port closed);
  // -4 the last modem call on the port and connection type the link names
  // was lost, and the modem has not said CONNECT there since (ErrorMessage
  // CallLostText(), port closed; said at every opening until then);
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
  // USBDevices (sorted). An attached instrument that does not answer, or
  // whose port another program holds, keeps the entry an earlier scan gave
  // it (Reach says which); one held elsewhere is listed even when never
  // identified. 0 none found (USBInUseIdx 0 when the driver's branch
  // was there, unchanged when not). With the own USB instruments chosen, the
  // instrument chosen before the scan stays chosen while its device is
  // attached, whatever its port now: its new index is returned (USBInUseIdx
  // the same). Otherwise -1 when none has tag USBsn (USBInUseIdx 1), else the
  // index of the first with that tag (USBInUseIdx the same); a chosen
  // instrument that is gone while others were found is kept for
  // TellChosenUSBDevice. A port left open (a
  // carrier kept it) is closed before the first device is opened, and the
  // port is closed after each device.
  std::int16_t ScanForUSBs(std::int32_t USBsn);

  // The chosen instrument, the entry USBInUseIdx names; null when it names
  // none.
  const USBDevice* ChosenUSBDevice() const;
  // Whether the chosen own USB instrument cannot be used after the last
  // scan: it is gone (another is chosen in its place), or it is attached but
  // did not answer or another program holds its port (it stays chosen).
  bool ChosenUSBDeviceUnusable() const;
  // Tells the user why the chosen own USB instrument cannot be used, as
  // ChosenUSBDeviceUnusable finds it (commandStopped: the command that
  // scanned went no further). True when it told; a loss is told once.
  bool TellChosenUSBDevice(bool commandStopped);

  // Identification on the open port, up to 10 tries of waitMs each: 1 with
  // identity filled, 0 with identity untouched. A port error (closed port,
  // lost line) ends it with 0 and the error number in *portError.
  std::int16_t IdentifyInstrument(InstrumentIdentity& identity, std::int16_t waitMs,
                                  int* portError = nullptr);

  // The family name of a model number.
  QString SkinName(std::int16_t SkinNum) const;

  // Records the port's latest event.
  void Comctrl_OnComm();

  // Whether a modem call is up: Connected, on an open port. A closed port
  // carries no call, nor does a port whose last call was lost (CallLost);
  // the flag is then cleared.
  bool CallUp() const;

  // Whether a modem call or a Bluetooth link holds the open port; the scans
  // then leave it alone.
  bool PortHeld() const;

  // --- Modem dialogue (results in link/modemdialogue.h) ---
  // Dials phone-list entry AutoIDX (0 to 68) without any message box, or,
  // with -1, the number the user picks or types in the list editor, with
  // message boxes. 0 connected (the port stays open, Connected set); else the
  // failure (the port closed unless the call or an earlier state holds it).
  // A carrier found on the port is a call already up, except where the last
  // call was lost: the modem is then hung up first and dialled.
  Q_INVOKABLE int Connect(int AutoIDX);
  // Ends the call with the escape code and the hang-up command; Style -1
  // shows no message box. The port is closed afterwards, and with it the call
  // state ends, whether the modem answered or not.
  Q_INVOKABLE int Hanger(int Style);
  // True while Connect runs, its "Connection established" box included: the
  // modem status window's button may then break into the dial.
  bool Dialling() const { return dialling_ || connectBox_; }
  // Stops a dial in progress with the hang-up command (after the escape code
  // once the modem said CONNECT: it may be on line): 0 confirmed, -1 not
  // confirmed (message boxes either way), or a port error number. The port
  // is closed afterwards.
  std::int16_t Quickhangup();
  // A call is up, or a dial under way still holds the port: what the program
  // ends before it ends itself.
  bool CallUnderWay() const { return CallUp() || (dialling_ && comctrl_.PortOpen()); }
  // Ends the call the program made, or the dial under way, without message
  // boxes, as the program ends: a hang-up result (Disconnected also when
  // there was nothing to end). The modem status window says so meanwhile.
  std::int16_t EndCallForExit();
  // The one record of a lost call, which Dial, Hang up, every opening of the
  // port (Retrieve Log, the monitor) and the setup panel ask: the last modem
  // call on the port and connection type the link names ended without a
  // hang-up of the program's (the far end hung up, the line dropped, the
  // modem said "NO CARRIER"). Until the modem says CONNECT there again, or
  // the user confirms the Connection Setup (OK), there is no call on that
  // port, whatever its carrier-detect line shows, and nothing to hang up; a
  // command meant for the instrument would go into the modem's command mode.
  // Another port or connection type is not the call's.
  bool CallLost() const;
  // For the operation running on the port (a retrieval, the monitor and its
  // setup panel): whether the modem call it began on is over, the call
  // state following at once (the modem's "NO CARRIER" counts whatever its
  // carrier-detect line shows). False when it did not begin on a call.
  // When the modem's words came a moment ago, it waits on the port (without
  // the message loop) until the line has been silent long enough to tell
  // them from data.
  bool CallEnded();
  // The bytes written into the modem call that is up, counted from its
  // start; 0 without a call.
  std::int64_t BytesSentIntoCall() const { return sentIntoCall_; }
  // Of the call lost last: how many of the bytes written into it reached the
  // far end. The modem, back in command mode, echoes after its words what it
  // takes once the far end has gone; every byte before that echo went on. A
  // call whose carrier dropped before its words and their echo came shows no
  // echo, so every byte written into it counts.
  std::int64_t LostCallBytesToFarEnd() const { return lostCallToFarEnd_; }

  // The list editor the dialogue and "Edit Phone Numbers" use (the modal list
  // editor dialog unless replaced, as tests do).
  using ListEditorFn = std::function<void(QString& text, std::int16_t& index, std::int16_t& count,
                                          std::span<QString> items, const QString& prompt, const QString& title,
                                          bool editable)>;
  static ListEditorFn ListEditor;

  // --- The settings window ---
  // Enables every panel, clears the options and "Perform Autodial"
  // (AutoDialOn false) and the four connection-type flags.
  void ResetAllControls();
  void chk_NoAdapter_Click();
  void chk_485Adaptor_Click();
  void chk_usbAdapter_Click();
  void chk_BTadapter_Click();
  void chk_HalveneUSB_MouseUp();
  void chk_AutoDial_Click();
  void Opt_baud_Click(int index);
  void opt_comm_Click(int index);
  void txt_USBComm_KeyUp();
  void txt_timeout_LostFocus();
  void cmd_detect_Click();
  void cmd_PhoneList_Click();
  void scd_connect_Click();
  void scd_hangup_Click();
  void ssc_default_Click();
  void Command1_Click();  // OK
  void Command2_Click();  // Cancel
  void cmd_help_Click();
  void Form_Activate();

  QRadioButton* chk_HalveneUSB() const { return ui_.halveneUsb; }
  QRadioButton* chk_NoAdapter() const { return ui_.noAdapter; }
  QRadioButton* chk_usbAdapter() const { return ui_.usbAdapter; }
  QRadioButton* chk_485Adaptor() const { return ui_.rs485; }
  QRadioButton* chk_BTadapter() const { return ui_.btAdapter; }
  QLineEdit* txt_USBComm() const { return ui_.usbComm; }
  QRadioButton* Opt_baud(int index) const;  // 1 to 6
  QRadioButton* opt_comm(int index) const;  // 1 to 4
  QWidget* Picture1() const { return ui_.baudPanel; }
  QWidget* Picture2() const { return ui_.portPanel; }
  QWidget* pct_Modem() const { return ui_.modemPanel; }
  QLineEdit* txt_attn() const { return ui_.attn; }
  QLineEdit* Txt_dial() const { return ui_.dial; }
  QLineEdit* txt_esc() const { return ui_.esc; }
  QLineEdit* txt_guard() const { return ui_.guard; }
  QLineEdit* txt_hang() const { return ui_.hang; }
  QLineEdit* txt_timeout() const { return ui_.timeout; }
  QCheckBox* chk_AutoDial() const { return ui_.autoDial; }
  QPushButton* button(const char* name) const;

  // The sysfs root the USB scan reads: TORVIK_ZUROZI_SYSFS when set, else /sys.
  QString SysfsRoot() const;
  void setSysfsRoot(const QString& root) { sysfsRoot_ = root; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Controls {
    QRadioButton *halveneUsb = nullptr, *noAdapter = nullptr, *usbAdapter = nullptr, *rs485 = nullptr,
                 *btAdapter = nullptr;
    QLineEdit* usbComm = nullptr;
    QLabel* usbCommDevice = nullptr;       // the device of the port box's number
    std::array<QLabel*, 5> portDevice{};  // the device of each port option, 1 to 4
    QWidget *typePanel = nullptr, *baudPanel = nullptr, *portPanel = nullptr, *modemPanel = nullptr;
    std::array<QRadioButton*, 7> baud{};  // 1 to 6
    std::array<QRadioButton*, 5> port{};  // 1 to 4
    QLineEdit *attn = nullptr, *dial = nullptr, *esc = nullptr, *guard = nullptr, *hang = nullptr,
              *timeout = nullptr;
    QCheckBox* autoDial = nullptr;
  };
  // What Cancel restores: the link settings and the phone list at activation.
  struct Snapshot {
    LinkSettings link;
    std::array<QString, PhoneListSize> phoneList;
  };
  enum class TypeLook { Standard, Rs485, UsbAdapter, Bluetooth, OwnUsb };

  void buildWindow();
  void connectControls();
  void applyTypeLook(TypeLook look);
  void clearPanel(QWidget* panel, bool enabled, bool clearChecks);
  void copyModemBoxes();
  void showStoredSettings();
  void showPortDevices();
  void placeFrame();
  void moveFrameTo(QPoint place);
  void takePortBox();
  void refreshMainUsbList();
  // The keys come back to this window once a box it opened has closed, not to
  // whichever window the window manager handed them.
  void takeKeysBack();

  // Modem dialogue steps.
  // Whether the open port holds no modem call, no Bluetooth link and no dial
  // under way: only the carrier it had when an exchange ended kept it open
  // (that carrier may have dropped since).
  bool LeftOpenWithoutCall() const;
  int openForModem();
  std::int16_t connectWayOut(std::int16_t result, bool interactive);
  int connectErrorBranch(int error, bool interactive);
  std::int16_t dialCycles(const QString& number, std::int16_t entry, bool interactive);
  // Waits yielding; false when the program began to end meanwhile.
  bool waitYielding(std::int64_t ms);
  // What the modem sent since the last command or read; none when that was
  // more than a modem's reply can hold (a line that never falls silent).
  QString readReply(int* error = nullptr);
  // Throws away what came once it is more than a reply can hold, so a wait
  // on such a line holds no more than that.
  void boundModemReply();
  void sendLine(const QString& text);
  // Takes a modem that may be on line back to command mode: the guard time
  // of silence, the escape code, the guard time again. False when the
  // program began to end meanwhile; `answered`: the modem said "OK".
  bool escapeToCommand(const WaitGuard& alive, bool& answered);
  // The hang-up: the escape code, then the hang-up command, the status window
  // saying so. A hang-up result; none when the program began to end
  // meanwhile. `silent`: no box for an escape code the modem did not answer.
  std::optional<std::int16_t> hangUpSequence(const WaitGuard& alive, bool silent);
  std::int16_t quickHangup(bool tell);
  // The call as the modem lines show it, while a call is up: a carrier that
  // dropped, or the modem's "NO CARRIER", ends it; bytes nobody reads on an
  // idle port are kept no longer than a reply.
  void watchCall();
  // A carrier that dropped, or the modem's "NO CARRIER", while no dialogue
  // step runs ends the call (see loseCall for deferClose).
  void noticeCallEnd(bool deferClose, bool waitForSilence = true);
  // Whether the modem said "NO CARRIER" (see hearModem). When its words
  // came a moment ago, or what came ends with a start of them: with `wait`,
  // waits on the port alone (no message loop) for the rest of them and the
  // silence after them, at most a little longer than that silence; without,
  // they are not taken yet.
  bool modemSaidNoCarrier(bool wait);
  // The call is over: the call state, the status window, the dial button
  // and the port follow. deferClose: the port is being read or waited on
  // (inside a read, or an operation's exchange), so it takes nothing more at
  // once and closes at the next turn of the loop.
  void loseCall(bool deferClose = false);
  // Whether the carrier-detect line stands for a call: not on the port whose
  // last call was lost (CallLost; a modem may hold the line on after its
  // call).
  bool carrierIsCall() const;
  void startCallWatch();
  void stopCallWatch();
  // Every byte that comes while a call is up, whatever reads it. A Hayes
  // modem says its result codes only in command mode, once its call is gone,
  // as upper-case lines framed by CR LF, and then says nothing more but the
  // echo of what it is sent: its "NO CARRIER" is that line ending what came,
  // alone or followed by the echo of the bytes the program wrote last, with
  // the line silent after it. Bytes of a reply the program asked for are
  // data: a reply goes on after whatever its data spells (the replies that
  // can hold the words end in a framing byte), so no silence follows data
  // that spells them, and an instrument never echoes. Answers the fewest
  // bytes more that could end what came with the words.
  int hearModem(const QByteArray& bytes);
  // Bytes about to go into the call, whose echo may follow the words.
  void noteSent(const QByteArray& bytes);
  void endModemUse(bool closePort);
  void showMessage(const ModemMessage& m);

  std::int16_t failInitialize(int error);
  // Whether the open port is the one the link names now: the device of the
  // chosen port number (the chosen own USB instrument's) at its settings.
  bool OpenPortIsNamed() const;
  bool ProbeUsbDevice(int portNumber, USBDevice& device);
  std::int16_t identifyOn(CommControl& port, InstrumentIdentity& identity, std::int16_t waitMs, int* portError);
  // The sensor ID of the logger on the port, from its status (0 when it does
  // not answer).
  std::int32_t loggerSensorId();

  // The index the scan chooses when the instrument chosen before it
  // (`before`, when there was one) is gone or found again.
  std::int16_t chooseAfterScan(const std::optional<USBDevice>& before, std::int32_t USBsn);

  CommControl comctrl_;
  bool dialling_ = false;     // Connect waits for the dial's outcome: its own replies
  bool connectBox_ = false;   // Connect's "Connection established" box is open
  bool hangingUp_ = false;     // a hang-up runs: the call's end is its own
  bool connectSeen_ = false;   // the dial under way brought CONNECT: the modem may be on line
  // The record of a lost call (CallLost): the last call on lostCallPort_
  // ended without a hang-up of the program's.
  bool lastCallLost_ = false;
  // The port and connection type of the call that was lost.
  std::int16_t lostCallPort_ = 0;
  int lostCallType_ = 0;
  // The last Initialize found the port carrying a call: the operation that
  // asked for it runs over that call (until the next Initialize).
  bool openedOnCall_ = false;
  QByteArray heardTail_;       // the last bytes heard, for words split between reads
  QByteArray sentTail_;        // the last bytes written into the call, for their echo
  std::int64_t sentIntoCall_ = 0;      // bytes written into the call since it came up
  std::int64_t lostCallToFarEnd_ = 0;  // of those, how many reached the far end of the call lost last
  std::int64_t lastHeardMs_ = 0;  // when bytes were last heard
  QTimer* callWatch_ = nullptr;
  QString lostUsbName_;  // the chosen own USB instrument a scan no longer found
  UsbReach probeReach_ = UsbReach::Silent;  // how the last probe that found nothing met its port
  bool modemReplyOverran_ = false;  // since the last command or read
  // Where the frame is placed as the window is shown, and how many more times
  // it is moved back there once the window manager has framed it.
  static constexpr int kPlaceLooks = 3;
  QPoint framePlace_;
  int placeLooks_ = 0;
  QString sysfsRoot_;
  Controls ui_;
  Snapshot snapshot_;
};

// Gives the open port a numeric rate: 0, or 8018 (not open), 8021 (state not
// readable), 8015 (rate refused).
int SetPortBaudRate(CommControl& port, std::int32_t rate);

}  // namespace zurozi
