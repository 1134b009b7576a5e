/*
 * Builds small logs in memory for the chart tests. Minutes and AppendBox produce lists of timed
 * samples; FillSeries copies a list into a series' 1-based point list; FillLog builds one pane per
 * PaneSpec, each with a single channel holding that spec's series.
 */
#pragma once
// Small logs built in memory for the chart tests.
#include <initializer_list>
#include <vector>

#include "core/datalog.h"

namespace zurozi::test {

inline constexpr double kDay0 = 40000.0;       // a day number in 2009
// One minute as a fraction of a day, so kDay0 + 90 * kMinute is 1:30 on the base day.
inline constexpr double kMinute = 1.0 / 1440.0;

struct Sample {
  double t;
  float v;
};

// Sample k (1-based) of a plain series is at kDay0 + k minutes.
inline std::vector<Sample> Minutes(const std::vector<float>& values, int firstMinute = 1) {
  std::vector<Sample> out;
  // With firstMinute 1, values {a, b} fall at kDay0 plus 1 and 2 minutes.
  for (std::size_t k = 0; k < values.size(); ++k) out.push_back({kDay0 + double(firstMinute + int(k)) * kMinute, values[k]});
  return out;
}

// The nine samples of an event box from minute s to minute e.
inline void AppendBox(std::vector<Sample>& out, int s, int e, float last, float top, float bottom, float first) {
  // The box's edges are pairs of samples at the same time. NoValue breaks the line before the
  // start edge and after the end edge; at ts the samples run last, top, bottom, and at te they run
  // bottom, top, first.
  const double ts = kDay0 + s * kMinute, te = kDay0 + e * kMinute;
  for (Sample x : {Sample{ts, NoValue}, Sample{ts, last}, Sample{ts, top}, Sample{ts, bottom}, Sample{te, bottom},
                   Sample{te, top}, Sample{te, first}, Sample{te, NoValue}, Sample{te, NoValue}})
    out.push_back(x);
}

inline void FillSeries(LogSeries& s, const QString& name, const std::vector<Sample>& samples, std::int16_t kind = 1) {
  s.Name = name;
  s.SeriesKind = kind;
  s.SeriesId = 99;
  // The point count is set before any indexing. Points are 1-based, so sample k goes to index k +
  // 1.
  s.SetPointCount(std::int32_t(samples.size()));
  for (std::size_t k = 0; k < samples.size(); ++k) s.PointList[std::int32_t(k + 1)] = {samples[k].t, samples[k].v};
}

struct PaneSpec {
  QString title;
  std::int16_t measure = 1;
  std::int16_t unit = 0;
  // A pane with exactly three series gives each of them SeriesKind 3; any other count gives kind
  // 1.
  std::vector<std::vector<Sample>> series = {};  // 1 series, or 3 for a triple
  std::vector<QString> names = {};
};

inline void FillLog(DataLog& log, const QString& title, const std::vector<PaneSpec>& panes) {
  log.LogTitle = title;
  log.LogSubtitle = QStringLiteral("From: Jan 05 2010 8:30 To Jan 06 2010 8:30");
  // Panes, channels and series are all 1-based, and each count is set before its entries are
  // filled.
  log.SetPaneCount(std::int16_t(panes.size()));
  for (std::size_t p = 0; p < panes.size(); ++p) {
    LogPane& pane = log.Panes[std::int16_t(p + 1)];
    pane.SetChannelCount(1);
    LogChannel& ch = pane.Channels[1];
    ch.Title = panes[p].title;
    ch.MeasureCode = panes[p].measure;
    ch.UnitCode = panes[p].unit;
    const auto& ss = panes[p].series;
    ch.SetSeriesCount(std::int16_t(ss.size()));
    // A series without a name in names is called S followed by its 1-based pane number, so every
    // unnamed series in a pane shares that name.
    for (std::size_t s = 0; s < ss.size(); ++s)
      FillSeries(ch.Series[std::int16_t(s + 1)],
                 s < panes[p].names.size() ? panes[p].names[s] : QStringLiteral("S%1").arg(p + 1),
                 ss[s], ss.size() == 3 ? 3 : 1);
  }
}

}  // namespace zurozi::test
