// The log-file decoder steps: the chosen file is read once, then decoded a
// bounded slice per tick.
#include "download/ui/decodetask_logfile.h"

#include "core/errors.h"
#include "download/decoders/instrumentlog.h"
#include "download/decoders/lg2.h"
#include "download/logfileread.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/frm_dwnstatus.h"
#include "platform/prompts.h"

#include <QLabel>

#include <functional>
#include <vector>

namespace zurozi {
namespace {

using DecoderMaker = std::function<std::unique_ptr<LogFileDecoder>(std::span<const std::uint8_t>, const LogFileClock&)>;

// One log-file decoder step. The first tick only resets the progress display. The second tick
// reads the whole file and builds the decoder. Each later tick runs one decoder step.
class LogFileTask : public DecoderTask {
 public:
  // make builds the family's decoder over the file's bytes. notLogFileMessage is shown when the
  // decoder reports that the file is not a log.
  LogFileTask(DecoderMaker make, QString notLogFileMessage)
      : make_(std::move(make)), notLogFile_(std::move(notLogFileMessage)) {}

  bool Tick(frm_dwnStatus& window, bool cancel) override {
    if (cancel) return true;  // the file was read whole; nothing stays open
    MemoryImage& image = window.retrieval()->Image();
    if (!started_) {
      started_ = true;
      window.setWindowTitle(QStringLiteral("Decompiling Logged Data"));
      // Once decoding starts, the progress count follows the image's addresses, so both are reset
      // to 0 here.
      image.CurrentAddress = 0;
      image.StartAddress = 0;
      window.RestartClock();
      window.lbl_est()->setText(QStringLiteral("NA"));
      // False keeps the task ticking; the file is read at the next tick.
      return false;
    }
    if (!decoder_) {
      const QString& path = window.retrieval()->LogFileName();
      const LogFileRead read = ReadLogFileBytes(path, bytes_);
      // An unreadable file is reported once and nothing is decoded; returning true ends the step.
      if (!read) {
        ReportDecoderIssues({DecoderIssue{read.error, 1, DecoderNotice::None, ErrorAction::Skip}}, true);
        ShowDecoderNotice(LogFileReadMessage(read, path), mb::Critical, LogFileReadTitle());
        return true;
      }
      // The decoder gets bytes_ as a span, so bytes_ must outlive decoder_ and must not be
      // resized. The clock is taken once, when the file is read.
      decoder_ = make_(bytes_, LogFileClockAt(frm_dwnStatus::Now()));
    }
    return Step(window, image);
  }

 private:
  // Runs one bounded decoder step and acts on what it reports (issues, a finished log, notices, a
  // question). It returns the decoder's Finished flag.
  bool Step(frm_dwnStatus& window, MemoryImage& image) {
    LogFileStep s = decoder_->Step();
    ReportDecoderIssues(s.Issues, frm_dwnStatus::Silent);
    if (s.Log) {
      DecodedLogNames names;
      names.CaptionWord = names.TitleWord = s.Model + QStringLiteral(" Data Log ");
      ShowDecodedLog(window, std::move(*s.Log), names);
    }
    if (s.NoDataNotice) ShowDecoderNotice(LogFileNoDataMessage(), mb::Critical, LogFileNoDataTitle());
    if (s.NotLogFileNotice) ShowDecoderNotice(notLogFile_, mb::Critical, DecompilingErrorTitle());
    if (s.AskContinue) {
      // Unattended, scanning stops.
      const bool goOn = !frm_dwnStatus::Silent &&
                        AskDecoderQuestion(LogFileContinueQuestion(), mb::YesNo | mb::Exclamation,
                                           DecompilingErrorTitle()) == mb::Yes;
      decoder_->AnswerContinue(goOn);
    }
    // Progress grows by the bytes this step consumed: three steps of 4096 bytes leave
    // CurrentAddress at 12288.
    image.CurrentAddress += std::int32_t(s.DataBytes);
    return s.Finished;
  }

  DecoderMaker make_;
  QString notLogFile_;
  bool started_ = false;
  // decoder_ reads from this buffer. It is declared before decoder_, so it is destroyed after it.
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<LogFileDecoder> decoder_;
};

}  // namespace

// Each call returns a fresh, unstarted task, so every retrieval decodes from its first tick.
std::unique_ptr<DecoderTask> NewDO3FileTask(frm_dwnStatus&) {
  return std::make_unique<LogFileTask>(NewInstrumentLogDecoder, InstrumentLogNotLogFileMessage());
}

std::unique_ptr<DecoderTask> NewLg2FileTask(frm_dwnStatus&) {
  return std::make_unique<LogFileTask>(NewLg2LogDecoder, Lg2NotLogFileMessage());
}

void InstallLogFileDecoderTasks() {
  RegisterDecoderTask(decoderstep::DO3File, NewDO3FileTask);
  RegisterDecoderTask(decoderstep::Lg2File, NewLg2FileTask);
}

}  // namespace zurozi
