#pragma once
// Extract and snapshot: copies of an open log, or of its cursor series, cut
// to the chart's zoomed range and widened so that no event box is cut.
#include "core/datalog.h"

namespace zurozi {

// A run [a, b] of point numbers of one series; empty when b - a is 0 or less.
struct PointRange {
  std::int32_t a = 0, b = 0;
  bool Empty() const { return b - a <= 0; }
};

enum class RangeKind { Extract, Snapshot };

// The range of a series' `points`. Unzoomed: the whole series. Zoomed to
// [lo, hi]: the point numbers FindSampleByTime gives for lo and hi in these
// points (one more at the end for a snapshot), each edge moved out of any
// event box it falls on. The numbers are kept within 1..PointCount.
PointRange SeriesRange(const LogPointArray& points, bool zoomed, double lo, double hi, RangeKind kind);

// The range of series s of a channel. The three series of a triple are cut
// by its rows: the range its average's dates give, kept within the rows all
// three hold, so that they stay paired. Any other series by its own dates.
PointRange ChannelSeriesRange(const LogChannel& channel, std::int16_t s, bool zoomed, double lo, double hi,
                              RangeKind kind);

// Points a..b of a series, as a new point list.
LogPointArray CopyRange(const LogPointArray& points, PointRange r);

// "Extracted " & series name & " " & channel name & " Data " & slot.
QString ExtractCaption(const LogSeries& series, const LogChannel& channel, std::int16_t slot);
// The source title without its own " <src>" ending, then "Snapshot of "
// unless it already holds that text, and the new slot.
QString SnapshotCaption(const QString& sourceTitle, std::int16_t srcSlot, std::int16_t newSlot);

// Fills the panes of an extracted log (one pane, one channel, one series of
// kind 1 holding the range). SensorSerial 0.
void FillExtract(const LogChannel& channel, const LogSeries& series, PointRange r, DataLog& dst);

// Fills the panes of a snapshot: the source's layout, every series cut to its
// range (ChannelSeriesRange). False (dst left part-filled) when any range is
// empty.
bool FillSnapshot(const DataLog& src, bool zoomed, double lo, double hi, DataLog& dst);

}  // namespace zurozi
