/*
 * Keeps the slot list of open logs and answers lookups in one log's pane, channel and series tree.
 * TakeSlot, MarkInUse and FreeSlot move a slot between free, reserved and in use through its InUse
 * and Reserved fields. Element 0 of the deque is padding, so a slot number indexes it directly.
 * The free functions find a series by id or a point by time, count the rows of a triple, and build
 * working names and subtitles.
 */
#include "core/datalog.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "core/paths.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace zurozi {

// Reuses the const lookup and then drops const; this is valid because the log it walks is not
// const here.
LogSeries* DataLog::FindSeries(std::int64_t p, std::int64_t c, std::int64_t s) noexcept {
  return const_cast<LogSeries*>(std::as_const(*this).FindSeries(p, c, s));
}

// Each level's Find returns nullptr for an index outside 1..Count, which ends the walk.
const LogSeries* DataLog::FindSeries(std::int64_t p, std::int64_t c, std::int64_t s) const noexcept {
  const LogPane* pane = Panes.Find(p);
  if (!pane) return nullptr;
  const LogChannel* channel = pane->Channels.Find(c);
  if (!channel) return nullptr;
  return channel->Series.Find(s);
}

DataLog& DataLogList::operator[](std::int16_t slot) {
  Q_ASSERT(Contains(slot));
  return slots_[std::size_t(slot)];
}

const DataLog& DataLogList::operator[](std::int16_t slot) const {
  Q_ASSERT(Contains(slot));
  return slots_[std::size_t(slot)];
}

bool DataLogList::IsFree(std::int16_t slot) const noexcept {
  const DataLog* log = Find(slot);
  return log && log->InUse == VbFalse && !log->Reserved;
}

SlotTaken DataLogList::TakeSlot() {
  // Slot 0 means no free slot was found; the scan starts at 1 and so skips element 0.
  std::int16_t slot = 0;
  for (std::size_t i = 1; i < slots_.size(); ++i) {
    const DataLog& log = slots_[i];
    if (log.InUse == VbFalse && !log.Reserved) {
      slot = std::int16_t(i);
      break;
    }
  }
  if (slot == 0) {
    // A full list gives slot 0 and err::Overflow, and no slot is touched.
    if (Count() == MaxSlots) return {0, err::Overflow};
    // The first growth adds two elements, so the new log's index always equals Count(): an empty
    // list becomes elements 0 and 1, which gives slot 1.
    if (slots_.empty()) slots_.emplace_back();  // element 0, never a log
    slots_.emplace_back();
    slot = Count();
  }
  DataLog& log = slots_[std::size_t(slot)];
  // Reserved keeps later TakeSlot calls off this slot until MarkInUse or FreeSlot, even while
  // InUse is still false.
  log.Reserved = true;
  log.SensorSerial = 0;
  log.CellSiteIndex = 0;
  log.PartEnds.clear();
  log.IncompleteMark.clear();
  log.WorkingPath.clear();
  log.DiskStamp = {};
  return {slot, 0};
}

bool DataLogList::MarkInUse(std::int16_t slot) {
  DataLog* log = Find(slot);
  if (!log) return false;
  log->InUse = VbTrue;
  log->Reserved = false;
  return true;
}

bool DataLogList::FreeSlot(std::int16_t slot) {
  DataLog* log = Find(slot);
  if (!log) return false;
  log->InUse = VbFalse;
  log->Reserved = false;
  return true;
}

bool DataLogList::SetWorkingFilePath(std::int16_t slot, const QString& logFolder) {
  DataLog* log = Find(slot);
  if (!log) return false;
  log->FilePath = WorkingFilePath(logFolder, slot);
  log->WorkingPath = log->FilePath;
  return true;
}

void DataLogList::ClearCellSiteIndexes() {
  for (DataLog& log : slots_) log.CellSiteIndex = 0;
}

DataLogList& DataLogs() {
  static DataLogList list;
  return list;
}

QString WorkingFilePath(const QString& logFolder, std::int16_t slot) {
  return JoinPath(logFolder, QStringLiteral("Data") + QString::number(slot) + QStringLiteral(".Dat"));
}

std::int32_t LastReadingIndex(const LogSeries& series) noexcept {
  const std::span<const LogPoint> p = series.PointList.Items();
  const std::size_t n = p.size();
  // A series of zero or one point has no closing copy to drop.
  if (n < 2) return std::int32_t(n);
  const LogPoint& last = p[n - 1];
  const LogPoint& before = p[n - 2];
  if (last.Time != before.Time || last.Value != before.Value) return std::int32_t(n);
  // Two equal NoValue points that end an event box both count as readings; only a third one at the
  // same time is the copy. For example, values 5, 5 at one time give n - 1; 5 followed by NoValue,
  // NoValue give n; three NoValue at one time give n - 1.
  if (last.Value == NoValue && !(n >= 3 && p[n - 3].Value == NoValue && p[n - 3].Time == last.Time))
    return std::int32_t(n);  // the box's own last point
  return std::int32_t(n - 1);
}

bool IsTriple(const LogChannel& channel) noexcept {
  // Only the first three series are checked, so a kind 3 series further on does not make the
  // channel a triple.
  const std::int16_t n = std::min(channel.SeriesCount(), TripleSeriesCount);
  for (std::int16_t k = 1; k <= n; ++k)
    if (channel.Series[k].SeriesKind == 3) return true;
  return false;
}

const LogSeries* TripleRowSeries(const LogChannel& channel) noexcept {
  if (const LogSeries* average = channel.Series.Find(2)) return average;
  return channel.Series.Find(1);
}

std::int32_t TripleRowCount(const LogChannel& channel) noexcept {
  const std::int16_t n = std::min(channel.SeriesCount(), TripleSeriesCount);
  // A channel without series gives 0 rows.
  std::int32_t rows = n > 0 ? channel.Series[1].PointCount() : 0;
  for (std::int16_t k = 2; k <= n; ++k) rows = std::min(rows, channel.Series[k].PointCount());
  return rows;
}

QString LogRangeSubtitle(double firstDay, double lastDay) {
  // The C locale keeps the month names in English whatever the system locale is.
  const QLocale c = QLocale::c();
  const QString format = QStringLiteral("MMM dd yyyy H:mm");
  return QStringLiteral("From: ") + c.toString(fromDayNumber(firstDay), format) +
         QStringLiteral(" To ") + c.toString(fromDayNumber(lastDay), format);
}

LogItemRef FindLogItemById(const DataLog& log, std::int16_t id) {
  // int counters: a count may be 32767, the largest 16-bit value.
  for (int i = 1; i <= log.Panes.Count(); ++i) {
    const LogPane& pane = log.Panes[std::int16_t(i)];
    for (int j = 1; j <= pane.Channels.Count(); ++j) {
      const LogChannel& channel = pane.Channels[std::int16_t(j)];
      for (int k = 1; k <= channel.Series.Count(); ++k) {
        if (channel.Series[std::int16_t(k)].SeriesId == id)
          return {std::int16_t(i), std::int16_t(j), std::int16_t(k), 0};
      }
    }
  }
  // When nothing matches, every number is -1 and Error stays 0.
  return {};
}

LogItemRef FindLogItemById(const DataLogList& list, std::int16_t log, std::int16_t id) {
  // Element 0 exists once the list has a slot; it is never a log and holds nothing.
  if (log == 0 && list.Count() > 0) return {};
  // An empty list has no element 0, so slot 0 falls through to the error below.
  const DataLog* record = list.Find(log);
  if (!record) {
    LogItemRef bad;
    bad.Error = err::SubscriptOutOfRange;
    return bad;
  }
  return FindLogItemById(*record, id);
}

LogItemRef FindLogItemById(std::int16_t log, std::int16_t id) {
  return FindLogItemById(DataLogs(), log, id);
}

std::int32_t FindSampleByTime(const LogPointArray& points, double time) {
  const std::span<const LogPoint> items = points.Items();
  // The search counts from 1, so the lambda reads element n - 1 of the span.
  return HalvingTimeSearch(
      points.Count(), [items](std::int64_t n) { return items[std::size_t(n - 1)].Time; }, time);
}

std::int32_t FindSampleByTime(const DataLogList& list, std::int16_t log, std::int16_t series,
                              double time) {
  const DataLog* record = list.Find(log);
  if (!record) return 0;
  const LogSeries* s = record->FindSeries(1, 1, series);
  if (!s) return 0;
  return FindSampleByTime(s->PointList, time);
}

std::int32_t FindSampleByTime(std::int16_t log, std::int16_t series, double time) {
  return FindSampleByTime(DataLogs(), log, series, time);
}

}  // namespace zurozi
