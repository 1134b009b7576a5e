#pragma once
// Decoder of the area-velocity instruments' memory image. The image has the
// session layout of the session-logging instruments; besides their sessions
// (one channel of sample words, or minimum/average/maximum records) it holds
// area-velocity sessions, whose 4-byte records carry level, velocity and
// water temperature and become the three panes of one log.
//
// A pure function of the image: every read is bounds-checked, and failures
// follow the decoders' error policy (errorpolicy.h), never a crash.
#include "core/datalog.h"
#include "download/decoders/errorpolicy.h"
#include "download/decoders/sessionlog.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zurozi {

// Area-velocity additions to the memory image.
namespace avlayout {
inline constexpr std::int64_t ChannelEntryAddress = 8346;  // 10 bytes per session table entry
inline constexpr int ChannelEntrySize = 10;
inline constexpr int ChannelSetOffset = 6;                 // 2 = level, velocity, temperature
inline constexpr int AreaVelocitySet = 2;
inline constexpr int ChannelSetFirmware = 285;              // up to it every sample session is area-velocity
inline constexpr std::int64_t WrapThreshold = 126956;       // a data end below it never wrapped
inline constexpr int DataEndTrim = 2;                       // the data end lies 2 bytes below the header's
inline constexpr int RecordBytes = 4;
// A record due in the unused area is read just below 65536, the next at 65538.
inline constexpr std::int64_t RecordGapFirst = 61424;
inline constexpr std::int64_t RecordGapRead = 65534;
inline constexpr std::int64_t RecordGapResume = 65538;
inline constexpr std::int64_t GapEnd = 65535;
inline constexpr float TemperatureSpanC = 255.0f / 2 - 24;           // 103.5
inline constexpr float TemperatureSpanF = 103.5f * 9 / 5 + 32;       // 218.3
}  // namespace avlayout

// The units of the default sensor site, for instruments that do not store
// their own unit codes.
struct DefaultSiteUnits {
  std::int16_t LevelUnit = 0;
  std::int16_t VolumeUnit = 0;
  std::int16_t TimeUnit = 0;
};

struct AreaVelocityInfo {
  int InfoFirmware = 0;          // firmware version x 100
  bool ReportMode = false;
  double TransferSeconds = 0;    // elapsed transfer time when decoding began
  DefaultSiteUnits Units;
  std::int64_t ArrivedEnd = INT64_MAX;  // as SessionLogInfo::ArrivedEnd
};

struct AreaVelocitySession {
  DecodedSession Session;        // Log, End, Issues as for the session log
  bool AreaVelocity = false;     // three panes: "AV Data Log" in its title
};

class AreaVelocityDecoder {
 public:
  AreaVelocityDecoder(std::span<const std::uint8_t> image, const AreaVelocityInfo& info);
  ~AreaVelocityDecoder();
  AreaVelocityDecoder(const AreaVelocityDecoder&) = delete;
  AreaVelocityDecoder& operator=(const AreaVelocityDecoder&) = delete;

  int SessionCount() const noexcept;
  const std::vector<DecoderIssue>& StartIssues() const noexcept;
  // Decodes the next table entry; empty once every session is done.
  std::optional<AreaVelocitySession> Next();
  int ErrorCount() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct AreaVelocityResult {
  std::vector<AreaVelocitySession> Sessions;
  std::vector<DecoderIssue> Issues;
  int ErrorCount = 0;
  QString DownloadError;
};

AreaVelocityResult DecodeAreaVelocity(std::span<const std::uint8_t> image, const AreaVelocityInfo& info);

// "Torvik AV Data Log " and the slot number.
QString AreaVelocityLogTitle(std::int16_t slot);

}  // namespace zurozi
