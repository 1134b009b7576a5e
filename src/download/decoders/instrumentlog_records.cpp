/*
 * Turns log-file records into a DataLog. Begin must come first: it resets the sample time, point
 * counter, values and pending events, which all records then share. Run calls Record until the
 * step's byte budget is used, catches DecodeFault and asks ErrorRule what to do. Record dispatches
 * on the tag byte to TimeRecord or DataRecord. Time records move the sample time or queue power
 * events, which the next DataRecord draws as boxes before its points. End closes the log.
 */
#include "core/datarout.h"
#include "core/units.h"
#include "download/decoders/do3format.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/instrumentlog_work.h"
#include "download/decoders/sessiontime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zurozi::logfile {

// The order of the checks matters. Example: the first failure gives a Retry notice and ends the
// step; a count above DropAbove drops, even though it is also above ClosePlainAbove; only the
// count exactly at AskAt asks. Every issue is recorded.
ErrorRule::Then ErrorRule::Take(int number, std::vector<DecoderIssue>& issues) {
  ++count_;
  DecoderIssue issue{number, count_, DecoderNotice::None, ErrorAction::Skip};
  Then then = Then::Go;
  if (count_ == 1) {
    issue.Notice = DecoderNotice::FirstError;
    issue.Action = ErrorAction::Retry;
    then = Then::EndStep;
  } else if (count_ > DropAbove) {
    issue.Action = ErrorAction::DropSession;
    then = Then::Drop;
  } else if (count_ > ClosePlainAbove) {
    issue.Action = ErrorAction::ClosePlain;
    then = Then::ClosePlain;
  } else if (count_ == AskAt) {
    then = Then::Ask;
  }
  issues.push_back(issue);
  return then;
}

// Letters are added only when at least two panes measure velocity. Pane 1 is never lettered, and
// from pane 2 on the letter follows the pane index: velocity panes 2 and 4 get "A " and "C ".
void AddVelocityLetters(DataLog& log) {
  constexpr int Velocity = 5;
  const int panes = log.PaneCount();
  int velocityPanes = 0;
  for (int p = 1; p <= panes; ++p)
    if (log.Panes[std::int16_t(p)].Channels[1].MeasureCode == Velocity) ++velocityPanes;
  if (velocityPanes < 2) return;
  for (int j = panes; j >= 2; --j) {
    LogChannel& ch = log.Panes[std::int16_t(j)].Channels[1];
    if (ch.MeasureCode == Velocity) ch.Title = QChar(char16_t(u'A' + j - 2)) + QStringLiteral(" ") + ch.Title;
  }
}

Records::Records(const BoundedReader& in, const RecordFormat& format, const LogFileClock& clock,
                 LogFileCheckCounts& counts, ErrorRule& rule)
    : in_(in), format_(format), clock_(clock), counts_(counts), rule_(rule) {}

void Records::Begin(LogSetup setup) {
  setup_ = std::move(setup);
  active_ = true;
  // Samples before the first time record are dated from the clock's now.
  sampleTime_ = lastStampTime_ = clock_.NowSeconds;
  step_ = IntervalStepSeconds(setup_.IntervalSeconds);
  runningPointCount_ = 0;
  value_.fill(0);
  previous_.fill(0);
  events_.clear();
  eventPending_ = false;
}

Records::Stop Records::Run(std::int64_t& pos, LogFileStep& out) {
  // Only data-record bytes count against the budget, so time records never end a step.
  const std::int64_t budget = StepBytesPerChannel * setup_.Channels;
  while (out.DataBytes < budget) {
    try {
      const Outcome o = Record(pos, out);
      if (o == Outcome::EndOfData) return Stop::EndOfData;
      if (o == Outcome::SessionEnd) return Stop::SessionEnd;
    } catch (const DecodeFault& fault) {
      // Go resumes after the bad byte, because Record has already moved pos past the tag.
      switch (rule_.Take(fault.Number, out.Issues)) {
        case ErrorRule::Then::Go: break;
        case ErrorRule::Then::EndStep: return Stop::EndStep;
        case ErrorRule::Then::Ask: return Stop::Ask;
        case ErrorRule::Then::ClosePlain: return Stop::ClosePlain;
        case ErrorRule::Then::Drop: return Stop::Drop;
      }
    }
  }
  return Stop::Budget;
}

// One record from pos. A record cut off by the end of the file is not
// decoded: the end of the file ends the data.
Records::Outcome Records::Record(std::int64_t& pos, LogFileStep& out) {
  // Saved at every record, including time records, so a data record's previous_ holds the values
  // before it.
  previous_ = value_;
  if (!in_.Holds(pos)) return Outcome::EndOfData;
  const std::uint8_t t = in_.Byte(pos++);
  if (t == format_.TimeTag) return TimeRecord(pos);
  if (t == format_.DataTag) return DataRecord(pos, out);
  if (format_.HasSessionEnd && t == format_.SessionEndTag) {
    if (!in_.Holds(pos)) return Outcome::EndOfData;
    // A single end tag is ignored; the following byte is left to start the next record.
    if (in_.Byte(pos) != format_.SessionEndTag) return Outcome::Time;  // the byte starts the next record
    ++pos;
    return Outcome::SessionEnd;
  }
  throw DecodeFault{err::InvalidFileFormat};
}

// Six time bytes from pos, checked and repaired against the last good time:
// a stamp is rounded to the interval, a power stamp is not.
double Records::StampTime(std::int64_t& pos, bool stamp) {
  TimeBytes tb{};
  // The bytes are indexed 1..6; bytes 4 to 6 form the seconds of the day.
  for (std::size_t k = 1; k <= 6; ++k) tb[k] = in_.Byte(pos++);
  ValidateTimeBytes(tb, lastStampTime_, clock_.CurrentYear, counts_);
  std::int64_t s = (std::int64_t(tb[4]) * 60 + tb[5]) * 60 + tb[6];
  if (stamp) {
    const std::int32_t t = setup_.IntervalSeconds;
    // A non-positive interval raises a fault instead of dividing.
    if (t <= 0) throw DecodeFault{err::DivisionByZero};
    const double q = double(s) / t;
    // Example: with t = 900 and s = 37500, q is about 41.67. Flooring gives 36900, and rounding to
    // nearest gives 37800.
    s = std::int64_t(std::floor(format_.RoundToNearest ? q + 0.5 : q)) * t;
  }
  return CalendarSeconds(do3::FullYear(tb[1]), tb[2], tb[3], s);
}

Records::Outcome Records::TimeRecord(std::int64_t& pos) {
  constexpr int TimeBytesCount = 6;
  if (!in_.Holds(pos)) return Outcome::EndOfData;
  const std::uint8_t kind = in_.Byte(pos++);
  // Validation compares against the sample time before this record.
  lastStampTime_ = sampleTime_;
  const bool powerDown = kind == format_.PowerDownKinds[0] || kind == format_.PowerDownKinds[1];
  // A record of any other kind consumes only its tag and kind bytes.
  if (kind != format_.StampKind && !powerDown) return Outcome::Time;
  // Time bytes cut off by the end of the file end the data.
  if (!in_.Holds(pos, TimeBytesCount)) return Outcome::EndOfData;
  if (!powerDown) {
    sampleTime_ = StampTime(pos, true);
    return Outcome::Time;
  }
  const double down = StampTime(pos, false);
  sampleTime_ = down;
  if (!eventPending_) {
    eventPending_ = true;
    events_.clear();
  }
  events_.push_back({down, 0});
  // Normally a second time record follows with the time power came back;
  // any other byte starts the next record and the event has no power-up time.
  if (!in_.Holds(pos) || in_.Byte(pos) != format_.TimeTag) return Outcome::Time;
  if (!in_.Holds(pos, 2 + TimeBytesCount)) return Outcome::EndOfData;
  pos += 2;  // the tag and a kind byte that is not looked at
  const double up = StampTime(pos, false);
  sampleTime_ = up;
  events_.back().Up = up;
  return Outcome::Time;
}

Records::Outcome Records::DataRecord(std::int64_t& pos, LogFileStep& out) {
  const int n = setup_.Channels;
  const int w = format_.SampleBytes;
  if (!in_.Holds(pos, std::int64_t(n) * w)) {
    // A truncated data record moves pos to the end of the file, so no record is read after it.
    pos = std::int64_t(in_.Size());
    return Outcome::EndOfData;
  }
  // The error rule is reset as soon as a whole data record is present, before its values are
  // checked.
  rule_.GoodRecord();
  bool valid = true;
  for (int j = 1; j <= n; ++j, pos += w) {
    std::uint8_t b[4] = {};
    for (int k = 0; k < w; ++k) b[k] = in_.Byte(pos + k);
    // A NoSampleByte in the third byte marks a missing sample and invalidates the whole record.
    if (b[2] == NoSampleByte) {
      valid = false;
      continue;
    }
    const float v = w == 3 ? DecodeFloat24(b[0], b[1], b[2]) : DecodeFloat32(b[0], b[1], b[2], b[3]);
    const LogChannel& ch = Channel(j);
    value_[std::size_t(j)] = v;
    const bool plausible = ValidateSample(v, ch.MeasureCode, counts_);
    valid = valid && plausible;
    if (!valid) continue;
    // A Delta Temp channel in unit 1 (degrees F) is converted from degrees C.
    value_[std::size_t(j)] = ch.MeasureCode == 10 && ch.UnitCode == 1 ? v / 5 * 9 + 32
                                                                      : v * UnitFactor(ch.MeasureCode, ch.UnitCode);
  }
  if (!valid) value_ = previous_;  // the whole record repeats the previous values

  if (eventPending_) {
    // Same layout as in do3image.cpp: every channel's boxes start at the same index, with margins
    // of a tenth of the span plus 0.5.
    const std::int32_t start = runningPointCount_;
    for (int p = 1; p <= n; ++p) {
      runningPointCount_ = start;
      const float a = previous_[std::size_t(p)];
      const float b = value_[std::size_t(p)];
      const float lo = std::min(a, b), hi = std::max(a, b);
      const float d = (hi - lo) * 0.1f;
      for (const PowerEvent& e : events_)
        DrawPObox(Points(p), runningPointCount_, DayNumberOfSeconds(e.Down), DayNumberOfSeconds(e.Up), a,
                  lo - d - 0.5f, hi + d + 0.5f, b);
    }
  }
  // All channels share one point index per record.
  ++runningPointCount_;
  for (int p = 1; p <= n; ++p)
    PutPoint(Points(p), runningPointCount_, {DayNumberOfSeconds(sampleTime_), value_[std::size_t(p)]});
  eventPending_ = false;
  events_.clear();
  // The tag byte counts toward DataBytes as well as the samples.
  out.DataBytes += 1 + std::int64_t(n) * w;
  sampleTime_ += step_;
  return Outcome::Data;
}

void Records::End(LogFileStep& out, bool closingPoint) {
  active_ = false;
  const std::int32_t n = runningPointCount_;
  // Without a single point the log is not handed out; only the notice is raised.
  if (n <= 0) {
    out.NoDataNotice = true;
    return;
  }
  for (int p = 1; p <= setup_.Channels; ++p) {
    LogPointArray& points = Points(p);
    // The closing point repeats the last point at n + 1 for each channel.
    points.Resize(closingPoint ? n + 1 : n);
    if (closingPoint) points[n + 1] = points[n];
  }
  const LogPointArray& first = Points(1);
  setup_.Log.LogSubtitle = LogRangeSubtitle(first[1].Time, first[first.Count()].Time);
  out.Log = std::move(setup_.Log);
  out.Model = setup_.Model;
}

}  // namespace zurozi::logfile
