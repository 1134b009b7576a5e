#include "download/ui/decodetask.h"

#include "core/datalog.h"
#include "download/decoders/sessionlog.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/decodetask_families.h"
#include "download/ui/frm_dwnstatus.h"

#include <QLabel>
#include <QPointer>

#include <map>
#include <optional>

namespace zurozi {
namespace {

std::map<std::int16_t, DecoderTaskFactory>& Factories() {
  static std::map<std::int16_t, DecoderTaskFactory> factories;
  return factories;
}

// The decoding run of the retrieval in progress, and the window it belongs to.
struct Running {
  QPointer<frm_dwnStatus> window;
  std::int16_t index = 0;
  std::unique_ptr<DecoderTask> task;
};
Running& Current() {
  static Running running;
  return running;
}

bool RunDecoderStep(frm_dwnStatus& window, std::int16_t index, bool cancel) {
  Running& r = Current();
  if (r.window != &window || r.index != index || !r.task) {
    r = Running{};
    const auto it = Factories().find(index);
    if (it == Factories().end() || !it->second) return true;
    r.window = &window;
    r.index = index;
    r.task = it->second(window);
    if (!r.task) return true;
  }
  const bool finished = r.task->Tick(window, cancel);
  if (finished) Current() = Running{};
  return finished;
}

class SessionLogTask : public DecoderTask {
 public:
  bool Tick(frm_dwnStatus& window, bool cancel) override {
    if (cancel) return true;
    if (!decoder_) {
      Start(window);
      return false;
    }
    std::optional<DecodedSession> session = decoder_->Next();
    if (!session) return true;
    ShowDecodedSession(window, *session, DecodedLogNames{});
    return false;
  }

 private:
  void Start(frm_dwnStatus& window) {
    Retrieval* retrieval = window.retrieval();
    MemoryImage& image = retrieval->Image();
    SessionLogInfo info;
    info.InfoFirmware = image.InfoFirmware;
    info.ReportMode = image.ReportMode;
    info.AreaVelocityFlag = image.AreaVelocityFlag;
    info.ArrivedEnd = image.ArrivedEnd;
    info.TransferSeconds = ElapsedSeconds(window.lbl_runtime()->text());
    memory_ = image.LogMemory;  // the decoder reads its own copy of the image
    decoder_ = std::make_unique<SessionLogDecoder>(memory_, info);
    ReportDecoderIssues(decoder_->StartIssues(), frm_dwnStatus::Silent);
    StartSessionProgress(window, image);
  }

  std::vector<std::uint8_t> memory_;
  std::unique_ptr<SessionLogDecoder> decoder_;
};

}  // namespace

double ElapsedSeconds(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 3) return 0;
  double seconds = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok || v < 0) return 0;
    seconds = seconds * 60 + v;
  }
  return seconds;
}

void RegisterDecoderTask(std::int16_t index, DecoderTaskFactory factory) {
  Factories()[index] = std::move(factory);
}

std::unique_ptr<DecoderTask> NewSessionLogTask(frm_dwnStatus&) { return std::make_unique<SessionLogTask>(); }

void InstallDecoderTasks() {
  RegisterDecoderTask(2, NewSessionLogTask);
  InstallFamilyDecoderTasks();
  frm_dwnStatus::DecoderStep = RunDecoderStep;
}

}  // namespace zurozi
