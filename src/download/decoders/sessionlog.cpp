/*
 * Decodes a memory image's session table one entry at a time. The constructor clamps the image and
 * reads the session count. Each Next call takes one table entry through a header check, three
 * set-up stages and a record loop, and DecodeSessionLog gathers every entry with its issues. Every
 * stage, stamp walk and record runs through RunOp, which snapshots the clock and point counts so a
 * failed operation is undone before the shared error policy decides its outcome. The policy lives
 * in the decoder state, so its failure count spans the whole run, not one session.
 */
#include "download/decoders/sessionlog.h"

#include "download/decoders/guardedop.h"
#include "download/decoders/sessionlog_work.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zurozi {
namespace sl = sessionlayout;
using sessionlog::Session;

// sessionIndex counts the entries already handed out; it starts at -1 in report mode so the first
// Next decodes entry 0.
struct SessionLogDecoder::State {
  BoundedReader image;
  SessionLogInfo info;
  DecoderErrorPolicy policy;
  std::vector<DecoderIssue> startIssues;
  int sessionCount = 0;
  int sessionIndex = 0;
  bool finished = false;
};

namespace {

// Runs one operation of a session. A failure rolls the session back to where
// the operation began and goes to the error policy: the first failure of the
// run is tried again, later ones skip the operation or end the session.
template <class Op>
OpResult RunOp(Session& s, DecoderErrorPolicy& policy, std::vector<DecoderIssue>& issues, Op&& op) {
  // The snapshot holds the clock and the point counts of series 1 to 3 (index 0 of counts is
  // unused); while the log has no pane, no series is asked for and none is saved.
  auto save = [&s] {
    sessionlog::Clock saved = s.C;
    std::array<std::int32_t, 4> counts{};
    const int seriesCount = s.Log.PaneCount() > 0 ? s.SeriesCount() : 0;
    for (int k = 1; k <= seriesCount; ++k) counts[std::size_t(k)] = s.Series(k).PointCount();
    return [&s, saved = std::move(saved), counts, seriesCount] {
      s.C = saved;
      for (int k = 1; k <= seriesCount; ++k) s.Series(k).SetPointCount(counts[std::size_t(k)]);
    };
  };
  return RunGuarded(policy, issues, save, std::forward<Op>(op));
}

// Ends a session that was set up: rescaling (unless plain), point counts.
void CloseSession(Session& s, DecodedSession& out, SessionEnd end, bool rescale) {
  // Boxes are rescaled before FinishLog fixes the point counts; a session without points ends as
  // NoPoints and its log is not moved out, so out.Log stays empty.
  if (rescale) sessionlog::RescaleBoxes(s);
  out.BytesDecoded = s.C.BytesDecoded;
  if (!sessionlog::FinishLog(s)) {
    out.End = SessionEnd::NoPoints;
    return;
  }
  out.End = end;
  out.Log = std::move(s.Log);
}

// Decodes the records of a set-up session to its end.
void DecodeRecords(Session& s, DecoderErrorPolicy& policy, DecodedSession& out) {
  sessionlog::Clock& c = s.C;
  // endBy maps the policy's final outcomes to a session end: Drop keeps no log, while Close and
  // ClosePlain keep what was decoded, ClosePlain without rescaling the boxes.
  auto endBy = [&](OpResult r) {
    switch (r) {
      case OpResult::Close: CloseSession(s, out, SessionEnd::ClosedTooCorrupt, true); return true;
      case OpResult::ClosePlain: CloseSession(s, out, SessionEnd::ClosedPlain, false); return true;
      case OpResult::Drop:
        out.End = SessionEnd::Dropped;
        out.BytesDecoded = c.BytesDecoded;
        return true;
      default: return false;
    }
  };
  bool cut = false;  // a record that did not arrive was passed over
  for (;;) {
    // At the data end an unwrapped session is complete; a wrapped one has just finished its older
    // part, and EndOlderPart switches to the newer part before the loop goes on.
    if (c.ReadAddress >= c.DataEnd) {
      if (!c.WrappedPart) break;
      const OpResult r = RunOp(s, policy, out.Issues, [&] { sessionlog::EndOlderPart(s); });
      if (endBy(r)) return;
      if (r == OpResult::Skipped) break;  // the newer part cannot be found
      continue;
    }
    // A record whose words did not all arrive ends the session as CutShort, unless a newer part of
    // a wrap can still be reached past the cut.
    if (!sessionlog::RecordArrived(s)) {
      cut = true;
      if (sessionlog::NewerPartAfterCut(c)) continue;
      CloseSession(s, out, SessionEnd::CutShort, true);
      return;
    }
    // The previous values are taken before a stamp or record changes the current ones, so
    // power-off boxes can start from the last record's level.
    c.PreviousAverage = c.CurrentAverage;
    c.PreviousMaximum = c.CurrentMaximum;
    c.PreviousMinimum = c.CurrentMinimum;
    // Stamps are walked only when the read address lands exactly on the next stamp's data address;
    // a skipped walk sets NoNextStamp, so no later record starts another walk.
    if (c.ReadAddress == c.NextStampAddress) {
      const OpResult r = RunOp(s, policy, out.Issues, [&] { sessionlog::WalkStamps(s); });
      if (endBy(r)) return;
      if (r == OpResult::Skipped) c.NextStampAddress = sl::NoNextStamp;
    }
    const OpResult r = RunOp(s, policy, out.Issues, [&] {
      if (s.Extremes)
        sessionlog::DecodeExtreme(s);
      else
        sessionlog::DecodeSample(s);
    });
    if (endBy(r)) return;
    // A skipped record still moves the read address and the clock on by one record, which keeps
    // later records on their times; only a clean decode clears PreviousLost.
    if (r == OpResult::Skipped) sessionlog::SkipRecord(s);
    if (r == OpResult::Done) c.PreviousLost = false;
  }
  CloseSession(s, out, cut ? SessionEnd::CutShort : SessionEnd::Complete, true);
}

// A header that did not arrive gives CutShort with no issue. A set-up stage that does not end Done
// gives Dropped when the policy drops and NotSetUp otherwise, and in both cases there is no log.
DecodedSession DecodeOneSession(const BoundedReader& image, const SessionLogInfo& info,
                                DecoderErrorPolicy& policy, int entry) {
  DecodedSession out;
  out.TableEntry = entry;
  Session s(image, info, entry);
  if (!sessionlog::HeaderArrived(s)) {
    out.End = SessionEnd::CutShort;
    return out;
  }
  for (auto stage : {sessionlog::ReadSessionTable, sessionlog::ReadSessionAddresses, sessionlog::StartLog}) {
    const OpResult r = RunOp(s, policy, out.Issues, [&] { stage(s); });
    if (r == OpResult::Done) continue;
    out.End = r == OpResult::Drop ? SessionEnd::Dropped : SessionEnd::NotSetUp;
    return out;
  }
  DecodeRecords(s, policy, out);
  return out;
}

}  // namespace

namespace sessionlog {
// The count byte is capped at MaxSessions, so a stored 255 (logging stopped) becomes 10. A failed
// read is charged to the policy and retried only while the policy answers Retry; any other answer
// means no sessions.
int ReadSessionCount(const BoundedReader& image, std::int64_t arrivedEnd, DecoderErrorPolicy& policy,
                     std::vector<DecoderIssue>& issues) {
  // Without the session count nothing arrived to decode.
  if (sl::SessionCountAddress >= arrivedEnd) return 0;
  for (;;) {
    const auto count = image.TryByte(sl::SessionCountAddress);
    if (count) return std::min<int>(*count, sl::MaxSessions);
    const DecoderIssue issue = policy.Take(err::SubscriptOutOfRange);
    issues.push_back(issue);
    if (issue.Action != ErrorAction::Retry) return 0;  // no sessions to decode
  }
}
}  // namespace sessionlog

SessionLogDecoder::SessionLogDecoder(std::span<const std::uint8_t> image, const SessionLogInfo& info)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  // Nothing past the largest memory image is read, whatever the input holds.
  st.image = BoundedReader(image.first(std::min<std::size_t>(image.size(), sl::ImageSize)));
  st.info = info;
  st.sessionCount = sessionlog::ReadSessionCount(st.image, info.ArrivedEnd, st.policy, st.startIssues);
  st.sessionIndex = info.ReportMode ? -1 : 0;
}

SessionLogDecoder::~SessionLogDecoder() = default;

int SessionLogDecoder::SessionCount() const noexcept { return state_->sessionCount; }
const std::vector<DecoderIssue>& SessionLogDecoder::StartIssues() const noexcept { return state_->startIssues; }
bool SessionLogDecoder::Finished() const noexcept { return state_->finished; }
int SessionLogDecoder::ErrorCount() const noexcept { return state_->policy.Count(); }

std::optional<DecodedSession> SessionLogDecoder::Next() {
  State& st = *state_;
  if (st.finished) return std::nullopt;
  ++st.sessionIndex;
  // Entries 1 to sessionCount are decoded, or 0 to sessionCount in report mode; after that
  // finished is set and later calls return nothing without touching the policy.
  if (st.sessionIndex > st.sessionCount) {
    st.finished = true;
    return std::nullopt;
  }
  return DecodeOneSession(st.image, st.info, st.policy, st.sessionIndex);
}

std::vector<const DataLog*> SessionLogResult::Logs() const {
  std::vector<const DataLog*> logs;
  for (const DecodedSession& s : Sessions)
    if (s.Log) logs.push_back(&*s.Log);
  return logs;
}

SessionLogResult DecodeSessionLog(std::span<const std::uint8_t> image, const SessionLogInfo& info) {
  SessionLogResult result;
  SessionLogDecoder decoder(image, info);
  result.Issues = decoder.StartIssues();
  while (auto session = decoder.Next()) {
    result.Issues.insert(result.Issues.end(), session->Issues.begin(), session->Issues.end());
    result.Sessions.push_back(std::move(*session));
  }
  result.ErrorCount = decoder.ErrorCount();
  // The error text follows only the last issue in run order: the start issues first, then each
  // session's issues in turn.
  if (!result.Issues.empty()) result.DownloadError = DecompilingErrorText(result.Issues.back().Number);
  return result;
}

}  // namespace zurozi
