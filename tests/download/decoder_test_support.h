#pragma once
// Small helpers of the decoder tests: declared sessions and point checks.
#include "core/datalog.h"
#include "core/daynumber.h"
#include "sim/imagebuilder.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zurozi::test {

inline QDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A session of n sample words, word(i) for sample i.
inline sim::DeclaredSession SampleSession(int n, const QDateTime& start, int intervalCode,
                                          const std::function<std::uint16_t(int)>& word) {
  sim::DeclaredSession s;
  s.Start = start;
  s.IntervalCode = intervalCode;
  for (int i = 0; i < n; ++i) s.Samples.push_back(word(i));
  return s;
}

inline const LogSeries& SeriesOf(const DataLog& log, int k = 1) {
  return log.Panes[1].Channels[1].Series[std::int16_t(k)];
}

// Point index of series equals (time, value): times to the millisecond.
inline void ExpectPoint(const LogSeries& series, std::int32_t index, const QDateTime& time, float value) {
  ASSERT_TRUE(series.PointList.Contains(index)) << "point " << index;
  const LogPoint& p = series.PointList[index];
  EXPECT_NEAR(p.Time, toDayNumber(time), 1e-8) << "point " << index << " at "
                                               << fromDayNumber(p.Time).toString(Qt::ISODate).toStdString()
                                               << ", declared " << time.toString(Qt::ISODate).toStdString();
  EXPECT_NEAR(p.Value, value, 1e-4 * (1 + std::abs(value))) << "point " << index;
}

// Every declared sample from..to-1 of s at points first.. of series.
inline void ExpectDeclaredSamples(const LogSeries& series, std::int32_t first, const sim::DeclaredSession& s,
                                  int from, int to) {
  for (int i = from; i < to; ++i)
    ExpectPoint(series, first + (i - from), sim::SessionImageBuilder::DeclaredTime(s, i),
                sim::SessionImageBuilder::Value(s, s.Samples[std::size_t(i)]));
}

}  // namespace zurozi::test
