#include "download/ui/decodetask.h"

#include "core/datalog.h"
#include "download/decoders/decodedlog.h"
#include "download/decoders/sessionlog.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/decodetask_families.h"
#include "download/ui/frm_dwnstatus.h"
#include "platform/prompts.h"
#include "platform/waitguard.h"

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
  DecoderOutput before;  // what had been shown when the run started
};
Running& Current() {
  static Running running;
  return running;
}

void TellNoReadingFound();

bool RunDecoderStep(frm_dwnStatus& window, std::int16_t index, bool cancel) {
  Running& r = Current();
  if (r.window != &window || r.index != index || !r.task) {
    r = Running{};
    const auto it = Factories().find(index);
    if (it == Factories().end() || !it->second) return true;
    r.window = &window;
    r.index = index;
    r.task = it->second(window);
    r.before = DecoderOutputShown();
    if (!r.task) return true;
  }
  const bool finished = r.task->Tick(window, cancel);
  if (!finished) return false;
  const DecoderOutput& now = DecoderOutputShown();
  const bool shownNothing = r.before.Logs == now.Logs && r.before.Boxes == now.Boxes;
  // The box of a transfer cut short says what its part gave, and that box follows.
  const bool cut = window.retrieval() && window.retrieval()->Cut() != TransferCut::None;
  Current() = Running{};
  // The decoding has ended: its window does not stay on screen under a box.
  window.EndOnScreen();
  if (shownNothing && !cut && !cancel && !IsClosing(&window)) TellNoReadingFound();
  return true;
}

// A decoding run that made no data log and showed no box would end with the
// download window gone and nothing to see. Cancel needs no word, and an
// unattended retrieval shows no box.
void TellNoReadingFound() {
  if (frm_dwnStatus::Silent) return;
  prompts().MsgBox(NoReadingFoundMessage(), mb::Exclamation, NoReadingFoundTitle());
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
