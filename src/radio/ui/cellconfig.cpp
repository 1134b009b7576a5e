// "Configure Modem": the PC's phone number and the modem options written into
// the one modem attached (the instrument's).
#include "radio/ui/frm_celllogging.h"

#include "platform/prompts.h"
#include "radio/cellsites.h"
#include "radio/ui/frm_cellconfig.h"

namespace zurozi {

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

  ModemConfigWrite run(modem_);
  if (!run.Open(st.CellModemPort)) return;
  run.SelectSimPhoneBook();
  run.PhoneBookEntry(1, st.ComputerPhoneNumber, QStringLiteral("VX-%1").arg(st.ModemBand));
  run.Options(QStringLiteral("AT+WMBS=7,1"));
  if (run.Failed()) {
    prompts().MsgBox(QStringLiteral("An error occured writing to the Modem. Please make sure the phone numbers are correctly entered"),
                     mb::Critical | mb::OkOnly, QStringLiteral("Error Writing to Modem"));
  } else {
    prompts().MsgBox(QStringLiteral("Modem configuration OK."), mb::Information | mb::OkOnly,
                     QStringLiteral("Modem Write Sucessful"));
  }
}

}  // namespace zurozi
