// The DO3 memory-image decoder step: one session per tick.
#include "core/sensorregistry.h"
#include "download/decoders/do3image.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/decodetask_families.h"
#include "download/ui/frm_dwnstatus.h"
#include "platform/prompts.h"

#include <QLabel>

namespace zurozi {
namespace {

// The units of the registry's first site, or a default-constructed set when it has no sites.
DefaultSiteUnits DefaultUnits() {
  const SensorRegistry& registry = CurrentSensorRegistry();
  if (registry.sites.empty()) return {};
  const SensorSite& site = registry.sites.front();
  return {site.LevelUnit, site.VolumeUnit, site.TimeUnit};
}

// Unlike the session-log steps, it sets up its progress inline: CurrentAddress starts at the
// image's StartAddress and EndAddress is left as it is.
class Do3ImageTask : public DecoderTask {
 public:
  bool Tick(frm_dwnStatus& window, bool cancel) override {
    if (cancel) return true;
    MemoryImage& image = window.retrieval()->Image();
    // The first tick copies the image and builds the decoder, then returns false so that decoding
    // starts on the next tick.
    if (!decoder_) {
      Do3ImageInfo info;
      info.StartAddress = image.StartAddress;
      info.EndAddress = image.EndAddress;
      info.ArrivedEnd = image.ArrivedEnd;
      info.Units = DefaultUnits();
      memory_ = image.LogMemory;
      decoder_ = std::make_unique<Do3ImageDecoder>(memory_, info);
      window.setWindowTitle(QStringLiteral("Decompiling Logged Data"));
      image.CurrentAddress = image.StartAddress;
      window.RestartClock();
      window.lbl_est()->setText(QStringLiteral("NA"));
      return false;
    }
    std::optional<Do3Session> session = decoder_->Next();
    if (!session) {
      // A bad marker found by the end gets one critical notice, none when silent, before the step
      // finishes.
      if (decoder_->BadMarker())
        ShowDecoderNotice(Do3CorruptMessage(), mb::Critical, DecompilingErrorTitle());
      return true;
    }
    ReportDecoderIssues(session->Issues, frm_dwnStatus::Silent);
    if (session->Log) {
      DecodedLogNames names;
      // Both caption and title take the session's model followed by " Data Log ".
      names.CaptionWord = names.TitleWord = session->Model + QStringLiteral(" Data Log ");
      ShowDecodedLog(window, std::move(*session->Log), names);
    }
    // The no-data notice is independent of the log: a session may bring both, either or neither.
    if (session->NoDataNotice)
      ShowDecoderNotice(Do3NoDataMessage(), mb::Exclamation, QStringLiteral("Data Not Ready"));
    // Progress is set to the session's record address rather than added to, so it follows the
    // decoder's position directly.
    image.CurrentAddress = std::int32_t(session->RecordAddress);
    return false;
  }

 private:
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<Do3ImageDecoder> decoder_;
};

}  // namespace

std::unique_ptr<DecoderTask> NewDO3ImageTask(frm_dwnStatus&) { return std::make_unique<Do3ImageTask>(); }

}  // namespace zurozi
