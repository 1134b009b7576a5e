// The area-velocity decoder step: one session per tick, like the session log.
#include "core/sensorregistry.h"
#include "download/decoders/areavelocity.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/decodetask_families.h"
#include "download/ui/frm_dwnstatus.h"

#include <QLabel>

namespace zurozi {
namespace {

// One decoding run over the retrieval's memory image. The first tick only builds the decoder, and
// each later tick takes one session from it until Next gives none.
class AreaVelocityTask : public DecoderTask {
 public:
  bool Tick(frm_dwnStatus& window, bool cancel) override {
    // Cancel finishes the step without decoding further; logs already placed in earlier ticks
    // stay.
    if (cancel) return true;
    if (!decoder_) {
      Start(window);
      // Returning false after the start keeps the window ticking, so the first session is decoded
      // on the next tick.
      return false;
    }
    std::optional<AreaVelocitySession> session = decoder_->Next();
    if (!session) return true;
    DecodedLogNames names;
    // Only LogTitle gets the AV word; the chart caption keeps the default "Data Log ".
    if (session->AreaVelocity) names.TitleWord = QStringLiteral("AV Data Log ");
    ShowDecodedSession(window, session->Session, names);
    return false;
  }

 private:
  void Start(frm_dwnStatus& window) {
    MemoryImage& image = window.retrieval()->Image();
    AreaVelocityInfo info;
    info.InfoFirmware = image.InfoFirmware;
    info.ReportMode = image.ReportMode;
    info.ArrivedEnd = image.ArrivedEnd;
    // The elapsed time is read back from the run-time label's "h:mm:ss" text, and becomes 0 when
    // that text cannot be read.
    info.TransferSeconds = ElapsedSeconds(window.lbl_runtime()->text());
    const SensorRegistry& registry = CurrentSensorRegistry();
    // The units come from the first site of the current registry; with no sites the info keeps its
    // own defaults.
    if (!registry.sites.empty()) {
      const SensorSite& site = registry.sites.front();
      info.Units = {site.LevelUnit, site.VolumeUnit, site.TimeUnit};
    }
    memory_ = image.LogMemory;
    decoder_ = std::make_unique<AreaVelocityDecoder>(memory_, info);
    ReportDecoderIssues(decoder_->StartIssues(), frm_dwnStatus::Silent);
    StartSessionProgress(window, image);
  }

  // Declared before decoder_, so this copy is destroyed after the decoder that is built over it.
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<AreaVelocityDecoder> decoder_;
};

}  // namespace

std::unique_ptr<DecoderTask> NewAreaVelocityTask(frm_dwnStatus&) { return std::make_unique<AreaVelocityTask>(); }

}  // namespace zurozi
