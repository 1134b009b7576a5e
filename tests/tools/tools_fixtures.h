/*
 * Builds small logs in memory for the data-tool tests, with every point array indexed from 1 up to
 * its Count. MinutePoints spaces values one step apart after Day0, and MakeSeries wraps those
 * points in a series with a name, a kind and an interval code. BoxValues and Join put together
 * value lists that contain an event box. FillLog sets up one channel per pane and numbers the
 * series across the whole log.
 */
#pragma once
// Small logs built in memory for the data-tool tests.
#include <QString>
#include <vector>

#include "core/datalog.h"

namespace zurozi::tooltest {

inline constexpr double Day0 = 40000.0;  // a day number in 2009
inline constexpr double Minute = 1.0 / 1440.0;

// Points at Day0 + (first + k) minutes (k from 0).
inline LogPointArray MinutePoints(const std::vector<float>& values, int first = 1, double step = Minute) {
  LogPointArray a;
  a.Resize(std::int32_t(values.size()));
  // Value k goes to index k + 1 at Day0 + (first + k) steps, so with the defaults the first value
  // sits one minute after Day0.
  for (std::size_t k = 0; k < values.size(); ++k) a[std::int32_t(k + 1)] = {Day0 + double(first + int(k)) * step, values[k]};
  return a;
}

inline std::vector<float> Values(const LogPointArray& a) {
  std::vector<float> v;
  for (const LogPoint& p : a) v.push_back(p.Value);
  return v;
}

inline LogSeries MakeSeries(const std::vector<float>& values, std::int16_t code = 5, double step = Minute,
                            const QString& name = QStringLiteral("S")) {
  LogSeries s;
  s.Name = name;
  s.SeriesKind = 1;
  s.IntervalCode = code;
  s.PointList = MinutePoints(values, 1, step);
  return s;
}

// The nine values of an event box (times follow the series' plain step here).
inline std::vector<float> BoxValues(float before = 5, float after = 6) {
  // NoValue is the first, eighth and ninth value, and the caller's before and after values are
  // second and seventh.
  return {NoValue, before, 12.3431f, 0.0f, 0.0f, 12.3431f, after, NoValue, NoValue};
}

inline std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct PaneDef {
  QString title;
  std::int16_t measure = 1;
  std::int16_t unit = 0;
  std::vector<LogSeries> series;
};

inline void FillLog(DataLog& log, const QString& title, const std::vector<PaneDef>& panes) {
  log.LogTitle = title;
  log.SetPaneCount(std::int16_t(panes.size()));
  // Ids run from 0 across all panes, so with two series per pane the second pane's series get ids
  // 2 and 3.
  std::int16_t id = 0;
  for (std::size_t p = 0; p < panes.size(); ++p) {
    LogPane& pane = log.Panes[std::int16_t(p + 1)];
    // Each pane gets exactly one channel, and that channel holds all of the pane's series.
    pane.SetChannelCount(1);
    LogChannel& ch = pane.Channels[1];
    ch.Title = panes[p].title;
    ch.MeasureCode = panes[p].measure;
    ch.UnitCode = panes[p].unit;
    ch.SetSeriesCount(std::int16_t(panes[p].series.size()));
    for (std::size_t s = 0; s < panes[p].series.size(); ++s) {
      ch.Series[std::int16_t(s + 1)] = panes[p].series[s];
      ch.Series[std::int16_t(s + 1)].SeriesId = id++;
    }
  }
}

}  // namespace zurozi::tooltest
