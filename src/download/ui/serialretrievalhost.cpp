#include "download/ui/serialretrievalhost.h"

#include "platform/beep.h"

#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "core/waits.h"
#include "download/ui/downloadlink.h"
#include "platform/commcontrol.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>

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
// line has been quiet this long.
constexpr int InfoQuietMs = 20;

PortReply FromExchange(const ExchangeResult& r) {
  if (r.status == ExchangeStatus::PortError) return {r.error ? r.error : commerr::PortNotOpen, {}};
  if (r.status == ExchangeStatus::NoReply || r.status == ExchangeStatus::EmptyRead) return {};
  return {0, r.reply};
}

// Takes in what follows a reply until the line is quiet.
void TakeRest(CommControl& port, QByteArray& reply) {
  std::int64_t quietSince = monotonicMs();
  while (monotonicMs() - quietSince <= InfoQuietMs && port.PortOpen()) {
    WaitOnPort(port, YieldKind::Safe, quietSince + InfoQuietMs - monotonicMs() + 1);
    if (port.InBufferCount() > 0) {
      reply += port.Input();
      quietSince = monotonicMs();
    }
  }
}

// A reply may carry one more byte, which a line delivers a character time
// after the rest: what came with the reply is part of it, and the byte is
// awaited (woken by the port's first byte) up to waitMs, behind the byte of
// the reply before when that one leads.
void TakeTrailingByte(CommControl& port, QByteArray& reply, int replyLength, int waitMs) {
  const std::int64_t deadline = monotonicMs() + waitMs;
  for (;;) {
    if (port.InBufferCount() > 0) reply += port.Input();
    const auto* p = reinterpret_cast<const std::uint8_t*>(reply.constData());
    const int led = LedByLateByte({p, std::size_t(reply.size())}) ? 1 : 0;
    if (reply.size() > replyLength + led || !port.PortOpen()) return;
    const std::int64_t left = deadline - monotonicMs();
    if (left <= 0) return;
    WaitOnPort(port, YieldKind::Safe, left);
  }
}

}  // namespace

int SerialRetrievalHost::OpenPort(QString& errorMessage) {
  auto& link = CurrentDownloadLink();
  return link.Initialize ? link.Initialize(errorMessage) : commerr::PortNotOpen;
}

bool SerialRetrievalHost::PortOpen() {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  return port && port->PortOpen();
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
  ExchangeResult r = RunExchange(*port, LoggingInfoCommand(), rules, nullptr);
  if (r.ok()) TakeRest(*port, r.reply);
  return FromExchange(r);
}

PortReply SerialRetrievalHost::RequestBlock(const QByteArray& command, int replyLength,
                                            int timeoutMs, int trailingWaitMs) {
  CommControl* port = CurrentDownloadLink().Comctrl ? CurrentDownloadLink().Comctrl() : nullptr;
  if (!port) return {commerr::PortNotOpen, {}};
  ExchangeSpec rules;
  rules.receiveThreshold = replyLength;
  rules.sendThreshold = BlockSendThreshold;
  rules.waitMs = timeoutMs;
  rules.awaitBytes = replyLength;
  rules.fullWait = false;
  rules.setBinaryInput = true;
  ExchangeResult r = RunExchange(*port, command, rules, nullptr);
  if (r.ok()) TakeTrailingByte(*port, r.reply, replyLength, trailingWaitMs);
  PortReply reply = FromExchange(r);
  if (!reply.error && reply.bytes.size() < replyLength) reply.bytes.clear();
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
  const ExchangeResult r = RunExchange(*port, LoggerExtraBytesCommand(), rules,
                                       [](std::span<const std::uint8_t> reply) {
                                         return FramedBy(reply, {0xA5}, {0x5A});
                                       });
  return r.ok() ? r.reply : QByteArray(1, '\0');
}

void SerialRetrievalHost::Beep() { zurozi::Beep(); }

void SerialRetrievalHost::SetCaption(const QString& caption) { window_.setWindowTitle(caption); }

void SerialRetrievalHost::SetEstimate(const QString& text) {
  if (auto* l = window_.findChild<QLabel*>(QStringLiteral("lbl_est"))) l->setText(text);
}

void SerialRetrievalHost::ShowError(const QString& text, const QString& title) {
  const PromptOwner owner(&window_);
  prompts().MsgBox(text, mb::Critical, title);
}

bool SerialRetrievalHost::AskYesNo(const QString& text, const QString& title, bool questionIcon) {
  const PromptOwner owner(&window_);
  return prompts().MsgBox(text, mb::YesNo | (questionIcon ? mb::Question : mb::Exclamation), title) ==
         mb::Yes;
}

std::optional<QString> SerialRetrievalHost::AskText(const QString& prompt, const QString& title,
                                                    const QString& defaultText) {
  const PromptOwner owner(&window_);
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

double SerialRetrievalHost::Now() { return toDayNumber(QDateTime::currentDateTime()); }

}  // namespace zurozi
