// Records of the area-velocity decoder: 4-byte area-velocity records, sample
// words, extreme records, their event boxes, and the session's closing.
#include "core/axisrange.h"
#include "core/logparts.h"
#include "core/units.h"
#include "download/decoders/areavelocity_work.h"
#include "download/decoders/eventboxes.h"

#include <cmath>

namespace zurozi::avmulti {
namespace sl = sessionlayout;
using sessionlog::Clock;
using sessionlog::PowerOffPair;

namespace {
double Day(double seconds) { return DayNumberOfSeconds(seconds); }
std::size_t I(int k) { return std::size_t(k); }

// One interval step, and no sample dated exactly midnight: it moves on a
// second, which the clock keeps until the next stamp.
void StepSampleClock(Clock& c) {
  // The clock moves by the step plus the per-sample drift before the midnight test.
  c.SampleTime += c.Step + c.DriftPerSample;
  // rounded is the second of the day; 86400 catches a time just short of the next midnight, e.g.
  // 86399.6 rounds to 86400 and moves to 86400.6, just past it.
  const auto rounded = std::llround(c.SampleTime - DateOfSeconds(c.SampleTime));
  if (rounded == 0 || rounded == 86400) c.SampleTime += 1;
}

// The address after a record of an area-velocity session that began at address.
std::int64_t AfterRecord(std::int64_t address) {
  // A next address inside (61424, 65535) jumps to 65538; e.g. after the record at 61424 the next
  // would be 61428, which lies inside, so reading resumes at 65538.
  const std::int64_t next = address + avlayout::RecordBytes;
  return next > avlayout::RecordGapFirst && next < avlayout::GapEnd ? avlayout::RecordGapResume : next;
}

// Where the 4-byte record at address is read: one in the gap is read at its end.
std::int64_t RecordReadAddress(std::int64_t address) {
  // So the record at 61424 is read from bytes 65534 to 65537.
  return address >= avlayout::RecordGapFirst && address < avlayout::GapEnd ? avlayout::RecordGapRead : address;
}

void ReadAreaVelocityRecord(AvSession& av) {
  Clock& c = av.S.C;
  Channels& a = av.A;
  const std::int64_t at = RecordReadAddress(c.ReadAddress);
  // BigEndian raises DecodeFault when the four bytes leave the image.
  const std::uint32_t r = av.S.Image.BigEndian(at, 4);
  const std::uint8_t b0 = std::uint8_t(r >> 24);
  // Level is 13 bits, 0..8191: the low five bits of b0 above the second byte.
  const int level = (b0 & 0x1F) << 8 | int((r >> 16) & 0xFF);
  // Velocity is 11 bits, 0..2047: b0's top three bits become bits 8-10, the third byte the low
  // eight.
  const int velocity = (b0 & 0xE0) << 3 | int((r >> 8) & 0xFF);
  const int temperature = int(r & 0xFF);
  // Full scale maps to the span times the unit factor; e.g. level 4096 with span 10 gives about
  // 5.0 times UnitFactor(1, UnitCode).
  a.Value[1] = float(double(level) / 8191.0 * double(a.Span[1]) * double(UnitFactor(1, a.UnitCode)));
  a.Value[2] = float(double(velocity) / 2047.0 * double(a.Span[2]) * double(UnitFactor(5, a.VelocityUnit)));
  // The last byte counts half degrees from -24: 0 gives -24 and 255 gives 103.5, the Celsius
  // temperature span.
  double t = double(temperature) / 2 - 24;
  if (a.TemperatureUnit == 1) t = t * 9 / 5 + 32;
  a.Value[3] = float(t);
  // The next address follows from the record's own address, not from its gap read address.
  c.ReadAddress = AfterRecord(c.ReadAddress);
}

// A sample of every pane: trackers, the pending boxes (the same boxes at the
// same point numbers in every pane) and the points.
void StoreSample(AvSession& av, int bytes) {
  Clock& c = av.S.C;
  Channels& a = av.A;
  StepSampleClock(c);
  // DrawPObox moves the running count, so it goes back to saved for each pane and every pane's
  // boxes take the same point numbers.
  const std::int32_t saved = c.RunningPointCount;
  for (int p = 1; p <= av.PaneCount(); ++p) {
    if (a.Value[I(p)] > a.Max[I(p)]) a.Max[I(p)] = a.Value[I(p)];
    if (a.Value[I(p)] < a.Min[I(p)]) a.Min[I(p)] = a.Value[I(p)];
    if (!c.PowerOffPending) continue;
    // With no earlier point, or the one before lost, a box starts from the current value.
    if (saved == 0 || c.PreviousLost) a.Previous[I(p)] = a.Value[I(p)];
    c.RunningPointCount = saved;
    // Boxes reach from 0 to the span rounded to a whole number until RescaleBoxes refits them.
    const float top = float(std::floor(double(a.Span[I(p)]) + 0.5));
    for (const PowerOffPair& pair : c.PowerOffPairs)
      DrawPObox(av.Series(p).PointList, c.RunningPointCount, Day(pair.Down), Day(pair.Up), a.Previous[I(p)], 0,
                top, a.Value[I(p)]);
  }
  // The count rises once after the boxes, so all panes put this sample at one point number.
  ++c.RunningPointCount;
  for (int p = 1; p <= av.PaneCount(); ++p)
    PutPoint(av.Series(p).PointList, c.RunningPointCount, {Day(c.SampleTime), a.Value[I(p)]});
  c.PowerOffPending = false;
  c.BytesDecoded += bytes;
}

// A 16-bit word scales to the level span: 65535 gives the full span, 32768 about half.
float Scaled(const AvSession& av, std::int32_t word) {
  return float(double(word) / 65535.0 * double(av.A.Span[1]));
}

// An extreme's time, fitted into the record's interval.
double FitExtremeTime(const Clock& c, double t) {
  // A time of day later than the record's belongs to the day before; the result is then clamped to
  // the interval ending at SampleTime.
  if (t > c.SampleTime) t -= SecondsPerDay;
  const double intervalStart = c.SampleTime - c.IntervalSeconds;
  if (t < intervalStart) return intervalStart;
  return t > c.SampleTime ? c.SampleTime : t;
}

// The maximum (k 3) or minimum (k 1) series of a record with power-off pairs
// before it. When the extreme came before the outage its point comes first;
// the maximum's boxes then end at the record's own maximum except the last,
// which ends at the next record's maximum.
void ExtremeWithBoxes(AvSession& av, int k, double time, std::int64_t nextWordOffset, std::int32_t saved) {
  Clock& c = av.S.C;
  Channels& a = av.A;
  float& current = a.Value[I(k)];
  float& previous = a.Previous[I(k)];
  LogPointArray& points = av.Series(1, k).PointList;
  // Extreme boxes reach a sixth of the level span, rounded.
  const float top = float(std::floor(double(a.Span[1]) / 6.0 + 0.5));
  c.RunningPointCount = saved;
  // ReadAddress already lies past this record, whose words run average, maximum, minimum, so
  // offset 2 reaches the next record's maximum and 4 its minimum.
  const std::int64_t next = c.ReadAddress + nextWordOffset;
  if (c.PowerOffPairs.front().Down >= time) {
    PutPoint(points, ++c.RunningPointCount, {Day(time), current});
    previous = current;
    if (k == 1) {
      // Minimum boxes end at the next record's minimum only when that word lies before DataEnd and
      // has arrived; otherwise at this record's.
      if (next < c.DataEnd && sessionlog::WordArrived(av.S, next)) current = Scaled(av, av.S.Word(next));
      for (const PowerOffPair& pair : c.PowerOffPairs) {
        DrawPObox(points, c.RunningPointCount, Day(pair.Down), Day(pair.Up), previous, 0, top, current);
        previous = current;
      }
      return;
    }
    const std::size_t n = c.PowerOffPairs.size();
    for (std::size_t i = 0; i < n; ++i) {
      const bool last = i + 1 == n;
      if (last && next < c.DataEnd && sessionlog::WordArrived(av.S, next)) current = Scaled(av, av.S.Word(next));
      const PowerOffPair& pair = c.PowerOffPairs[i];
      DrawPObox(points, c.RunningPointCount, Day(pair.Down), Day(pair.Up), previous, 0, top,
                last ? current : previous);
    }
  } else {
    // An extreme after the outage: boxes from Previous up to this value first, then the point.
    for (const PowerOffPair& pair : c.PowerOffPairs) {
      DrawPObox(points, c.RunningPointCount, Day(pair.Down), Day(pair.Up), previous, 0, top, current);
      previous = current;
    }
    PutPoint(points, ++c.RunningPointCount, {Day(time), current});
  }
}

void DecodeExtreme(AvSession& av) {
  Clock& c = av.S.C;
  Channels& a = av.A;
  // Extremes step the clock without the midnight nudge StepSampleClock gives samples.
  c.SampleTime += c.Step + c.DriftPerSample;
  auto readWord = [&] {
    const std::int32_t w = av.S.Word(c.ReadAddress);
    c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
    return w;
  };
  // A record holds average, maximum and minimum words, then the maximum's and minimum's times of
  // day, each address passed through NextReadAddress.
  const std::int32_t average = readWord();
  const std::int32_t maximum = readWord();
  const std::int32_t minimum = readWord();
  const double date = DateOfSeconds(c.SampleTime);
  c.MaximumTime = date + ExtremeTimeOfDay(av.S.Image, c.ReadAddress);
  c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
  c.MinimumTime = date + ExtremeTimeOfDay(av.S.Image, c.ReadAddress);
  c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
  c.MaximumTime = FitExtremeTime(c, c.MaximumTime);
  c.MinimumTime = FitExtremeTime(c, c.MinimumTime);

  a.Value[1] = Scaled(av, minimum);
  a.Value[2] = Scaled(av, average);
  a.Value[3] = Scaled(av, maximum);
  // One range serves all three series: a new maximum sets every Max, a new minimum every Min.
  if (a.Value[3] > a.Max[3]) a.Max[1] = a.Max[2] = a.Max[3] = a.Value[3];
  if (a.Value[1] < a.Min[1]) a.Min[1] = a.Min[2] = a.Min[3] = a.Value[1];

  // Without outages the three series share one point number, each at its own time.
  if (!c.PowerOffPending || c.PowerOffPairs.empty()) {
    c.PowerOffPending = false;
    ++c.RunningPointCount;
    PutPoint(av.Series(1, 3).PointList, c.RunningPointCount, {Day(c.MaximumTime), a.Value[3]});
    PutPoint(av.Series(1, 2).PointList, c.RunningPointCount, {Day(c.SampleTime), a.Value[2]});
    PutPoint(av.Series(1, 1).PointList, c.RunningPointCount, {Day(c.MinimumTime), a.Value[1]});
    c.BytesDecoded += sl::Records[1].Bytes;
    return;
  }
  const std::int32_t saved = c.RunningPointCount;
  if (saved == 0 || c.PreviousLost) a.Previous = a.Value;
  const double firstDown = c.PowerOffPairs.front().Down;
  const double lastUp = c.PowerOffPairs.back().Up;
  // An extreme dated inside the outages is moved to the last power-up.
  if (c.MaximumTime > firstDown && c.MaximumTime < lastUp) c.MaximumTime = lastUp;
  if (c.MinimumTime > firstDown && c.MinimumTime < lastUp) c.MinimumTime = lastUp;

  // Maximum, average and minimum each restart at saved, so their boxes share point numbers.
  ExtremeWithBoxes(av, 3, c.MaximumTime, 2, saved);
  c.RunningPointCount = saved;
  LogPointArray& averages = av.Series(1, 2).PointList;
  const float top = float(std::floor(double(a.Span[1]) / 6.0 + 0.5));
  for (const PowerOffPair& pair : c.PowerOffPairs) {
    DrawPObox(averages, c.RunningPointCount, Day(pair.Down), Day(pair.Up), a.Previous[2], 0, top, a.Value[2]);
    a.Previous[2] = a.Value[2];
  }
  PutPoint(averages, ++c.RunningPointCount, {Day(c.SampleTime), a.Value[2]});
  ExtremeWithBoxes(av, 1, c.MinimumTime, 4, saved);
  c.PowerOffPending = false;
  c.BytesDecoded += sl::Records[1].Bytes;
}

}  // namespace

bool RecordArrived(const AvSession& av) {
  // Words and extreme records use the session log's test; a 4-byte record is checked at its read
  // address, so the one at 61424 needs bytes up to 65537.
  if (av.S.Extremes || !av.AreaVelocity) return sessionlog::RecordArrived(av.S);
  return RecordReadAddress(av.S.C.ReadAddress) + avlayout::RecordBytes <= av.S.Info.ArrivedEnd;
}

void DecodeRecord(AvSession& av) {
  if (av.S.Extremes) {
    DecodeExtreme(av);
  } else if (av.AreaVelocity) {
    ReadAreaVelocityRecord(av);
    StoreSample(av, avlayout::RecordBytes);
  } else {
    Clock& c = av.S.C;
    av.A.Value[1] = Scaled(av, av.S.Word(c.ReadAddress));
    c.ReadAddress = sl::NextReadAddress(c.ReadAddress);
    StoreSample(av, sl::Records[0].Bytes);
  }
}

void SkipRecord(AvSession& av) {
  Clock& c = av.S.C;
  if (av.AreaVelocity) {
    // A skipped record still moves the clock and byte count, so later samples keep their times.
    c.ReadAddress = AfterRecord(c.ReadAddress);
    c.SampleTime += c.Step + c.DriftPerSample;
    c.BytesDecoded += avlayout::RecordBytes;
    return;
  }
  sessionlog::SkipRecord(av.S);
}

void RescaleBoxes(AvSession& av) {
  const std::int32_t count = av.S.C.RunningPointCount;
  for (int p = 1; p <= av.PaneCount(); ++p) {
    float& hi = av.A.Max[I(p)];
    float& lo = av.A.Min[I(p)];
    const LogChannel& channel = av.S.Log.Panes[std::int16_t(p)].Channels[1];
    // A pane without values has no range to fit its boxes to.
    if (hi < lo) continue;
    // A nonzero result leaves the pane's boxes as drawn.
    if (NiceAxisRange(hi, lo, channel.MeasureCode, channel.UnitCode) != 0) continue;
    const float top = float(std::floor(double(hi)));
    for (int k = 1; k <= av.SeriesCount(p); ++k) {
      LogPointArray& points = av.Series(p, k).PointList;
      const std::int32_t n = std::min(count, points.Count());
      // A NoValue point starts a box: points 2 and 5 after it go to the top and 3 and 4 to the
      // bottom, then nine points are passed; stopping at n - 5 keeps i + 5 inside the series.
      for (std::int32_t i = 1; i <= n - 5; ++i) {
        if (points[i].Value != NoValue) continue;
        points[i + 2].Value = top;
        points[i + 5].Value = top;
        points[i + 3].Value = lo;
        points[i + 4].Value = lo;
        i += 8;
      }
    }
  }
}

bool FinishLog(AvSession& av) {
  const Clock& c = av.S.C;
  if (c.RunningPointCount <= 0) return false;
  // Every series ends with its last point twice.
  for (int p = 1; p <= av.PaneCount(); ++p)
    for (int k = 1; k <= av.SeriesCount(p); ++k) {
      LogPointArray& points = av.Series(p, k).PointList;
      // The array grows by one to hold the repeated last point.
      points.Resize(c.RunningPointCount + 1);
      points[c.RunningPointCount + 1] = points[c.RunningPointCount];
    }
  const LogPointArray& first = av.Series(1).PointList;
  // The subtitle spans the first and last times of pane 1's first series.
  av.S.Log.LogSubtitle = LogRangeSubtitle(first[1].Time, first[c.RunningPointCount].Time);
  av.S.Log.PartEnds = PartEndsAfter(first, c.RunningPointCount, c.Breaks);
  av.S.Log.IntervalText = c.IntervalText;
  av.S.Log.Modified = VbTrue;
  return true;
}

}  // namespace zurozi::avmulti
