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

// Every series of the log ends with a closing copy: its last point once more,
// the same time and value, as many producers of logs end their series.
inline void AddClosingCopies(DataLog& log) {
  for (LogPane& pane : log.Panes)
    for (LogChannel& ch : pane.Channels)
      for (LogSeries& s : ch.Series) {
        const std::int32_t n = s.PointCount();
        if (n < 1) continue;
        s.SetPointCount(n + 1);
        s.PointList[n + 1] = s.PointList[n];
      }
}

// The layouts of the outputs, each built from its readings (the shown
// series' points, event boxes included).
enum class ReadingLayout { Single, SingleEndingInABox, Triple, FlowTriple, MultiPane };

inline const char* LayoutName(ReadingLayout k) {
  switch (k) {
    case ReadingLayout::Single: return "single";
    case ReadingLayout::SingleEndingInABox: return "single ending in a box";
    case ReadingLayout::Triple: return "triple";
    case ReadingLayout::FlowTriple: return "flow triple";
    case ReadingLayout::MultiPane: return "multi-pane";
  }
  return "";
}

inline std::vector<Sample> LayoutReadings(ReadingLayout k) {
  std::vector<Sample> v = Minutes({1.25f, 2.5f});
  switch (k) {
    case ReadingLayout::Single:
      AppendBox(v, 3, 9, 2.5f, 12.0f, 0.0f, 3.75f);
      for (Sample s : Minutes({3.75f, 4.5f, 5.25f}, 10)) v.push_back(s);
      return v;
    case ReadingLayout::SingleEndingInABox:
      AppendBox(v, 3, 9, 2.5f, 12.31f, 0.0f, 2.5f);
      return v;
    default: return Every(5, 30, 60.0f, 30.0f, 30);  // 60 to 180, every 30 minutes
  }
}

// Each sample moved by `by` (a triple's minimum and maximum), or scaled.
inline std::vector<Sample> Shifted(std::vector<Sample> v, float by, float times = 1.0f) {
  for (Sample& s : v)
    if (s.v != NoValue) s.v = s.v * times + by;
  return v;
}

// The log of a layout: a triple's minimum is the average less 1 and its
// maximum the average plus 1 (a flow in US gallons per minute, read every 30
// minutes, with no logged interval text); the second pane of the multi-pane
// log holds twice the first pane's values.
inline void FillLayout(DataLog& log, ReadingLayout k, bool closingCopy) {
  const std::vector<Sample> r = LayoutReadings(k);
  switch (k) {
    case ReadingLayout::Single:
    case ReadingLayout::SingleEndingInABox: SingleLog(log, r); break;
    case ReadingLayout::Triple: TripleLog(log, 1, 0, Shifted(r, -1), r, Shifted(r, 1)); break;
    case ReadingLayout::FlowTriple: TripleLog(log, 4, kUsgPerMinute, Shifted(r, -1), r, Shifted(r, 1)); break;
    case ReadingLayout::MultiPane:
      FillLog(log, QStringLiteral("AV"),
              {PaneSpec{"Level (ft)", 1, 0, {r}}, PaneSpec{"Velocity (ft/s)", 5, 0, {Shifted(r, 0, 2)}}});
      break;
  }
  if (closingCopy) AddClosingCopies(log);
}

}  // namespace zurozi::test
