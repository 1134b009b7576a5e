// The radio-logging window's timer: message reads, signal checks, the modem
// search, the band query and the picture animation; and the reading and
// deleting of the messages stored in the modem.
#include "radio/ui/frm_celllogging.h"

#include "core/errors.h"
#include "core/waits.h"
#include "platform/commerrors.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/waitguard.h"
#include "radio/atreply.h"
#include "radio/radioglobals.h"
#include "radio/smsreport.h"
#include "radio/ui/picturestrip.h"

#include <QLabel>
#include <QListWidget>

namespace zurozi {

namespace {
constexpr int kLastSlot = 255;
}

void frm_CellLogging::GetLocalWifiStr() {
  const WaitGuard alive(this);
  const bool checked = modem_.CheckSignal();
  if (alive.Gone()) return;
  if (!checked) {
    RadioState().CellModemPort = 0;  // given up; the port stays open until the next search
    SignalCountdown = 2;
  }
}

void frm_CellLogging::tmr_checkTexts_Timer() {
  // One modem dialogue at a time: a tick that comes while an exchange waits
  // (the waits yield to the message loop) does nothing.
  if (unloaded_) return;
  const PortClaim claim(&port_);
  if (!claim) return;
  Tick();
}

void frm_CellLogging::Tick() {
  RadioLoggingState& st = RadioState();
  const WaitGuard alive(this);
  if (st.CellModemPort != 0) {
    if (!port_.PortOpen()) {  // the line went away
      TickFailed(commerr::PortNotOpen);
      return;
    }
    const int count = port_.InBufferCount();
    if (LastInputCount > 0 && count == LastInputCount) {
      GetInitialMessages();
      if (alive.Gone()) return;
      SignalCountdown = 10;
    } else if (LastInputCount <= 0 && count == 0) {
      if (--SignalCountdown < 0) {
        SignalCountdown = SignalCheckTicks;
        if (SignalCheckTicks < SignalCheckLimitTicks) GetLocalWifiStr();
        else SignalCheckTicks = SignalCheckLimitTicks;
        if (alive.Gone()) return;
        if (st.ModemBand == -1 && st.LocalSignalBars > 0) modem_.QueryBand();
        if (alive.Gone()) return;
        if (st.ModemBand != -1) ShowSignalCell();
      }
    }
    if (alive.Gone() || unloaded_) return;
    LastInputCount = std::int16_t(std::min(port_.InBufferCount(), 32767));
  } else {
    signal_[1]->Clear();
    if (--SignalCountdown < 0) {
      SignalCountdown = 10;
      const std::int16_t found = modem_.FindCellModem(1);
      if (alive.Gone()) return;
      st.CellModemPort = found;
      if (st.CellModemPort != 0) GetInitialMessages();
      if (alive.Gone()) return;
    }
  }
  if (unloaded_) return;
  if (st.ModemBand == -1 && st.CellModemPort != 0) {
    if (++SearchAnimCell < 11 || SearchAnimCell > 14) SearchAnimCell = 11;
    signal_[1]->ShowCell(SearchAnimCell);
  }
  const CellSite* site = CellSites().Find(SelectedSite);
  if (site && site->HasData) {
    if (label(QStringLiteral("Label5(0)"))->isVisibleTo(this) && echo_->isVisibleTo(this)) {
      EcAnimStep = std::int16_t((EcAnimStep + 1) % 4);
      echo_->ShowCell(site->EcPictureBase + EcAnimStep);
    }
    if (label(QStringLiteral("Label6(0)"))->isVisibleTo(this) && sigStr_->isVisibleTo(this)) {
      SsAnimStep = std::int16_t((SsAnimStep + 1) % 4);
      sigStr_->ShowCell(site->SsPictureBase + SsAnimStep);
    }
  }
}

void frm_CellLogging::TickFailed(int number) {
  if (number >= 8000) {
    prompts().MsgBox(QStringLiteral("Error (") + errorText(number) +
                         QStringLiteral(") occurred while communicating with the Cellular Modem. Please ensure that "
                                        "the modem is powered and properly connected to the computer."),
                     mb::Critical | mb::OkOnly, QStringLiteral("Modem Communication Error"));
    SignalCountdown = 10;
    RadioState().CellModemPort = 0;
    return;
  }
  prompts().MsgBox(QStringLiteral("Error (") + errorText(number) +
                       QStringLiteral(") occurred. Radio Logging will now close down."),
                   mb::Critical | mb::OkOnly, QStringLiteral("Logging Error"));
  if (port_.PortOpen()) port_.setPortOpen(false);
  Forms::Unload(this);
}

// Reads the stored messages slot by slot, within the size of the store. A
// slot is deleted once its message was read and handled (a report filed, or
// the message counted among the errors), and only then: a slot the read never
// reached or could not make out stays in the store for the next read. Only
// the modem's result code, the last line of its reply, is judged: a message
// whose text says "OK", "ERROR" or "+CMS ERROR: n" is a message like any
// other. Slots are deleted one by one, so the store may have holes: an
// invalid-index answer within the store is an empty slot. Any other error of
// the modem ends the read, and so does an invalid index when the store's size
// is not known (it then marks the end of the store).
void frm_CellLogging::GetInitialMessages() {
  const WaitGuard alive(this);
  const std::optional<int> storeSize = MessageStoreSlots();
  if (alive.Gone()) return;
  const int lastSlot = storeSize ? std::min(*storeSize, kLastSlot) : kLastSlot;
  for (int n = 1; n <= lastSlot && !unloaded_; ++n) {
    if (!port_.PortOpen()) break;  // nothing to read from: no errors counted, nothing deleted
    modem_.Send(QStringLiteral("AT+CMGR=%1").arg(n), 6, 1000);
    if (alive.Gone()) return;
    const int settled = modem_.WaitForModemReply(7, 10);
    if (alive.Gone()) return;
    if (settled == 0) continue;  // an empty slot: a bare OK
    // A reply of a result code alone (an invalid index for an empty slot, an
    // error) is whole once its line has ended; a stored message's reply
    // starts with its header line and is never taken for one.
    const int more = modem_.WaitForModemReply(20, 100, IsBareResult);
    if (alive.Gone()) return;
    if (more != 0) {
      modem_.WaitForModemReply(212, 200);
      if (alive.Gone()) return;
      YieldPause(10);
      if (alive.Gone()) return;
    }
    if (!port_.PortOpen()) break;
    QString reply = modem_.ReadAll();
    if (!ReadRestOfReply(reply)) return;
    const ModemResult result = FinalResult(reply);
    if (result == ModemResult::InvalidIndex && storeSize) continue;  // an empty slot
    // A short answer (no stored message), the modem's error, or no whole reply.
    if (more == 0 || result != ModemResult::Ok) break;
    if (!FileStoredMessage(reply)) return;
    if (unloaded_ || !port_.PortOpen()) break;
    modem_.Send(QStringLiteral("AT+CMGD=%1").arg(n), 6, 1200);
    if (alive.Gone()) return;
  }
  if (unloaded_) return;
  modem_.Discard();
  ShowTotals();
  if (list_->selectedItems().isEmpty() && list_->count() > 0 && list_->item(0)->text().contains(u'*')) {
    list_->setCurrentRow(0);
    lst_Instruments_Click();
  }
}

// The number of message slots, asked with "AT+CPMS?"; empty when the modem
// does not say.
std::optional<int> frm_CellLogging::MessageStoreSlots() {
  const WaitGuard alive(this);
  modem_.Send(QStringLiteral("AT+CPMS?"), 6, 1000);
  if (alive.Gone() || !port_.PortOpen()) return std::nullopt;
  QString reply = modem_.ReadAll();
  if (!ReadRestOfReply(reply)) return std::nullopt;
  return MessageStoreSize(reply);
}

bool frm_CellLogging::ReadRestOfReply(QString& reply) {
  // A stored message with its header is a few hundred characters.
  constexpr qsizetype kLongestReply = 4096;
  const WaitGuard alive(this);
  while (FinalResult(reply) == ModemResult::None && reply.size() < kLongestReply) {
    const int waited = modem_.WaitForModemReply(1, 100);
    if (alive.Gone()) return false;
    if (waited < 0 || !port_.PortOpen() || port_.InBufferCount() == 0) break;
    reply += modem_.ReadAll();
  }
  return true;
}

bool frm_CellLogging::FileStoredMessage(const QString& reply) {
  RadioLoggingState& st = RadioState();
  const WaitGuard alive(this);
  const auto countError = [&st] {
    if (st.TotalErrors < 2147483647) ++st.TotalErrors;
  };
  const StoredMessage message = ParseStoredMessage(reply);
  if (!message.HasMarkers) {
    countError();
    return true;
  }
  const DecodedReportHex decoded = DecodeReportHex(message.ReportText);
  ShowDecodeErrors(decoded.Errors);
  if (alive.Gone()) return false;
  if (!decoded.ChecksumOk) {
    countError();
    return true;
  }
  // A message without a readable time stamp is taken as received now.
  UpdateCellTracker(message.Sender, decoded.Report, message.ReceiptDay.value_or(Now()));
  return !alive.Gone();
}

void frm_CellLogging::ShowDecodeErrors(const std::vector<int>& errors) {
  for (int e : errors) prompts().MsgBox(errorText(e), mb::OkOnly, AppTitle());
}

}  // namespace zurozi
