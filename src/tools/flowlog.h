#pragma once
// The flow log: flow from the level (or range, or pipe velocity) of pane 1
// and, for pipes and open channels, the velocity of pane 2, through the
// hydraulic structure of the log's sensor site.
#include "core/datalog.h"
#include "core/sensorregistry.h"

#include <functional>
#include <optional>

namespace zurozi {

// 20 range (head = maximum range - range), 10 level (head = level + offset),
// 40 full pipe (velocity only).
std::int16_t LevelSourceOf(std::int16_t pane1Measure);

// Finds (or registers) the site of the log and sets its name, units and
// level source from the log; a new logger's name comes from askName (given
// the proposed name; empty when the question was cancelled, and then nothing
// is registered or changed and -1 returned). Returns the registry index.
std::int16_t PrepareFlowSite(SensorRegistry& reg, const DataLog& src,
                             const std::function<std::optional<QString>(const QString& proposed)>& askName);

inline constexpr const char* NewSitePrompt = "Please enter a site name for this sensor";
inline constexpr const char* NewSiteTitle = "New Quillfin Detected";

// "Flow log of " & the source title (without its own slot number and
// "Snapshot of ") & " " & the new slot, cut to 52 characters & "..." when
// longer than 55.
QString FlowLogCaption(const QString& srcTitle, std::int16_t srcSlot, std::int16_t newSlot);

struct FlowPoints {
  LogPointArray points;     // one per point of the cursor series
  std::int32_t zeros = 0;   // zero heads, less a run still open at the last-but-one point
  std::int32_t runs = 0;    // zero runs that ended
};

// The flow unit of the site: time unit x 8 + volume unit.
std::int16_t FlowUnitOf(const SensorSite& site);

// The flow of every point of the cursor series; its missing values are
// copied. A point whose level (or velocity) is missing from its pane gets
// the value 0.
FlowPoints ComputeFlowPoints(const DataLog& src, const LogSeries& cursor, const SensorSite& site,
                             const std::vector<float>& channelTable);

// The pane of the flow log (one channel of kind 4, one series named after the
// site) and its serial.
void FillFlowLog(const DataLog& src, const SensorSite& site, FlowPoints flow, DataLog& dst);

struct ZeroAdvice {
  int item = 0;   // the "Zero" filter item the text names
  QString text;
};

// The advice shown after a flow log with many zero heads, or none.
std::optional<ZeroAdvice> ZeroFilterAdvice(std::int32_t runs, std::int32_t zeros, std::int32_t pointCount,
                                           int intervalCode);

}  // namespace zurozi
