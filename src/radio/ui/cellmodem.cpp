/*
 * Drives a cellular modem over the radio-logging window's CommControl through AT exchanges. Send
 * empties the input buffer, writes the command with CR and waits in WaitForModemReply, and the
 * caller then takes the reply with ReadAll. FindCellModem walks the ports looking for a modem, and
 * IdentifySimCard matches the card's IMSI against the SIM table in RadioState. CheckSignal,
 * ReadBandAtLoad and QueryBand write the signal bars, roaming and band there. After a wait, the
 * steps check a LivePort and return at once, touching neither the port nor the state, once the
 * port is gone or closing.
 */
#include "radio/ui/cellmodem.h"

#include "core/waits.h"
#include "link/linktexts.h"
#include "platform/commcontrol.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/prompts.h"
#include "platform/waitguard.h"
#include "radio/atreply.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zurozi {

CellModem::CellModem(CommControl& port) : port_(port) {}

// The port belongs to the radio-logging window, which can close during any
// wait: every operation holds a pointer to the port across its waits and,
// when the port is gone or the window is unloading (it marks its port
// closing), returns at once touching nothing (this layer is part of the same
// window).
class LivePort {
 public:
  // The QPointer becomes null when the port object is destroyed, so a check after a wait never
  // reaches a destroyed port.
  explicit LivePort(CommControl* port) : port_(port) {}
  explicit operator bool() const { return port_ && !IsClosing(port_); }

 private:
  QPointer<CommControl> port_;
};

// The wait with no end test, which ends only on the character count, the deadline or a closed
// port.
int CellModem::WaitForModemReply(int wanted, int limit) { return WaitForModemReply(wanted, limit, nullptr); }

// Looks before it sleeps: characters already in end the wait at once, and it
// sleeps only while the count is short.
int CellModem::WaitForModemReply(int wanted, int limit, const ReplyEnded& ended) {
  if (!port_.PortOpen()) return -1;
  // limit is counted in 2 ms units. A limit of 200 gives a 400 ms deadline, and 150 ms left when
  // the characters arrive returns 75.
  const int span = limit * 2;
  if (span > 32767 || span < -32768) return -1;  // a 16-bit product
  const std::int64_t deadline = monotonicMs() + span;
  const LivePort live(&port_);
  SafeYield();
  for (;;) {
    if (!live || !port_.PortOpen()) return -1;
    const std::int64_t now = monotonicMs();
    // Characters that are in are a reply however late the wait woke: the
    // time left is at least 1 (callers take 0 for no reply).
    if (port_.InBufferCount() >= wanted) return std::max(1, int(std::nearbyint((deadline - now) / 2.0)));
    if (deadline < now) return 0;
    if (ended && ended(QString::fromLatin1(port_.Peek()))) return 0;
    // Sleeps until the modem's bytes, an event or the deadline.
    WaitOnPort(port_, YieldKind::Safe, deadline - now + 1);
  }
}

// The buffer is emptied first so that only this command's reply counts toward `wanted`. ms is
// halved into the wait's 2 ms units, so 400 ms becomes a limit of 200.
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

// Each search starts with the lock-file flag clear and the port closed, in text mode with
// PortSettings. A port that will not open is skipped, noting a lock-file-too-large error. A port
// whose modem answers OK is set up and returned still open, with the echo-off reply discarded. An
// "Error" reply brings a message and the search moves on.
std::int16_t CellModem::FindCellModem(int first) {
  ClosePort();
  port_.setInputMode(InputModes::Text);
  port_.setSettings(QString::fromLatin1(PortSettings));
  const LivePort live(&port_);
  lockFileTooLarge_ = false;
  for (int p = first; p <= HighestPort; ++p) {
    int e = port_.setCommPort(p);
    if (e == 0) e = port_.setPortOpen(true);
    if (e != 0) {
      if (e == err::FileTooLarge) lockFileTooLarge_ = true;
      ClosePort();
      continue;
    }
    SafeYield();
    if (!live) return 0;
    const int answered = Send(QStringLiteral("AT+CMGF=1"), 6, 500);
    if (!live) return 0;
    if (answered != 0) {
      const QString reply = ReadAll();
      if (AtReplyHas(reply, QStringLiteral("ok"))) {
        // The band command is sent only when a band has been read, that is, when ModemBand is not
        // -1.
        if (RadioState().ModemBand != -1) Send(QStringLiteral("AT+WMBS=7,1"), 6, 400);
        if (!live) return 0;
        Send(QStringLiteral("AT+CNMI=2,0,0,0,0"), 6, 400);
        if (!live) return 0;
        // Written without Send, so the buffer is not emptied first; Discard below drops this
        // reply.
        port_.Output(QStringLiteral("AT E0\r"));
        WaitForModemReply(6, 200);
        if (!live) return 0;
        Discard();
        return std::int16_t(p);
      }
      if (AtReplyHas(reply, QStringLiteral("Error"))) {
        prompts().MsgBox(QStringLiteral("Error %1 was reported from the modem. Please make sure the SIM card is "
                                        "properly inserted and the modem antenna is placed correctly.")
                             .arg(ModemErrorNumber(reply)),
                         mb::Critical | mb::OkOnly, QStringLiteral("Modem Network Error"));
        if (!live) return 0;
      }
    }
    ClosePort();
  }
  ClosePort();
  return 0;
}

QString CellModem::NoModemMessage(const QString& usual) const {
  if (!lockFileTooLarge_) return usual;
  return QStringLiteral("The cellular modem could not be looked for. ") + PortLockFileText() + QLatin1Char('.');
}

// Moves the port to `port` for the check, dropping DTR and pausing 50 ms before closing a port
// that was open. Returns after a wait that finds the port gone skip the restoring at the end, in
// keeping with LivePort's rule.
std::int16_t CellModem::IdentifySimCard(int port) {
  const bool wasOpen = port_.PortOpen();
  const int wasPort = port_.CommPort();
  std::int16_t result = 0;
  const LivePort live(&port_);
  if (wasOpen) {
    port_.setDTREnable(false);
    ClosePort();
    YieldPause(50);
    if (!live) return 0;
  }
  port_.setCommPort(port);
  port_.setInputMode(InputModes::Text);
  port_.setSettings(QString::fromLatin1(PortSettings));
  if (port_.setPortOpen(true) == 0) {
    port_.setDTREnable(true);
    SafeYield();
    if (!live) return 0;
    const int answered = Send(QStringLiteral("AT+CIMI"), 25, 1000);
    if (!live) return 0;
    if (answered != 0) {
      const QString imsi = ImsiOf(ReadAll());
      RadioLoggingState& st = RadioState();
      // A card matching ComputerSimImsi gives 0. Otherwise, rows from 1 up are searched for the
      // IMSI.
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
          if (!live) return 0;
          // An unknown card is appended only when the answer is neither empty nor the prompt's
          // default text. Its row is the count after the append, which the cap keeps within
          // std::int16_t.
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
  // Adds a step to SignalCheckTicks, but stops short of overflowing 16 bits.
  if (SignalCheckTicks <= 32767 - SignalCheckStepTicks) SignalCheckTicks += SignalCheckStepTicks;
  bool failed = false;
  int signal = -1;
  const LivePort live(&port_);
  const int answered = Send(QStringLiteral("AT+CSQ"), 19, 400);
  if (!live) return false;
  if (answered != 0) {
    const std::optional<int> value = SignalValue(ReadAll());
    if (!value) {  // no blank, or no number before the comma
      YieldPause(10);
      if (live) Discard();
      return false;
    }
    signal = *value;
  } else {
    // A missing CSQ reply fails the check but does not stop it; signal stays -1 for SignalBars.
    failed = true;
  }
  YieldPause(10);
  if (!live) return false;
  QChar registration;
  const int registered = Send(QStringLiteral("AT+CREG?"), 18, 400);
  if (!live) return false;
  if (registered != 0) {
    registration = RegistrationState(ReadAll());
    // Roaming is set only from a reply. With no reply it keeps its value, and registration stays a
    // null QChar.
    st.LocalRoaming = registration == u'5';
  } else {
    failed = true;
  }
  st.LocalSignalBars = SignalBars(signal, registration);
  YieldPause(10);
  if (!live) return false;
  Discard();
  return !failed;
}

void CellModem::ReadBandAtLoad() {
  RadioLoggingState& st = RadioState();
  // With zero local bars, ModemBand is left unchanged.
  if (st.LocalSignalBars == 0) {
    Send(QStringLiteral("AT+WMBS=7,1"), 6, 400);  // its reply stays in the buffer
    return;
  }
  const LivePort live(&port_);
  Send(QStringLiteral("AT+WMBS=7,1"), 17, 400);
  if (live) st.ModemBand = BandCodeAt(ReadAll(), 10);
}

void CellModem::QueryBand() {
  const LivePort live(&port_);
  Send(QStringLiteral("AT#BND?"), 17, 400);
  if (!live) return;
  RadioState().ModemBand = BandCodeAt(ReadAll(), 9);
  Send(QStringLiteral("AT#AUTOBND=0"), 6, 400);  // its reply stays in the buffer
}

}  // namespace zurozi
