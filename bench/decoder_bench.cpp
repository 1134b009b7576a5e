// Decoding a full memory image of the session-logging instruments: ten
// sessions filling the whole data area.
#include "download/decoders/sessionlog.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kDataStart = 18944;
constexpr std::int64_t kRingTop = 126962;
constexpr std::int64_t kHeaders = 8346;

// Steps one two-byte word and skips a gap: any next address from 61425 to 65534 becomes 65536, so
// 61424 goes to 65536. Addresses start even, so next never equals 65535.
std::int64_t NextAddress(std::int64_t a) {
  const std::int64_t next = a + 2;
  return next > 61424 && next < 65535 ? 65536 : next;
}

// Writes v high byte first, keeping only its low 16 bits.
void PutWord(std::vector<std::uint8_t>& img, std::int64_t a, std::int64_t v) {
  img[std::size_t(a)] = std::uint8_t(v >> 8);
  img[std::size_t(a) + 1] = std::uint8_t(v);
}

// Ten sessions of sample words (interval code 5) or of extreme records
// (interval code 10), splitting the data area between them; each session has
// a first stamp and a stamp every 500 records.
std::vector<std::uint8_t> FullImage(bool records) {
  std::vector<std::uint8_t> img(524545, 0);
  constexpr int sessions = 10;
  img[8192] = sessions;
  std::int64_t words = 0;
  // Counts the words the data area holds by walking it with NextAddress, so the gap is left out.
  for (std::int64_t a = kDataStart; a < kRingTop; a = NextAddress(a)) ++words;
  const int wordsPer = records ? 5 : 1;
  // Integer division: words that don't make a whole unit for each session stay unused.
  const std::int64_t unitsPerSession = words / wordsPer / sessions;
  std::int64_t header = kHeaders;
  std::int64_t data = kDataStart;
  // Clears all 11 entries of the table at 8320, one word per session plus entry 0.
  for (int s = 0; s <= sessions; ++s) PutWord(img, 8320 + 2 * s, 0);
  PutWord(img, 8320, header);  // entry 0: empty
  for (int s = 1; s <= sessions; ++s) {
    PutWord(img, 8320 + 2 * s, header);
    const std::int64_t p = header;
    img[std::size_t(p)] = std::uint8_t(s);
    img[std::size_t(p + 1)] = 1;
    // Byte 3 holds the interval code, 10 for extreme records and 5 for sample words.
    img[std::size_t(p + 3)] = records ? 10 : 5;
    img[std::size_t(p + 4)] = 0x12;
    img[std::size_t(p + 5)] = 0x50;
    img[std::size_t(p + 9)] = 130;
    img[std::size_t(p + 10)] = 0;
    img[std::size_t(p + 11)] = 1;
    img[std::size_t(p + 12)] = 110 + s;
    img[std::size_t(p + 13)] = 0;
    img[std::size_t(p + 14)] = 0;
    img[std::size_t(p + 15)] = 30;
    // Stamps follow the header at p+22, six bytes each: a zero byte, 24-bit seconds, then the word
    // address of the data they mark.
    std::int64_t stamp = p + 22;
    std::int64_t a = data;
    // Addresses are stored as word addresses, half the byte address.
    PutWord(img, p + 16, a / 2);
    for (std::int64_t u = 0; u < unitsPerSession; ++u) {
      if (u % 500 == 0) {
        // January of the start year, day 1 + u x interval on the stamp clock
        const std::int64_t seconds = 86400 + 30 + u * (records ? 3600 : 60) % (28 * 86400);
        img[std::size_t(stamp)] = 0;
        img[std::size_t(stamp + 1)] = std::uint8_t(seconds >> 16);
        img[std::size_t(stamp + 2)] = std::uint8_t(seconds >> 8);
        img[std::size_t(stamp + 3)] = std::uint8_t(seconds);
        PutWord(img, stamp + 4, a / 2);
        stamp += 6;
      }
      for (int w = 0; w < wordsPer; ++w) {
        PutWord(img, a, (u * 37 + w * 1000) % 65536);
        a = NextAddress(a);
      }
    }
    PutWord(img, p + 18, a / 2);
    PutWord(img, p + 20, 0);
    // The next session's data starts where this one ended, and its header starts right after this
    // one's last stamp.
    data = a;
    header = stamp;
  }
  // The entry after the last session holds where the header area ends.
  PutWord(img, 8320 + 2 * (sessions + 1), header);
  return img;
}

void BM_DecodeFullImage(benchmark::State& state, bool records) {
  const std::vector<std::uint8_t> image = FullImage(records);
  std::int64_t points = 0;
  for (auto _ : state) {
    const zurozi::SessionLogResult r = zurozi::DecodeSessionLog(image, {});
    // Reset each iteration so the counter reports a single decode's point total.
    points = 0;
    for (const zurozi::DataLog* log : r.Logs())
      points += log->Panes[1].Channels[1].Series[1].PointCount();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
}

BENCHMARK_CAPTURE(BM_DecodeFullImage, SampleWords, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFullImage, ExtremeRecords, true)->Unit(benchmark::kMillisecond);

}  // namespace
