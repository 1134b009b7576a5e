#include "tools/merge.h"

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

void AppendMergedPoints(const std::vector<const DataLog*>& others, DataLog& merged) {
  LogSeries* first = merged.FindSeries(1, 1, 1);
  if (!first) return;
  for (const DataLog* log : others) {
    const LogSeries* lead = log->FindSeries(1, 1, 1);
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
        for (std::int16_t s = 1; s <= mp.Channels[c].SeriesCount() && s <= lp.Channels[c].SeriesCount(); ++s) {
          LogSeries& ms = mp.Channels[c].Series[s];
          const LogSeries& ls = lp.Channels[c].Series[s];
          // The points given follow the merged series' last reading: a
          // closing copy that ended it gives way to them.
          std::int32_t n = LastReadingIndex(ms);
          const std::int32_t end = std::min(P, ls.PointCount());
          if (end < m0) continue;
          ms.SetPointCount(n + (end - m0 + 1));
          for (std::int32_t m = m0; m <= end; ++m) ms.PointList[++n] = ls.PointList[m];
        }
      }
    }
  }
}

}  // namespace zurozi
