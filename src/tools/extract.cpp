/*
 * Turns a chart zoom into point ranges and builds extract and snapshot logs from them. SeriesRange
 * maps the zoom times to point numbers, pushes edges that lie near a pair of NoValue points, and
 * moves each edge off any event box. ChannelSeriesRange cuts a triple's three series by its row
 * series so that they stay aligned. CopyRange copies a range renumbered from 1, and FillExtract
 * and FillSnapshot write the destination's pane layout and cut series.
 */
#include "tools/extract.h"

#include "tools/derivedlog.h"

#include <algorithm>

namespace zurozi {

namespace {

// Two NoValue points in a row. The callers' bound (edge + 9 < count) keeps i + 1 within the list.
bool closingPair(const LogPointArray& p, std::int32_t i) {
  return p[i].Value == NoValue && p[i + 1].Value == NoValue;
}

}  // namespace

PointRange SeriesRange(const LogPointArray& points, bool zoomed, double lo, double hi, RangeKind kind) {
  const std::int32_t count = points.Count();
  if (!zoomed) return {1, count};
  // Each series is searched by time in its own readings: series of one log
  // can start and end at different times.
  std::int32_t a = FindSampleByTime(points, lo);
  std::int32_t b = FindSampleByTime(points, hi);
  // A snapshot's end takes one point more; a -1 from the search stays -1 and then falls to the
  // last point below.
  if (kind == RangeKind::Snapshot && b >= 0) ++b;
  // A failed search (0, or -1 after its step limit) starts at the first
  // point and ends at the last rather than outside the series.
  if (a < 1) a = 1;
  if (b < 1) b = count;
  // For a start past the first point, a NoValue pair within the next ten points moves the start
  // back to nine points before the pair. That can fall below 1, which the clamp below undoes.
  if (a > 1 && a + 9 < count) {
    for (std::int32_t i = a; i <= a + 9; ++i)
      if (closingPair(points, i)) {
        a = i - 9;
        break;
      }
  }
  if (b > 1 && b + 9 < count) {
    for (std::int32_t i = b; i <= b + 9; ++i)
      if (closingPair(points, i)) {
        // The end moves three points past the pair's first point, or two for a snapshot when the
        // point after the pair is NoValue too. It can pass count, and the clamp below pulls it
        // back.
        b = (kind == RangeKind::Snapshot && points[i + 2].Value == NoValue) ? i + 2 : i + 3;
        break;
      }
  }
  a = std::max<std::int32_t>(a, 1);
  b = std::min(b, count);
  // A range never cuts a box: a box cut open would read its class from a
  // point that is no top.
  if (const std::int32_t o = BoxOpeningAt(points, a); o > 0) a = o;
  // With a box opening at 40, a start of 44 becomes 40 and an end of 44 becomes 48, or count if
  // that is smaller.
  if (const std::int32_t o = BoxOpeningAt(points, b); o > 0) b = std::min(o + EventBoxPoints - 1, count);
  return {a, b};
}

PointRange ChannelSeriesRange(const LogChannel& channel, std::int16_t s, bool zoomed, double lo, double hi,
                              RangeKind kind) {
  // A series number past the triple's three is cut by its own dates. A missing series gives the
  // empty range {0, 0}.
  if (!IsTriple(channel) || s > TripleSeriesCount) {
    const LogSeries* own = channel.Series.Find(s);
    return own ? SeriesRange(own->PointList, zoomed, lo, hi, kind) : PointRange{};
  }
  const LogSeries* rows = TripleRowSeries(channel);
  PointRange r = SeriesRange(rows->PointList, zoomed, lo, hi, kind);
  // Clamped so that the range names only rows that all three series hold.
  r.b = std::min(r.b, TripleRowCount(channel));
  return r;
}

LogPointArray CopyRange(const LogPointArray& points, PointRange r) {
  LogPointArray out;
  // Empty also covers a == b, so a one-point range copies nothing.
  if (r.Empty()) return out;
  out.Resize(r.b - r.a + 1);
  // Renumbered from 1: r = {5, 8} gives four points, with out[1] = points[5].
  for (std::int32_t i = r.a; i <= r.b; ++i) out[i - r.a + 1] = points[i];
  return out;
}

QString ExtractCaption(const LogSeries& series, const LogChannel& channel, std::int16_t slot) {
  return QStringLiteral("Extracted ") + series.Name + QLatin1Char(' ') + ChannelNameOf(channel) +
         QStringLiteral(" Data ") + QString::number(slot);
}

QString SnapshotCaption(const QString& sourceTitle, std::int16_t srcSlot, std::int16_t newSlot) {
  const QString name = TitleWithoutSlot(sourceTitle, srcSlot);
  const QString slot = QLatin1Char(' ') + QString::number(newSlot);
  // Keeps a snapshot of a snapshot from gaining a second prefix.
  if (name.contains(QStringLiteral("Snapshot of"))) return name + slot;
  return QStringLiteral("Snapshot of ") + name + slot;
}

void FillExtract(const LogChannel& channel, const LogSeries& series, PointRange r, DataLog& dst) {
  // An extract carries no sensor serial; a snapshot keeps the source's.
  dst.SensorSerial = 0;
  dst.SetPaneCount(1);
  LogPane& pane = dst.Panes[1];
  pane.SetChannelCount(1);
  LogChannel& ch = pane.Channels[1];
  ch.Title = channel.Title;
  ch.MeasureCode = channel.MeasureCode;
  ch.UnitCode = channel.UnitCode;
  ch.SetSeriesCount(1);
  LogSeries& s = ch.Series[1];
  s.SeriesKind = 1;
  s.Name = series.Name;
  s.IntervalCode = series.IntervalCode;
  s.PointList = CopyRange(series.PointList, r);
}

bool FillSnapshot(const DataLog& src, bool zoomed, double lo, double hi, DataLog& dst) {
  dst.SensorSerial = src.SensorSerial;
  dst.SetPaneCount(src.PaneCount());
  for (std::int16_t p = 1; p <= src.PaneCount(); ++p) {
    const LogPane& sp = src.Panes[p];
    LogPane& dp = dst.Panes[p];
    dp.SetChannelCount(sp.ChannelCount());
    for (std::int16_t c = 1; c <= sp.ChannelCount(); ++c) {
      const LogChannel& sc = sp.Channels[c];
      LogChannel& dc = dp.Channels[c];
      dc.Title = sc.Title;
      dc.MeasureCode = sc.MeasureCode;
      dc.UnitCode = sc.UnitCode;
      dc.SetSeriesCount(sc.SeriesCount());
      for (std::int16_t s = 1; s <= sc.SeriesCount(); ++s) {
        const LogSeries& ss = sc.Series[s];
        LogSeries& ds = dc.Series[s];
        ds.SeriesKind = ss.SeriesKind;
        ds.Name = ss.Name;
        ds.IntervalCode = ss.IntervalCode;
        const PointRange r = ChannelSeriesRange(sc, s, zoomed, lo, hi, RangeKind::Snapshot);
        // Returns at the first empty range, with the earlier panes and series already written to
        // dst.
        if (r.Empty()) return false;
        ds.PointList = CopyRange(ss.PointList, r);
      }
    }
  }
  return true;
}

}  // namespace zurozi
