// The logger decoder steps: the set-up at the first tick, then a step of at
// most 750 records a tick; the finished log goes into a slot with its chart
// window. Cancel drops the log being built, so no hidden window keeps a slot.
#include "download/ui/decodetask_logger.h"

#include "core/sensorregistry.h"
#include "download/decoders/kvx.h"
#include "download/decoders/quillfin.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/frm_dwnstatus.h"

#include <QLabel>

namespace zurozi {
namespace {

using DecoderMaker = std::unique_ptr<LoggerLogDecoder> (*)(const MemoryImage&, const SensorSite&, double);
using TitleMaker = QString (*)(const QString& siteName, std::int16_t slot);

// The site of the logger, or the default site when its index is not in the registry.
SensorSite LoggerSite(std::int16_t index) {
  const SensorRegistry& registry = CurrentSensorRegistry();
  if (index >= 0 && std::size_t(index) < registry.sites.size()) return registry.sites[std::size_t(index)];
  return registry.sites.empty() ? SensorSite{} : registry.sites.front();
}

class LoggerTask : public DecoderTask {
 public:
  LoggerTask(DecoderMaker make, QString captionWord, TitleMaker title)
      : make_(make), captionWord_(std::move(captionWord)), title_(title) {}

  bool Tick(frm_dwnStatus& window, bool cancel) override {
    if (cancel) return true;
    Retrieval* retrieval = window.retrieval();
    if (!retrieval) return true;
    if (!decoder_) {
      Start(window, retrieval->Image());
      return false;
    }
    const bool finished = decoder_->Step();
    ReportDecoderIssues(decoder_->TakeIssues(), frm_dwnStatus::Silent);
    retrieval->Image().CurrentAddress = std::int32_t(decoder_->BytesDecoded());
    if (!finished) return false;
    LoggerDecodeResult result = decoder_->TakeResult();
    if (result.Log) Show(window, std::move(*result.Log), result);
    return true;
  }

 private:
  void Start(frm_dwnStatus& window, MemoryImage& image) {
    image_ = image;  // the decoder reads its own copy of the image
    site_ = LoggerSite(image.SensorIndex);
    decoder_ = make_(image_, site_, frm_dwnStatus::Now());
    window.setWindowTitle(QStringLiteral("Decompiling Logged Data"));
    // The progress display counts decoded record bytes against the end address.
    image.CurrentAddress = 0;
    image.StartAddress = 0;
    window.RestartClock();
    window.lbl_est()->setText(QStringLiteral("NA"));
  }

  void Show(frm_dwnStatus& window, DataLog&& log, const LoggerDecodeResult& result) {
    const std::int32_t serial = log.SensorSerial;
    DecodedLogNames names;
    names.CaptionWord = captionWord_;
    const std::int16_t slot = ShowDecodedLog(window, std::move(log), names);
    if (slot <= 0) return;
    if (result.TimesCountedOverMissing) NoteLogCountedOverMissing();
    if (result.StopGuess) NoteLogStopGuess(*result.StopGuess);
    DataLog& entry = DataLogs()[slot];
    entry.LogTitle = title_(site_.Name, slot);
    entry.SensorSerial = serial;
  }

  DecoderMaker make_;
  QString captionWord_;
  TitleMaker title_;
  MemoryImage image_;
  SensorSite site_;
  std::unique_ptr<LoggerLogDecoder> decoder_;
};

}  // namespace

std::unique_ptr<DecoderTask> NewQuillfinTask(frm_dwnStatus&) {
  return std::make_unique<LoggerTask>(NewQuillfinDecoder, QStringLiteral("Quillfin Log "), QuillfinLogTitle);
}

std::unique_ptr<DecoderTask> NewKvxTask(frm_dwnStatus&) {
  return std::make_unique<LoggerTask>(NewKvxDecoder, QStringLiteral("dKVX Log "), KvxLogTitle);
}

void InstallLoggerDecoderTasks() {
  RegisterDecoderTask(decoderstep::QuillfinLogger, NewQuillfinTask);
  RegisterDecoderTask(decoderstep::KvxLogger, NewKvxTask);
}

}  // namespace zurozi
