/*
 * Lays declared area-velocity sessions into a zeroed memory image and records where each one
 * landed. Add queues sessions, and Build walks them in order, giving each a table entry, a header,
 * a run of data slots that skips the unused area, a channel entry and the stamps after its header.
 * Each session's data and next header start where the previous one ended. Placements is filled
 * only by Build.
 */
#include "sim/avimagebuilder.h"

#include <cmath>

namespace zurozi::sim {
namespace {

// Goes through at, so an address outside the image throws std::out_of_range; only the low 8 bits
// of v are kept.
void PutByte(std::vector<std::uint8_t>& img, std::int64_t a, int v) { img.at(std::size_t(a)) = std::uint8_t(v); }
// Big-endian: 0x1234 puts 0x12 at a and 0x34 at a + 1.
void PutWord(std::vector<std::uint8_t>& img, std::int64_t a, std::int64_t v) {
  PutByte(img, a, int((v >> 8) & 0xFF));
  PutByte(img, a + 1, int(v & 0xFF));
}
std::uint8_t Bcd(int v) { return std::uint8_t((v / 10) << 4 | (v % 10)); }

// Eight BCD digits at a..a+3 and the exponent at exponentAt.
void PutSpan(std::vector<std::uint8_t>& img, std::int64_t a, std::int64_t exponentAt, double span) {
  // Counts the digits before the point: span 10 gives 2 and mantissa 10000000, stored as 10 00 00
  // 00 with exponent 130; span 0.5 gives mantissa 50000000 and exponent 128.
  int digits = 0;
  for (double whole = std::floor(span); whole >= 1; whole = std::floor(whole / 10)) ++digits;
  const auto mantissa = std::uint32_t(std::llround(span * std::pow(10.0, 8 - digits)));
  for (int k = 0; k < 4; ++k) PutByte(img, a + k, Bcd(int(mantissa / std::uint32_t(std::pow(100, 3 - k)) % 100)));
  PutByte(img, exponentAt, 128 + digits);
}

constexpr std::int64_t StampAreaEndAddress = 8342;
constexpr std::int64_t WrapThreshold = 126956;  // a ring ends at or above it

// The slot after the one at a: records and words skip the unused area.
std::int64_t NextSlot(std::int64_t a, int size) {
  const std::int64_t next = a + size;
  // A record at 61424 gives 61428, inside the gap, so the next slot is 65538; a word there gives
  // 61426, so the next is 65536.
  if (next <= 61424 || next >= 65535) return next;
  return size == 4 ? 65538 : 65536;
}
// Where the record of a slot is stored: one due in the unused area lies just below 65536.
std::int64_t StoredAt(std::int64_t slot, int size) { return size == 4 && slot >= 61424 && slot < 65535 ? 65534 : slot; }

// The slot addresses of a session from `data`: `units` of them, or for a ring every
// slot up to the first address at or above the wrap threshold.
std::vector<std::int64_t> SlotAddresses(std::int64_t data, int size, int units, bool ring, std::int64_t& end) {
  std::vector<std::int64_t> places;
  std::int64_t a = data;
  // A ring adds slots until one would start at or above the threshold, whatever units is;
  // otherwise exactly units slots, and zero units leave end at data.
  while (ring ? a < WrapThreshold : int(places.size()) < units) {
    places.push_back(a);
    a = NextSlot(a, size);
  }
  end = a;
  return places;
}

}  // namespace

// An unknown interval code gives 0 seconds, so every record carries the start; code 5 (60 s) puts
// record 3 at start + 180 s.
QDateTime AvImageBuilder::TimeOf(const AvDeclaredSession& s, int i) {
  return s.Start.addSecs(std::int64_t(i) * SessionImageBuilder::IntervalSeconds(s.IntervalCode));
}

int AvImageBuilder::Add(AvDeclaredSession s) {
  sessions_.push_back(std::move(s));
  return int(sessions_.size());
}

std::vector<std::uint8_t> AvImageBuilder::Build() {
  std::vector<std::uint8_t> img(std::size_t(SessionImageBuilder::ImageSize), 0);
  const int n = int(sessions_.size());
  PutByte(img, 8192, n);
  placements_.assign(std::size_t(n) + 1, {});
  std::int64_t header = FirstHeader;
  std::int64_t data = FirstData;
  // Month byte 0, day 1 and year byte 100 date this data-less header 1 January 2000.
  PutWord(img, 8320, header);  // entry 0: an empty report-area header
  PutByte(img, header + 11, 1);
  PutByte(img, header + 12, 100);
  header += 22;
  for (int e = 1; e <= n; ++e) {
    const AvDeclaredSession& s = sessions_[std::size_t(e - 1)];
    AvPlacement& pl = placements_[std::size_t(e)];
    PutWord(img, 8320 + 2 * e, header);
    const bool records = !s.Records.empty();
    const int size = records ? 4 : 2;
    const int units = int(records ? s.Records.size() : s.Words.size());
    pl.Header = header;
    pl.DataStart = data;
    const std::vector<std::int64_t> places = SlotAddresses(data, size, units, s.Wrapped, pl.DataEnd);
    const auto capacity = std::int64_t(places.size());
    // Indices wrap modulo the capacity, so in a 100-slot ring record 130 lands in slot 30, which
    // is also WrapAddress for 130 records.
    auto slotOf = [&](std::int64_t i) { return capacity == 0 ? pl.DataEnd : places[std::size_t(i % capacity)]; };
    if (s.Wrapped) {
      pl.RingCapacity = capacity;
      pl.WrapAddress = slotOf(units);
    }
    for (int i = 0; i < units; ++i) {
      const std::int64_t a = StoredAt(slotOf(i), size);
      if (!records) {
        PutWord(img, a, s.Words[std::size_t(i)]);
        continue;
      }
      const AvDeclaredRecord& r = s.Records[std::size_t(i)];
      // Level bits 8-12 go to bits 0-4 and Velocity bits 8-10 to bits 5-7: level 0x1234 with
      // velocity 0x345 gives 72 34 45, then the temperature.
      PutByte(img, a, (r.Level >> 8 & 0x1F) | (r.Velocity >> 8 & 0x07) << 5);
      PutByte(img, a + 1, r.Level & 0xFF);
      PutByte(img, a + 2, r.Velocity & 0xFF);
      PutByte(img, a + 3, r.Temperature);
    }
    data = pl.DataEnd;

    const std::int64_t entry = 8346 + 10 * e;
    PutSpan(img, entry, entry + 5, s.VelocitySpan);
    PutByte(img, entry + 6, s.ChannelSet);

    const std::int64_t p = header;
    const QDate d = s.Start.date();
    const QTime t = s.Start.time();
    PutByte(img, p, s.Site);
    PutByte(img, p + 1, s.Kind);
    PutByte(img, p + 2, s.UnitByte);
    PutByte(img, p + 3, s.IntervalCode);
    PutSpan(img, p + 4, p + 9, s.Span);
    PutByte(img, p + 10, d.month() - 1);
    PutByte(img, p + 11, d.day());
    PutByte(img, p + 12, d.year() - 1900);
    PutByte(img, p + 13, t.hour());
    PutByte(img, p + 14, t.minute());
    PutByte(img, p + 15, t.second());
    PutWord(img, p + 16, pl.DataStart / 2);
    PutWord(img, p + 18, (pl.DataEnd + 2) / 2);  // the decoder reads 2 bytes less
    PutWord(img, p + 20, pl.WrapAddress / 2);

    std::int64_t stamp = p + 22;
    // Flags, the low two bits of years since the start's year and month - 1 share byte 0; then a
    // 24-bit day x 86400 + second of day; 3 March 00:12:00 gives 259920.
    auto writeStamp = [&](const QDateTime& when, int flags, std::int64_t dataAddress) {
      const int years = when.date().year() - d.year();
      const std::int64_t som = std::int64_t(when.date().day()) * 86400 + when.time().msecsSinceStartOfDay() / 1000;
      PutByte(img, stamp, flags | (years & 3) << 4 | (when.date().month() - 1));
      PutByte(img, stamp + 1, int(som >> 16));
      PutByte(img, stamp + 2, int(som >> 8));
      PutByte(img, stamp + 3, int(som));
      PutWord(img, stamp + 4, dataAddress / 2);
      stamp += 6;
    };
    // Index 0 always gets a stamp; the map writes every stamp in record order.
    std::map<int, std::vector<PowerOff>> plan = s.PowerOffBefore;
    plan.try_emplace(0);
    if (s.ResyncEvery > 0)
      for (int i = s.ResyncEvery; i < units; i += s.ResyncEvery) plan.try_emplace(i);
    // The stamp of the ring's first overwritten slot starts the newer part.
    if (s.Wrapped && capacity > 0 && units >= capacity) plan.try_emplace(int(capacity));
    for (const auto& [i, pairs] : plan) {
      const std::int64_t at = slotOf(i);
      for (const PowerOff& off : pairs) {
        writeStamp(off.first, 0x80, at);
        writeStamp(off.second, 0x00, at);
      }
      // Taken before the plain stamp is written, so it points at the newer part's first plain
      // stamp, after any power-off pairs.
      if (s.Wrapped && i == capacity) PutWord(img, StampAreaEndAddress, stamp);
      writeStamp(TimeOf(s, i), 0, at);
    }
    header = stamp;
  }
  // The entry after the last one holds the end of the last stamp area.
  PutWord(img, 8320 + 2 * (n + 1), header);
  return img;
}

}  // namespace zurozi::sim
