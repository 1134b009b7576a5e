/*
 * Counts data faults in a log by walking consecutive point pairs of each pane, and gathers pane 1
 * against pane 2 for a scatter plot. AnalyzeLog derives its thresholds from the logging interval
 * of the chosen tool item, puts each pair into at most one counter, and sums panes 1 to 4 into
 * index 0.
 */
#include "tools/analysis.h"

#include "core/datarout.h"
#include "core/errors.h"
#include "core/units.h"
#include "tools/derivedlog.h"

namespace zurozi {

AnalysisResult AnalyzeLog(const DataLog& log, const LogItemRef& cursor, int itemIndex) {
  AnalysisResult r;
  const LogSeries* cs = SeriesOf(log, cursor);
  if (cursor.Series > 1) {
    r.refusal = AnalysisRefusal::Formatted;
    return r;
  }
  const std::int32_t N = cs ? cs->PointCount() : 0;
  r.points = N;
  // The walk needs more than two pairs, so a series of 3 points or fewer is refused.
  if (N - 1 <= 2) {
    r.refusal = AnalysisRefusal::TooFewPoints;
    return r;
  }
  const double S = IntervalCodeToSeconds(ToolItemCode(itemIndex));
  // The spike band widens with the interval: S = 10 gives U = 1.5 and L ≈ 0.667. G is S plus five
  // seconds, divided by 86400, the seconds in a day.
  const double U = 1 + 0.05 * S, L = 1 / U;
  const double G = (S + 5) / 86400;
  const LogSeries* second = log.FindSeries(2, cursor.Channel, cursor.Series);
  for (std::int16_t p = 1; p <= log.PaneCount() && p <= 4; ++p) {
    const LogSeries* s = log.FindSeries(p, cursor.Channel, cursor.Series);
    const LogPane& pane = log.Panes[p];
    if (!s || !pane.Channels.Find(cursor.Channel)) continue;
    const std::int16_t kind = pane.Channels[cursor.Channel].MeasureCode;
    const LogPointArray& pts = s->PointList;
    // Each pane walks its pairs up to the shorter of the cursor series and its own; j + 1 is the
    // pair's second point.
    const std::int32_t last = std::min(N, pts.Count()) - 1;
    std::int32_t lastSpike = 0;
    for (std::int32_t j = 1; j <= last; ++j) {
      const float a = pts[j].Value, b = pts[j + 1].Value;
      if (a == NoValue || b == NoValue) {
        ++r.powerOuts[p];
        // The walk resumes at the first pair after the box that opens at the missing value: for a
        // box opening at j = 10, the next pair starts at 10 + EventBoxPoints.
        const std::int32_t opening = a == NoValue ? j : j + 1;
        j = opening + EventBoxPoints - 1;  // the next pair starts after the box
        continue;
      }
      // The checks run in order (zero, repeat, time step, spike), so each pair counts at most
      // once; delta-temperature channels skip the first two checks.
      if (a == 0 && kind != measure::DeltaTemp) {
        ++r.zeros[p];
      } else if (a == b && kind != measure::DeltaTemp) {
        ++r.repeats[p];
        if (p == 1 && log.PaneCount() > 1 && second) {
          const LogPoint* x = second->PointList.Find(j);
          const LogPoint* y = second->PointList.Find(j + 1);
          // Simultaneous counts pane 1 repeats where pane 2 also repeats at the same pair.
          if (x && y && x->Value == y->Value) ++r.simultaneous;
        }
      } else if (const double step = pts[j + 1].Time - pts[j].Time; step < 0 || step > G) {
        ++r.timeErrors[p];
      } else if (b != 0) {
        const float ratio = a / b;
        // A spike directly after another (j = lastSpike + 1) is not counted, and because lastSpike
        // starts at 0, the pair at j = 1 never counts as a spike.
        if ((ratio < L || ratio > U) && j > lastSpike + 1) {
          ++r.spikes[p];
          lastSpike = j;
        }
      }
    }
  }
  for (auto* counter : {&r.repeats, &r.zeros, &r.spikes, &r.timeErrors, &r.powerOuts})
    (*counter)[0] = (*counter)[1] + (*counter)[2] + (*counter)[3] + (*counter)[4];
  return r;
}

QString ShareText(std::int32_t n, std::int32_t total) {
  // A zero total gives 0.000% rather than dividing by zero.
  const double share = total ? 100.0 * double(n) / double(total) : 0.0;
  return QString::number(share, 'f', 3) + QStringLiteral("% (") + QString::number(n) + QLatin1Char(')');
}

ScatterData ScatterPoints(const DataLog& log) {
  ScatterData d;
  const LogSeries* vertical = log.FindSeries(1, 1, 1);
  const LogSeries* horizontal = log.FindSeries(2, 1, 1);
  if (!vertical || !horizontal) {
    d.error = err::SubscriptOutOfRange;
    return d;
  }
  const std::int32_t last = LastReadingIndex(*vertical);
  // A missing pane 1 value opens an event box, which is skipped whole; a pane 1 reading with no
  // pane 2 point at its index stops the walk with an error.
  for (std::int32_t i = 1; i <= last && int(d.y.size()) < ScatterMaxPoints; ++i) {
    const float y = vertical->PointList[i].Value;
    if (y == NoValue) {
      i += EventBoxPoints - 1;
      continue;
    }
    const LogPoint* x = horizontal->PointList.Find(i);
    if (!x) {
      d.error = err::SubscriptOutOfRange;
      return d;
    }
    d.y.push_back(y);
    d.x.push_back(x->Value);
  }
  return d;
}

QString ScatterSeriesName(const DataLog& log) {
  const LogSeries* s1 = log.FindSeries(1, 1, 1);
  const LogSeries* s2 = log.FindSeries(1, 1, 2);
  // When series 1 has SeriesKind 3 and a series 2 exists, series 2's name is used instead.
  if (s1 && s1->SeriesKind == 3 && s2) return s2->Name;
  return s1 ? s1->Name : QString();
}

}  // namespace zurozi
