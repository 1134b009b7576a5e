#include "download/ui/serialretrievalhost.h"

#include "platform/beep.h"

#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "core/waits.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "logger/loggerstatus.h"
#include "platform/commcontrol.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace zurozi {

std::function<void(SensorSite&)> DownloadUnitsDialog = [](SensorSite& site) {
  UnitsDialogMode = -1;
  DefaultLinearUnit = site.LevelUnit;
  DefaultVolumeUnit = site.VolumeUnit;
  DefaultTimeUnit = site.TimeUnit;
  DefaultTemperatureUnit = site.TemperatureUnit;
  ShowUnitsDialog(MainForm());
  site.LevelUnit = DefaultLinearUnit;
  site.VolumeUnit = DefaultVolumeUnit;
  site.TimeUnit = DefaultTimeUnit;
  site.TemperatureUnit = DefaultTemperatureUnit;
};

namespace {

constexpr int InfoReceiveThreshold = 8, InfoSendThreshold = 9;
constexpr int BlockSendThreshold = 2;
constexpr int ExtraReceiveThreshold = 16, ExtraSendThreshold = 3, ExtraWaitMs = 200, ExtraTries = 12;
// After the first bytes of an information reply, the rest is taken until the
// line has been quiet this long: a reply that may carry more bytes waits for
// them as long as a slow line needs to deliver the next one.
constexpr int InfoQuietMs = 20;

PortReply FromExchange(const ExchangeResult& r) {
  if (r.status == ExchangeStatus::PortError) return {r.error ? r.error : commerr::PortNotOpen, {}};
  if (r.status == ExchangeStatus::GivenUp) return {0, {}, true};
  if (r.status == ExchangeStatus::NoReply || r.status == ExchangeStatus::EmptyRead) return {};
  return {0, r.reply};
}

// Takes in what follows the first bytes of an information reply until the
// line is quiet. The read is bounded: by the reply's deadline (a reply whose
// first bytes came just before it still gets one quiet gap), and by the bytes
// a reply can hold: a run longer than that is no reply and is thrown away, as
// is everything once the caller gives up. False when nothing is left to judge.
bool TakeRestOfInfo(CommControl& port, QByteArray& reply, std::int64_t deadline,
                    const std::function<bool()>& giveUp) {
  const std::int64_t end = std::max(deadline, monotonicMs() + InfoQuietMs);
  std::int64_t quietSince = monotonicMs();
  for (;;) {
    if (reply.size() > LongestLoggingInfoReply || (giveUp && giveUp())) {
      reply.clear();
      port.setInBufferCount(0);
      return false;
    }
    const std::int64_t now = monotonicMs();
    if (now - quietSince > InfoQuietMs || now > end || !port.PortOpen()) return true;
    WaitOnPort(port, YieldKind::Safe, std::min(quietSince + InfoQuietMs, end) - now + 1);
    if (port.InBufferCount() > 0) {
      reply += port.Input();
      quietSince = monotonicMs();
    }
  }
}

// Takes in what the port holds, waiting on its readiness for more up to the
// deadline; true once bytes came.
bool TakeMore(CommControl& port, QByteArray& read, std::int64_t deadline) {
  const qsizetype before = read.size();
  for (;;) {
    if (port.InBufferCount() > 0) read += port.Input();
    if (read.size() > before) return true;
    if (!port.PortOpen()) return false;
    const std::int64_t left = deadline - monotonicMs();
    if (left <= 0) return false;
    WaitOnPort(port, YieldKind::Safe, left);
  }
}

std::span<const std::uint8_t> Span(const QByteArray& a) {
  return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

// The rest of a block reply. A reply led by the late byte of the reply
// before is not in until its own last byte is: that is awaited as the reply
// is, up to the request's deadline. A whole reply may carry one more byte,
// which a line delivers a character time (an adapter later) after the rest:
// it is awaited up to waitMs.
void TakeRestOfBlock(CommControl& port, QByteArray& read, const BlockReplyForm& form,
                     std::int64_t deadline, int waitMs) {
  BlockReading reading = ReadBlockReply(Span(read), form);
  while (reading.awaitsLastByte() && TakeMore(port, read, deadline))
    reading = ReadBlockReply(Span(read), form);
  if (!reading.good() || read.size() > reading.lead + form.replyLength || waitMs <= 0) return;
  TakeMore(port, read, monotonicMs() + waitMs);
}

}  // namespace

int SerialRetrievalHost::OpenPort(QString& errorMessage) {
  auto& link = CurrentDownloadLink();
  const int r = link.Initialize ? link.Initialize(errorMessage) : commerr::PortNotOpen;
  CommControl* port = link.Comctrl ? link.Comctrl() : nullptr;
  onCall_ = r < 0 && port && port->PortOpen();
  return r;
}

// The link's call state tells: the carrier gone or the modem's "NO CARRIER",
// heard whatever read it.
bool SerialRetrievalHost::CallLost() {
  if (!onCall_) return false;
  const DownloadLink& link = CurrentDownloadLink();
  CommControl* port = link.Comctrl ? link.Comctrl() : nullptr;
  return !port || !port->PortOpen() || (link.callEnded && link.callEnded());
}

void SerialRetrievalHost::Ended() {
  if (auto* w = qobject_cast<frm_dwnStatus*>(&window_)) w->EndOnScreen();
}

bool SerialRetrievalHost::PortHeldElsewhere() {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  return port && port->HeldElsewhere();
}

bool SerialRetrievalHost::PortOpen() {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  return port && port->PortOpen();
}

// The exchanges of a retrieval end their waits once the user cancels or the
// program ends, whatever the line does.
std::function<bool()> SerialRetrievalHost::GiveUp() {
  QPointer<frm_dwnStatus> window(qobject_cast<frm_dwnStatus*>(&window_));
  if (!window) return {};
  // A call that is gone ends them too: nothing more comes over it.
  return [window, this] { return !window || window->WaitsGivenUp() || CallLost(); };
}

bool SerialRetrievalHost::WaitsGivenUp() {
  QPointer<frm_dwnStatus> window(qobject_cast<frm_dwnStatus*>(&window_));
  return window && window->WaitsGivenUp();
}

PortReply SerialRetrievalHost::RequestLoggingInfo(int timeoutMs) {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  if (!port) return {commerr::PortNotOpen, {}};
  ExchangeSpec rules;
  rules.receiveThreshold = InfoReceiveThreshold;
  rules.sendThreshold = InfoSendThreshold;
  rules.waitMs = timeoutMs;
  rules.awaitBytes = InfoReceiveThreshold;
  rules.fullWait = false;
  rules.setBinaryInput = true;
  rules.maxReplyLength = LongestLoggingInfoReply;
  rules.giveUp = GiveUp();
  const std::int64_t deadline = monotonicMs() + timeoutMs;
  ExchangeResult r = RunExchange(*port, LoggingInfoCommand(), rules, nullptr);
  if (r.ok() && !TakeRestOfInfo(*port, r.reply, deadline, rules.giveUp))
    r.status = rules.giveUp && rules.giveUp() ? ExchangeStatus::GivenUp : ExchangeStatus::BadFrame;
  return FromExchange(r);
}

PortReply SerialRetrievalHost::RequestBlock(const QByteArray& command, const BlockReplyForm& form,
                                            int timeoutMs, int trailingWaitMs) {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  if (!port) return {commerr::PortNotOpen, {}};
  ExchangeSpec rules;
  rules.receiveThreshold = form.replyLength;
  rules.sendThreshold = BlockSendThreshold;
  rules.waitMs = timeoutMs;
  rules.awaitBytes = form.replyLength;
  rules.fullWait = false;
  rules.setBinaryInput = true;
  rules.giveUp = GiveUp();
  const std::int64_t deadline = monotonicMs() + timeoutMs;
  ExchangeResult r = RunExchange(*port, command, rules, nullptr);
  if (r.ok()) TakeRestOfBlock(*port, r.reply, form, deadline, trailingWaitMs);
  PortReply reply = FromExchange(r);
  if (!reply.error && reply.bytes.size() < form.replyLength) reply.bytes.clear();
  return reply;
}

QByteArray SerialRetrievalHost::ReadLoggerExtraBytes() {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  if (!port) return QByteArray(1, '\0');
  ExchangeSpec rules;
  rules.receiveThreshold = ExtraReceiveThreshold;
  rules.sendThreshold = ExtraSendThreshold;
  rules.waitMs = ExtraWaitMs;
  rules.tries = ExtraTries;
  rules.maxReplyLength = LongestExtraBytesReply;
  rules.giveUp = GiveUp();
  const ExchangeResult r = RunExchange(*port, LoggerExtraBytesCommand(), rules,
                                       [](std::span<const std::uint8_t> reply) {
                                         return FramedBy(reply, {0xA5}, {0x5A});
                                       });
  return r.ok() ? r.reply : QByteArray(1, '\0');
}

void SerialRetrievalHost::Beep() { zurozi::Beep(); }

void SerialRetrievalHost::SetCaption(const QString& caption) {
  if (auto* w = qobject_cast<frm_dwnStatus*>(&window_)) w->SetStepCaption(caption);
  else window_.setWindowTitle(caption);
}

void SerialRetrievalHost::SetEstimate(const QString& text) {
  if (auto* l = window_.findChild<QLabel*>(QStringLiteral("lbl_est"))) l->setText(text);
}

void SerialRetrievalHost::ShowError(const QString& text, const QString& title) {
  const PromptOwner owner(RetrievalBoxOwner(&window_));
  prompts().MsgBox(text, mb::Critical, title);
}

void SerialRetrievalHost::ShowWarning(const QString& text, const QString& title) {
  const PromptOwner owner(RetrievalBoxOwner(&window_));
  prompts().MsgBox(text, mb::Exclamation, title);
}

bool SerialRetrievalHost::AskYesNo(const QString& text, const QString& title, bool questionIcon) {
  const PromptOwner owner(RetrievalBoxOwner(&window_));
  return prompts().MsgBox(text, mb::YesNo | (questionIcon ? mb::Question : mb::Exclamation), title) ==
         mb::Yes;
}

std::optional<QString> SerialRetrievalHost::AskText(const QString& prompt, const QString& title,
                                                    const QString& defaultText) {
  const PromptOwner owner(RetrievalBoxOwner(&window_));
  return prompts().InputBox(prompt, title, defaultText);
}

void SerialRetrievalHost::ChooseUnits(SensorSite& site) {
  if (DownloadUnitsDialog) DownloadUnitsDialog(site);
}

LogFileChoice SerialRetrievalHost::ChooseLogFile(int filterIndex, const QString& folder) {
  if (!presetLogFile.isEmpty())
    return {true, presetLogFile, filterIndex, QFileInfo(presetLogFile).absolutePath()};
  FileDialogRequest request;
  request.title = QStringLiteral("Open Instrument Log File...");
  request.filter = QStringLiteral("All Instruments |*.log; *.Lg2");
  request.filterIndex = filterIndex;
  request.initDir = folder;
  const FileDialogResult r = prompts().ShowOpen(request);
  if (r.cancelled || r.fileName.isEmpty()) return {};
  return {true, r.fileName, r.filterIndex, prompts().currentFolder()};
}

void SerialRetrievalHost::SetDownloadError(const QString& text) {
  if (MainForm()) MainForm()->DownloadError = text;
}

double SerialRetrievalHost::Now() { return frm_dwnStatus::Now(); }

}  // namespace zurozi
