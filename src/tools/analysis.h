#pragma once
// Data analysis: counts of repeated values, zeros, spikes, event boxes
// (power outs) and time errors over the pairs of consecutive points, per
// pane (panes 1 to 4; index 0 holds the totals), and the scatter data of
// pane 1 against pane 2.
#include "core/datalog.h"

#include <array>
#include <vector>

namespace zurozi {

enum class AnalysisRefusal { None, Formatted, TooFewPoints };
inline constexpr const char* AnalysisFormattedText = "Analysis not designed for Formated Data logs";
inline constexpr const char* AnalysisTooFewText = "Not enough Data available to Analyse";

struct AnalysisResult {
  AnalysisRefusal refusal = AnalysisRefusal::None;
  std::int32_t points = 0;  // N, the cursor series' point count
  std::array<std::int32_t, 5> repeats{}, zeros{}, spikes{}, timeErrors{}, powerOuts{};
  std::int32_t simultaneous = 0;
};

// Analyses series s of channel c of every pane at the logging interval of
// item `itemIndex` (0..7: 10 s to 60 min). A pane whose series is shorter than
// the cursor series is walked to its own end.
AnalysisResult AnalyzeLog(const DataLog& log, const LogItemRef& cursor, int itemIndex);

// n / total as a percentage with three decimals, then " (" n ")": "1.200% (12)".
QString ShareText(std::int32_t n, std::int32_t total);

// Pane 1's values (vertical) against pane 2's at the same index, at most
// 10000 points, to pane 1's last reading (a closing copy is no point of its
// own); every event box of pane 1 left out.
struct ScatterData {
  std::vector<double> x, y;
  int error = 0;  // a run-time error number when pane 2 or a value is missing
};
inline constexpr int ScatterMaxPoints = 10000;
ScatterData ScatterPoints(const DataLog& log);
// The series the scatter failure message names.
QString ScatterSeriesName(const DataLog& log);

}  // namespace zurozi
