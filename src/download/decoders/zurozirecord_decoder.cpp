#include "download/decoders/zurozirecord_decoder.h"

#include "core/errors.h"
#include "core/logparts.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/sessiontime.h"
#include "download/decoders/zurozirecord_work.h"
#include "graph/eventbox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {

// ---- LoggerRun ---------------------------------------------------------------

double LoggerRun::Day(double seconds) {
  constexpr double FirstDay = -657434.0, EndDay = 2958466.0;
  const double day = DayNumberOfSeconds(seconds);
  if (!(day >= FirstDay && day < EndDay)) throw DecodeFault{err::InvalidCall};
  return day;
}

// A point lies on the whole second (a measured interval need not be whole).
void LoggerRun::PutSample(int pane, float value) {
  if (C.CountedOverMissing) C.ShownOverMissing = true;
  if (C.RestsOnStopPlace) C.ShownOnStopPlace = true;
  PutPoint(Points(pane), C.RunningPointCount, {Day(std::round(C.SampleTime)), value});
}

void LoggerRun::NoteRange(int pane, float value) {
  const auto p = std::size_t(pane);
  if (value > C.Max[p]) C.Max[p] = value;
  if (!(value >= C.Min[p])) C.Min[p] = value;
}

void LoggerRun::NextInterval() {
  C.SampleTime += Base.StepSeconds == Base.IntervalSeconds ? IntervalStepSeconds(Base.IntervalSeconds)
                                                           : Base.StepSeconds;
}

void LoggerRun::AddBox(int code) {
  Boxes.resize(C.BoxCount);
  Boxes.push_back({C.RunningPointCount - EventBoxSamples + 1, code});
  C.BoxCount = Boxes.size();
}

namespace {

// The class a box with event code `code` reads as: the class whose two digits
// the code is, a power gap for any other code.
EventClass ClassOfCode(int code) {
  for (const EventClass c :
       {EventClass::Download, EventClass::NoSensorResponse, EventClass::LowBattery, EventClass::DeadBatteries})
    if (EventClassCode(c) == code) return c;
  return EventClass::PowerOut;
}

}  // namespace

float EventCodeTop(float top, int code) {
  QString t = EventValueText(top);
  if (t.size() > 1) t.chop(2);
  t += QString::number(code);
  bool ok = false;
  const float v = t.toFloat(&ok);
  if (!ok || !std::isfinite(v)) throw DecodeFault{err::Overflow};
  const EventClass c = ClassOfCode(code);
  return EventBoxClass(v) == c ? v : EventBoxTop(top, c);
}

// ---- The run -----------------------------------------------------------------

namespace {

enum class Phase : std::uint8_t { SetUp, Records, Finish, Done };
enum class Outcome : std::uint8_t { Done, Retry, Skipped, Close, ClosePlain, Drop };

constexpr float NoMax = -9.9999e16f;
constexpr float NoMin = 9.9999e16f;

}  // namespace

struct LoggerLogDecoder::State {
  State(LoggerRun run, std::unique_ptr<LoggerFamilyRules> rules, double nowSeconds)
      : Run(std::move(run)), Rules(std::move(rules)), NowSeconds(nowSeconds) {}

  LoggerRun Run;
  std::unique_ptr<LoggerFamilyRules> Rules;
  double NowSeconds = 0;
  DecoderErrorPolicy Policy;
  std::vector<DecoderIssue> All;
  std::size_t Reported = 0;
  Phase At = Phase::SetUp;
  bool BoxPass = true;
  LoggerLogEnd End = LoggerLogEnd::Complete;
  std::int64_t Bytes = 0;
  std::optional<DataLog> Result;
  // The points after which records were passed over (they did not come, or
  // their time cannot be told): the log's parts end there.
  std::vector<std::int32_t> Breaks;
  // Records that did not come have been passed over.
  bool PassedOver = false;

  // Runs op; a failure rolls the cursor and the points back and is counted.
  template <class Op>
  Outcome Guard(Op&& op) {
    const LoggerCursor saved = Run.C;
    std::vector<std::int32_t> counts;
    for (int p = 1; p <= Run.Log.PaneCount(); ++p) counts.push_back(Run.Points(p).Count());
    try {
      op();
      return Outcome::Done;
    } catch (const DecodeFault& fault) {
      Run.C = saved;
      for (int p = 1; p <= Run.Log.PaneCount(); ++p) Run.Points(p).Resize(counts[std::size_t(p - 1)]);
      const DecoderIssue issue = Policy.Take(fault.Number);
      All.push_back(issue);
      switch (issue.Action) {
        case ErrorAction::Retry: return Outcome::Retry;
        case ErrorAction::Skip: return Outcome::Skipped;
        case ErrorAction::CloseSession: return Outcome::Close;
        case ErrorAction::ClosePlain: return Outcome::ClosePlain;
        case ErrorAction::DropSession: return Outcome::Drop;
      }
      return Outcome::Skipped;
    }
  }

  // Retry and skip need nothing more; the closing outcomes end the records.
  bool Closing(Outcome o) {
    switch (o) {
      case Outcome::Close: At = Phase::Finish; End = LoggerLogEnd::ClosedTooCorrupt; return true;
      case Outcome::ClosePlain:
        At = Phase::Finish;
        End = LoggerLogEnd::ClosedPlain;
        BoxPass = Rules->BoxPassWhenPlain();
        return true;
      case Outcome::Drop: At = Phase::Done; End = LoggerLogEnd::Dropped; Result.reset(); return true;
      default: return false;
    }
  }

  // Whether the record at the read address arrived, and for a marker that
  // draws its gap the record after it too (it gives the readings after the gap).
  bool RecordArrived() const {
    const std::int64_t a = Run.C.ReadAddress;
    auto arrived = [&](std::int64_t at) { return at + zrec::RecordSize <= Run.Image.ArrivedEnd; };
    if (!arrived(a)) return false;
    const auto b0 = Run.Memory.TryByte(a);
    const bool drawnMarker = b0 && (*b0 & zrec::MarkerBit) && a < Run.C.DataEnd - zrec::RecordSize;
    return !drawnMarker || arrived(a + zrec::RecordSize);
  }

  // Whether a record is decoded next at the read address. The records that
  // did not come are passed over first (PassOverMissing); false when none
  // that came is left.
  bool Timeable() {
    if (RecordArrived()) return true;
    End = LoggerLogEnd::CutShort;
    PassOverMissing();
    return Run.C.ReadAddress <= Run.C.DataEnd;
  }

  // The records that did not come are passed over as the whole memory would
  // date them: each as one ordinary record of its slot, a battery mark among
  // them moving the clock on to its time where it lies later (a pause), a
  // marker that came (but not the record after it) for the intervals it
  // stands for. Decoding goes on at the next record that came, in this pass
  // or the next; where none is left, the clock has passed over the last slot.
  void PassOverMissing() {
    LoggerCursor& c = Run.C;
    for (;;) {
      if (c.ReadAddress > c.DataEnd) {
        if (!NextPass()) return;
        continue;
      }
      if (RecordArrived()) return;
      // A log that has not wrapped ends before its end address: a slot
      // there holds no record the logger took.
      if (!Run.Base.Wrapped && c.ReadAddress >= Run.Image.EndAddress) {
        c.ReadAddress = c.DataEnd + zrec::RecordSize;
        continue;
      }
      PassOverRecord();
      Bytes += zrec::RecordSize;
    }
  }

  // The clock counts each record that did not come as one record: a stop in
  // logging among them would put the readings after it later than it does.
  void PassOverRecord() {
    LoggerCursor& c = Run.C;
    PassedOver = true;
    c.CountedOverMissing = true;
    if (c.ReadAddress == c.BatteryMarkAddress) {
      c.SampleTime += MarkGap();  // the record at the mark follows
      return;
    }
    const std::int64_t a = c.ReadAddress;
    if (a + zrec::RecordSize <= Run.Image.ArrivedEnd) {
      const LoggerRecord r = ReadLoggerRecord(Run.Memory, a);
      if (r.IsMarker()) return PassOverMarker(r);
    }
    Rules->PassOver(Run);
  }

  // A marker that draws no gap (its next record did not come, or it lies in
  // one of the last two records of a pass): the clock passes over the stop
  // it stands for all the same, as the logger's own count holds it.
  void PassOverMarker(const LoggerRecord& marker) {
    LoggerCursor& c = Run.C;
    c.ReadAddress += zrec::RecordSize;
    Rules->MarkerCounted(Run, marker);
    c.SampleTime += double(marker.MarkerIntervals()) * Run.Base.StepSeconds;
  }

  // The newer part of a wrapped memory follows its older part. Where records
  // of the older part did not come, the clock has counted each as one record;
  // the count back from the download over the newer part tells more where it
  // lies later (a stop in logging among the older records, or before the
  // oldest, or a logger's clock that lags), and the later of the two is
  // taken. A newer part that came whole is so dated within an interval of the
  // time the logger took each record, whatever did not come before it. One
  // cut short is counted back over its records that did not come too: a stop
  // among those (which nothing read here tells from one among the older
  // records, the many) puts its readings late by the stop. A ring counted
  // back from the download has that count as its clock already.
  bool NextPass() {
    LoggerCursor& c = Run.C;
    if (!c.WrappedPart) return false;
    const LoggerPass& next = *Run.Base.SecondPass;
    c.ReadAddress = next.First;
    c.DataEnd = next.Last;
    c.WrappedPart = false;
    if (!PassedOver) return true;
    std::optional<LoggerCountedTime> back;
    try {
      back = LoggerNewerPartBack(Run.Image, Run.Memory, Run.Base);
    } catch (const DecodeFault&) {
      return true;
    }
    if (!back) return true;
    if (!Run.Base.CountedBack && back->Seconds > c.SampleTime) c.SampleTime = back->Seconds;
    if (back->Whole) c.CountedOverMissing = c.RestsOnStopPlace = false;
    return true;
  }

  // The gap at the battery mark, which is then cleared: its time is counted
  // back from the download, the newest record one interval before it, so it
  // lies up to an interval before the time the logger took the record at the
  // mark. A mark timed after the running clock is a pause in logging, and the
  // clock moves on to it; one timed before that clock is no pause: the gap
  // has no length and the clock runs on, so the records before and after the
  // mark keep the timing of the start.
  double MarkGap() {
    LoggerCursor& c = Run.C;
    const double duration = std::max(0.0, c.BatteryMarkSeconds - c.SampleTime);
    c.BatteryMarkAddress = zrec::NoBatteryMark;
    if (duration > 0) c.CountedOverMissing = c.BatteryMarkAtMost;
    return duration;
  }

  bool SetUp();
  void HandleRecord();
  void BatteryGap();
  bool Records();
  void DateBeforeTheDownload();
  double NewestPointDay();
  void Finish();
};

bool LoggerLogDecoder::State::SetUp() {
  LoggerRun& r = Run;
  LoggerCursor& c = r.C;
  const MemoryImage& im = r.Image;
  c = LoggerCursor{};
  r.Boxes.clear();
  r.Log = DataLog{};
  r.Base = LoggerPasses(im, Rules->Family(), NowSeconds);
  c.ReadAddress = r.Base.FirstPass.First;
  c.DataEnd = r.Base.FirstPass.Last;
  c.WrappedPart = r.Base.SecondPass.has_value();
  // Each part of the set-up that fails is passed over: the start time stays
  // the header's, a battery mark is left out, the clock goes uncorrected.
  // A battery mark's time that counts back over records that did not come
  // counts them as their write position places them (LoggerCountBack).
  PassedOver = false;
  std::vector<Outcome> parts;
  parts.push_back(Guard([&] { c.SampleTime = LoggerHeaderStartSeconds(im.LogHeader) + zrec::FirstRecordDelaySeconds; }));
  if (r.Base.Wrapped || r.Base.FirstPass.First > im.StartAddress)  // a ring, or first records left out
    parts.push_back(Guard([&] { c.SampleTime = LoggerFirstRecordSeconds(im, r.Memory, r.Base, Rules->Family()); }));
  // Counted back over records that did not come, any of which may have been
  // a marker, the first record lies at that time or before.
  if (r.Base.CountedBack && !LoggerDecodedArrived(im, r.Base)) c.CountedOverMissing = true;
  if (LoggerBatteryMarkAddress(im.LogHeader) != zrec::NoBatteryMark) {
    parts.push_back(Guard([&] {
      const LoggerBatteryMark m = LoggerBatteryMarkTime(im, r.Memory, r.Base);
      c.BatteryMarkAddress = m.Address;
      c.BatteryMarkSeconds = m.Seconds;
      c.BatteryMarkAtMost = m.AtMost;
    }));
  } else {
    parts.push_back(Guard([&] { Rules->SetUpClock(r); }));
  }
  for (const Outcome o : parts) {
    if (o == Outcome::Retry) return false;  // the whole set-up again at the next step
    if (Closing(o)) return true;
  }
  Rules->BuildTree(r);
  r.Log.SensorSerial = im.SensorSerial;
  for (int p = 1; p <= 3; ++p) {
    c.Readings[std::size_t(p)] = 0;
    c.Max[std::size_t(p)] = NoMax;
    c.Min[std::size_t(p)] = NoMin;
  }
  At = Phase::Records;
  return true;
}

// The low-battery box of a mark that came, drawn once; the record at the
// mark follows.
void LoggerLogDecoder::State::BatteryGap() { Rules->Gap(Run, zrec::LowBatteryCode, MarkGap(), true); }

void LoggerLogDecoder::State::HandleRecord() {
  LoggerCursor& c = Run.C;
  c.Previous = c.Readings;
  const LoggerRecord record = ReadLoggerRecord(Run.Memory, c.ReadAddress);
  // A marker in one of the last two records of a pass is not drawn.
  if (record.IsMarker() && c.ReadAddress >= c.DataEnd - zrec::RecordSize) return PassOverMarker(record);
  if (c.ReadAddress == c.BatteryMarkAddress) return BatteryGap();
  if (record.IsMarker()) {
    Rules->MarkerCounted(Run, record);
    const double duration = double(record.MarkerIntervals()) * Run.Base.StepSeconds;
    c.ReadAddress += zrec::RecordSize;
    return Rules->Gap(Run, record.EventCode(), duration, false);
  }
  Rules->Sample(Run, record);
}

// One step of records; false when the step ended at a first failure.
bool LoggerLogDecoder::State::Records() {
  LoggerCursor& c = Run.C;
  if (c.ReadAddress > c.DataEnd) {
    if (!NextPass()) At = Phase::Finish;
    return true;
  }
  for (int n = 0; n < RecordsPerStep && c.ReadAddress <= c.DataEnd; ++n) {
    const std::int64_t at = c.ReadAddress;
    if (!Timeable()) {
      At = Phase::Finish;
      End = LoggerLogEnd::CutShort;
      return true;
    }
    const std::int32_t before = c.RunningPointCount;
    if (c.ReadAddress != at && before > 0 && (Breaks.empty() || Breaks.back() != before)) Breaks.push_back(before);
    const Outcome o = Guard([&] { HandleRecord(); });
    if (o == Outcome::Retry) return false;
    Bytes += zrec::RecordSize;
    if (o == Outcome::Skipped) c.ReadAddress += zrec::RecordSize;
    if (Closing(o)) return true;
  }
  return true;
}

// No point is dated after the download: the logger took every record before
// its header arrived. A log counted back from the download ends one interval
// before it, whatever samples the clock correction dropped or repeated. A
// log dated by the logger's own clock lies after the download only by as
// much as that clock is ahead of the computer's; it keeps its spacing and
// is moved back by that much, in whole seconds, so that its newest point
// lies at the download or just before it. A log that ends before the
// download is not moved; nor is one whose image has no download time.
void LoggerLogDecoder::State::DateBeforeTheDownload() {
  const LoggerCursor& c = Run.C;
  const std::int32_t n = c.RunningPointCount;
  double shift = 0;  // seconds
  // A log cut short has its clock passed over the records that did not
  // come, to the newest slot: it is dated as the whole memory would be.
  if (c.NewestAtDownload && (End == LoggerLogEnd::Complete || End == LoggerLogEnd::CutShort)) shift = Run.Base.CountBackFromSeconds - c.SampleTime;
  if (Run.Image.DownloadTime != 0) {
    double newestSeconds = std::round(NewestPointDay() * SecondsPerDay * 1000.0) / 1000.0;
    // Cut short, the newest record did not come: the clock has passed over
    // its slot, and it lies one interval before that clock.
    if (End == LoggerLogEnd::CutShort) newestSeconds = std::max(newestSeconds, c.SampleTime - Run.Base.StepSeconds);
    newestSeconds += shift;
    const double ahead = newestSeconds - Run.Base.HeaderArrivedSeconds;
    if (ahead > 0) shift -= std::ceil(ahead);
  }
  shift = std::round(shift);
  if (shift == 0) return;
  const LogPointArray& first = Run.Points(1);
  double oldest = std::numeric_limits<double>::infinity();
  for (std::int32_t i = 1; i <= n; ++i) oldest = std::min(oldest, first[i].Time);
  try {  // a shift that would leave the dates leaves the log as it is
    Run.Day(oldest * SecondsPerDay + shift);
    Run.Day(NewestPointDay() * SecondsPerDay + shift);
  } catch (const DecodeFault&) {
    return;
  }
  for (int p = 1; p <= Run.Log.PaneCount(); ++p) {
    LogPointArray& points = Run.Points(p);
    for (std::int32_t i = 1; i <= n; ++i) points[i].Time = DayNumberOfSeconds(points[i].Time * SecondsPerDay + shift);
  }
}

double LoggerLogDecoder::State::NewestPointDay() {
  const LogPointArray& points = Run.Points(1);
  double newest = -std::numeric_limits<double>::infinity();
  for (std::int32_t i = 1; i <= Run.C.RunningPointCount; ++i) newest = std::max(newest, points[i].Time);
  return newest;
}

void LoggerLogDecoder::State::Finish() {
  At = Phase::Done;
  if (BoxPass) {
    const Outcome o = Guard([&] { Rules->BoxPass(Run); });
    if (o == Outcome::Drop) {
      End = LoggerLogEnd::Dropped;
      return;
    }
  }
  const std::int32_t n = Run.C.RunningPointCount;
  if (n <= 0 || Run.Log.PaneCount() < 1) {
    if (End == LoggerLogEnd::Complete) End = LoggerLogEnd::NoSamples;
    return;
  }
  for (int p = 1; p <= Run.Log.PaneCount(); ++p) Run.Points(p).Resize(n);
  DateBeforeTheDownload();
  const LogPointArray& first = Run.Points(1);
  Run.Log.LogSubtitle = LogRangeSubtitle(first[1].Time, first[n].Time);
  Run.Log.PartEnds = PartEndsAfter(first, n, Breaks);
  Result = std::move(Run.Log);
}

LoggerLogDecoder::LoggerLogDecoder(const MemoryImage& image, const SensorSite& site, double nowDay,
                                   std::unique_ptr<LoggerFamilyRules> rules)
    : state_(std::make_unique<State>(LoggerRun{image, BoundedReader(image.LogMemory), site, {}, {}, {}, {}},
                                     std::move(rules), nowDay * SecondsPerDay)) {}

LoggerLogDecoder::~LoggerLogDecoder() = default;

bool LoggerLogDecoder::Step() {
  State& s = *state_;
  switch (s.At) {
    case Phase::SetUp: s.SetUp(); break;
    case Phase::Records: s.Records(); break;
    case Phase::Finish: s.Finish(); break;
    case Phase::Done: break;
  }
  return s.At == Phase::Done;
}

bool LoggerLogDecoder::Finished() const noexcept { return state_->At == Phase::Done; }

std::vector<DecoderIssue> LoggerLogDecoder::TakeIssues() {
  State& s = *state_;
  std::vector<DecoderIssue> out(s.All.begin() + std::ptrdiff_t(s.Reported), s.All.end());
  s.Reported = s.All.size();
  return out;
}

std::int64_t LoggerLogDecoder::BytesDecoded() const noexcept { return state_->Bytes; }

LoggerDecodeResult LoggerLogDecoder::TakeResult() {
  State& s = *state_;
  LoggerDecodeResult r;
  r.Log = std::move(s.Result);
  s.Result.reset();
  r.End = s.End;
  // With the logger's own interval count, the only readings that records
  // which did not come may move are those dated by where a stop it shows was
  // put; without it, every reading counted over them.
  const LoggerTimeBase& base = s.Run.Base;
  const LoggerCursor& c = s.Run.C;
  if (!base.HiddenIntervals) {
    r.TimesCountedOverMissing = r.Log.has_value() && c.ShownOverMissing;
  } else if (r.Log && *base.HiddenIntervals > 0 && c.ShownOnStopPlace) {
    LoggerStopGuess g;
    g.Seconds = *base.HiddenIntervals * base.StepSeconds;
    // Cut in the older part, the newer part came whole and lies where it
    // was taken: the readings so dated are the older ones that came.
    g.OlderReadings = base.SecondPass.has_value() && s.Run.Image.ArrivedEnd > base.FirstPass.First;
    // The older readings were moved on by a stop put before them: had it
    // come after them, they are shown late; had a stop put after them come
    // before, early. The newer ones are counted back over the newest records
    // that did not come: a stop among those leaves them shown late.
    g.ShownLate = !g.OlderReadings || base.HiddenBeforeFirst;
    r.StopGuess = g;
  }
  if (!r.Log && s.End == LoggerLogEnd::Complete) r.End = LoggerLogEnd::NoSamples;
  r.Issues = s.All;
  r.ErrorCount = s.Policy.Count();
  if (!s.All.empty()) r.DownloadError = DecompilingErrorText(s.All.back().Number);
  return r;
}

LoggerDecodeResult RunLoggerDecoder(LoggerLogDecoder& decoder) {
  while (!decoder.Step()) {
  }
  return decoder.TakeResult();
}

}  // namespace zurozi
