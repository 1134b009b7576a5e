/*
 * Builds a flow log from an open log. PrepareFlowSite first finds or registers the log's sensor
 * site and sets its units and level source. ComputeFlowPoints then turns each cursor point into a
 * flow from the pane-1 level (or velocity) and the pane-2 velocity, counting runs of zero head as
 * it goes. FillFlowLog writes the single flow series into dst, and ZeroFilterAdvice turns the zero
 * counts into a suggested "zero" filter. Event-box openings are copied, and the box tops are
 * re-encoded with their source's class.
 */
#include "tools/flowlog.h"

#include "core/datarout.h"
#include "core/units.h"
#include "graph/eventbox.h"
#include "tools/derivedlog.h"
#include "tools/hydraulics.h"

#include <algorithm>
#include <cmath>

namespace zurozi {

std::int16_t LevelSourceOf(std::int16_t pane1Measure) {
  // Any other measure, including the -1 passed for a log without a pane-1 channel, gives 40.
  if (pane1Measure == measure::Range) return 20;
  if (pane1Measure == measure::Level) return 10;
  return 40;
}

namespace {

const LogChannel* channelOf(const DataLog& log, std::int16_t p) {
  const LogPane* pane = log.Panes.Find(p);
  return pane ? pane->Channels.Find(1) : nullptr;
}

// The flow at a box's tops carries the class the source box carries: that of
// the level series where the box opens there too, else the cursor series'.
void keepBoxClasses(const LogPointArray& cursor, const LogSeries* level, LogPointArray& flow) {
  const std::int32_t count = std::min(cursor.Count(), flow.Count());
  for (std::int32_t k = 1; k <= count; ++k) {
    // The class comes from the level series only when it also opens a box at point k; otherwise
    // the cursor's own box supplies it.
    if (!IsBoxStart(cursor[k].Value)) continue;
    const LogPointArray& from =
        level && level->PointList.Count() >= k && IsBoxStart(level->PointList[k].Value) ? level->PointList : cursor;
    // Points k + 2 and k + 5 are the box's tops. Each keeps its flow value and takes the source's
    // class, unless it is NoValue or lies past either list.
    for (std::int32_t top : {k + 2, k + 5}) {
      if (top > count || top > from.Count() || flow[top].Value == NoValue) continue;
      flow[top].Value = EventBoxTop(flow[top].Value, EventBoxClass(from[top].Value));
    }
    // Skips the rest of the box, so a NoValue inside it opens no second box.
    k += EventBoxPoints - 1;
  }
}

}  // namespace

std::int16_t PrepareFlowSite(SensorRegistry& reg, const DataLog& src,
                             const std::function<std::optional<QString>(const QString&)>& askName) {
  // An empty registry is replaced by the default one, so entry 0 exists for the serial-0 case.
  if (reg.sites.empty()) reg = DefaultSensorRegistry();
  const LogChannel* c1 = channelOf(src, 1);
  const LogChannel* c2 = channelOf(src, 2);
  const LogChannel* c3 = channelOf(src, 3);
  std::int16_t site = 0;
  // Serial 0 edits registry entry 0 in place and returns index 0.
  if (src.SensorSerial == 0) {
    SensorSite& e = reg.sites[0];
    if (const LogSeries* s = src.FindSeries(1, 1, 1)) e.Name = s->Name;
    if (c1 && c1->MeasureCode < 2)
      e.LevelUnit = c1->UnitCode;
    else if (c1 && c1->MeasureCode == measure::Velocity)
      e.LevelUnit = std::int16_t(c1->UnitCode % 8);
    if (src.PaneCount() == 1) {
      // A single pane has no velocity, so the channel type is forced into 10..99, the types
      // ComputeFlowPoints computes from head alone; 10 is used when it lies outside.
      if (e.ChannelType < 10 || e.ChannelType > 99) e.ChannelType = 10;
    } else {
      // With more panes, types 10..98 are reset to 0 so that flow is taken by area and velocity;
      // 99 is left unchanged.
      if (e.ChannelType >= 10 && e.ChannelType <= 98) e.ChannelType = 0;
      // The time unit is the upper part of the code (unit / 8), matching FlowUnitOf's time x 8 +
      // volume.
      if (c2) e.TimeUnit = std::int16_t(c2->UnitCode / 8);
      if (c3) e.TemperatureUnit = c3->UnitCode;
    }
  } else {
    site = FindSensorSite(reg, src.SensorSerial);
    // For an unregistered serial the name is asked first, so a cancel returns -1 before anything
    // is added.
    if (site < 0) {
      const QString proposed = QStringLiteral("Quillfin SN ") + QString::number(src.SensorSerial);
      const std::optional<QString> name = askName ? askName(proposed) : std::optional<QString>(proposed);
      if (!name) return -1;
      site = AddSensorSite(reg, src.SensorSerial);
      SensorSite& e = reg.sites[std::size_t(site)];
      e.Name = *name;
      if (c1) e.LevelUnit = c1->UnitCode;
      // A new site takes its volume unit from entry 0.
      e.VolumeUnit = reg.sites[0].VolumeUnit;
      if (c2) e.TimeUnit = std::int16_t(c2->UnitCode / 8);
      if (c3) e.TemperatureUnit = c3->UnitCode;
    }
  }
  // Runs for every found, added or serial-0 site; a site that was already registered gets only
  // this update.
  reg.sites[std::size_t(site)].LevelSource = LevelSourceOf(c1 ? c1->MeasureCode : -1);
  return site;
}

QString FlowLogCaption(const QString& srcTitle, std::int16_t srcSlot, std::int16_t newSlot) {
  QString name = TitleWithoutSlot(srcTitle, srcSlot);
  const QString marker = QStringLiteral("Snapshot of");
  if (const qsizetype at = name.indexOf(marker); at >= 0)
    name = (name.left(at) + QLatin1Char(' ') + name.mid(at + marker.size() + 1)).trimmed();
  QString caption = QStringLiteral("Flow log of ") + name + QLatin1Char(' ') + QString::number(newSlot);
  // 52 characters plus "..." keeps the caption at 55.
  if (caption.size() > 55) caption = caption.left(52) + QStringLiteral("...");
  return caption;
}

std::int16_t FlowUnitOf(const SensorSite& site) { return std::int16_t(site.TimeUnit * 8 + site.VolumeUnit); }

FlowPoints ComputeFlowPoints(const DataLog& src, const LogSeries& cursor, const SensorSite& site,
                             const std::vector<float>& channelTable) {
  FlowPoints out;
  const std::int32_t count = cursor.PointCount();
  out.points.Resize(count);
  const LogChannel* c1 = channelOf(src, 1);
  const LogChannel* c2 = channelOf(src, 2);
  const LogSeries* level = src.FindSeries(1, 1, 1);
  const LogSeries* velocity = src.FindSeries(2, 1, 1);
  // Stored values are divided by their unit factors before the hydraulics, and the resulting flow
  // is multiplied by the flow unit's factor.
  const double levelFactor = c1 ? UnitFactor(c1->MeasureCode, c1->UnitCode) : 1.0;
  const double velocityFactor = c2 ? UnitFactor(c2->MeasureCode, c2->UnitCode) : 1.0;
  const double flowFactor = UnitFactor(measure::Flow, FlowUnitOf(site));
  const std::int16_t source = site.LevelSource;
  const int T = site.ChannelType;
  const double P0 = site.ChannelParams.size() > 0 ? site.ChannelParams[0] : 0.0;
  const float P2 = site.ChannelParams.size() > 2 ? site.ChannelParams[2] : 0.0f;
  bool inRun = false;
  std::int32_t run = 0;
  for (std::int32_t k = 1; k <= count; ++k) {
    const LogPoint& cp = cursor.PointList[k];
    // Box openings and other missing cursor values are copied unchanged.
    if (cp.Value == NoValue) {
      out.points[k] = cp;
      continue;
    }
    const LogPoint* lp = level ? level->PointList.Find(k) : nullptr;
    double flow = 0;
    // Source 40: the pane-1 value is a velocity, multiplied by the area of a circle of diameter
    // P0. No zero runs are counted on this path.
    if (lp && source == 40) {
      const double v = lp->Value / levelFactor;
      flow = v * 3.141593 * std::pow(P0 / 2, 2);
    } else if (lp) {
      float h = float(lp->Value / levelFactor);
      // Range gives head P2 - h and level gives h + P2; a negative or NaN head becomes 0.
      h = source == 20 ? P2 - h : h + P2;
      if (!(h >= 0)) h = 0;
      // A nonzero head after zeros closes a run. zeros counts every zero head, and run holds the
      // length of the open run.
      if (h != 0 && inRun) {
        ++out.runs;
        run = 0;
      }
      inRun = false;
      if (h == 0) {
        inRun = true;
        ++out.zeros;
        ++run;
      }
      // The open run is taken back out at the last-but-one point: zero heads at points 8 and 9 of
      // 10 bring zeros from 2 back to 0 there.
      if (k == count - 1) out.zeros -= run;
      // Types 10..99 take flow from head alone. The others need a velocity point at k; without one
      // the flow stays 0.
      if (T >= 10 && T <= 99) {
        flow = WeirFlumeFlow(site, h);
      } else if (const LogPoint* vp = velocity ? velocity->PointList.Find(k) : nullptr) {
        flow = AreaVelocityFlow(site, h, float(vp->Value / velocityFactor), channelTable);
      }
    }
    // Dated by the level point where there is one, else by the cursor point.
    out.points[k] = {lp ? lp->Time : cp.Time, float(flow * flowFactor)};
  }
  // Runs after the loop because the box tops were just overwritten with computed flow.
  keepBoxClasses(cursor.PointList, level, out.points);
  return out;
}

void FillFlowLog(const DataLog& src, const SensorSite& site, FlowPoints flow, DataLog& dst) {
  dst.SensorSerial = src.SensorSerial;
  dst.SetPaneCount(1);
  LogPane& pane = dst.Panes[1];
  pane.SetChannelCount(1);
  LogChannel& ch = pane.Channels[1];
  ch.MeasureCode = measure::Flow;
  ch.UnitCode = FlowUnitOf(site);
  ch.Title = MeasurementName(measure::Flow) + QStringLiteral(" (") + UnitLabel(measure::Flow, ch.UnitCode) +
             QLatin1Char(')');
  ch.SetSeriesCount(1);
  LogSeries& s = ch.Series[1];
  s.Name = site.Name;
  s.SeriesKind = 1;
  const LogSeries* first = src.FindSeries(1, 1, 1);
  // The interval is taken from pane 1's first series, or 0 when that series is missing.
  s.IntervalCode = first ? first->IntervalCode : 0;
  // flow is taken by value, so its points move into the series without a copy.
  s.PointList = std::move(flow.points);
}

std::optional<ZeroAdvice> ZeroFilterAdvice(std::int32_t runs, std::int32_t zeros, std::int32_t pointCount,
                                           int intervalCode) {
  static constexpr const char* Captions[] = {"10 Seconds", "30 Seconds", "1 Minute",  "2 Minutes",
                                             "5 Minutes",  "10 Minutes", "30 Minutes"};
  // Runs as a percentage of the points; the + 1 keeps a zero point count from dividing by zero.
  const double p = double(runs) / double(pointCount + 1) * 100;
  // Advice is given only above 0.5 %, for codes up to 8 and with at least three runs, which also
  // keeps the next division off zero.
  if (!(p > 0.5 && intervalCode <= 8 && runs > 2)) return std::nullopt;
  // Twice the whole mean run length plus one, in seconds: 10 zeros in 4 runs give (2 + 1) x 2 = 6
  // sample steps.
  const double F = double(zeros / runs + 1) * 2 * IntervalCodeToSeconds(intervalCode);
  const QChar Q = QLatin1Char('"');
  ZeroAdvice a;
  // When F is longer than code 9's seconds, the largest caption, item 6, is named.
  if (F > IntervalCodeToSeconds(9)) {
    a.item = 6;
    a.text = QStringLiteral("This flow graph contains many zero data points. A ") + Q + QStringLiteral("zero") + Q +
             QStringLiteral(" filter of ") + QLatin1String(Captions[6]) + QStringLiteral(" is recommended");
    return a;
  }
  // Otherwise the first code from 3 to 9 at least as long as F; item = code - 3 indexes Captions.
  for (int c = 3; c <= 9; ++c)
    if (IntervalCodeToSeconds(c) >= F) {
      a.item = c - 3;
      break;
    }
  a.text = QStringLiteral("This flow graph includes several zero data points.  A ") + Q + QStringLiteral("zero") + Q +
           QStringLiteral(" filter of ") + QLatin1String(Captions[a.item]) + QStringLiteral(" is recommended");
  return a;
}

}  // namespace zurozi
