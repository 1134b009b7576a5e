#pragma once
// Event boxes: the nine samples a decoder writes into a series where the
// logger was off or reported an event, s the start and e the end of the gap:
//   (s, NoValue) (s, last value) (s, top) (s, bottom)
//   (e, bottom) (e, top) (e, first value after) (e, NoValue) (e, NoValue)
// The top value carries the event class in the last two digits of its
// decimal text; a whole-number top value, or any other ending, is a power gap.
#include <QString>
#include <cstdint>

namespace zurozi {

inline constexpr int EventBoxSamples = 9;

enum class EventClass : std::uint8_t { Download, NoSensorResponse, LowBattery, DeadBatteries, PowerOut };

// The decimal text of a single-precision value with at most 7 significant
// digits ("12.31", "-3.91", "1234568", "1.5E+08"). Every reader of an event
// class goes through this one formatter.
QString EventValueText(float value);

// The class a box's top value carries.
EventClass EventBoxClass(float topValue);

// Palette number of a class: download grey (8), no sensor response and dead
// batteries black (0), low battery and power out magenta (5).
int EventClassColour(EventClass c);

}  // namespace zurozi
