#pragma once
// The data-log model: the process-wide list of open logs (DataLogs) and the
// tree of one log, pane -> channel -> series -> point.
//
// Every array of the tree is a OneBasedArray: used elements run from 1, element
// 0 holds nothing, and each count (PaneCount, ChannelCount, SeriesCount,
// PointCount) is read from its array, so "upper bound equals count" holds by
// construction. A producer sizes an array with the matching Set...Count, which
// keeps the elements already there (a reused slot is overwritten, not cleared).
//
// Slots: DataLogs() is the one list of the run. Slot numbers are 16-bit, 1 to
// DataLogCount(); a slot is never removed or moved during a run, so a
// DataLog& taken from the list stays valid until the program ends. A window
// holds its slot number in Myidx (-1 = a chart that shows no log of the list).
//
// Creation protocol of every producer:
//   1. SlotTaken t = DataLogs().TakeSlot();  (t.Error != 0: no slot, list full)
//   2. fill DataLogs()[t.Slot]: texts, panes..points, SensorSerial and
//      CellSiteIndex when the source has them (TakeSlot has set both to 0);
//   3. create and load the chart window, set its Myidx = slot, Zoom = 0;
//   4. DataLogs().MarkInUse(slot) (a decoder only once its logging session is
//      complete), Window = the window, FilePath (the file, or
//      SetWorkingFilePath for a log built in memory);
//   5. Modified = 0 for a log read from its file, -1 for one built in memory;
//   6. the window's caption; 7. enable its build timer last.
// Steps 3-4 may come before 2 (decoders, tools) as long as 7 comes last.
// A producer that gives up calls FreeSlot(slot); the chart window's unload
// calls FreeSlot(Myidx) too.
//
// Everything here is used on the window thread only (no locking).
//
// A slot from TakeSlot stays reserved - never handed to another producer -
// until MarkInUse or FreeSlot, even while its InUse is still 0 (a decoder
// building a log over several timer ticks, a cancelled session whose half-built
// window is still open). The reservation is bookkeeping of the run and is not
// part of what the log file stores.
#include "core/filestamp.h"
#include "core/onebasedarray.h"
#include "core/types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace zurozi {

// No value at this time (bit pattern C61C3C00): drawn as a gap, skipped by
// statistics and totals; runs of it frame the event boxes.
inline constexpr float NoValue = -9999.0f;

// One sample. Time 0 marks an invalid point.
struct LogPoint {
  double Time = 0;   // day number
  float Value = 0;   // in the channel's unit, or NoValue
};

using LogPointArray = OneBasedArray<LogPoint, std::int32_t>;

// One line on the chart. Times along PointList never decrease.
struct LogSeries {
  QString Name;
  std::int32_t PointCount() const noexcept { return PointList.Count(); }
  void SetPointCount(std::int32_t n) { PointList.Resize(n); }
  std::int16_t SeriesKind = 0;    // 1 single, 3 member of a min/avg/max triple
  std::int16_t SeriesId = 0;      // chart subset number from 0, set by the chart build; not stored
  std::int16_t IntervalCode = 0;  // 0..15
  LogPointArray PointList;
};

// The index of the last reading of a series: its last point, or the point
// before it when the last point is a closing copy of that one (the same time
// and value), which many producers of logs add to end a series and which is
// no reading. An event box ends in two NoValue points at one time: its last
// point is no copy, but a third such point after them is. 0 for an empty
// series. Every output that writes a series' readings ends after this point;
// charts and stored files keep the closing copy.
std::int32_t LastReadingIndex(const LogSeries& series) noexcept;

// One measured quantity with its Y axis. A triple holds minima, averages and
// maxima in series 1, 2 and 3, with equal point counts.
struct LogChannel {
  QString Title;                // quantity name & " (" & unit abbreviation & ")"
  std::int16_t MeasureCode = 0;
  std::int16_t UnitCode = 0;
  std::int16_t SeriesCount() const noexcept { return Series.Count(); }
  void SetSeriesCount(std::int16_t n) { Series.Resize(n); }
  OneBasedArray<LogSeries, std::int16_t> Series;
};

// A channel is a minimum/average/maximum triple when one of its first three
// series is of kind 3. Those three are paired row by row: point k of each
// describes interval k, dated by the average (series 2), while a minimum or
// maximum carries the time at which it was read. Whatever cuts a triple takes
// one row range for all three, so their counts stay equal.
inline constexpr std::int16_t TripleSeriesCount = 3;
bool IsTriple(const LogChannel& channel) noexcept;
// The series whose dates are the rows of a triple: its average, or series 1
// when the channel holds fewer series; nullptr for a channel without series.
const LogSeries* TripleRowSeries(const LogChannel& channel) noexcept;
// The rows every one of the channel's first three series holds: the smallest
// of their point counts.
std::int32_t TripleRowCount(const LogChannel& channel) noexcept;

// One pane of the chart (one Y axis); it holds one channel.
struct LogPane {
  std::int16_t ChannelCount() const noexcept { return Channels.Count(); }
  void SetChannelCount(std::int16_t n) { Channels.Resize(n); }
  OneBasedArray<LogChannel, std::int16_t> Channels;
};

// Where a part of a log ends: the time of the part's last reading and of the
// first reading after the stretch that did not come (Last < Next). On the
// rows of a channel the step from row k to row k + 1 is the break when row
// k lies at or before Last and row k + 1 at or after Next (core/logparts.h).
struct PartEnd {
  double Last = 0;
  double Next = 0;
  friend bool operator==(const PartEnd&, const PartEnd&) = default;
};

// One open log.
struct DataLog {
  VbBool InUse = VbFalse;       // -1: complete and shown by its window
  QPointer<QObject> Window;     // the chart window; left in place when it closes
  QString FilePath;
  QString IntervalText;
  QString LogTitle;
  QString LogSubtitle;          // the words only; what shows is ShownSubtitle (core/logparts.h)
  VbBool Modified = VbFalse;    // -1: differs from its file or never saved
  std::int16_t PaneCount() const noexcept { return Panes.Count(); }
  void SetPaneCount(std::int16_t n) { Panes.Resize(n); }
  std::int32_t SensorSerial = 0;   // logger serial; 0 when none
  std::int16_t CellSiteIndex = 0;  // radio-logging site; 0 for every other log
  OneBasedArray<LogPane, std::int16_t> Panes;
  // Facts of a log that is a part of what was logged, kept beside the words
  // and never in them: where its parts end (ascending), and the mark of a
  // transfer that ended short (" (incomplete: ... retrieved)"). Both empty
  // for a whole log.
  std::vector<PartEnd> PartEnds;
  QString IncompleteMark;

  // Bookkeeping of the run, not stored in the log file:
  bool Reserved = false;    // taken by a producer that has not completed or freed it
  QString WorkingPath;      // the working name given by SetWorkingFilePath, if any
  FileStamp DiskStamp;      // FilePath as this log last read or wrote it (none when it never did)

  // Series s of channel c of pane p, or nullptr when any of them is missing.
  LogSeries* FindSeries(std::int64_t p, std::int64_t c, std::int64_t s) noexcept;
  const LogSeries* FindSeries(std::int64_t p, std::int64_t c, std::int64_t s) const noexcept;

  // True while FilePath is still the working name its producer gave it (the
  // log has never been saved), whatever the log folder is now.
  bool HasWorkingFilePath() const {
    return !WorkingPath.isEmpty() && FilePath == WorkingPath;
  }
};

// Result of taking a slot: Slot 1..32767, or Slot 0 with Error set
// (err::Overflow) when all 32767 slots are in use or reserved.
struct SlotTaken {
  std::int16_t Slot = 0;
  int Error = 0;
  explicit operator bool() const noexcept { return Slot > 0; }
};

// The list of open logs: slots 1 to Count(). Element 0 exists once the list
// has a slot and is never a log.
class DataLogList {
 public:
  static constexpr std::int16_t MaxSlots = 32767;

  std::int16_t Count() const noexcept {
    return slots_.size() > 1 ? std::int16_t(slots_.size() - 1) : std::int16_t(0);
  }
  bool Contains(std::int64_t slot) const noexcept { return slot >= 1 && slot <= Count(); }
  DataLog* Find(std::int64_t slot) noexcept { return Contains(slot) ? &slots_[std::size_t(slot)] : nullptr; }
  const DataLog* Find(std::int64_t slot) const noexcept {
    return Contains(slot) ? &slots_[std::size_t(slot)] : nullptr;
  }
  // Slot 1..Count() (checked in debug builds only; use Find for outside input).
  DataLog& operator[](std::int16_t slot);
  const DataLog& operator[](std::int16_t slot) const;

  // Free: InUse 0 and not reserved.
  bool IsFree(std::int16_t slot) const noexcept;

  // Takes the first free slot from 1 up, else grows the list by one slot
  // (keeping every other) and takes that. The slot is reserved; its fields keep
  // their last values except SensorSerial and CellSiteIndex (set to 0: a log
  // has neither unless its source sets them), PartEnds and IncompleteMark
  // (a log is whole unless its source says otherwise), WorkingPath and
  // DiskStamp (cleared).
  SlotTaken TakeSlot();
  // The producer has completed the log: InUse -1, reservation released.
  // False (nothing changed) for a slot outside 1..Count().
  bool MarkInUse(std::int16_t slot);
  // The slot is free again: InUse 0, reservation released; every other field
  // keeps its value. Called by a producer that abandons its slot and by the
  // chart window's unload. False for a slot outside 1..Count().
  bool FreeSlot(std::int16_t slot);
  // Sets FilePath (and WorkingPath) to the working name of a log that exists
  // only in memory: logFolder, "Data", the slot number, ".Dat".
  bool SetWorkingFilePath(std::int16_t slot, const QString& logFolder);
  // CellSiteIndex := 0 on every slot (the radio-logging window has closed).
  void ClearCellSiteIndexes();

  // Empties the list: the state before the first log of a run. Only for the
  // program's start and for tests; a running program never removes a slot.
  void Reset() { slots_.clear(); }
  void ResetForTests() { Reset(); }

 private:
  std::deque<DataLog> slots_;  // deque: growing never moves a slot
};

// The one list of open logs of the run, and its slot count (DataLogCount).
DataLogList& DataLogs();
inline std::int16_t DataLogCount() { return DataLogs().Count(); }

// The working name of a log that exists only in memory.
QString WorkingFilePath(const QString& logFolder, std::int16_t slot);

// The subtitle producers write: "From: " first " To " last, each date as
// "mmm dd yyyy h:mm" (e.g. "Jan 05 2010 8:30").
QString LogRangeSubtitle(double firstDay, double lastDay);

// Pane, channel and series of the first series (in pane, channel, series
// order) whose SeriesId equals id; all -1 when none does. Error is
// err::SubscriptOutOfRange (and the numbers -1) for a slot outside
// 0..DataLogCount, or any slot while the list is empty.
struct LogItemRef {
  std::int16_t Pane = -1;
  std::int16_t Channel = -1;
  std::int16_t Series = -1;
  int Error = 0;
  bool Found() const noexcept { return Pane > 0; }
};
LogItemRef FindLogItemById(const DataLog& log, std::int16_t id);
LogItemRef FindLogItemById(const DataLogList& list, std::int16_t log, std::int16_t id);
LogItemRef FindLogItemById(std::int16_t log, std::int16_t id);

// Halving search for time over times T(1..count) that never decrease.
// Starts at point count/2 + 1; each probe moves by half the distance of the
// previous move (rounded up); stops when the move is at most 1, when the probed
// point's time equals time, or after 30 probes. Returns the last probed index
// (a point at time when met, else one next to where time falls, on either
// side), -1 when the 30th probe was reached whatever it found, and 0 for
// count <= 0.
template <class TimeAt>
std::int32_t HalvingTimeSearch(std::int32_t count, TimeAt&& timeAt, double time) {
  if (count <= 0) return 0;
  std::int64_t pos = count / 2 + 1;
  std::int64_t prev = 0;
  int steps = 0;
  for (;;) {
    ++steps;
    const std::int64_t old = pos;
    const double t = timeAt(pos);
    const std::int64_t move = ((pos > prev ? pos - prev : prev - pos) + 1) / 2;
    if (time > t) {
      pos += move;
      if (pos > count) pos = count;
    } else if (time < t) {
      pos -= move;
      if (pos < 1) pos = 1;
    }
    prev = old;
    const std::int64_t moved = pos > prev ? pos - prev : prev - pos;
    if (moved <= 1 || time == timeAt(pos) || steps == 30) break;
  }
  return steps == 30 ? -1 : std::int32_t(pos);
}

// FindSampleByTime over one point list.
std::int32_t FindSampleByTime(const LogPointArray& points, double time);
// The index in series `series` of channel 1 of pane 1 of slot `log` (see
// HalvingTimeSearch); 0 when the slot, pane, channel or series does not exist
// or the series has no points.
std::int32_t FindSampleByTime(const DataLogList& list, std::int16_t log, std::int16_t series,
                              double time);
std::int32_t FindSampleByTime(std::int16_t log, std::int16_t series, double time);

}  // namespace zurozi
