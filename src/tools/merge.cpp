#include "tools/merge.h"

#include "core/logparts.h"
#include "tools/derivedlog.h"

#include <algorithm>

namespace zurozi {

std::vector<std::int16_t> MergeOrder(const std::vector<MergeCandidate>& inSlotOrder) {
  std::vector<MergeCandidate> list;
  for (const MergeCandidate& c : inSlotOrder) {
    auto at = list.begin();
    while (at != list.end() && !(at->graphMinTime > c.graphMinTime)) ++at;
    list.insert(at, c);
  }
  std::vector<std::int16_t> out;
  for (const MergeCandidate& c : list) out.push_back(c.slot);
  return out;
}

std::optional<MergeRefusal> MergeShapeCheck(const std::vector<const DataLog*>& logs) {
  static constexpr MergeRefusal panes{"Mixed Graph types",
                                      "Multi-plot graphs cannot be merged with formatted or single plot graphs. "
                                      "Graph data must be extracted before merging"};
  static constexpr MergeRefusal axes{"Mixed Axiis Graphs", "All Graphs must have the same number of Axiis"};
  static constexpr MergeRefusal series{"Mixed Formatted/Non-Formatted Graphs",
                                       "Formatted Graphs cannot be mixed with single plot or multi-plot graphs. "
                                       "All graphs must be formatted before merging"};
  static constexpr MergeRefusal kinds{"Mixed Data Types",
                                      "Graphs cannot be merged if they contain different types of data. Minimize "
                                      "the graphs you do not wish to merge"};
  static constexpr MergeRefusal units{"Mixed Plot Units",
                                     "All Graphs must have matching units for each data plot. Change all graphs "
                                     "to the same units"};
  for (std::size_t n = 0; n + 1 < logs.size(); ++n) {
    const DataLog& a = *logs[n];
    const DataLog& b = *logs[n + 1];
    if (a.PaneCount() != b.PaneCount()) return panes;
    for (std::int16_t p = 1; p <= a.PaneCount(); ++p) {
      const LogPane& pa = a.Panes[p];
      const LogPane& pb = b.Panes[p];
      if (pa.ChannelCount() != pb.ChannelCount()) return axes;
      for (std::int16_t c = 1; c <= pa.ChannelCount(); ++c) {
        const LogChannel& ca = pa.Channels[c];
        const LogChannel& cb = pb.Channels[c];
        if (ca.SeriesCount() != cb.SeriesCount()) return series;
        if (ca.MeasureCode != cb.MeasureCode) return kinds;
        if (ca.UnitCode != cb.UnitCode) return units;
      }
    }
  }
  return std::nullopt;
}

QString MergedTitle(const QString& firstTitle) {
  if (firstTitle.contains(QStringLiteral("Merged"))) return firstTitle;
  return firstTitle + QStringLiteral(" (Merged)");
}

namespace {

// The series whose dates order a log's rows: pane 1, channel 1's series 1,
// or the average of a triple there.
const LogSeries* leadSeries(const DataLog& log) {
  const LogPane* pane = log.Panes.Find(1);
  const LogChannel* channel = pane ? pane->Channels.Find(1) : nullptr;
  if (!channel) return nullptr;
  return IsTriple(*channel) ? TripleRowSeries(*channel) : channel->Series.Find(1);
}

// Where the points given follow in series s of a merged channel: after its
// last reading (a closing copy that ended it gives way to them). A triple's
// three series follow their rows, all after the same one.
std::int32_t appendAfter(const LogChannel& merged, std::int16_t s) {
  if (IsTriple(merged) && s <= TripleSeriesCount)
    return std::min(LastReadingIndex(*TripleRowSeries(merged)), TripleRowCount(merged));
  return LastReadingIndex(merged.Series[s]);
}

// The last point series s of a channel given to a merged one can give: into
// a triple, the rows all three of its first series hold.
std::int32_t givenEnd(const LogChannel& merged, const LogChannel& given, std::int16_t s) {
  if (IsTriple(merged) && s <= TripleSeriesCount) return TripleRowCount(given);
  return given.Series[s].PointCount();
}

}  // namespace

void AppendMergedPoints(const std::vector<const DataLog*>& others, DataLog& merged) {
  const LogSeries* first = leadSeries(merged);
  if (!first) return;
  for (const DataLog* log : others) {
    const LogSeries* lead = leadSeries(*log);
    if (!lead || first->PointCount() < 1) continue;
    const double last = first->PointList[first->PointCount()].Time;
    // A log gives its readings; a closing copy of its last one is left out.
    const std::int32_t P = LastReadingIndex(*lead);
    std::int32_t m0 = 0;
    for (std::int32_t m = 1; m <= P; ++m)
      if (lead->PointList[m].Time > last) {
        m0 = m;
        break;
      }
    if (m0 == 0) continue;
    // Points from the middle of a box on would open a box of their own with
    // no top: the whole box is taken when it starts no earlier than the
    // merged log ends, else the rest of it is left out.
    if (const std::int32_t o = BoxOpeningAt(lead->PointList, m0); o > 0 && o < m0) {
      m0 = lead->PointList[o].Time >= last ? o : o + EventBoxPoints;
      if (m0 > P) continue;
    }
    for (std::int16_t p = 1; p <= merged.PaneCount() && p <= log->PaneCount(); ++p) {
      LogPane& mp = merged.Panes[p];
      const LogPane& lp = log->Panes[p];
      for (std::int16_t c = 1; c <= mp.ChannelCount() && c <= lp.ChannelCount(); ++c) {
        LogChannel& mc = mp.Channels[c];
        const LogChannel& lc = lp.Channels[c];
        // Worked out before any series of the channel grows.
        std::vector<std::int32_t> after;
        for (std::int16_t s = 1; s <= mc.SeriesCount(); ++s) after.push_back(appendAfter(mc, s));
        for (std::int16_t s = 1; s <= mc.SeriesCount() && s <= lc.SeriesCount(); ++s) {
          LogSeries& ms = mc.Series[s];
          const LogSeries& ls = lc.Series[s];
          std::int32_t n = after[std::size_t(s - 1)];
          const std::int32_t end = std::min(P, givenEnd(mc, lc, s));
          if (end < m0) continue;
          ms.SetPointCount(n + (end - m0 + 1));
          for (std::int32_t m = m0; m <= end; ++m) ms.PointList[++n] = ls.PointList[m];
        }
      }
    }
  }
}

void MergeParts(const std::vector<const DataLog*>& logs, DataLog& merged) {
  std::vector<PartEnd> ends;
  QString mark;
  for (const DataLog* log : logs) {
    ends.insert(ends.end(), log->PartEnds.begin(), log->PartEnds.end());
    if (mark.isEmpty()) mark = log->IncompleteMark;
  }
  CarryParts(ends, mark, merged);
}

}  // namespace zurozi
