#include "tools/formatgraph.h"

#include "core/datarout.h"
#include "core/intervalends.h"
#include "core/logparts.h"
#include "tools/derivedlog.h"

#include <vector>

namespace zurozi {

QString GapQuestionText() {
  return QStringLiteral(
             "The data you are formatting does not have a continous time line. This is possibly due to power "
             "loss, high/low alarm event logging, or merged graphs with different logging intervals.") +
         QStringLiteral("\r\r") +
         QStringLiteral("Do you wish to assume there was a \"0\" reading during the gap in time?");
}

namespace {

struct Triple {
  std::vector<LogPoint> min, ave, max;
  void append(const LogPoint& a, const LogPoint& b, const LogPoint& c) {
    min.push_back(a);
    ave.push_back(b);
    max.push_back(c);
  }
  std::int32_t count() const { return std::int32_t(min.size()); }
};

LogPointArray toArray(const std::vector<LogPoint>& v) {
  LogPointArray out;
  out.Resize(std::int32_t(v.size()));
  for (std::size_t k = 0; k < v.size(); ++k) out[std::int32_t(k + 1)] = v[k];
  return out;
}

}  // namespace

FormattedSeries FormatSeries(const LogSeries& src, int itemIndex, const std::function<bool()>& gapQuestion,
                             std::span<const std::int32_t> breaks) {
  const LogPointArray& p = src.PointList;
  const std::int32_t count = p.Count();
  // The last reading: a closing copy of it is no reading of its own.
  const std::int32_t last = LastReadingIndex(src);
  const std::int32_t intervalSeconds = IntervalCodeToSeconds(itemIndex + 10);
  if (last < 1 || intervalSeconds <= 0) return {};
  const std::int32_t dt = IntervalCodeToSeconds(src.IntervalCode);
  auto T = [&](std::int32_t i) { return p[i].Time; };

  Triple out;
  std::int32_t i = 1;
  // Interval ends in whole seconds from the first reading; a reading on an
  // end belongs to the interval it ends.
  IntervalEnds end(T(1), intervalSeconds);
  // The last interval is whole when its end lies within one sample step after
  // the last reading: it holds every reading the logging gives it. A shorter
  // one at the end of the log is left out.
  auto whole = [&] { return -end.After(T(last)) <= std::int64_t(dt > 0 ? dt : 0); };
  // Without a sample step the zero-filled mean has no meaning: never offered.
  bool zeroFill = dt > 0;
  bool plainKept = true;
  float zeroFilled = 0;
  bool scanCut = false;
  auto partEndsAfter = [&](std::int32_t k) { return PartEndsAfterRow(breaks, k); };
  bool partBegan = false;  // this interval starts after a stretch that did not come
  while (i <= last && whole()) {
    LogPoint minP{T(i), 1e36f}, maxP{T(i), -1e36f};
    float sum = 0;
    std::int32_t n = 0;
    bool boxSeen = false;
    int boxCount = 0;
    bool partEnded = false;  // the interval ends where its part ends
    do {
      const float v = p[i].Value;
      if (!IsBoxStart(v)) {
        if (v > maxP.Value) maxP = p[i];
        if (v < minP.Value) minP = p[i];
        sum += v;
        ++n;
        ++i;
      } else {
        if (!BoxFits(i, count)) {
          scanCut = true;
          break;
        }
        boxSeen = true;
        ++boxCount;
        for (std::int32_t k = i; k < i + EventBoxPoints; ++k) out.append(p[k], p[k], p[k]);
        i += EventBoxPoints;
        if (partEndsAfter(i - 1)) break;
        if (i <= count && !end.Holds(T(i))) end.Next();
      }
      partEnded = partEndsAfter(i - 1);
    } while (!partEnded && i <= last && end.Holds(T(i)));
    if (scanCut) break;
    partEnded = partEnded || partEndsAfter(i - 1);

    // The point of an interval followed by empty ones is dated at the last
    // end before the next reading; one whose part ends, at that part's last
    // reading.
    if (i <= last && !partEnded) end.SkipEmptyBefore(T(i));
    const bool alonePart = partEnded || partBegan;
    partBegan = partEnded;

    // Readings after this interval, or an end within a step of the last
    // reading: the interval is whole.
    if (n > 0 && (i <= last || whole())) {
      const double endDay = partEnded ? T(i - 1) : end.EndDay();
      if (zeroFill) zeroFilled = float(double(sum) * double(dt) / double(intervalSeconds));
      const float mean = sum / float(n);
      LogPoint meanP{endDay, mean};
      if (!boxSeen && !alonePart && mean != 0 && zeroFill && plainKept && end.After(T(last)) > end.Length() &&
          float((zeroFilled - mean) / mean) <= -0.05f) {
        plainKept = !(gapQuestion && gapQuestion());
        zeroFill = !plainKept;
      }
      if (!boxSeen && !alonePart && !plainKept && zeroFilled < mean) meanP = {endDay, zeroFilled};
      const std::int32_t j = out.count() + 1;
      if (boxSeen) {
        for (int k = boxCount; k >= 1; --k) {
          for (std::int32_t at : {j - 8 - 9 * (k - 1), j - 3 - 9 * (k - 1)}) {
            const std::size_t z = std::size_t(at - 1);
            out.min[z].Value = minP.Value;
            out.ave[z].Value = meanP.Value;
            out.max[z].Value = maxP.Value;
          }
        }
        minP.Time = endDay;
        maxP.Time = endDay;
      }
      out.append(minP, meanP, maxP);
    }
    // After a part's end the next interval is the one that holds the next
    // reading.
    if (!partEnded) end.Next();
    else if (i <= last && !end.Holds(T(i))) {
      end.SkipEmptyBefore(T(i));
      end.Next();
    }
  }

  if (out.count() == 0) return {};
  out.append(out.min.back(), out.ave.back(), out.max.back());
  return {toArray(out.min), toArray(out.ave), toArray(out.max)};
}

}  // namespace zurozi
