#include "download/writewatch.h"

#include <algorithm>
#include <cmath>

namespace zurozi {
namespace {

constexpr int RecordBytes = 4;
// A logger's clock runs no more than this share fast.
constexpr double FastestClock = 0.95;

}  // namespace

LoggerWriteWatch::LoggerWriteWatch(const LoggerMemoryShape& shape, double seconds)
    : shape_(shape), knownAt_(seconds) {}

bool LoggerWriteWatch::Active() const {
  if (shape_.Bytes <= 0 || shape_.LastDecoded < 0) return false;
  // Without wrap-around only the records past the end can be written, up to
  // the memory's end.
  return shape_.Wraps || (shape_.WritePosition <= shape_.LastDecoded && shape_.WritePosition < shape_.Bytes);
}

std::int64_t LoggerWriteWatch::Distance(std::int64_t address) const {
  std::int64_t d = address - shape_.WritePosition;
  if (d < 0) d += shape_.Bytes;
  return d / RecordBytes;
}

bool LoggerWriteWatch::Writable(std::int64_t distance) const {
  const std::int64_t upTo = shape_.Wraps ? shape_.Bytes : shape_.Bytes - shape_.WritePosition;
  return distance < upTo / RecordBytes;
}

// The next record may be written at once, the others one interval apart.
std::int64_t LoggerWriteWatch::MostWrittenBy(double seconds) const {
  const double interval = std::max(shape_.IntervalSeconds, 1.0) * FastestClock;
  const double elapsed = std::max(0.0, seconds - knownAt_);
  return known_ + std::int64_t(std::floor(elapsed / interval)) + 1;
}

bool LoggerWriteWatch::BlockCame(std::int64_t address, int size, double seconds) {
  if (!Active()) return false;
  const std::int64_t most = MostWrittenBy(seconds);
  // The records of the block the logger had not written over as last known:
  // any it has written over by the answer may have been before the block came.
  std::int64_t low = -1, high = 0;
  bool reachable = false;
  const std::int64_t first = (std::max<std::int64_t>(address, 0) + RecordBytes - 1) / RecordBytes * RecordBytes;
  const std::int64_t end = std::min({address + size, shape_.LastDecoded + RecordBytes, shape_.Bytes});
  for (std::int64_t a = first; a + RecordBytes <= end; a += RecordBytes) {
    const std::int64_t d = Distance(a);
    if (!Writable(d)) continue;
    if (d < known_) {
      leftOut_ = std::max(leftOut_, d + 1);  // written over before the block came
      continue;
    }
    low = low < 0 ? d : std::min(low, d);
    high = std::max(high, d + 1);
    reachable = reachable || d < most;
  }
  if (!reachable) return false;
  if (!answers_) {  // a logger that did not answer is not asked again
    leftOut_ = std::max(leftOut_, std::min(most, high));
    return false;
  }
  pendingLow_ = Asking() ? std::min(pendingLow_, low) : low;
  pendingHigh_ = std::max(pendingHigh_, high);
  pendingMost_ = std::max(pendingMost_, std::min(most, high));
  return true;
}

void LoggerWriteWatch::WritePositionAt(std::int64_t position, double seconds) {
  const std::int64_t w = shape_.WritePosition;
  const bool fits = position >= 0 && position <= shape_.Bytes && position % RecordBytes == 0 &&
                    (shape_.Wraps || position >= w);
  const std::int64_t written = !fits ? -1 : position >= w ? (position - w) / RecordBytes
                                                          : (position + shape_.Bytes - w) / RecordBytes;
  if (written < known_) return NoAnswer();  // not the same log going on
  known_ = written;
  knownAt_ = seconds;
  if (Asking() && written > pendingLow_) leftOut_ = std::max(leftOut_, std::min(written, pendingHigh_));
  pendingLow_ = pendingHigh_ = pendingMost_ = 0;
}

void LoggerWriteWatch::NoAnswer() {
  leftOut_ = std::max(leftOut_, pendingMost_);
  pendingLow_ = pendingHigh_ = pendingMost_ = 0;
  answers_ = false;
}

}  // namespace zurozi
