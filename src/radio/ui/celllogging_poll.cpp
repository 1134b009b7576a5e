// The radio-logging window's timer: message reads, signal checks, the modem
// search, the band query and the picture animation; and the reading and
// deleting of the messages stored in the modem.
#include "radio/ui/frm_celllogging.h"

#include "core/errors.h"
#include "core/waits.h"
#include "platform/commerrors.h"
#include "platform/forms.h"
#include "platform/prompts.h"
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
  if (!modem_.CheckSignal()) {
    RadioState().CellModemPort = 0;  // given up; the port stays open until the next search
    SignalCountdown = 2;
  }
}

void frm_CellLogging::tmr_checkTexts_Timer() {
  // One modem dialogue at a time: a tick that comes while an exchange waits
  // (the waits yield to the message loop) does nothing.
  if (busy_ || unloaded_) return;
  busy_ = true;
  Tick();
  busy_ = false;
}

void frm_CellLogging::Tick() {
  RadioLoggingState& st = RadioState();
  if (st.CellModemPort != 0) {
    if (!port_.PortOpen()) {  // the line went away
      TickFailed(commerr::PortNotOpen);
      return;
    }
    const int count = port_.InBufferCount();
    if (LastInputCount > 0 && count == LastInputCount) {
      GetInitialMessages();
      SignalCountdown = 10;
    } else if (LastInputCount <= 0 && count == 0) {
      if (--SignalCountdown < 0) {
        SignalCountdown = SignalCheckTicks;
        if (SignalCheckTicks < SignalCheckLimitTicks) GetLocalWifiStr();
        else SignalCheckTicks = SignalCheckLimitTicks;
        if (st.ModemBand == -1 && st.LocalSignalBars > 0) modem_.QueryBand();
        if (st.ModemBand != -1) ShowSignalCell();
      }
    }
    if (unloaded_) return;
    LastInputCount = std::int16_t(std::min(port_.InBufferCount(), 32767));
  } else {
    signal_[1]->Clear();
    if (--SignalCountdown < 0) {
      SignalCountdown = 10;
      st.CellModemPort = modem_.FindCellModem(1);
      if (st.CellModemPort != 0) GetInitialMessages();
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

void frm_CellLogging::GetInitialMessages() {
  RadioLoggingState& st = RadioState();
  int stoppedAt = 0;
  for (int n = 1; n <= kLastSlot && stoppedAt == 0 && !unloaded_; ++n) {
    if (!port_.PortOpen()) {  // nothing to read from: no errors counted, nothing deleted
      stoppedAt = 1;
      break;
    }
    modem_.Send(QStringLiteral("AT+CMGR=%1").arg(n), 6, 1000);
    if (modem_.WaitForModemReply(7, 10) == 0) continue;  // an empty slot: a bare OK
    if (modem_.WaitForModemReply(20, 100) == 0) {          // an error beyond the store
      stoppedAt = n;
      break;
    }
    modem_.WaitForModemReply(212, 200);
    YieldPause(10);
    const QString reply = modem_.ReadAll();
    if (AtReplyHas(reply, QStringLiteral("error"))) {
      stoppedAt = n;
      break;
    }
    const StoredMessage message = ParseStoredMessage(reply);
    if (!message.HasMarkers) {
      if (st.TotalErrors < 2147483647) ++st.TotalErrors;
      continue;
    }
    const DecodedReportHex decoded = DecodeReportHex(message.ReportText);
    ShowDecodeErrors(decoded.Errors);
    if (!decoded.ChecksumOk) {
      if (st.TotalErrors < 2147483647) ++st.TotalErrors;
      continue;
    }
    // A message without a readable time stamp is taken as received now.
    UpdateCellTracker(message.Sender, decoded.Report, message.ReceiptDay.value_or(Now()));
  }
  if (unloaded_) return;
  if (stoppedAt != 1) modem_.Send(QStringLiteral("AT+CMGD=1,4"), 6, 1200);
  modem_.Discard();
  ShowTotals();
  if (list_->selectedItems().isEmpty() && list_->count() > 0 && list_->item(0)->text().contains(u'*')) {
    list_->setCurrentRow(0);
    lst_Instruments_Click();
  }
}

void frm_CellLogging::ShowDecodeErrors(const std::vector<int>& errors) {
  for (int e : errors) prompts().MsgBox(errorText(e), mb::OkOnly, AppTitle());
}

}  // namespace zurozi
