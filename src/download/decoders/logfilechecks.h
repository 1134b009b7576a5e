#pragma once
// Plausibility checks of what instrument log files (*.log, *.Lg2) hold: a
// decoded value must lie within the bounds of its measurement kind, and each
// field of a six-byte date and time must be possible, else it takes the field
// of the last good time. Both count what they reject or repair.
#include <array>
#include <cstdint>

namespace zurozi {

struct LogFileCheckCounts {
  std::int32_t SampleRejectCount = 0;  // values found implausible
  std::int32_t TimeRepairCount = 0;    // time stamps repaired
};

// True when Sample is plausible for the measurement kind Measure (bounds in
// the unit the decoder holds the value in at that moment). 0 is plausible; a
// magnitude of 0.000001 or less, or a value that is not a finite number, is
// not. An implausible value adds one to SampleRejectCount.
bool ValidateSample(float Sample, int Measure, LogFileCheckCounts& counts);

// A time stamp as the decoders read it: bytes 1 to 6 are year - 2000, month,
// day, hour, minute, second; byte 0 is not examined.
using TimeBytes = std::array<std::uint8_t, 7>;

// Replaces every implausible field of TBs by that field of GoodTime (the last
// good time, seconds on the decoders' clock). A year byte below 8 or past
// currentYear - 2000 is implausible. A repaired stamp gets one second more, so
// a stamp replaced whole lies one second after the last good time, and adds
// one to TimeRepairCount. A replacement that does not fit a byte (a last good
// time before 2000 or after 2255) is DecodeFault(err::Overflow).
void ValidateTimeBytes(TimeBytes& TBs, double GoodTime, int currentYear, LogFileCheckCounts& counts);

}  // namespace zurozi
