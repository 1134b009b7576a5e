#include "radio/ui/cellmodem.h"

#include "core/waits.h"
#include "platform/commcontrol.h"
#include "platform/prompts.h"
#include "radio/atreply.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"

#include <cmath>

namespace zurozi {

CellModem::CellModem(CommControl& port) : port_(port) {}

int CellModem::WaitForModemReply(int wanted, int limit) {
  if (!port_.PortOpen()) return -1;
  const int span = limit * 2;
  if (span > 32767 || span < -32768) return -1;  // a 16-bit product
  const std::int64_t deadline = monotonicMs() + span;
  std::int64_t now = 0;
  int count = 0;
  for (;;) {
    // Nested inside another yield nothing is delivered: let the port wait a
    // little for bytes instead of spinning.
    if (!SafeYield()) port_.Poll(1);
    if (!port_.PortOpen()) return -1;
    now = monotonicMs();
    count = port_.InBufferCount();
    if (deadline < now || count >= wanted) break;
  }
  if (count < wanted) return 0;
  return int(std::nearbyint((deadline - now) / 2.0));
}

int CellModem::Send(const QString& command, int wanted, int ms) {
  port_.setInBufferCount(0);
  port_.Output(command + QChar(u'\r'));
  return WaitForModemReply(wanted, ms / 2);
}

QString CellModem::ReadAll() { return port_.InputText(); }

void CellModem::Discard() { port_.setInBufferCount(0); }

void CellModem::ClosePort() {
  if (port_.PortOpen()) port_.setPortOpen(false);
}

std::int16_t CellModem::FindCellModem(int first) {
  ClosePort();
  port_.setInputMode(InputModes::Text);
  port_.setSettings(QString::fromLatin1(PortSettings));
  for (int p = first; p <= HighestPort; ++p) {
    if (port_.setCommPort(p) != 0 || port_.setPortOpen(true) != 0) {
      ClosePort();
      continue;
    }
    SafeYield();
    if (Send(QStringLiteral("AT+CMGF=1"), 6, 500) != 0) {
      const QString reply = ReadAll();
      if (AtReplyHas(reply, QStringLiteral("ok"))) {
        if (RadioState().ModemBand != -1) Send(QStringLiteral("AT+WMBS=7,1"), 6, 400);
        Send(QStringLiteral("AT+CNMI=2,0,0,0,0"), 6, 400);
        port_.Output(QStringLiteral("AT E0\r"));
        WaitForModemReply(6, 200);
        Discard();
        return std::int16_t(p);
      }
      if (AtReplyHas(reply, QStringLiteral("Error"))) {
        prompts().MsgBox(QStringLiteral("Error %1 was reported from the modem. Please make sure the SIM card is "
                                        "properly inserted and the modem antenna is placed correctly.")
                             .arg(ModemErrorNumber(reply)),
                         mb::Critical | mb::OkOnly, QStringLiteral("Modem Network Error"));
      }
    }
    ClosePort();
  }
  ClosePort();
  return 0;
}

std::int16_t CellModem::IdentifySimCard(int port) {
  const bool wasOpen = port_.PortOpen();
  const int wasPort = port_.CommPort();
  std::int16_t result = 0;
  if (wasOpen) {
    port_.setDTREnable(false);
    ClosePort();
    YieldPause(50);
  }
  port_.setCommPort(port);
  port_.setInputMode(InputModes::Text);
  port_.setSettings(QString::fromLatin1(PortSettings));
  if (port_.setPortOpen(true) == 0) {
    port_.setDTREnable(true);
    SafeYield();
    if (Send(QStringLiteral("AT+CIMI"), 25, 1000) != 0) {
      const QString imsi = ImsiOf(ReadAll());
      RadioLoggingState& st = RadioState();
      if (imsi != st.ComputerSimImsi) {
        for (std::int16_t row = 1; row <= st.SimCount(); ++row) {
          if (st.SimTable[std::size_t(row)].Imsi == imsi) {
            result = row;
            break;
          }
        }
        if (result == 0) {
          const QString answer =
              prompts()
                  .InputBox(QStringLiteral("A new SIM card (") + imsi +
                                QStringLiteral(") has been detected. Please enter the phone number for this SIM below."),
                            QStringLiteral("New SIM Found"), QStringLiteral("(Numbers only)"))
                  .value_or(QString());
          if (!answer.isEmpty() && answer != QLatin1String("(Numbers only)") && st.SimCount() < 32767) {
            st.SimTable.push_back(SimRow{imsi, DigitsOnly(answer)});
            result = st.SimCount();
          }
        }
      }
    }
  }
  ClosePort();
  port_.setCommPort(wasPort);
  if (wasOpen) port_.setPortOpen(true);
  return result;
}

bool CellModem::CheckSignal() {
  RadioLoggingState& st = RadioState();
  if (SignalCheckTicks <= 32767 - SignalCheckStepTicks) SignalCheckTicks += SignalCheckStepTicks;
  bool failed = false;
  int signal = -1;
  if (Send(QStringLiteral("AT+CSQ"), 19, 400) != 0) {
    const std::optional<int> value = SignalValue(ReadAll());
    if (!value) {  // no blank, or no number before the comma
      YieldPause(10);
      Discard();
      return false;
    }
    signal = *value;
  } else {
    failed = true;
  }
  YieldPause(10);
  QChar registration;
  if (Send(QStringLiteral("AT+CREG?"), 18, 400) != 0) {
    registration = RegistrationState(ReadAll());
    st.LocalRoaming = registration == u'5';
  } else {
    failed = true;
  }
  st.LocalSignalBars = SignalBars(signal, registration);
  YieldPause(10);
  Discard();
  return !failed;
}

void CellModem::ReadBandAtLoad() {
  RadioLoggingState& st = RadioState();
  if (st.LocalSignalBars == 0) {
    Send(QStringLiteral("AT+WMBS=7,1"), 6, 400);  // its reply stays in the buffer
    return;
  }
  Send(QStringLiteral("AT+WMBS=7,1"), 17, 400);
  st.ModemBand = BandCodeAt(ReadAll(), 10);
}

void CellModem::QueryBand() {
  Send(QStringLiteral("AT#BND?"), 17, 400);
  RadioState().ModemBand = BandCodeAt(ReadAll(), 9);
  Send(QStringLiteral("AT#AUTOBND=0"), 6, 400);  // its reply stays in the buffer
}

}  // namespace zurozi
