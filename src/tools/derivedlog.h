#pragma once
// Shared steps of the data tools that derive a new log from an open one: the
// channel name shown in the menu captions and titles, the interval items of
// the tool submenus, event-box walking, record copies and point ranges.
#include "core/datalog.h"

#include <QString>
#include <cstdint>

namespace zurozi {

// Item i (0..7) of the eight-item tool submenus stands for interval code i + 3;
// item i (0..4) of "Build Formatted Graph" for code i + 10.
inline constexpr int ToolItemCount = 8;
inline constexpr int FormatItemCount = 5;
constexpr int ToolItemCode(int index) { return index + 3; }
constexpr int FormatItemCode(int index) { return index + 10; }
// A formatted (minimum/average/maximum) series carries code 10 to 14.
constexpr bool IsFormattedCode(int code) { return code >= 10 && code <= 14; }

// Every NoValue in a series opens a nine-point event box.
inline constexpr std::int32_t EventBoxPoints = 9;
inline bool IsBoxStart(float v) { return v == NoValue; }
// True when a box opening at point i lies wholly within 1..count.
inline bool BoxFits(std::int32_t i, std::int32_t count) { return i >= 1 && i + EventBoxPoints - 1 <= count; }

// The opening point of the box that holds point i (boxes found from point 1
// on, each NoValue opening nine points), or 0 when i lies in no box.
std::int32_t BoxOpeningAt(const LogPointArray& points, std::int32_t i);

// The channel's axis title without its unit: the unit label and the character
// on each side of it (the brackets) are cut out, then blanks trimmed. A title
// without the label is used whole, trimmed.
QString ChannelNameOf(const LogChannel& channel);

// The series, channel and pane a cursor reference names, or nullptr.
const LogChannel* ChannelOf(const DataLog& log, const LogItemRef& ref);
const LogSeries* SeriesOf(const DataLog& log, const LogItemRef& ref);

// Copies a whole record into dst (strings and arrays copied, not shared),
// keeping dst's slot bookkeeping (reservation, working name).
void CopyRecord(const DataLog& src, DataLog& dst);

// Sets the fields every derived log carries: Window left to the caller,
// IntervalText "", LogTitle = caption, LogSubtitle "", Modified -1.
void SetDerivedHeads(DataLog& log, const QString& caption);

// The date-range subtitle of pane 1, channel 1, series 1, from point `first`
// to point `last`; "" when either point is missing.
QString SubtitleOf(const DataLog& log, std::int32_t first, std::int32_t last);
// From point 1 to point PointCount (endOffset 0) or PointCount - 1 (endOffset 1).
QString RangeSubtitle(const DataLog& log, int endOffset = 0);
// From point 1 to the last reading (LastReadingIndex): a closing copy is left
// out, a last point that is a reading is not.
QString ReadingsSubtitle(const DataLog& log);

// The title a log carries without the " <slot>" ending its producer added:
// trimmed, the ending " " & slot removed, trimmed again.
QString TitleWithoutSlot(const QString& title, std::int16_t slot);

// Seconds of the interval code of item `index`, divided by the seconds of the
// series' code: the number of sample steps in the chosen period. 0 when the
// series' code has no length.
double StepsPerPeriod(int itemCode, int seriesCode);

}  // namespace zurozi
