/*
 * Builds the memory image of a logger from declared sessions: the report area at entry 0 and
 * logged sessions from entry 1. For each entry, Build writes the header, the sample or record
 * words and the stamps in order, and fills a Placement that tests compare against. It then writes
 * the table's closing entry, the ring's stamp pointer and the end of the logged memory. The static
 * helpers give the times, spans and values a decoder should read back.
 */
#include "sim/imagebuilder.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace zurozi::sim {
namespace {

constexpr std::int64_t SessionCountAddress = 8192;
constexpr std::int64_t TableAddress = 8320;
constexpr std::int64_t StampAreaEndAddress = 8342;
constexpr std::int64_t LoggedEndHighAddress = 8240;  // bits 16-23 of the end of the logged memory
constexpr std::int64_t LoggedEndLowAddress = 8196;   // its low 16 bits
// Seconds per interval code; code 15 is 900 s, placed after 86400 s at code 14.
constexpr std::array<int, 16> kIntervalSeconds = {1,    2,    5,     10,    30,    60,    120,   300,
                                                  600,  1800, 3600,  14400, 28800, 43200, 86400, 900};

struct SpanCode {
  std::uint32_t Mantissa = 0;
  int DigitsBeforePoint = 0;
};

SpanCode EncodeSpan(double span) {
  int digits = 0;
  // An eight-significant-digit mantissa plus the digits before the point: 12.345678912 gives
  // 12345679 and 2.
  for (double whole = std::floor(span); whole >= 1; whole = std::floor(whole / 10)) ++digits;
  return {std::uint32_t(std::llround(span * std::pow(10.0, 8 - digits))), digits};
}

std::uint8_t Bcd(int v) { return std::uint8_t((v / 10) << 4 | (v % 10)); }

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& img) : img_(img) {}
  void Byte(std::int64_t a, int v) { img_.at(std::size_t(a)) = std::uint8_t(v); }
  void Word(std::int64_t a, std::int64_t v) {
    Byte(a, int((v >> 8) & 0xFF));
    Byte(a + 1, int(v & 0xFF));
  }

 private:
  std::vector<std::uint8_t>& img_;
};

struct StampPlan {
  int Index = 0;
  QDateTime Time;
  std::vector<PowerOff> PowerOffBefore;
  std::uint8_t Flags = 0;
};

std::vector<StampPlan> PlanStamps(const DeclaredSession& s, int units, std::int64_t wrapIndex) {
  std::map<int, StampPlan> plan;
  // Without declared stamps, one stamp at index 0 dates the start; with them, index 0 gets a stamp
  // only if one is declared there, and a later stamp with the same index replaces an earlier one.
  if (s.Stamps.empty()) {
    plan[0] = {0, s.Start, {}, 0};
  } else {
    for (const DeclaredStamp& d : s.Stamps) plan[d.SampleIndex] = {d.SampleIndex, d.Time, d.PowerOffBefore, d.ExtraFlags};
  }
  // Resync and wrap stamps take only indices still free, timed by DeclaredTime; the map returns
  // all stamps ordered by index.
  if (s.ResyncEvery > 0)
    for (int i = s.ResyncEvery; i < units; i += s.ResyncEvery)
      if (!plan.count(i)) plan[i] = {i, SessionImageBuilder::DeclaredTime(s, i), {}, 0};
  if (wrapIndex > 0 && !plan.count(int(wrapIndex)))
    plan[int(wrapIndex)] = {int(wrapIndex), SessionImageBuilder::DeclaredTime(s, int(wrapIndex)), {}, 0};
  std::vector<StampPlan> out;
  for (auto& [i, p] : plan) out.push_back(p);
  return out;
}

}  // namespace

int SessionImageBuilder::IntervalSeconds(int code) {
  return code >= 0 && code < 16 ? kIntervalSeconds[std::size_t(code)] : 0;
}

std::int64_t SessionImageBuilder::NextAddress(std::int64_t a) {
  const std::int64_t next = a + 2;
  // 61422 steps to 61424, but 61424 jumps over the unused area to 65536.
  return next > 61424 && next < 65535 ? 65536 : next;
}

std::int64_t SessionImageBuilder::DataAreaWords() {
  std::int64_t n = 0;
  for (std::int64_t a = FirstData; a < RingTop; a = NextAddress(a)) ++n;
  return n;
}

float SessionImageBuilder::StoredSpan(double span) {
  const SpanCode c = EncodeSpan(span);
  // The span as decoded after rounding to eight digits: 12.345679 for 12.345678912.
  return float(double(c.Mantissa) / std::pow(10.0, 8 - c.DigitsBeforePoint));
}

float SessionImageBuilder::Value(const DeclaredSession& s, std::uint16_t word) {
  return float(double(word) / 65535.0 * double(StoredSpan(s.Span)));
}

QDateTime SessionImageBuilder::DeclaredTime(const DeclaredSession& s, int i) {
  QDateTime base = s.Start;
  int baseIndex = 0;
  // The base is the latest declared stamp at or before i: with a stamp at 10 at 12:00 and code 5
  // (60 s), sample 13 is 12:03.
  for (const DeclaredStamp& d : s.Stamps)
    if (d.SampleIndex <= i && d.SampleIndex >= baseIndex) {
      base = d.Time;
      baseIndex = d.SampleIndex;
    }
  return base.addSecs(std::int64_t(i - baseIndex) * IntervalSeconds(s.IntervalCode));
}

int SessionImageBuilder::Add(DeclaredSession s) {
  sessions_.push_back(std::move(s));
  return int(sessions_.size());
}

void SessionImageBuilder::SetReportSession(DeclaredSession s) {
  report_ = std::move(s);
  hasReport_ = true;
}

std::vector<std::uint8_t> SessionImageBuilder::Build() {
  std::vector<std::uint8_t> img(std::size_t(ImageSize), 0);
  Writer w(img);
  const int n = int(sessions_.size());
  // countOverride_ can make the count byte differ from the entries actually laid out.
  w.Byte(SessionCountAddress, countOverride_ >= 0 ? countOverride_ : n);
  placements_.assign(std::size_t(n) + 1, {});
  std::int64_t header = FirstHeader;
  std::int64_t data = dataStart_;
  std::int64_t wrapStamp = 0;

  for (int e = 0; e <= n; ++e) {
    Placement& pl = placements_[std::size_t(e)];
    w.Word(TableAddress + 2 * e, header);
    pl.Header = pl.StampEnd = header;
    // Entry 0 is laid out like any session once SetReportSession has been called.
    if (e == 0 && !hasReport_) {
      // an empty report-area header: no data, dated 1 January 2000
      w.Byte(header + 11, 1);
      w.Byte(header + 12, 100);
      header = pl.StampEnd = header + 22;
      continue;
    }
    const DeclaredSession& s = e == 0 ? report_ : sessions_[std::size_t(e - 1)];
    // Codes from 10 upward (3600 s and longer, plus 900 s at 15) log five-word records instead of
    // single samples.
    const bool records = s.IntervalCode >= 10;
    const int wordsPer = records ? 5 : 1;
    const int units = int(records ? s.Records.size() : s.Samples.size());

    // Word addresses of each unit (sample or record).
    std::vector<std::vector<std::int64_t>> unitWords;
    std::int64_t a = data;
    for (;;) {
      std::vector<std::int64_t> words;
      std::int64_t b = a;
      // Each word steps through NextAddress, so a record can straddle the unused area.
      for (int k = 0; k < wordsPer; ++k, b = NextAddress(b)) words.push_back(b);
      if (s.Wrapped ? words.back() >= RingTop : int(unitWords.size()) == units) break;
      unitWords.push_back(std::move(words));
      a = b;
    }
    pl.DataStart = data;
    std::int64_t capacity = std::int64_t(unitWords.size());
    std::int64_t wrapIndex = 0;
    if (s.Wrapped) {
      pl.RingCapacity = capacity;
      wrapIndex = capacity;
      // The slot the next unit would take: 130 units in a 100-unit ring point at unit 30.
      pl.WrapAddress = unitWords[std::size_t(units % capacity)][0];
      // A ring claims the area up to RingTop and leaves data where it was.
      pl.DataEnd = RingTop;
    } else {
      pl.DataEnd = a;
      data = a;
    }
    auto unitAddress = [&](std::int64_t i) {
      if (capacity == 0) return pl.DataEnd;
      if (s.Wrapped) return unitWords[std::size_t(i % capacity)][0];
      // An index past the last unit points at DataEnd.
      return i < capacity ? unitWords[std::size_t(i)][0] : pl.DataEnd;
    };

    for (int i = 0; i < units; ++i) {
      const auto& at = unitWords[std::size_t(s.Wrapped ? i % capacity : i)];
      if (!records) {
        w.Word(at[0], s.Samples[std::size_t(i)]);
        continue;
      }
      const DeclaredRecord& r = s.Records[std::size_t(i)];
      // Times of the maximum and minimum are stored as (second - 1) / 2, at least 0, so 3601 gives
      // 1800.
      const std::int64_t values[5] = {r.Average, r.Maximum, r.Minimum, std::max(0, (r.MaximumSecondOfDay - 1) / 2),
                                      std::max(0, (r.MinimumSecondOfDay - 1) / 2)};
      for (int k = 0; k < 5; ++k) w.Word(at[std::size_t(k)], values[k]);
    }

    // Header.
    const std::int64_t p = header;
    const QDate d = s.Start.date();
    const QTime t = s.Start.time();
    const SpanCode span = EncodeSpan(s.Span);
    w.Byte(p, s.Site);
    w.Byte(p + 1, s.Kind);
    w.Byte(p + 2, s.Unit);
    w.Byte(p + 3, s.IntervalCode);
    for (int k = 0; k < 4; ++k) w.Byte(p + 4 + k, Bcd(int(span.Mantissa / std::uint32_t(std::pow(100, 3 - k)) % 100)));
    w.Byte(p + 9, 128 + span.DigitsBeforePoint);
    w.Byte(p + 10, d.month() - 1);
    w.Byte(p + 11, d.day());
    w.Byte(p + 12, d.year() - 1900);
    w.Byte(p + 13, t.hour());
    w.Byte(p + 14, t.minute());
    w.Byte(p + 15, t.second());
    w.Word(p + 16, pl.DataStart / 2);
    // Unlike the area-velocity image, the end word here is DataEnd itself, not DataEnd + 2.
    w.Word(p + 18, pl.DataEnd / 2);
    w.Word(p + 20, pl.WrapAddress / 2);

    // Time stamps.
    std::int64_t stamp = p + 22;
    auto writeStamp = [&](const QDateTime& when, std::uint8_t flags, std::int64_t dataAddress) {
      const int years = when.date().year() - d.year();
      // Firmware 240 and later stores the years since the start; earlier firmware counts down, so
      // years 1, 2, 3 give 3, 2, 1.
      const int code = firmware_ >= 240 ? years : (4 - years) % 4;
      const std::int64_t som = std::int64_t(when.date().day()) * 86400 + when.time().msecsSinceStartOfDay() / 1000;
      w.Byte(stamp, flags | (code & 3) << 4 | (when.date().month() - 1));
      w.Byte(stamp + 1, int(som >> 16));
      w.Byte(stamp + 2, int(som >> 8));
      w.Byte(stamp + 3, int(som));
      w.Word(stamp + 4, dataAddress / 2);
      pl.StampAddresses.push_back(stamp);
      stamp += 6;
    };
    for (const StampPlan& sp : PlanStamps(s, units, wrapIndex)) {
      const std::int64_t at = unitAddress(sp.Index);
      for (const PowerOff& off : sp.PowerOffBefore) {
        writeStamp(off.first, 0x80, at);
        writeStamp(off.second, 0x00, at);
      }
      // The stamp about to be written starts the ring's newer part.
      if (s.Wrapped && sp.Index == wrapIndex) wrapStamp = pl.WrapStamp = stamp;
      writeStamp(sp.Time, sp.Flags, at);
    }
    header = pl.StampEnd = stamp;
  }
  w.Word(TableAddress + 2 * (n + 1), header);
  // Only the last wrapped session's address lands here; with no wrap the pointer stays zero.
  if (wrapStamp) w.Word(StampAreaEndAddress, wrapStamp);
  // The end of the logged memory, as the transfer reads it.
  std::int64_t end = dataStart_;
  // The largest data end, at least dataStart_: 65600 puts 0x01 at 8240 and 0x0040 at 8196.
  for (const Placement& pl : placements_) end = std::max(end, pl.DataEnd);
  w.Byte(LoggedEndHighAddress, int(end >> 16));
  w.Word(LoggedEndLowAddress, end & 0xFFFF);
  return img;
}

}  // namespace zurozi::sim
