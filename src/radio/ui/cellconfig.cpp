// "Configure Modem": the PC's phone number and the modem options written into
// the one modem attached (the instrument's).
#include "radio/ui/frm_celllogging.h"

#include "platform/prompts.h"
#include "radio/atreply.h"
#include "radio/cellsites.h"

namespace zurozi {

namespace {

// A configuration command: a reply of more than 5 characters without "OK"
// marks the configuration as failed.
void WriteConfig(CellModem& modem, const QString& command, int ms, bool& failed) {
  modem.Send(command, 6, ms);
  if (modem.Port().InBufferCount() > 5 && !AtReplyHas(modem.ReadAll(), QStringLiteral("OK"))) failed = true;
}

}  // namespace

void frm_CellLogging::cmd_ConfigModem_Click() {
  RadioLoggingState& st = RadioState();
  busy_ = true;
  const struct Done {
    bool& b;
    ~Done() { b = false; }
  } done{busy_};
  if (st.CellModemPort != 0) {
    if (modem_.FindCellModem(st.CellModemPort + 1) != 0) {
      prompts().MsgBox(QStringLiteral("A second cellular modem has been found. Please Disconnect the second modem and "
                                      "leave only the modem to be used with the instrument connected"),
                       mb::Critical | mb::OkOnly, QStringLiteral("Multiple Modem Detected"));
      return;
    }
  } else {
    st.CellModemPort = modem_.FindCellModem(1);
    if (st.CellModemPort == 0) {
      prompts().MsgBox(QStringLiteral("No cellular modems has been found. Please connect the modem you wish the "
                                      "instrument to use to the Computer now"),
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
  if (answer.isEmpty() || answer == QLatin1String("(Numbers only)")) return;
  st.ComputerPhoneNumber = DigitsOnly(answer);

  if (port_.PortOpen()) port_.setPortOpen(false);
  port_.setCommPort(st.CellModemPort);
  port_.setPortOpen(true);
  modem_.Send(QStringLiteral("AT+CPBS=\"SM\""), 6, 400);
  bool failed = false;
  WriteConfig(modem_,
              QStringLiteral("AT+CPBW=1,\"%1\",129,\"VX-%2\"").arg(st.ComputerPhoneNumber).arg(st.ModemBand), 1200,
              failed);
  WriteConfig(modem_, QStringLiteral("AT E0 &D0 &K0 &S0 &Y0"), 400, failed);
  WriteConfig(modem_, QStringLiteral("AT+IFC=0,0"), 400, failed);
  WriteConfig(modem_, QStringLiteral("AT+WMBS=7,1"), 400, failed);
  WriteConfig(modem_, QStringLiteral("AT&W"), 600, failed);
  if (failed) {
    prompts().MsgBox(QStringLiteral("An error occured writing to the Modem. Please make sure the phone numbers are correctly entered"),
                     mb::Critical | mb::OkOnly, QStringLiteral("Error Writing to Modem"));
  } else {
    prompts().MsgBox(QStringLiteral("Modem configuration OK."), mb::Information | mb::OkOnly,
                     QStringLiteral("Modem Write Sucessful"));
  }
}

}  // namespace zurozi
