#pragma once
// Writing an instrument's cellular modem while it is attached to the PC: the
// numbers the instrument reports to go into the modem's SIM phone book, then
// a fixed set of option commands, stored in the modem's profile.
//
// frm_CellConfig is the two-modem dialog: the PC's modem and the instrument's
// modem are attached together; "Detect Modems" finds both and tells them
// apart by their SIM cards, "Switch " exchanges their roles, and "Write to
// Instrument Modem" writes the computer's number (and a reporting number, when
// given) into the instrument's modem. It drives the radio-logging window's
// modem port and pauses that window's polling while a command runs.
#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/commcontrol.h"
#include "platform/waitguard.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zurozi {

class CellModem;
class frm_CellLogging;

// The configuration run on one modem: every command goes to the modem on the
// port opened by Open(), and Failed() tells whether any of them was refused.
class ModemConfigWrite {
 public:
  explicit ModemConfigWrite(CellModem& modem);

  // Closes the port, sets its number and opens it. A port that cannot be
  // opened brings the "Error Writing to Modem" message naming the port and the
  // error, and gives false: then nothing is written.
  bool Open(int port);
  // AT+CPBS="SM": the SIM phone book; its reply is not judged.
  void SelectSimPhoneBook();
  // A configuration command: discard what was received, write it, wait for 6
  // characters or `ms`; a reply of more than 5 characters without "OK" (any
  // case) marks the run as failed. Shorter replies mark nothing.
  void Command(const QString& command, int ms);
  // AT+CPBW=index,"number",129,"name" (1200 ms). Only the digits of the
  // number reach the command line, so a quote or line end typed or loaded
  // with a number cannot end the command early or add another.
  void PhoneBookEntry(int index, const QString& number, const QString& name);
  // The modem options: echo and line options, no flow control, the band
  // command given, and AT&W to store them in the modem's profile.
  void Options(const QString& bandCommand);
  bool Failed() const { return failed_; }
  // The modem's window closed during a wait: every later step does nothing.
  bool Gone() const { return !live_; }

 private:
  CellModem& modem_;
  QPointer<CommControl> live_;
  bool failed_ = false;
};

class frm_CellConfig : public QDialog {
  Q_OBJECT
 public:
  // The dialog on `owner`'s modem port; it closes with the window.
  explicit frm_CellConfig(frm_CellLogging& owner);

  void Form_Load();
  void cmd_Scan_Click();
  void Command1_Click();
  void cmd_Write_Click();
  void cmd_Close_Click();
  void txt_WriteNum_Change(int index);
  // Drops (with a beep) every character but the digits and Backspace: sets
  // keyAscii to 0.
  void txt_WriteNum_KeyPress(int index, int& keyAscii);

  QLineEdit* txt_WriteNum(int index) const { return numbers_[std::size_t(index - 1)]; }  // 1 or 2
  QLabel* lbl_WriteNum(int index) const { return numberLabels_[std::size_t(index - 1)]; }
  QLabel* lbl_InstNum = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* pct_Computer = nullptr;
  QLabel* pct_Instrument = nullptr;
  QPushButton* cmd_Scan = nullptr;
  QPushButton* cmd_Write = nullptr;
  QPushButton* cmd_Close = nullptr;
  QPushButton* Command1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Place();
  // Takes the modem port for a command: false (after a beep) while another
  // exchange on it runs.
  bool ClaimPort(std::optional<PortClaim>& claim);
  // The number of the instrument's modem as the dialog shows it.
  QString InstrumentNumberShown() const;

  QPointer<frm_CellLogging> owner_;
  CellModem& modem_;
  std::array<QLineEdit*, 2> numbers_{};
  std::array<QLabel*, 2> numberLabels_{};
};

// Opens the dialog on the radio-logging window's modem port. With radio
// logging off there is no modem port: a beep and null.
frm_CellConfig* ShowCellConfig();

}  // namespace zurozi
