// Byte routines over a full 64 KiB memory block, and the stored-float decoder
// over a block of four-byte values.
#include "core/datarout.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<std::uint8_t> block64k() {
  std::vector<std::uint8_t> block(64 * 1024);
  // A varied byte pattern, wrapping mod 256: byte 1 is 38 and byte 2 is 69.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return block;
}

void BM_ByteSum16_64KiB(benchmark::State& state) {
  const auto block = block64k();
  // One less than the 65536-byte length, while the bytes processed count the whole block.
  const auto count = static_cast<std::int32_t>(block.size()) - 1;
  for (auto _ : state) benchmark::DoNotOptimize(zurozi::ByteSum16(block, 0, count));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_ByteSum16_64KiB);

void BM_DecodeFloat32_64KiB(benchmark::State& state) {
  const auto block = block64k();
  for (auto _ : state) {
    // Summing the decoded values and passing the sum out keeps each decode from being optimized
    // away.
    float total = 0.0f;
    // Stops while four bytes remain, so 16384 groups are decoded.
    for (std::size_t i = 0; i + 3 < block.size(); i += 4)
      total += zurozi::DecodeFloat32(block[i], block[i + 1], block[i + 2], block[i + 3] & 0x3F);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_DecodeFloat32_64KiB);

}  // namespace
