#pragma once
// Logs for the table tests: samples one minute apart, event boxes of nine
// points, single series, triples and logs of several panes.
#include "graph/graph_fixtures.h"

namespace zurozi::test {

// Flow in US gallons per minute: time unit 1 (minute) x 8 + volume unit 1.
inline constexpr std::int16_t kUsgPerMinute = 9;

// A log of one pane, one single series named "Level", in feet.
inline void SingleLog(DataLog& log, const std::vector<Sample>& samples) {
  FillLog(log, QStringLiteral("Site 7"), {PaneSpec{"Level (ft)", 1, 0, {samples}, {"Level"}}});
  log.Panes[1].Channels[1].Series[1].SeriesId = 0;
}

// A one-pane triple (series 1 minimum, 2 average, 3 maximum); ids 0, 1, 2.
inline void TripleLog(DataLog& log, std::int16_t measure, std::int16_t unit, const std::vector<Sample>& min,
                      const std::vector<Sample>& avg, const std::vector<Sample>& max, std::int16_t intervalCode = 9) {
  FillLog(log, QStringLiteral("Flow site"),
          {PaneSpec{"Flow (USG/min)", measure, unit, {min, avg, max}, {"Minimum", "Average", "Maximum"}}});
  for (std::int16_t s = 1; s <= 3; ++s) {
    log.Panes[1].Channels[1].Series[s].SeriesId = std::int16_t(s - 1);
    log.Panes[1].Channels[1].Series[s].IntervalCode = intervalCode;
  }
}

// Samples every `step` minutes from minute `first`.
inline std::vector<Sample> Every(int count, int step, float base, float inc = 1.0f, int first = 1) {
  std::vector<Sample> out;
  for (int k = 0; k < count; ++k) out.push_back({kDay0 + double(first + k * step) * kMinute, base + inc * float(k)});
  return out;
}

}  // namespace zurozi::test
