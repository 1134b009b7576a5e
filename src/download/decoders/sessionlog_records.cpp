// Sample words, extreme records and the power-off boxes before them.
#include "core/logparts.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/sessionlog_work.h"

#include <cmath>

namespace zurozi::sessionlog {
namespace sl = sessionlayout;

namespace {
double Day(double seconds) { return DayNumberOfSeconds(seconds); }

// Box top of a power-off box: a whole number, so the box reads as a power gap.
float PowerOffTop(const Session& s) { return float(std::floor(double(s.C.Header.Span) / 6.0 + 0.5)); }

// Steps two bytes past the word it reads, jumping over the empty area. For example, a read at
// 61424 leaves the address at 65536, and a read at 61422 leaves it at 61424.
std::int32_t ReadWord(Session& s) {
  const std::int32_t w = s.Word(s.C.ReadAddress);
  s.C.ReadAddress = sl::NextReadAddress(s.C.ReadAddress);
  return w;
}

// Every record, whether decoded or skipped, moves the clock one interval step plus the per-sample
// drift correction.
void AdvanceClock(Clock& c) { c.SampleTime += c.Step + c.DriftPerSample; }

// An extreme's time, fitted into the record's interval.
double FitExtremeTime(const Clock& c, double t) {
  // An extreme later than the record's time belongs to the previous day; the result is then
  // clamped into (SampleTime - IntervalSeconds, SampleTime]. For example, with SampleTime at
  // D+3600, a 900 s interval and an extreme at D+3700, the extreme goes to D-82700 and is clamped
  // to D+2700.
  if (t > c.SampleTime) t -= SecondsPerDay;
  const double intervalStart = c.SampleTime - c.IntervalSeconds;
  if (t < intervalStart) return intervalStart;
  return t > c.SampleTime ? c.SampleTime : t;
}

// One extreme series of a record with power-off pairs before it: the point
// comes before the boxes when the extreme came before the outage.
void ExtremeWithBoxes(Session& s, int series, double time, float& current, float& previous,
                      std::int64_t nextWordOffset, std::int32_t saved) {
  // Each extreme series restarts from the point count saved before the record, so all three series
  // begin at the same index.
  Clock& c = s.C;
  LogPointArray& points = s.Series(series).PointList;
  c.RunningPointCount = saved;
  const float top = PowerOffTop(s);
  auto boxes = [&] {
    for (const PowerOffPair& pair : c.PowerOffPairs) {
      DrawPObox(points, c.RunningPointCount, Day(pair.Down), Day(pair.Up), previous, 0, top, current);
      previous = current;
    }
  };
  // When the first outage began at or after the extreme, the point goes first. The boxes then end
  // at the next record's maximum or minimum (read address + 2 or + 4), provided that word arrived
  // below the data end; otherwise they end at this record's value.
  if (c.PowerOffPairs.front().Down >= time) {
    PutPoint(points, ++c.RunningPointCount, {Day(time), current});
    previous = current;
    const std::int64_t next = c.ReadAddress + nextWordOffset;
    if (next < c.DataEnd && WordArrived(s, next)) current = s.Scaled(s.Word(next));
    boxes();
  } else {
    boxes();
    PutPoint(points, ++c.RunningPointCount, {Day(time), current});
  }
}

void ExtremeRecordAfterPowerOff(Session& s) {
  Clock& c = s.C;
  const std::int32_t saved = c.RunningPointCount;
  // With no earlier point, or with the previous record lost, there is no earlier level, so the
  // boxes start from this record's values.
  if (saved == 0 || c.PreviousLost) {
    c.PreviousAverage = c.CurrentAverage;
    c.PreviousMaximum = c.CurrentMaximum;
    c.PreviousMinimum = c.CurrentMinimum;
  }
  const double firstDown = c.PowerOffPairs.front().Down;
  const double lastUp = c.PowerOffPairs.back().Up;
  // An extreme that falls between the first power-down and the last power-up is moved to the
  // power-up, so no extreme lies inside the outages.
  if (c.MaximumTime > firstDown && c.MaximumTime < lastUp) c.MaximumTime = lastUp;
  if (c.MinimumTime > firstDown && c.MinimumTime < lastUp) c.MinimumTime = lastUp;

  ExtremeWithBoxes(s, 3, c.MaximumTime, c.CurrentMaximum, c.PreviousMaximum, 2, saved);

  // The average series draws every box first and then its point at the record's own time.
  c.RunningPointCount = saved;
  LogPointArray& averages = s.Series(2).PointList;
  const float top = PowerOffTop(s);
  for (const PowerOffPair& pair : c.PowerOffPairs) {
    DrawPObox(averages, c.RunningPointCount, Day(pair.Down), Day(pair.Up), c.PreviousAverage, 0, top,
              c.CurrentAverage);
    c.PreviousAverage = c.CurrentAverage;
  }
  PutPoint(averages, ++c.RunningPointCount, {Day(c.SampleTime), c.CurrentAverage});

  ExtremeWithBoxes(s, 1, c.MinimumTime, c.CurrentMinimum, c.PreviousMinimum, 4, saved);
  c.PowerOffPending = false;
}
}  // namespace

// Checks every word of one record (1 for a sample, 5 for an extreme record) against the arrived
// area, with the same gap jump that the reads use.
bool RecordArrived(const Session& s) {
  std::int64_t a = s.C.ReadAddress;
  for (int w = 0; w < sl::RecordFor(s.C.Header.IntervalCode).Words; ++w) {
    if (!WordArrived(s, a)) return false;
    a = sl::NextReadAddress(a);
  }
  return true;
}

void DecodeSample(Session& s) {
  Clock& c = s.C;
  const std::int32_t w = ReadWord(s);
  c.CurrentAverage = s.Scaled(w);
  // The sample that reaches the data end may be incomplete: it sets no maximum.
  if (c.CurrentAverage > c.RunningMax && c.ReadAddress < c.DataEnd) c.RunningMax = c.CurrentAverage;
  LogPointArray& points = s.Series(1).PointList;
  if (c.PowerOffPending) {
    if (c.RunningPointCount == 0 || c.PreviousLost) c.PreviousAverage = c.CurrentAverage;
    const float top = PowerOffTop(s);
    for (const PowerOffPair& pair : c.PowerOffPairs) {
      DrawPObox(points, c.RunningPointCount, Day(pair.Down), Day(pair.Up), c.PreviousAverage, 0, top,
                c.CurrentAverage);
      c.PreviousAverage = c.CurrentAverage;
    }
    c.PowerOffPending = false;
  }
  ++c.RunningPointCount;
  AdvanceClock(c);
  // No sample is dated exactly midnight: it moves on by a second, and the
  // clock keeps that second until the next stamp.
  const double timeOfDay = c.SampleTime - DateOfSeconds(c.SampleTime);
  // Rounding catches times near midnight: a time of day of 86399.6 s rounds to 86400, and the
  // sample moves one second later.
  const auto rounded = std::llround(timeOfDay);
  if (rounded == 0 || rounded == 86400) c.SampleTime += 1;
  PutPoint(points, c.RunningPointCount, {Day(c.SampleTime), c.CurrentAverage});
  c.BytesDecoded += sl::Records[0].Bytes;
}

void DecodeExtreme(Session& s) {
  Clock& c = s.C;
  // The clock advances first, so the two time-of-day words (the 4th and 5th of the record) are
  // added to the date of the record's own time. The maximum goes to series 3, the average to
  // series 2 and the minimum to series 1.
  AdvanceClock(c);
  const std::int32_t average = ReadWord(s);
  const std::int32_t maximum = ReadWord(s);
  const std::int32_t minimum = ReadWord(s);
  const double date = DateOfSeconds(c.SampleTime);
  c.MaximumTime = date + ExtremeTimeOfDay(s.Image, c.ReadAddress);
  c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
  c.MinimumTime = date + ExtremeTimeOfDay(s.Image, c.ReadAddress);
  c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
  c.MaximumTime = FitExtremeTime(c, c.MaximumTime);
  c.MinimumTime = FitExtremeTime(c, c.MinimumTime);

  c.CurrentAverage = s.Scaled(average);
  c.CurrentMaximum = s.Scaled(maximum);
  c.CurrentMinimum = s.Scaled(minimum);
  if (c.CurrentMaximum > c.RunningMax) c.RunningMax = c.CurrentMaximum;
  // Boxes need at least one power-off pair; with the flag set but no pairs, the flag is only
  // cleared.
  if (c.PowerOffPending && !c.PowerOffPairs.empty()) {
    ExtremeRecordAfterPowerOff(s);
  } else {
    c.PowerOffPending = false;
    ++c.RunningPointCount;
    PutPoint(s.Series(3).PointList, c.RunningPointCount, {Day(c.MaximumTime), c.CurrentMaximum});
    PutPoint(s.Series(2).PointList, c.RunningPointCount, {Day(c.SampleTime), c.CurrentAverage});
    PutPoint(s.Series(1).PointList, c.RunningPointCount, {Day(c.MinimumTime), c.CurrentMinimum});
  }
  c.BytesDecoded += sl::Records[1].Bytes;
}

// A skipped record adds its bytes and moves the clock on, so times and byte counts match those of
// a decoded record.
void SkipRecord(Session& s) {
  Clock& c = s.C;
  const sl::RecordLayout& layout = sl::RecordFor(c.Header.IntervalCode);
  for (int i = 0; i < layout.Words; ++i) c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
  AdvanceClock(c);
  c.BytesDecoded += layout.Bytes;
}

void RescaleBoxes(Session& s) {
  const Clock& c = s.C;
  // Without any counted value there is no range to fit the boxes to.
  if (!(c.RunningMax < c.Header.Span) || c.RunningMax <= -1e12f) return;
  // The top is the running maximum plus 10 %, rounded: a maximum of 42.3 gives floor(46.53 + 0.5)
  // = 47.
  const float top = float(std::floor(double(c.RunningMax) * 1.1 + 0.5));
  for (int k = 1; k <= s.SeriesCount(); ++k) SetBoxTops(s.Series(k).PointList, c.RunningPointCount, top);
}

bool FinishLog(Session& s) {
  const Clock& c = s.C;
  // Zero points gives false, which the caller turns into NoPoints. Otherwise every series is
  // trimmed to the running count, and the subtitle spans points 1 to the last point of series 1.
  if (c.RunningPointCount <= 0) return false;
  for (int k = 1; k <= s.SeriesCount(); ++k) s.Series(k).SetPointCount(c.RunningPointCount);
  const LogPointArray& first = s.Series(1).PointList;
  s.Log.LogSubtitle = LogRangeSubtitle(first[1].Time, first[c.RunningPointCount].Time);
  s.Log.PartEnds = PartEndsAfter(first, c.RunningPointCount, c.Breaks);
  s.Log.IntervalText = c.IntervalText;
  s.Log.Modified = VbTrue;
  return true;
}

}  // namespace zurozi::sessionlog
