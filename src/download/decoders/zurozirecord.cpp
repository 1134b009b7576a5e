#include "download/decoders/zurozirecord.h"

#include "core/errors.h"
#include "download/decoders/sessiontime.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace zurozi {
namespace {

// The clock values a date can hold: 0100-01-01 to the end of 9999-12-31.
constexpr double FirstClockSeconds = -657434.0 * SecondsPerDay;
constexpr double EndClockSeconds = 2958466.0 * SecondsPerDay;
constexpr int WrapCounterTop = 254;

double CheckedClock(double seconds) {
  if (!(seconds >= FirstClockSeconds && seconds < EndClockSeconds)) throw DecodeFault{err::InvalidCall};
  return seconds;
}

std::int32_t AddLong(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;
  if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min())
    throw DecodeFault{err::Overflow};
  return std::int32_t(sum);
}

}  // namespace

LoggerRecord ReadLoggerRecord(const BoundedReader& image, std::int64_t address) {
  if (!image.Holds(address, zrec::RecordSize)) throw DecodeFault{err::SubscriptOutOfRange};
  LoggerRecord r;
  for (int k = 0; k < zrec::RecordSize; ++k) r.B[std::size_t(k)] = image.Byte(address + k);
  return r;
}

std::int32_t CalcBackPoints(const BoundedReader& image, std::int64_t from, std::int64_t to, int samplesPerRecord) {
  std::int32_t sum = 0;
  std::int64_t a = from;
  do {
    const LoggerRecord r = ReadLoggerRecord(image, a);
    sum = AddLong(sum, r.IsMarker() ? r.Count24() : samplesPerRecord);
    a += zrec::RecordSize;
  } while (a < to);
  return sum;
}

bool LoggerMemoryWrapped(const HeaderBlock& header) {
  const std::uint8_t w = header[hdr::Wrap];
  return w != 0 && w != 255;
}

int LoggerIntervalCode(const HeaderBlock& header) { return header[hdr::Interval] & 0x7F; }

std::int32_t LoggerDecoderIntervalSeconds(int code, LoggerFamily family) {
  return family == LoggerFamily::Quillfin ? LoggerIntervalSeconds(code) : 10 * code;
}

int LoggerSamplesPerRecord(LoggerFamily family) { return family == LoggerFamily::Kvx ? 2 : 1; }

std::int64_t LoggerBatteryMarkAddress(const HeaderBlock& header) {
  const std::uint8_t flags = header[zrec::BatteryMarkFlags];
  if (!(flags & zrec::BatteryMarkPresent)) return zrec::NoBatteryMark;
  return std::int64_t(flags & 0x0F) << 16 | std::int64_t(header[zrec::BatteryMarkMiddle]) << 8 |
         header[zrec::BatteryMarkLow];
}

double LoggerHeaderStartSeconds(const HeaderBlock& header) {
  const std::optional<double> day = HeaderStartDay(header);
  if (!day) throw DecodeFault{err::InvalidCall};
  // Whole seconds: the parts of the header are whole.
  return CheckedClock(std::round(*day * SecondsPerDay));
}

std::optional<std::uint32_t> LoggerSampleCount(const QByteArray& extraBytes) {
  if (extraBytes.size() < 5) return std::nullopt;
  std::uint32_t n = 0;
  for (int k = 4; k >= 1; --k) n = n << 8 | std::uint8_t(extraBytes[k]);
  return n;
}

LoggerFamily LoggerFamilyOfMode(std::int16_t mode) {
  return mode == logmode::KvxLogger ? LoggerFamily::Kvx : LoggerFamily::Quillfin;
}

LoggerMemoryShape LoggerWriteShape(const MemoryImage& image, LoggerFamily family) {
  const HeaderBlock& h = image.LogHeader;
  LoggerMemoryShape shape;
  shape.Wraps = h[hdr::Wrap] != 0;
  shape.IntervalSeconds = double(LoggerDecoderIntervalSeconds(LoggerIntervalCode(h), family)) *
                          LoggerSamplesPerRecord(family);
  if (LoggerMemoryWrapped(h)) {
    shape.Bytes = std::int64_t(image.EndAddress) + 1;
    shape.WritePosition = image.EndBeforeWrap;
    shape.LastDecoded = shape.Bytes - zrec::RecordSize;
  } else {
    // The Quillfin decoder stops one record short of the end address.
    shape.Bytes = HeaderMemoryBytes(h);
    shape.WritePosition = image.EndAddress;
    shape.LastDecoded = family == LoggerFamily::Quillfin ? image.EndAddress - zrec::RecordSize
                                                         : std::int64_t(image.EndAddress);
  }
  return shape;
}

namespace {

// Leaves out the records the logger may have written over: the first
// `image.WrittenOver` from the write position on, in the order it writes.
void LeaveOutWrittenOver(const MemoryImage& image, LoggerFamily family, LoggerTimeBase& b) {
  const std::int64_t over = std::int64_t(image.WrittenOver) * zrec::RecordSize;
  if (over <= 0) return;
  const LoggerMemoryShape shape = LoggerWriteShape(image, family);
  if (b.Wrapped) {
    const std::int64_t first = shape.WritePosition + over;
    if (first < shape.Bytes) {
      b.FirstPass.First = first;
      return;
    }
    // Over the whole older part: decoding starts in the newer part.
    b.FirstPass = {first - shape.Bytes, shape.WritePosition - zrec::RecordSize};
    b.SecondPass.reset();
    return;
  }
  // The record at the end address is the first the logger wrote; once it
  // reached the memory's end it went on over the first records.
  if (b.FirstPass.Last >= shape.WritePosition) b.FirstPass.Last = shape.WritePosition - zrec::RecordSize;
  const std::int64_t toStart = shape.Bytes - shape.WritePosition;
  if (shape.Wraps && over > toStart) b.FirstPass.First = std::max<std::int64_t>(b.FirstPass.First, over - toStart);
}

}  // namespace

LoggerTimeBase LoggerPasses(const MemoryImage& image, LoggerFamily family, double nowSeconds) {
  LoggerTimeBase b;
  b.Wrapped = LoggerMemoryWrapped(image.LogHeader);
  b.IntervalSeconds = LoggerDecoderIntervalSeconds(LoggerIntervalCode(image.LogHeader), family);
  b.SamplesPerRecord = LoggerSamplesPerRecord(family);
  b.DownloadSeconds = WholeSecondClock(image.DownloadTime != 0 ? image.DownloadTime * SecondsPerDay : nowSeconds);
  if (image.DownloadTime != 0) b.HeaderArrivedSeconds = std::round(image.DownloadTime * SecondsPerDay * 1000.0) / 1000.0;
  b.WrittenAfterIntervals = double(std::max(0, image.WrittenAfterInfo)) * b.SamplesPerRecord;
  b.NewestBeforeSeconds = b.HeaderArrivedSeconds;
  b.CountBackFromSeconds = b.DownloadSeconds;
  if (b.WrittenAfterIntervals > 0 && image.InfoTime != 0) {
    b.NewestBeforeSeconds = std::round(image.InfoTime * SecondsPerDay * 1000.0) / 1000.0;
    b.CountBackFromSeconds = WholeSecondClock(image.InfoTime * SecondsPerDay);
  }
  b.StepSeconds = b.IntervalSeconds;
  b.CountedBack = b.Wrapped && LoggerFirstRecordCountsBack(image, family);
  if (!b.Wrapped) {
    // The Quillfin decoder stops one record short of the end address.
    const std::int64_t last = family == LoggerFamily::Quillfin ? image.EndAddress - zrec::RecordSize
                                                               : std::int64_t(image.EndAddress);
    b.FirstPass = {image.StartAddress, last};
  } else {
    // The end address is the memory's last byte: the record in its last slot
    // is as much a part of the ring as any other.
    b.FirstPass = {image.EndBeforeWrap, image.EndAddress};
    b.SecondPass = LoggerPass{image.StartAddress, std::int64_t(image.EndBeforeWrap) - zrec::RecordSize};
  }
  LeaveOutWrittenOver(image, family, b);
  return b;
}

bool LoggerFirstRecordCountsBack(const MemoryImage& image, LoggerFamily family) {
  return family == LoggerFamily::Quillfin && image.InfoFirmware <= 108;
}

bool LoggerRecordsArrived(const MemoryImage& image, std::int64_t from, std::int64_t to) {
  // The records at from, from + 4, ... up to the first that reaches to.
  const std::int64_t records = to > from ? (to - from + zrec::RecordSize - 1) / zrec::RecordSize : 1;
  return from + records * zrec::RecordSize <= image.ArrivedEnd;
}

std::int32_t LoggerCountBack(const MemoryImage& image, const BoundedReader& memory, std::int64_t from,
                             std::int64_t to, int samplesPerRecord) {
  std::int32_t sum = 0;
  std::int64_t a = from;
  do {
    std::int32_t n = samplesPerRecord;
    if (a + zrec::RecordSize <= image.ArrivedEnd) {
      const LoggerRecord r = ReadLoggerRecord(memory, a);
      if (r.IsMarker()) n = r.Count24();
    }
    sum = AddLong(sum, n);
    a += zrec::RecordSize;
  } while (a < to);
  return sum;
}

namespace {

// The place in the run of the record at `address` of a wrapped memory: the
// samples written before it. Those are the first pass and the full passes
// after it that overwrote a whole memory (the wrap counter counts them down
// from 254), a whole memory more for a record below the write position
// (written in the pass after the oldest record's), then the records below it
// in its own pass. Each took its samples at successive intervals.
double RingPlace(const MemoryImage& image, const LoggerTimeBase& base, std::int64_t address) {
  const HeaderBlock& h = image.LogHeader;
  const double memory = double(h[hdr::MemorySize]) * zrec::RecordsPerMemoryUnit;
  const double passes = double(WrapCounterTop - h[hdr::Wrap]) * memory + (address < image.EndBeforeWrap ? memory : 0);
  return (passes + double(address) / zrec::RecordSize) * base.SamplesPerRecord;
}

}  // namespace

double LoggerRecordSeconds(const MemoryImage& image, const LoggerTimeBase& base, double place) {
  const double first = LoggerHeaderStartSeconds(image.LogHeader) + zrec::FirstRecordDelaySeconds;
  return CheckedClock(first + place * base.StepSeconds + base.ClockShiftSeconds);
}

double LoggerOldestPlace(const MemoryImage& image, const LoggerTimeBase& base) {
  return RingPlace(image, base, image.EndBeforeWrap);
}

double LoggerNewestPlace(const MemoryImage& image, const LoggerTimeBase& base) {
  const double records = double(image.LogHeader[hdr::MemorySize]) * zrec::RecordsPerMemoryUnit;
  return LoggerOldestPlace(image, base) + (records - 1) * base.SamplesPerRecord;
}

double LoggerFirstPlace(const MemoryImage& image, const LoggerTimeBase& base) {
  const std::int64_t first = base.FirstPass.First;
  if (base.Wrapped) return RingPlace(image, base, first);
  return double(first - image.StartAddress) / zrec::RecordSize * base.SamplesPerRecord;
}

namespace {

// The intervals that the records decoded cover, pass by pass; a slot whose
// record did not come counts as one record (LoggerCountBack).
std::int32_t CountDecoded(const MemoryImage& image, const BoundedReader& memory, const LoggerTimeBase& base) {
  std::int32_t c = 0;
  for (const std::optional<LoggerPass>& pass : {std::optional<LoggerPass>(base.FirstPass), base.SecondPass})
    if (pass && pass->Last >= pass->First)
      c = AddLong(c, LoggerCountBack(image, memory, pass->First, pass->Last + 1, base.SamplesPerRecord));
  return c;
}

}  // namespace

double LoggerFirstRecordSeconds(const MemoryImage& image, const BoundedReader& memory, const LoggerTimeBase& base,
                                LoggerFamily family) {
  const double interval = base.IntervalSeconds;
  if (base.Wrapped && LoggerFirstRecordCountsBack(image, family))
    return CheckedClock(base.CountBackFromSeconds - double(CountDecoded(image, memory, base)) * interval);
  return LoggerRecordSeconds(image, base, LoggerFirstPlace(image, base));
}

std::optional<LoggerCountedTime> LoggerNewerPartBack(const MemoryImage& image, const BoundedReader& memory,
                                                     const LoggerTimeBase& base) {
  const std::int64_t start = image.StartAddress, wrap = image.EndBeforeWrap;
  if (wrap <= start) return std::nullopt;
  // A battery mark at address 0 sits at the oldest record, not here.
  const std::int64_t mark = LoggerBatteryMarkAddress(image.LogHeader);
  if (mark != zrec::NoBatteryMark && mark > start && mark < wrap) return std::nullopt;
  LoggerCountedTime t;
  t.Whole = LoggerRecordsArrived(image, start, wrap);
  t.Seconds = CheckedClock(base.CountBackFromSeconds -
                           double(LoggerCountBack(image, memory, start, wrap, base.SamplesPerRecord)) * base.StepSeconds);
  return t;
}

bool LoggerDecodedArrived(const MemoryImage& image, const LoggerTimeBase& base) {
  for (const std::optional<LoggerPass>& pass : {std::optional<LoggerPass>(base.FirstPass), base.SecondPass})
    if (pass && pass->Last >= pass->First && !LoggerRecordsArrived(image, pass->First, pass->Last + 1)) return false;
  return true;
}

LoggerBatteryMark LoggerBatteryMarkTime(const MemoryImage& image, const BoundedReader& memory,
                                        const LoggerTimeBase& base) {
  LoggerBatteryMark mark;
  mark.Address = LoggerBatteryMarkAddress(image.LogHeader);
  if (mark.Address == zrec::NoBatteryMark) return mark;
  const std::int64_t start = image.StartAddress, end = image.EndAddress, wrap = image.EndBeforeWrap;
  // The ranges counted back over, from the mark to the end of the log.
  std::array<std::pair<std::int64_t, std::int64_t>, 2> ranges{};
  int n = 1;
  if (!base.Wrapped) {
    ranges[0] = {mark.Address, end};
  } else if (mark.Address == 0) {
    // The mark sits at the first decoded record, and counts back over every
    // record decoded: from it on, then the newer part below the write position.
    const LoggerPass& first = base.FirstPass;
    mark.Address = first.First;
    ranges = {{{first.First, first.Last + 1}, {start, wrap}}};
    n = base.SecondPass && wrap > start ? 2 : 1;
  } else if (mark.Address >= wrap) {
    // On to the memory's end, then the newer part below the write position
    // (none when the write position is the start).
    ranges = {{{mark.Address, end}, {start, wrap}}};
    n = wrap > start ? 2 : 1;
  } else {
    ranges[0] = {mark.Address, wrap};
  }
  // Each slot whose record did not come counts as one record: a marker
  // among them, which would stand for more intervals, cannot be seen.
  std::int32_t c = 0;
  for (int k = 0; k < n; ++k) {
    const auto [from, to] = ranges[std::size_t(k)];
    c = AddLong(c, LoggerCountBack(image, memory, from, to, base.SamplesPerRecord));
    mark.AtMost = mark.AtMost || !LoggerRecordsArrived(image, from, to);
  }
  mark.Seconds = CheckedClock(base.CountBackFromSeconds - double(c) * base.IntervalSeconds);
  return mark;
}

}  // namespace zurozi
