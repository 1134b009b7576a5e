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

// The two digits that carry a class in a top value; 0 for a power gap.
int EventClassCode(EventClass c);

// A top value next to `value` that carries class `c`: the value written with
// at most seven significant digits and at least two decimals whose last two
// are the class's digits (a magnitude of 100000 or more, which has no room
// for them, is held at 99999); for a power gap the value itself, its last
// digit set to 0 when its text would claim another class. Every tool that
// converts or derives a box's top goes through this, so the box reads the
// class it read before.
float EventBoxTop(float value, EventClass c);

// Palette number of a class: download grey (8), no sensor response and dead
// batteries black (0), low battery and power out magenta (5).
int EventClassColour(EventClass c);

}  // namespace zurozi
