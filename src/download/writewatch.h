#pragma once
// A logger goes on logging while its memory is read. Each record it takes
// goes to its write position: over the oldest record of a ring, or past the
// end of a log that has not wrapped and, with wrap-around on, over its first
// records once the memory is full. A slot written before its block came holds
// a record the header did not describe; read as the record that was there it
// would stand a whole ring (or the whole log) early.
//
// The watch follows how far the logger can have written since its write
// position was last known (one record at once, then one more every interval,
// its clock running up to 5 % fast), says after which blocks the logger is
// to be asked where it writes now, and counts the records from the write
// position on that may have been written over before they came. Those are
// left out of the log: the logger writes in ring order, so they are the
// oldest it held. Where it wrote over records beyond some that it reached
// only after they came (a transfer that stood still), those are left out
// with them. Where the logger gives no answer, the program cannot know which
// slots it wrote: every record it can have written over by the time its
// block came is left out. Its own clock cannot tell when it writes: that
// clock may lead or lag the computer's by minutes.
#include <cstdint>

namespace zurozi {

struct LoggerMemoryShape {
  std::int64_t Bytes = 0;          // the logger's memory
  std::int64_t WritePosition = 0;  // where the log the header describes ends: the next record goes there
  bool Wraps = false;              // logging goes on over the oldest records once the memory is full
  std::int64_t LastDecoded = 0;    // the last record address the decoder reads
  // The shortest time between two records it writes: a record that holds
  // two samples is written every other interval.
  double IntervalSeconds = 0;
};

class LoggerWriteWatch {
 public:
  LoggerWriteWatch() = default;
  // The write position was the shape's at `seconds` (a clock in seconds).
  LoggerWriteWatch(const LoggerMemoryShape& shape, double seconds);

  // Whether the logger can write over a record that is decoded at all.
  bool Active() const;
  // A block of memory [address, address + size) came at `seconds`. True
  // when it holds a record the logger may have written over since its write
  // position was last known: ask it where it writes now (WritePositionAt),
  // before the next block.
  bool BlockCame(std::int64_t address, int size, double seconds);
  // The logger's write position as it answered when asked at `seconds`. An
  // answer that cannot be the same log going on counts as no answer.
  void WritePositionAt(std::int64_t position, double seconds);
  // The question went unanswered: every record the logger may have written
  // over by the time the block came is left out, and it is not asked again.
  void NoAnswer();
  // Whether a block waits for the answer.
  bool Asking() const { return pendingHigh_ > 0; }

  // The records from the write position on that are left out.
  std::int64_t LeftOut() const { return leftOut_; }
  // Records the logger has written since the write position, as last known.
  std::int64_t Written() const { return known_; }

 private:
  // Records from the write position to the record at `address`.
  std::int64_t Distance(std::int64_t address) const;
  // How many records the logger may have written by `seconds`.
  std::int64_t MostWrittenBy(double seconds) const;
  bool Writable(std::int64_t distance) const;

  LoggerMemoryShape shape_;
  std::int64_t known_ = 0;    // records written, as last known
  double knownAt_ = 0;        // and when
  std::int64_t leftOut_ = 0;
  // The records of the blocks awaiting an answer that the logger had not
  // written over as last known: distances from pendingLow_ to below
  // pendingHigh_; below pendingMost_ it may have by the time they came.
  std::int64_t pendingLow_ = 0, pendingHigh_ = 0, pendingMost_ = 0;
  bool answers_ = true;  // the logger answered every question so far
};

}  // namespace zurozi
