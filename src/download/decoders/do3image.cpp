/*
 * Decodes a DO3 memory image into sessions, one per call to Next. Next reads a session header at
 * the current address and builds the session's log from it. It then decodes records through
 * Session::Decode until an end record, the data end, a record that did not arrive, or a policy
 * verdict stops it. Each Decode call runs under RunOp, which snapshots the Cursor and every pane's
 * point count, so a failed record leaves no partial points. Power-down records queue events that
 * the next data record draws as boxes on every pane. State keeps the address and the error policy
 * from one Next call to the next, so failures count across all sessions.
 */
#include "download/decoders/do3image.h"

#include "core/units.h"
#include "core/datarout.h"
#include "download/decoders/do3format.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/guardedop.h"
#include "download/decoders/sessiontime.h"

#include <algorithm>
#include <array>

namespace zurozi {
namespace {

constexpr float Pi = 3.141593f;
constexpr float InchesPerFoot = 12.0f;

// One power-off gap; Up stays 0 when no power-up record followed the power-down.
struct PowerEvent {
  double Down = 0;  // seconds; 0 = the zero date
  double Up = 0;
};

// Everything a failed record is rolled back to, but the points.
struct Cursor {
  std::int64_t RecordAddress = 0;
  std::int64_t DataEnd = 0;
  double SampleTime = 0;
  // The 1-based index of the last point written; samples and boxes go after it, and Decode may
  // lower it so later points get overwritten.
  std::int32_t RunningPointCount = 0;
  // Indexed from 1, entry 0 unused; DataRecord fills entries 1..3 from a record's slots.
  std::array<float, 7> Value{};
  // The value a box starts from; DataRecord copies each new sample into entries
  // 1..min(ChannelCount, 6).
  std::array<float, 7> Previous{};
  std::vector<PowerEvent> Events;
  bool EventPending = false;
  bool Ended = false;   // an end record closed the session
};

double Day(double seconds) { return DayNumberOfSeconds(seconds); }

struct Session {
  const BoundedReader& In;
  do3::SessionHeader H;
  QString Model;
  DataLog Log;
  bool PipeFlow = false;
  float PipeDiameter = 0;
  double Step = 0;
  Cursor C;
  // Comes from Do3ImageInfo::ArrivedEnd; the default INT64_MAX lets every record count as arrived.
  std::int64_t ArrivedEnd = INT64_MAX;

  // A record counts as arrived only when all RecordSize bytes lie below ArrivedEnd.
  bool RecordArrived(std::int64_t a) const { return a + do3::RecordSize <= ArrivedEnd; }

  // Panes and channels are indexed from 1; every pane's points live in channel 1, series 1.
  LogPointArray& Points(int pane) { return Log.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList; }

  // The raw value is divided by 12, then for pipe flow multiplied by the circle area of
  // PipeDiameter, then by pane 1's unit factor. Example: 24 gives 2, and with diameter 2 it gives
  // 2 * 2 * 2 * Pi / 4, about 6.28, before the unit factor.
  float Scale(float v) const {
    v /= InchesPerFoot;
    if (PipeFlow) v = v * PipeDiameter * PipeDiameter * Pi / 4;
    const LogChannel& ch = Log.Panes[1].Channels[1];
    return v * UnitFactor(ch.MeasureCode, ch.UnitCode);
  }

  std::uint32_t Record(std::int64_t a) const { return In.BigEndian(a, do3::RecordSize); }
  // Time-record stamps pass the interval, or -1 when the interval is not positive; power stamps
  // pass PowerStamp instead.
  double Stamp(std::int64_t a, bool timeStamp) const {
    const std::int32_t t = H.IntervalSeconds();
    return do3::StampSeconds(Record(a), H.Variant, H.YearBase,
                             timeStamp ? (t > 0 ? t : -1) : do3::PowerStamp);
  }

  void DataRecord();
  void PowerDown();
  void Decode();
};

void Session::DataRecord() {
  // DataSlots splits the record into three slots. Every slot is scaled, but n counts only the
  // slots that are not Unused.
  const auto slots_ = do3::DataSlots(Record(C.RecordAddress));
  int n = 0;
  for (int k = 1; k <= 3; ++k) {
    const do3::SampleSlot& slot = slots_[std::size_t(k - 1)];
    C.Value[std::size_t(k)] = Scale(do3::RangeValue(slot, H.Variant));
    if (!slot.Unused()) ++n;
  }
  C.RecordAddress += do3::RecordSize;
  // Pending power events are drawn before the samples. Each pane restarts from the saved count, so
  // every pane's boxes sit at the same indices, and the counter ends after the last pane's boxes.
  if (C.EventPending) {
    const std::int32_t saved = C.RunningPointCount;
    for (int p = 1; p <= Log.PaneCount(); ++p) {
      C.RunningPointCount = saved;
      // Panes past 6 reuse entry 6.
      const float a = C.Previous[std::size_t(std::min(p, 6))];
      const float b = C.Value[std::size_t(std::min(p, 6))];
      const float lo = std::min(a, b), hi = std::max(a, b);
      // The box spans both values plus a tenth of their difference and a 0.5 margin. Example: a =
      // 3 and b = 5 give d = 0.2, bottom 2.3 and top 5.7.
      const float d = (hi - lo) * 0.1f;
      for (const PowerEvent& e : C.Events)
        DrawPObox(Points(p), C.RunningPointCount, Day(e.Down), Day(e.Up), a, lo - d - 0.5f, hi + d + 0.5f, b);
    }
  }
  // Each used slot becomes one pane-1 point at SampleTime, and time then advances by Step. With n
  // = 2, the two points lie one Step apart.
  for (int c = 1; c <= n; ++c) {
    ++C.RunningPointCount;
    PutPoint(Points(1), C.RunningPointCount, {Day(C.SampleTime), C.Value[std::size_t(c)]});
    for (int k = 1; k <= std::min<int>(H.ChannelCount, 6); ++k) C.Previous[std::size_t(k)] = C.Value[std::size_t(c)];
    // Events are cleared only once a sample is written; with n = 0 they stay pending for the next
    // data record.
    C.EventPending = false;
    C.Events.clear();
    C.SampleTime += Step;
  }
}

void Session::PowerDown() {
  // The power-down record's stamp is the time power went off.
  C.SampleTime = Stamp(C.RecordAddress, false);
  C.RecordAddress += do3::RecordSize;
  // Several power-downs before a data record all add to the same pending list, and each becomes
  // its own box.
  if (!C.EventPending) {
    C.EventPending = true;
    C.Events.clear();
  }
  C.Events.push_back({C.SampleTime, 0});
  // The event keeps Up = 0, and only the power-down record has been consumed.
  if (!RecordArrived(C.RecordAddress)) return;  // the power-up never came over
  // Only a power-up record is consumed here; any other record is left for the next Decode call.
  if (!do3::StartsPowerUp(In.Byte(C.RecordAddress))) return;
  C.SampleTime = Stamp(C.RecordAddress, false);
  C.Events.back().Up = C.SampleTime;
  C.RecordAddress += do3::RecordSize;
}

// One record at RecordAddress.
void Session::Decode() {
  // A stamp that goes back in time: the samples after it replace later points.
  const LogPointArray& first = Points(1);
  // Steps back past pane-1 points later than the sample time. Example: points at days 10, 11 and
  // 12 with SampleTime on day 11 lower the count from 3 to 2, so the next sample overwrites index
  // 3. The Count() check keeps the index inside the list.
  while (C.RunningPointCount > 0 && C.RunningPointCount <= first.Count() &&
         first[C.RunningPointCount].Time > Day(C.SampleTime))
    --C.RunningPointCount;
  const std::uint8_t b0 = In.Byte(C.RecordAddress);
  switch (do3::KindOf(b0, H.Variant)) {
    case do3::RecordKind::Data: DataRecord(); break;
    case do3::RecordKind::End:
      C.RecordAddress += do3::RecordSize;
      // DataEnd becomes the end record's last byte, so the loop in Next stops at it.
      C.DataEnd = C.RecordAddress - 1;
      C.Ended = true;
      break;
    case do3::RecordKind::Time:
      C.SampleTime = Stamp(C.RecordAddress, true);
      C.RecordAddress += do3::RecordSize;
      break;
    case do3::RecordKind::PowerDown: PowerDown(); break;
    // A byte that starts no record is passed over one byte at a time.
    case do3::RecordKind::NoRecord: C.RecordAddress += 1; break;
  }
}

}  // namespace

// Lives across Next calls: the image, the info, the policy and its failure count, the address of
// the next header, and the flags that end decoding.
struct Do3ImageDecoder::State {
  BoundedReader image;
  Do3ImageInfo info;
  DecoderErrorPolicy policy;
  std::int64_t recordAddress = 0;
  bool finished = false;
  bool badMarker = false;
};

namespace {

// save snapshots the Cursor and each pane's point count; restore copies the Cursor back and
// resizes each pane, which drops points a failed Decode added. RunGuarded calls save before every
// try, so a retry starts from a fresh snapshot. With a null session (the header read) nothing is
// saved or restored.
template <class Op>
OpResult RunOp(Session* s, DecoderErrorPolicy& policy, std::vector<DecoderIssue>& issues, Op&& op) {
  auto save = [s] {
    Cursor saved;
    std::vector<std::int32_t> counts;
    if (s) {
      saved = s->C;
      for (int p = 1; p <= s->Log.PaneCount(); ++p) counts.push_back(s->Points(p).Count());
    }
    return [s, saved = std::move(saved), counts = std::move(counts)] {
      if (!s) return;
      s->C = saved;
      for (int p = 1; p <= s->Log.PaneCount(); ++p) s->Points(p).Resize(counts[std::size_t(p - 1)]);
    };
  };
  return RunGuarded(policy, issues, save, std::forward<Op>(op));
}

// The length of a record that could not be decoded, so decoding goes on after it.
std::int64_t SkipLength(const Session& s) {
  // After a failure the cursor is already restored to the failed record. A no-record byte is
  // skipped as one byte; anything else, including an unreadable byte, is skipped as a whole
  // record.
  const auto b0 = s.In.TryByte(s.C.RecordAddress);
  return b0 && do3::KindOf(*b0, s.H.Variant) == do3::RecordKind::NoRecord ? 1 : do3::RecordSize;
}

// Closing point (unless plain), point counts and subtitle; false without samples.
bool FinishLog(Session& s, bool closingPoint) {
  // Resizing to n drops points beyond the count, such as those left when time went back. The
  // closing point repeats the last point at n + 1 in every pane.
  const std::int32_t n = s.C.RunningPointCount;
  if (n <= 0) return false;
  for (int p = 1; p <= s.Log.PaneCount(); ++p) {
    LogPointArray& points = s.Points(p);
    points.Resize(closingPoint ? n + 1 : n);
    if (closingPoint) points[n + 1] = points[n];
  }
  const LogPointArray& first = s.Points(1);
  // The subtitle spans pane 1's first and last times; the closing point has the same time as the
  // last.
  s.Log.LogSubtitle = LogRangeSubtitle(first[1].Time, first[first.Count()].Time);
  return true;
}

}  // namespace

Do3ImageDecoder::Do3ImageDecoder(std::span<const std::uint8_t> image, const Do3ImageInfo& info)
    : state_(std::make_unique<State>()) {
  state_->image = BoundedReader(image);
  state_->info = info;
  // The first header is read at StartAddress.
  state_->recordAddress = info.StartAddress;
}

Do3ImageDecoder::~Do3ImageDecoder() = default;
bool Do3ImageDecoder::BadMarker() const noexcept { return state_->badMarker; }
// Failures since construction, across all sessions.
int Do3ImageDecoder::ErrorCount() const noexcept { return state_->policy.Count(); }

std::optional<Do3Session> Do3ImageDecoder::Next() {
  State& st = *state_;
  if (st.finished) return std::nullopt;
  Do3Session out;
  if (st.recordAddress >= st.info.ArrivedEnd) {  // nothing more arrived
    st.finished = true;
    return std::nullopt;
  }
  // The header: a session starts with its marker.
  std::optional<Session> s;
  // Runs without a session, so a fault has nothing to restore. A missing marker or too many
  // channels sets badMarker without raising a fault.
  const OpResult headerRead = RunOp(nullptr, st.policy, out.Issues, [&] {
    if (st.image.Byte(st.recordAddress) != do3::Marker) {
      st.badMarker = true;
      return;
    }
    const do3::SessionHeader h = do3::ReadHeader(st.image, st.recordAddress);
    // More channels than a log has panes: no session header of this family.
    if (h.ChannelCount > do3::MaxLogPanes) {
      st.badMarker = true;
      return;
    }
    s.emplace(Session{st.image, h, {}, {}, false, 0, 0, {}, st.info.ArrivedEnd});
  });
  // A header reaching past ArrivedEnd ends decoding without a session.
  if (headerRead == OpResult::Done && !st.badMarker &&
      st.recordAddress + s->H.ImageHeaderSize() > st.info.ArrivedEnd) {
    st.finished = true;  // the header did not arrive whole
    return std::nullopt;
  }
  if (headerRead != OpResult::Done || st.badMarker) {
    st.finished = true;
    // A failed header is still returned as a NoSamples session when it produced issues, so the
    // caller receives them.
    if (out.Issues.empty()) return std::nullopt;
    out.End = Do3SessionEnd::NoSamples;
    return out;
  }
  Session& ses = *s;
  const do3::SessionHeader& h = ses.H;
  ses.Model = out.Model = do3::ModelOf(h);
  // For these two models below firmware 13, the log's units come from the default site as TimeUnit
  // * 8 + LevelUnit; otherwise -1 is passed.
  const bool registryUnits = (ses.Model == QLatin1String("RUXK") || ses.Model == QLatin1String("LQXB")) && h.Firmware < 13;
  const DefaultSiteUnits& u = st.info.Units;
  ses.Log = do3::BuildLog(h, ses.Model, registryUnits ? u.TimeUnit * 8 + u.LevelUnit : -1);
  static const char* const kPipeModels[] = {"RUXK", "LQXB", "HZQB", "K-7922"};
  // Pipe flow needs firmware 13 or later, one of the listed models, and measure code 4 on pane 1.
  ses.PipeFlow = h.Firmware >= 13 && ses.Log.PaneCount() >= 1 && ses.Log.Panes[1].Channels[1].MeasureCode == 4 &&
                 std::any_of(std::begin(kPipeModels), std::end(kPipeModels),
                             [&](const char* m) { return ses.Model == QLatin1String(m); });
  if (ses.PipeFlow) ses.PipeDiameter = DecodeFloat24(h.PipeDiameter[0], h.PipeDiameter[1], h.PipeDiameter[2]);
  // Variants before EndRecordVariant get a YearBase of 0.
  if (h.Variant < do3::EndRecordVariant) ses.H.YearBase = 0;
  ses.Step = IntervalStepSeconds(h.IntervalSeconds());
  ses.C.RecordAddress = st.recordAddress + h.ImageHeaderSize();
  // The data end starts at the end of the logged memory; an end record lowers it.
  ses.C.DataEnd = st.info.EndAddress;

  OpResult end = OpResult::Done;
  bool cut = false;
  if (ses.Log.PaneCount() >= 1) {
    while (!ses.C.Ended && ses.C.RecordAddress < ses.C.DataEnd) {
      // A record that did not arrive cuts the session short.
      if (!ses.RecordArrived(ses.C.RecordAddress)) {
        cut = true;
        break;
      }
      const OpResult r = RunOp(&ses, st.policy, out.Issues, [&] { ses.Decode(); });
      // After a skip, decoding goes on past the failed record; Done and Skipped both keep the loop
      // going.
      if (r == OpResult::Skipped) ses.C.RecordAddress += SkipLength(ses);
      if (r == OpResult::Close || r == OpResult::ClosePlain || r == OpResult::Drop) {
        end = r;
        break;
      }
    }
  }
  // The next session's header is expected where this one stopped.
  st.recordAddress = ses.C.RecordAddress;
  out.RecordAddress = st.recordAddress;
  // A dropped session returns no log and ends decoding.
  if (end == OpResult::Drop) {
    out.End = Do3SessionEnd::Dropped;
    st.finished = true;
    return out;
  }
  const bool plain = end == OpResult::ClosePlain;
  const bool last = st.recordAddress >= st.info.EndAddress;
  if (FinishLog(ses, !plain)) {
    // The end is chosen in this order: Close, then ClosePlain, then cut, then Complete.
    out.End = end == OpResult::Close ? Do3SessionEnd::ClosedTooCorrupt
              : plain                ? Do3SessionEnd::ClosedPlain
              : cut                  ? Do3SessionEnd::CutShort
                                     : Do3SessionEnd::Complete;
    out.Log = std::move(ses.Log);
  } else {
    out.End = Do3SessionEnd::NoSamples;
    // The no-data notice is raised only for the memory's last session, and only when it was
    // neither closed plain nor cut.
    out.NoDataNotice = last && !plain && !cut;
  }
  // Otherwise the next call reads the header at the new address.
  if (last || cut) st.finished = true;
  return out;
}

QString Do3CorruptMessage() {
  return QStringLiteral("The retrieved data my be corrupted. Data cannot be decompiled");
}

QString Do3NoDataMessage() {
  return QStringLiteral(
      "No data has been logged yet in the current session. Please wait until at least three intervals have passed.");
}

}  // namespace zurozi
