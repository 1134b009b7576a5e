// Session set-up, the stamp walk, wrapped sessions and clock drift.
#include "core/datarout.h"
#include "core/units.h"
#include "download/decoders/sessionlog_work.h"

#include <cmath>

namespace zurozi::sessionlog {
namespace sl = sessionlayout;

namespace {
bool PowerOffFlag(const Session& s, std::int64_t stamp) {
  return (s.Byte(stamp) & sl::Stamp.PowerOffBit) != 0;
}
std::int64_t StampDataAddress(const Session& s, std::int64_t stamp) {
  return 2 * std::int64_t(s.Word(stamp + sl::Stamp.DataAddress));
}
}  // namespace

void Session::SetStampPointer(std::int64_t address) {
  if (address > sl::MaxStampPointer || address < -32768) throw DecodeFault{err::Overflow};
  C.StampPointer = address;
}

// Entry k of the session table sits at SessionTableAddress + 2k and holds two words: the header
// address, then the next header's address. Both must lie below ArrivedEnd before the header's own
// HeaderSize bytes are checked.
bool HeaderArrived(const Session& s) {
  const std::int64_t entry = sl::SessionTableAddress + 2 * std::int64_t(s.TableEntry);
  if (!WordArrived(s, entry) || !WordArrived(s, entry + 2)) return false;
  // A table entry the image cannot hold is the set-up's own failure.
  const auto header = s.Image.TryWord(entry);
  return !header || *header + sl::HeaderSize <= s.Info.ArrivedEnd;
}

// The next header's address bounds the stamp walk: ReadFirstStamp and WalkStamps stop looking for
// stamps once the pointer reaches it.
void ReadSessionTable(Session& s) {
  const std::int64_t entry = sl::SessionTableAddress + 2 * std::int64_t(s.TableEntry);
  s.C.HeaderAddress = s.Word(entry);
  s.C.NextHeaderAddress = s.Word(entry + 2);
  if (s.C.HeaderAddress > sl::MaxHeaderAddress) throw DecodeFault{err::Overflow};
}

void ReadSessionAddresses(Session& s) { ReadDataAddresses(s, 0, sl::WrapThreshold); }

// Header words are word addresses and are doubled to byte addresses. An unwrapped session reads
// from DataStart, with the stamp pointer on the header's first stamp; the search below moves both
// only when DataStart lies below WrapAddress.
void ReadDataAddresses(Session& s, std::int64_t dataEndTrim, std::int64_t wrapThreshold) {
  Clock& c = s.C;
  const std::int64_t p = c.HeaderAddress;
  c.DataStart = 2 * std::int64_t(s.Word(p + sl::Header.DataStart.Offset));
  c.DataEnd = 2 * std::int64_t(s.Word(p + sl::Header.DataEnd.Offset)) - dataEndTrim;
  c.WrapAddress = 2 * std::int64_t(s.Word(p + sl::Header.WrapAddress.Offset));
  s.SetStampPointer(p + sl::Header.FirstStamp);
  c.WrappedPart = false;
  c.ReadAddress = c.DataStart;
  // Zeroing WrapAddress makes the test below return at once for any DataStart of zero or more.
  if (c.DataEnd < wrapThreshold) c.WrapAddress = 0;
  if (c.DataStart >= c.WrapAddress) return;

  // Wrapped: the older part runs from the first stamp that dates data above
  // the wrap address up to the data end; the newer part from the data address
  // of the stamp at the stamp-area end up to the wrap address.
  c.StampAreaEnd = s.Word(sl::StampAreaEndAddress);
  // A search start below this session's header belongs to another session, so the walk begins at
  // the header's first stamp instead.
  std::int64_t first = s.Word(sl::WrapSearchStartAddress);
  if (first < p) first = p + sl::Header.FirstStamp;
  s.SetStampPointer(first);
  c.WrappedPart = true;
  c.ReadAddress = c.WrapAddress;
  // Each pass either takes the current stamp or steps one stamp on. Reaching the stamp-area end
  // wins even over a found stamp, and then no older part is left: reading starts at that last
  // stamp's data address and ends at the wrap address.
  for (;;) {
    const std::int64_t a = StampDataAddress(s, c.StampPointer);
    const bool found = a > c.WrapAddress && a != sl::ErasedStampAddress;
    if (found)
      c.ReadAddress = a;
    else
      s.SetStampPointer(c.StampPointer + sl::Stamp.Size);
    if (c.StampPointer >= c.StampAreaEnd) {
      s.SetStampPointer(c.StampAreaEnd);
      c.ReadAddress = StampDataAddress(s, c.StampPointer);
      c.DataEnd = c.WrapAddress;
      return;
    }
    if (found) return;
  }
}

namespace {
// Panes, channels and series are numbered from 1, and the channel title is the measurement name
// with its unit in brackets. A site of 4 gives one series "Site 4", or, for extreme records, three
// series of kind 3: "Site 4 (Min)", "Site 4 (Ave)" and "Site 4 (Max)".
void BuildTree(Session& s) {
  const SessionHeader& h = s.C.Header;
  DataLog& log = s.Log;
  log.SetPaneCount(1);
  LogPane& pane = log.Panes[1];
  pane.SetChannelCount(1);
  LogChannel& channel = pane.Channels[1];
  const auto kind = std::int16_t(h.MeasureKind);
  const auto unit = std::int16_t(h.UnitCode);
  channel.Title = MeasurementName(kind) + QStringLiteral(" (") + UnitLabel(kind, unit) + QStringLiteral(")");
  channel.MeasureCode = kind;
  channel.UnitCode = unit;
  const QString site = QStringLiteral("Site ") + QString::number(h.Site);
  if (!s.Extremes) {
    channel.SetSeriesCount(1);
    LogSeries& series = channel.Series[1];
    series.SeriesKind = 1;
    series.Name = site;
    series.IntervalCode = std::int16_t(h.IntervalCode);
    return;
  }
  static const char* const kSuffix[] = {" (Min)", " (Ave)", " (Max)"};
  channel.SetSeriesCount(3);
  for (std::int16_t k = 1; k <= 3; ++k) {
    LogSeries& series = channel.Series[k];
    series.SeriesKind = 3;
    series.Name = site + QLatin1String(kSuffix[k - 1]);
    series.IntervalCode = std::int16_t(h.IntervalCode);
  }
}
}  // namespace

// The order matters. StartYear must be set before any StampTime call, and Extremes before
// BuildTree picks one or three series. IntervalSeconds must be set before FindOldestPoint divides
// by it and AnalyzeTimeError scales by it.
void StartLog(Session& s) {
  Clock& c = s.C;
  c.Header = ReadSessionHeader(s.Image, c.HeaderAddress);
  c.StartYear = YearOfSeconds(c.Header.StartSeconds);
  c.SampleTime = c.Header.StartSeconds;
  s.Extremes = sl::RecordFor(c.Header.IntervalCode).Kind == sl::RecordKind::Extreme;
  ReadFirstStamp(s);
  BuildTree(s);
  c.IntervalSeconds = IntervalCodeToSeconds(c.Header.IntervalCode);
  c.Step = IntervalStepSeconds(c.IntervalSeconds);
  c.RunningPointCount = 0;
  if (c.WrappedPart) FindOldestPoint(s, sl::RecordFor(c.Header.IntervalCode).Bytes);
  c.DriftPerSample = 0;
  AnalyzeTimeError(s);
}

// A first stamp with the power-off bit starts a down/up pair, so the data stamp lies two stamps
// further on, while the pointer itself stays put. A pointer at or past the next header means there
// is no next stamp.
void ReadFirstStamp(Session& s) {
  Clock& c = s.C;
  const int pairSkip = PowerOffFlag(s, c.StampPointer) ? 2 * sl::Stamp.Size : 0;
  c.NextStampAddress = StampDataAddress(s, c.StampPointer + pairSkip);
  if (c.StampPointer >= c.NextHeaderAddress) c.NextStampAddress = sl::NoNextStamp;
}

// Runs of power-off stamps are read in twos, down time then up time, into PowerOffPairs with
// PowerOffPending set. The pointer then stands on the data stamp; its time fixes SampleTime before
// the pointer steps past it and the next data stamp's address is looked up.
void WalkStamps(Session& s) {
  Clock& c = s.C;
  if (PowerOffFlag(s, c.StampPointer)) {
    c.PowerOffPairs.clear();
    do {
      PowerOffPair pair;
      pair.Down = s.StampTime(c.StampPointer);
      s.SetStampPointer(c.StampPointer + sl::Stamp.Size);
      pair.Up = s.StampTime(c.StampPointer);
      s.SetStampPointer(c.StampPointer + sl::Stamp.Size);
      c.PowerOffPairs.push_back(pair);
    } while (PowerOffFlag(s, c.StampPointer));
    c.PowerOffPending = true;
  }
  const double t = s.StampTime(c.StampPointer);
  // IntervalText is set only when the next stamp dates the session's first record: it holds the
  // seconds from the session start to that stamp, rounded.
  if (c.DataStart == c.NextStampAddress)
    c.IntervalText = QString::number(std::llround(t - c.Header.StartSeconds));
  c.SampleTime = t - c.Step;  // the record at the stamp gets the stamp's time
  s.SetStampPointer(c.StampPointer + sl::Stamp.Size);

  if (c.StampPointer >= c.NextHeaderAddress) {
    c.NextStampAddress = sl::NoNextStamp;
  } else if (!PowerOffFlag(s, c.StampPointer)) {
    c.NextStampAddress = StampDataAddress(s, c.StampPointer);
  } else {
    // Power-off stamps after the pointer are passed over until the first data stamp or the next
    // header; passing MaxStampPointer throws Overflow.
    for (std::int64_t k = sl::Stamp.Size;; k += sl::Stamp.Size) {
      const std::int64_t stamp = c.StampPointer + k;
      if (stamp > sl::MaxStampPointer) throw DecodeFault{err::Overflow};
      if (stamp >= c.NextHeaderAddress) {
        c.NextStampAddress = sl::NoNextStamp;
        break;
      }
      c.NextStampAddress = StampDataAddress(s, stamp);
      if (!PowerOffFlag(s, stamp)) break;
    }
  }
  AnalyzeTimeError(s);
}

// The newer part runs from the data address of the stamp at the stamp-area end up to the wrap
// address.
void EndOlderPart(Session& s) {
  Clock& c = s.C;
  s.SetStampPointer(c.StampAreaEnd);
  c.ReadAddress = StampDataAddress(s, c.StampPointer);
  c.NextStampAddress = c.ReadAddress;
  c.DataEnd = c.WrapAddress;
  c.WrappedPart = false;
}

bool NewerPartAfterCut(Clock& c) {
  if (!c.WrappedPart) return false;
  c.DataEnd = c.ReadAddress;  // as at the older part's end
  c.PreviousLost = true;
  if (c.RunningPointCount > 0) c.Breaks.push_back(c.RunningPointCount);
  return true;
}

// The kept points are counted back from upper, the older part's end. Example with no gap, upper
// 1000, wrap address 200 and 4 bytes per point: that is 200 points. A 30 s transfer at a 60 s
// interval loses floor(33/60) + 1 = 1 point, so m = 199 and reading starts at 1000 - 796 = 204.
void FindOldestPoint(Session& s, int bytesPerPoint) {
  Clock& c = s.C;
  const std::int64_t upper = c.ReadAddress < c.WrapAddress
                                 ? 2 * std::int64_t(s.Word(c.HeaderAddress + sl::Header.DataEnd.Offset))
                                 : c.ReadAddress;
  const std::int64_t lower = c.WrapAddress;
  // When upper passes 65535 and the lower bound is under GapDistanceLimit, GapLength bytes inside
  // the range hold no points and are taken off the count.
  const std::int64_t gap = upper > 65535 && lower < sl::GapDistanceLimit ? sl::GapLength : 0;
  if (c.IntervalSeconds == 0) throw DecodeFault{err::DivisionByZero};
  const std::int64_t points =
      std::int64_t(std::floor(double(upper - lower - gap) / double(bytesPerPoint)));
  // Points next to the wrap address may have been overwritten while the
  // memory was being read: leave out what the transfer time could hold.
  const std::int64_t lost = std::int64_t(std::floor(s.Info.TransferSeconds * 1.1 / c.IntervalSeconds)) + 1;
  const std::int64_t m = points - lost;

  const std::uint8_t flags = s.Byte(c.StampPointer) & (sl::Stamp.PowerOffBit | sl::Stamp.OldestBit);
  if (flags == sl::Stamp.OldestBit)
    s.SetStampPointer(c.StampPointer - 2 * sl::Stamp.Size);
  else if (flags == (sl::Stamp.PowerOffBit | sl::Stamp.OldestBit))
    s.SetStampPointer(c.StampPointer - sl::Stamp.Size);

  // Set m + 1 intervals before the stamp, so that m + 1 interval steps from SampleTime reach the
  // stamp's time.
  c.SampleTime = s.StampTime(c.StampPointer) - double(m + 1) * c.IntervalSeconds;
  // The gap counts only when the points kept reach below it.
  std::int64_t read = upper - m * bytesPerPoint;
  if (gap != 0 && read < sl::GapResume) read -= gap;
  c.ReadAddress = read;
}

// Compares the stamp's time with the time the clock would reach at the next stamp's record. When
// the difference is real but small, it is spread over the samples in between as DriftPerSample.
// Distance is in bytes, two per sample, or four with the area-velocity flag. A next stamp below
// ReadAddress lies in the newer part, so RingTop - DataStart is added.
void AnalyzeTimeError(Session& s) {
  Clock& c = s.C;
  c.DriftPerSample = 0;
  if (c.Header.IntervalCode >= sl::ExtremeIntervalCode) return;
  if (c.NextStampAddress >= sl::NextStampLimit) return;
  const std::int64_t r = c.ReadAddress;
  const std::int64_t n = c.NextStampAddress;
  double distance;
  if (n > 65535 && r < sl::GapDistanceLimit)
    distance = double(n - r - sl::GapLength);
  else if (n < r)  // the next stamp lies in the newer part of a wrapped session
    distance = double(n + sl::RingTop - c.DataStart - r - (r < sl::GapDistanceLimit ? sl::GapLength : 0));
  else
    distance = double(n - r);
  double samples = std::nearbyint(distance / 2);
  if (s.Info.AreaVelocityFlag) samples = std::nearbyint(samples / 2);
  if (samples <= 0) return;

  const double iv = c.IntervalSeconds;
  const double expected = c.SampleTime + (samples + 1) * iv;
  double f = std::round((s.StampTime(c.StampPointer) - expected) * 1000.0) / 1000.0;
  if (s.Byte(c.StampPointer) != 0)
    f = std::floor(f / iv) * iv;  // whole intervals, rounded down
  else
    f = f / SecondsPerDay;
  // Example, for a stamp whose first byte is nonzero: a 60 s interval, 100 samples and f = 180 s
  // give 180 ≥ 120 and q = 1.8 s, which is 3% of the interval, so each step gains 1.8 s. An f
  // under two intervals, or a q over 5% of one, leaves no drift.
  if (std::fabs(f) < 2 * iv) return;
  const double q = f / samples;
  if (std::fabs(q) / iv > 0.05) return;
  c.DriftPerSample = q;
}

}  // namespace zurozi::sessionlog
