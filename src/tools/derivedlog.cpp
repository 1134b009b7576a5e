/*
 * Helpers shared by the tools that derive a new log. They name a channel from its axis title, find
 * event boxes in a point list and look up a cursor reference's channel or series. They also copy a
 * whole record while keeping the destination's slot bookkeeping, set a derived log's head fields,
 * and build date-range subtitles from pane 1, channel 1, series 1. The three subtitle helpers all
 * go through SubtitleOf.
 */
#include "tools/derivedlog.h"

#include "core/datarout.h"
#include "core/units.h"

#include <algorithm>

namespace zurozi {

QString ChannelNameOf(const LogChannel& channel) {
  const QString label = UnitLabel(channel.MeasureCode, channel.UnitCode);
  const QString& title = channel.Title;
  const qsizetype at = label.isEmpty() ? -1 : title.indexOf(label);  // case-sensitive
  if (at < 0) return title.trimmed();
  // 1-based position k = at + 1: the first k - 2 characters, then the last
  // (length - k - label length) characters.
  const qsizetype head = at - 1;
  // For "Level (ft)" with label "ft": at is 7, head is 6 and tail is 10 - 8 - 2 = 0, so the name
  // is "Level " trimmed to "Level".
  const qsizetype tail = title.size() - (at + 1) - label.size();
  QString name = head > 0 ? title.left(head) : QString();
  if (tail > 0) name += title.right(tail);
  return name.trimmed();
}

std::int32_t BoxOpeningAt(const LogPointArray& points, std::int32_t i) {
  const std::int32_t count = std::min(points.Count(), i);
  for (std::int32_t j = 1; j <= count; ++j) {
    // A box's remaining points are skipped whole, so a NoValue inside a box never counts as an
    // opening. With a box at 3, i = 7 gives 3; i = 12 gives 0 unless another box opens at 12.
    if (!IsBoxStart(points[j].Value)) continue;
    if (i < j + EventBoxPoints) return j;
    j += EventBoxPoints - 1;
  }
  return 0;
}

const LogChannel* ChannelOf(const DataLog& log, const LogItemRef& ref) {
  const LogPane* pane = log.Panes.Find(ref.Pane);
  return pane ? pane->Channels.Find(ref.Channel) : nullptr;
}

const LogSeries* SeriesOf(const DataLog& log, const LogItemRef& ref) {
  return log.FindSeries(ref.Pane, ref.Channel, ref.Series);
}

void CopyRecord(const DataLog& src, DataLog& dst) {
  // Copying a record onto itself does nothing.
  if (&src == &dst) return;
  // Reserved and WorkingPath are read before the assignment overwrites them, then put back.
  const bool reserved = dst.Reserved;
  const QString working = dst.WorkingPath;
  dst = src;
  dst.Reserved = reserved;
  dst.WorkingPath = working;
}

void SetDerivedHeads(DataLog& log, const QString& caption) {
  log.IntervalText.clear();
  log.LogTitle = caption;
  log.LogSubtitle.clear();
  log.Modified = VbTrue;
}

QString SubtitleOf(const DataLog& log, std::int32_t first, std::int32_t last) {
  const LogSeries* s = log.FindSeries(1, 1, 1);
  if (!s) return {};
  const LogPoint* a = s->PointList.Find(first);
  const LogPoint* b = s->PointList.Find(last);
  if (!a || !b) return {};
  return LogRangeSubtitle(a->Time, b->Time);
}

QString RangeSubtitle(const DataLog& log, int endOffset) {
  const LogSeries* s = log.FindSeries(1, 1, 1);
  if (!s) return {};
  return SubtitleOf(log, 1, s->PointCount() - endOffset);
}

QString ReadingsSubtitle(const DataLog& log) {
  const LogSeries* s = log.FindSeries(1, 1, 1);
  if (!s) return {};
  return SubtitleOf(log, 1, LastReadingIndex(*s));
}

QString TitleWithoutSlot(const QString& title, std::int16_t slot) {
  QString name = title.trimmed();
  const QString ending = QLatin1Char(' ') + QString::number(slot);
  if (name.endsWith(ending)) name = name.left(name.size() - ending.size()).trimmed();
  return name;
}

double StepsPerPeriod(int itemCode, int seriesCode) {
  const std::int32_t step = IntervalCodeToSeconds(seriesCode);
  // A series code with no seconds gives 0 steps rather than a division by zero.
  if (step <= 0) return 0;
  return double(IntervalCodeToSeconds(itemCode)) / double(step);
}

}  // namespace zurozi
