// "Configure Modem": the PC's phone number and the modem options written into
// the one modem attached (the instrument's).
#include "radio/ui/frm_celllogging.h"

#include "platform/prompts.h"
#include "platform/waitguard.h"
#include "radio/cellsites.h"
#include "radio/ui/frm_cellconfig.h"

namespace zurozi {

void frm_CellLogging::cmd_ConfigModem_Click() {
  // The search reopens the modem port: never in the middle of a message read
  // or another exchange on it.
  const PortClaim claim(&port_);
  if (!claim.GrantedOrBeep()) return;
  RadioLoggingState& st = RadioState();
  const WaitGuard alive(this);
  if (st.CellModemPort != 0) {
    const int wasPort = port_.CommPort();
    const bool wasOpen = port_.PortOpen();
    const std::int16_t second = modem_.FindCellModem(st.CellModemPort + 1);
    if (alive.Gone()) return;
    // The search closed the port of the modem in use (and may have left it
    // open on a second one): it is put back as it was, so that whatever way
    // this ends before the write, the window goes on polling that modem alone.
    if (port_.PortOpen()) port_.setPortOpen(false);
    port_.setCommPort(wasPort);
    if (wasOpen) port_.setPortOpen(true);
    if (second != 0) {
      prompts().MsgBox(QStringLiteral("A second cellular modem has been found. Please Disconnect the second modem and "
                                      "leave only the modem to be used with the instrument connected"),
                       mb::Critical | mb::OkOnly, QStringLiteral("Multiple Modem Detected"));
      return;
    }
  } else {
    const std::int16_t found = modem_.FindCellModem(1);
    if (alive.Gone()) return;
    st.CellModemPort = found;
    if (st.CellModemPort == 0) {
      prompts().MsgBox(modem_.NoModemMessage(QStringLiteral("No cellular modems has been found. Please connect the "
                                                            "modem you wish the instrument to use to the Computer now")),
                       mb::Critical | mb::OkOnly, QStringLiteral("No Modem Detected"));
      return;
    }
  }
  const QString answer =
      prompts()
          .InputBox(QStringLiteral("Please enter or verify below the phone number of the modem to be connected to the Computer."),
                    QStringLiteral("Enter Computer phone number"),
                    st.ComputerPhoneNumber.isEmpty() ? QStringLiteral("(Numbers only)") : st.ComputerPhoneNumber)
          .value_or(QString());
  if (alive.Gone()) return;
  if (answer.isEmpty() || answer == QLatin1String("(Numbers only)")) return;
  st.ComputerPhoneNumber = DigitsOnly(answer);

  ModemConfigWrite run(modem_);
  const bool opened = run.Open(st.CellModemPort);
  if (alive.Gone() || !opened) return;
  run.SelectSimPhoneBook();
  if (alive.Gone()) return;
  run.PhoneBookEntry(1, st.ComputerPhoneNumber, QStringLiteral("VX-%1").arg(st.ModemBand));
  if (alive.Gone()) return;
  run.Options(QStringLiteral("AT+WMBS=7,1"));
  if (alive.Gone()) return;
  if (run.Failed()) {
    prompts().MsgBox(QStringLiteral("An error occured writing to the Modem. Please make sure the phone numbers are correctly entered"),
                     mb::Critical | mb::OkOnly, QStringLiteral("Error Writing to Modem"));
  } else {
    prompts().MsgBox(QStringLiteral("Modem configuration OK."), mb::Information | mb::OkOnly,
                     QStringLiteral("Modem Write Sucessful"));
  }
}

}  // namespace zurozi
