#pragma once
// Merge Graphs: the logs of the chart windows left open in the normal window
// state, joined in time order into one new log.
#include "core/datalog.h"

#include <optional>
#include <vector>

namespace zurozi {

struct MergeRefusal {
  const char* title;
  const char* text;
};

inline constexpr MergeRefusal MergeTooFewLoaded{"Not enough graphs to merge",
                                                "Must have more than one graph loaded to perform a merge"};
inline constexpr MergeRefusal MergeTooFewShown{"Not enough graphs displayed",
                                               "Must have more than one graph displayed to perform a merge"};

struct MergeCandidate {
  std::int16_t slot = 0;
  double graphMinTime = 0;
};

// Slots in merge order: each is inserted before the first listed slot whose
// GraphMinTime is later than its own (equal times keep slot order).
std::vector<std::int16_t> MergeOrder(const std::vector<MergeCandidate>& inSlotOrder);

// The first difference in shape between neighbours of the merge list, or none.
std::optional<MergeRefusal> MergeShapeCheck(const std::vector<const DataLog*>& logs);

// The first log's title & " (Merged)", unless it already holds "Merged".
QString MergedTitle(const QString& firstTitle);

// Appends to `merged` (a record copy of the first log) the later points of
// the other logs: each gives its readings (to the last reading of its first
// series; a closing copy is not taken) that lie after the merged log's last
// date, appended after the merged series' last reading: a closing copy
// that ended it is replaced, a last reading is kept. Every series keeps its
// own count, so a log whose series hold fewer points than its first series
// is never read past a series' end. A triple is dated and joined by its rows:
// its average stands for its first series, and its three series take the
// same points after the same row, so they stay equal.
void AppendMergedPoints(const std::vector<const DataLog*>& others, DataLog& merged);

// The merged log's facts (core/logparts.h): the part ends of all the logs it
// joins, each where its own rows still cross it (each channel on its own
// rows), and the mark of the first log that has one.
void MergeParts(const std::vector<const DataLog*>& logs, DataLog& merged);

}  // namespace zurozi
