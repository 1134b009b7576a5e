/*
 * Decodes area-velocity session logs from a memory image, one session each time Next() is called.
 * The constructor cuts the image to the layout's size, copies the caller's settings into the
 * session-log info and reads the session count. Each session checks its header, runs three set-up
 * stages, then decodes records until the data end. Every step runs through RunOp, which rolls a
 * failed step back and hands it to the one error policy all sessions share. DecodeAreaVelocity
 * drains Next() and gathers every session and every issue.
 */
#include "download/decoders/areavelocity.h"

#include "core/types.h"
#include "download/decoders/areavelocity_work.h"
#include "download/decoders/guardedop.h"

#include <algorithm>
#include <utility>

namespace zurozi {
namespace sl = sessionlayout;
using avmulti::AvSession;

// The policy lives here for the whole decoder, so ErrorCount totals the failures of every session.
struct AreaVelocityDecoder::State {
  BoundedReader image;
  AreaVelocityInfo info;
  SessionLogInfo sessionInfo;
  DecoderErrorPolicy policy;
  std::vector<DecoderIssue> startIssues;
  int sessionCount = 0;
  int sessionIndex = 0;
  bool finished = false;
};

namespace {

// Runs one operation of a session. A failure rolls the session back to where
// the operation began (clock, channel values and every series' points) and
// goes to the error policy.
template <class Op>
OpResult RunOp(AvSession& s, DecoderErrorPolicy& policy, std::vector<DecoderIssue>& issues, Op&& op) {
  // Snapshots the clock, the channel values and each series' point count before the operation, and
  // returns a closure that restores them; points added since the snapshot are dropped by cutting
  // each series back to its saved count.
  auto save = [&s] {
    sessionlog::Clock saved = s.S.C;
    avmulti::Channels savedChannels = s.A;
    std::vector<std::int32_t> counts;
    for (int p = 1; p <= s.PaneCount(); ++p)
      for (int k = 1; k <= s.SeriesCount(p); ++k) counts.push_back(s.Series(p, k).PointCount());
    return [&s, saved = std::move(saved), savedChannels, counts = std::move(counts)] {
      s.S.C = saved;
      s.A = savedChannels;
      std::size_t i = 0;
      // Walks in the same pane and series order as the snapshot; series beyond the saved counts
      // are left as they are.
      for (int p = 1; p <= s.PaneCount() && i < counts.size(); ++p)
        for (int k = 1; k <= s.SeriesCount(p) && i < counts.size(); ++k) s.Series(p, k).SetPointCount(counts[i++]);
    };
  };
  return RunGuarded(policy, issues, save, std::forward<Op>(op));
}

// A log that FinishLog rejects is kept out and ends as NoPoints, whatever end was asked for.
void CloseSession(AvSession& s, AreaVelocitySession& out, SessionEnd end, bool rescale) {
  if (rescale) avmulti::RescaleBoxes(s);
  out.Session.BytesDecoded = s.S.C.BytesDecoded;
  out.AreaVelocity = s.AreaVelocity;
  if (!avmulti::FinishLog(s)) {
    out.Session.End = SessionEnd::NoPoints;
    return;
  }
  out.Session.End = end;
  out.Session.Log = std::move(s.S.Log);
}

void DecodeRecords(AvSession& s, DecoderErrorPolicy& policy, AreaVelocitySession& out) {
  sessionlog::Clock& c = s.S.C;
  std::vector<DecoderIssue>& issues = out.Session.Issues;
  // True for the results that end the session: Close and ClosePlain close it, with or without
  // rescaling, and Drop keeps no log. Done and Skipped return false, so the loop goes on.
  auto endBy = [&](OpResult r) {
    switch (r) {
      case OpResult::Close: CloseSession(s, out, SessionEnd::ClosedTooCorrupt, true); return true;
      case OpResult::ClosePlain: CloseSession(s, out, SessionEnd::ClosedPlain, false); return true;
      case OpResult::Drop:
        out.Session.End = SessionEnd::Dropped;
        out.Session.BytesDecoded = c.BytesDecoded;
        return true;
      default: return false;
    }
  };
  bool cut = false;  // a record that did not arrive was passed over
  for (;;) {
    // At the data end of the wrapped, older part, EndOlderPart moves on and the loop continues; if
    // that step is skipped, the loop stops.
    if (c.ReadAddress >= c.DataEnd) {
      if (!c.WrappedPart) break;
      const OpResult r = RunOp(s, policy, issues, [&] { sessionlog::EndOlderPart(s.S); });
      if (endBy(r)) return;
      if (r == OpResult::Skipped) break;
      continue;
    }
    // A missing record marks the session cut. Decoding goes on only if a newer part follows the
    // gap.
    if (!avmulti::RecordArrived(s)) {
      cut = true;
      if (sessionlog::NewerPartAfterCut(c)) continue;
      CloseSession(s, out, SessionEnd::CutShort, true);
      return;
    }
    // Set before RunOp takes its snapshot, so a rolled-back record keeps this value.
    s.A.Previous = s.A.Value;
    if (c.ReadAddress == c.NextStampAddress) {
      const OpResult r = RunOp(s, policy, issues, [&] { sessionlog::WalkStamps(s.S); });
      if (endBy(r)) return;
      // A skipped stamp walk is not tried again in this session.
      if (r == OpResult::Skipped) c.NextStampAddress = sl::NoNextStamp;
    }
    const OpResult r = RunOp(s, policy, issues, [&] { avmulti::DecodeRecord(s); });
    if (endBy(r)) return;
    if (r == OpResult::Skipped) avmulti::SkipRecord(s);
    // Only a record decoded without failure clears the lost flag.
    if (r == OpResult::Done) c.PreviousLost = false;
  }
  CloseSession(s, out, cut ? SessionEnd::CutShort : SessionEnd::Complete, true);
}

AreaVelocitySession RunSession(const BoundedReader& image, const SessionLogInfo& sessionInfo,
                               const AreaVelocityInfo& info, DecoderErrorPolicy& policy, int entry) {
  AreaVelocitySession out;
  out.Session.TableEntry = entry;
  AvSession s(image, sessionInfo, info, entry);
  if (!sessionlog::HeaderArrived(s.S)) {
    out.Session.End = SessionEnd::CutShort;
    return out;
  }
  // The unary plus turns each lambda into a plain function pointer, so all three stages share one
  // type in the list.
  const auto stages = {+[](AvSession& a) { sessionlog::ReadSessionTable(a.S); }, +avmulti::ReadAddresses,
                       +avmulti::StartLog};
  for (auto stage : stages) {
    const OpResult r = RunOp(s, policy, out.Session.Issues, [&] { stage(s); });
    if (r == OpResult::Done) continue;
    // Any result but Done ends set-up; only Drop is kept apart from NotSetUp.
    out.Session.End = r == OpResult::Drop ? SessionEnd::Dropped : SessionEnd::NotSetUp;
    return out;
  }
  DecodeRecords(s, policy, out);
  return out;
}
}  // namespace

AreaVelocityDecoder::AreaVelocityDecoder(std::span<const std::uint8_t> image, const AreaVelocityInfo& info)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.image = BoundedReader(image.first(std::min<std::size_t>(image.size(), sl::ImageSize)));
  st.info = info;
  st.sessionInfo.InfoFirmware = info.InfoFirmware;
  st.sessionInfo.ReportMode = info.ReportMode;
  st.sessionInfo.AreaVelocityFlag = true;  // samples up to a stamp are counted as 4-byte records
  st.sessionInfo.TransferSeconds = info.TransferSeconds;
  st.sessionInfo.ArrivedEnd = info.ArrivedEnd;
  st.sessionCount = sessionlog::ReadSessionCount(st.image, info.ArrivedEnd, st.policy, st.startIssues);
  // In report mode the first Next() call decodes entry 0, so entries 0 to the count are read;
  // otherwise entries 1 to the count.
  st.sessionIndex = info.ReportMode ? -1 : 0;
}

AreaVelocityDecoder::~AreaVelocityDecoder() = default;

int AreaVelocityDecoder::SessionCount() const noexcept { return state_->sessionCount; }
const std::vector<DecoderIssue>& AreaVelocityDecoder::StartIssues() const noexcept { return state_->startIssues; }
int AreaVelocityDecoder::ErrorCount() const noexcept { return state_->policy.Count(); }

std::optional<AreaVelocitySession> AreaVelocityDecoder::Next() {
  State& st = *state_;
  if (st.finished) return std::nullopt;
  ++st.sessionIndex;
  // Once past the count, every later call returns nothing.
  if (st.sessionIndex > st.sessionCount) {
    st.finished = true;
    return std::nullopt;
  }
  return RunSession(st.image, st.sessionInfo, st.info, st.policy, st.sessionIndex);
}

AreaVelocityResult DecodeAreaVelocity(std::span<const std::uint8_t> image, const AreaVelocityInfo& info) {
  AreaVelocityResult result;
  AreaVelocityDecoder decoder(image, info);
  result.Issues = decoder.StartIssues();
  while (auto session = decoder.Next()) {
    const auto& issues = session->Session.Issues;
    result.Issues.insert(result.Issues.end(), issues.begin(), issues.end());
    result.Sessions.push_back(std::move(*session));
  }
  result.ErrorCount = decoder.ErrorCount();
  // The download error is the text of the last issue met.
  if (!result.Issues.empty()) result.DownloadError = DecompilingErrorText(result.Issues.back().Number);
  return result;
}

QString AreaVelocityLogTitle(std::int16_t slot) {
  return QString::fromLatin1(BrandWord) + QStringLiteral("AV Data Log ") + QString::number(slot);
}

}  // namespace zurozi
