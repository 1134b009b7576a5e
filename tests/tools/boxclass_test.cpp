// An event box reads the same class after every tool that converts, copies
// or derives its log: the class rides in the last two digits of its top.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/units.h"
#include "graph/eventbox.h"
#include "tools/averaging.h"
#include "tools/extract.h"
#include "tools/flowlog.h"
#include "tools/formatgraph.h"
#include "tools/merge.h"
#include "tools/unitconvert.h"
#include "tools/zerofilter.h"
#include "tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;
using ::testing::Each;

constexpr std::int32_t Readings = 180;
constexpr int BoxAfter[] = {40, 120};  // a box after these readings (0-based)

// The classes the chart reads: every NoValue opens a box whose top is the
// point two further on.
std::vector<EventClass> BoxClasses(const LogPointArray& p) {
  std::vector<EventClass> out;
  for (std::int32_t j = 1; j <= p.Count(); ++j) {
    if (p[j].Value != NoValue) continue;
    const LogPoint* top = p.Find(j + 2);
    if (top) out.push_back(EventBoxClass(top->Value));
    j += EventBoxSamples - 1;
  }
  return out;
}

// A top as the logs of the field carry it: the first box's written short
// ("6.31"), the second's as the decoders stretch it ("6.000031").
float TopOf(int box, int whole, EventClass c) {
  if (c == EventClass::PowerOut) return float(whole);
  if (box == 0) return QStringLiteral("%1.%2").arg(whole).arg(EventClassCode(c)).toFloat();
  return EventBoxTop(float(whole) * 1.000011f, c);
}

// One-minute readings with two ten-minute gaps boxed, ending with a copy of
// the last point. A short zero run gives the zero filter work.
LogSeries BoxedSeries(EventClass c, float base, float swing, int topWhole, float bottom) {
  std::vector<LogPoint> pts;
  double t = Day0;
  for (int i = 0; i < Readings; ++i) {
    const float v = (i >= 10 && i <= 12) ? 0.0f : base + swing * float(std::sin(i / 7.0));
    for (int b = 0; b < 2; ++b) {
      if (i != BoxAfter[b] + 1) continue;
      const double s = pts.back().Time, e = s + 10 * Minute;
      const float top = TopOf(b, topWhole, c), before = pts.back().Value;
      for (LogPoint p : {LogPoint{s, NoValue}, LogPoint{s, before}, LogPoint{s, top}, LogPoint{s, bottom},
                         LogPoint{e, bottom}, LogPoint{e, top}, LogPoint{e, v}, LogPoint{e, NoValue},
                         LogPoint{e, NoValue}})
        pts.push_back(p);
      t = e;
    }
    pts.push_back({t, v});
    t += Minute;
  }
  pts.push_back(pts.back());
  LogSeries s;
  s.Name = QStringLiteral("S");
  s.SeriesKind = 1;
  s.IntervalCode = 5;
  s.PointList.Resize(std::int32_t(pts.size()));
  for (std::size_t k = 0; k < pts.size(); ++k) s.PointList[std::int32_t(k + 1)] = pts[k];
  return s;
}

// A logger's log: level in feet, velocity in feet per second, temperature in
// degrees Fahrenheit, each pane with the same boxes.
DataLog LoggerLog(EventClass c) {
  DataLog log;
  FillLog(log, QStringLiteral("Creek"),
          {{QStringLiteral("Level (ft)"), 1, 0, {BoxedSeries(c, 2.2f, 1.1f, 6, 0)}},
           {QStringLiteral("Velocity (ft/s)"), 5, 0, {BoxedSeries(c, 1.4f, 0.6f, 5, 0)}},
           {QStringLiteral("Temperature (\u00b0F)"), measure::SupplyTemp, 1, {BoxedSeries(c, 55, 3, 70, 40)}}});
  return log;
}

// The box openings of pane 1's series.
std::vector<std::int32_t> Openings(const DataLog& log) {
  std::vector<std::int32_t> out;
  const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
  for (std::int32_t j = 1; j <= p.Count(); ++j)
    if (p[j].Value == NoValue) {
      out.push_back(j);
      j += EventBoxSamples - 1;
    }
  return out;
}

std::vector<LogPointArray> AllSeries(const DataLog& log) {
  std::vector<LogPointArray> out;
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) out.push_back(log.Panes[p].Channels[1].Series[1].PointList);
  return out;
}

using Run = std::function<std::vector<LogPointArray>(const DataLog&)>;

Run UnitChange(std::vector<std::int16_t> units) {
  return [units](const DataLog& src) {
    DataLog log = src;
    ConvertLogUnits(log, units);
    return AllSeries(log);
  };
}

Run FlowThrough(std::int16_t channelType) {
  return [channelType](const DataLog& src) {
    SensorSite site;
    site.ChannelType = channelType;  // 10: 90 degree V notch; 0: square channel 2 ft wide
    site.ChannelParams = {channelType == 10 ? 4.0f : 2.0f, 0, 0};
    site.LevelSource = LevelSourceOf(measure::Level);
    site.TimeUnit = 1;
    site.VolumeUnit = 1;  // US gallons per minute
    return std::vector<LogPointArray>{ComputeFlowPoints(src, src.Panes[1].Channels[1].Series[1], site, {}).points};
  };
}

// Each series on its own, as the single-series tools see it.
Run EachSeries(std::function<LogPointArray(const LogSeries&)> tool) {
  return [tool](const DataLog& src) {
    std::vector<LogPointArray> out;
    for (std::int16_t p = 1; p <= src.PaneCount(); ++p) out.push_back(tool(src.Panes[p].Channels[1].Series[1]));
    return out;
  };
}

struct ToolCase {
  const char* name;
  Run run;
};

const std::vector<ToolCase>& Tools() {
  static const std::vector<ToolCase> tools = {
      {"units: metres, m/s, Celsius", UnitChange({2, 2, 0})},
      {"units: inches, ft/min, Fahrenheit", UnitChange({1, 8, 1})},
      {"units: millimetres", UnitChange({3, 2, 1})},
      {"flow log through a weir", FlowThrough(10)},
      {"flow log through a channel", FlowThrough(0)},
      {"extract from within the first box",
       [](const DataLog& src) {
         const LogSeries& s = src.Panes[1].Channels[1].Series[1];
         const double lo = s.PointList[Openings(src)[0] + 5].Time;  // the box's end
         DataLog out;
         FillExtract(src.Panes[1].Channels[1], s,
                     SeriesRange(s.PointList, true, lo, s.PointList[s.PointCount()].Time, RangeKind::Extract),
                     out);
         return AllSeries(out);
       }},
      {"snapshot between the boxes' edges",
       [](const DataLog& src) {
         const LogPointArray& p = src.Panes[1].Channels[1].Series[1].PointList;
         DataLog out;
         EXPECT_TRUE(FillSnapshot(src, true, p[Openings(src)[0] + 5].Time, p[Openings(src)[1] + 1].Time, out));
         return AllSeries(out);
       }},
      {"merge onto a log that ends where the second box starts",
       [](const DataLog& src) {
         DataLog merged = src;
         const std::int32_t keep = Openings(src)[1] - 1;
         for (std::int16_t p = 1; p <= merged.PaneCount(); ++p) {
           LogSeries& s = merged.Panes[p].Channels[1].Series[1];
           s.SetPointCount(keep + 1);
           s.PointList[keep + 1] = s.PointList[keep];
         }
         AppendMergedPoints({&src}, merged);
         return AllSeries(merged);
       }},
      {"formatted graph",
       [](const DataLog& src) {
         const FormattedSeries f = FormatSeries(src.Panes[1].Channels[1].Series[1], 0, [] { return false; });
         return std::vector<LogPointArray>{f.Min, f.Ave, f.Max};
       }},
      {"averaging", EachSeries([](const LogSeries& s) {
         LogSeries out = s;
         ApplyRunningAverage(out, 5);
         return out.PointList;
       })},
      {"interval increase", EachSeries([](const LogSeries& s) { return IncreaseIntervalPoints(s, 2); })},
      {"zero filter", EachSeries([](const LogSeries& s) {
         LogSeries out = s;
         ZeroFilterSeries(out, 10);
         return out.PointList;
       })},
  };
  return tools;
}

TEST(BoxClass, EveryToolKeepsTheClassOfEveryBox) {
  for (EventClass c : {EventClass::Download, EventClass::NoSensorResponse, EventClass::LowBattery,
                       EventClass::DeadBatteries, EventClass::PowerOut}) {
    const DataLog src = LoggerLog(c);
    for (const LogPointArray& p : AllSeries(src)) ASSERT_THAT(BoxClasses(p), Each(c));
    for (const ToolCase& tool : Tools()) {
      const std::vector<LogPointArray> out = tool.run(src);
      for (std::size_t k = 0; k < out.size(); ++k) {
        const std::vector<EventClass> classes = BoxClasses(out[k]);
        EXPECT_FALSE(classes.empty()) << tool.name << ", series " << k + 1 << ", class " << int(c);
        EXPECT_THAT(classes, Each(c)) << tool.name << ", series " << k + 1 << ", class " << int(c);
      }
    }
  }
}

// A top keeps its height to the digits the class leaves free, whatever its
// size; a power gap's top never reads as a class.
TEST(BoxClass, TopsCarryTheirClassAtEverySize) {
  for (float v : {0.0f, 0.00007f, 0.5f, 6.0f, 9.999999f, 12.5f, 1234.5f, 54321.0f, -3.2f}) {
    for (EventClass c : {EventClass::Download, EventClass::NoSensorResponse, EventClass::LowBattery,
                         EventClass::DeadBatteries}) {
      const float top = EventBoxTop(v, c);
      EXPECT_EQ(EventBoxClass(top), c) << v;
      EXPECT_NEAR(top, v, 0.001 * std::max(1.0f, std::fabs(v))) << v;
    }
  }
  EXPECT_EQ(EventBoxClass(EventBoxTop(2.5e6f, EventClass::Download)), EventClass::Download);  // held at 99999
  for (float v : {3.000031f, 12.61f, 0.5000092f, 7.0f}) {
    const float top = EventBoxTop(v, EventClass::PowerOut);
    EXPECT_EQ(EventBoxClass(top), EventClass::PowerOut) << v;
    EXPECT_NEAR(top, v, 0.01 * std::max(1.0f, v)) << v;
  }
}

}  // namespace
}  // namespace zurozi
