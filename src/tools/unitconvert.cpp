/*
 * Converts a log's values to the units chosen in the units dialog. ProposeUnits fills the dialog's
 * exchange from the units the panes already carry. DecideNewUnits turns the dialog's answer into
 * one unit code per pane and writes the chosen units into the sensor registry. ConvertLogUnits
 * then rescales every point and retitles each pane. Only channel 1 of each pane is read or
 * changed, and event boxes are walked as blocks whose top points carry an event class.
 */
#include "tools/unitconvert.h"

#include "core/units.h"
#include "graph/eventbox.h"
#include "tools/derivedlog.h"

namespace zurozi {

namespace {

// Null when the pane or its first channel is missing; callers skip such panes.
LogChannel* channelOf(DataLog& log, std::int16_t p) {
  LogPane* pane = log.Panes.Find(p);
  return pane ? pane->Channels.Find(1) : nullptr;
}
const LogChannel* channelOf(const DataLog& log, std::int16_t p) {
  const LogPane* pane = log.Panes.Find(p);
  return pane ? pane->Channels.Find(1) : nullptr;
}

// Supply, return and delta temperatures: Celsius (0) or Fahrenheit (1).
bool isTemperature(std::int16_t kind) { return kind >= measure::SupplyTemp && kind <= measure::DeltaTemp; }

}  // namespace

// Only a one-pane log is refused, and only when pane 1 is range or level with unit code 4.
bool PercentRefused(const DataLog& log) {
  const LogChannel* c = channelOf(log, 1);
  return log.PaneCount() == 1 && c && (c->MeasureCode == measure::Range || c->MeasureCode == measure::Level) &&
         c->UnitCode == 4;
}

void ProposeUnits(const DataLog& log, std::int16_t site, const SensorRegistry& reg, UnitsExchange& ex) {
  const LogChannel* c1 = channelOf(log, 1);
  // A one-pane log uses the dialog in single-kind mode: the kind and its current unit.
  if (log.PaneCount() == 1) {
    if (c1) {
      ex.mode = c1->MeasureCode;
      ex.result = c1->UnitCode;
    }
    return;
  }
  ex.mode = -1;
  // Each group proposes the log's own unit, from the first pane whose kind
  // carries it.
  auto first = [&](auto&& carries) -> const LogChannel* {
    for (std::int16_t p = 1; p <= log.PaneCount(); ++p)
      if (const LogChannel* c = channelOf(log, p); c && carries(c->MeasureCode)) return c;
    return nullptr;
  };
  const LogChannel* c2 = channelOf(log, 2);
  // Linear unit: a range or level pane's own code; else the length part of a velocity code, since
  // velocity and flow codes pack the time unit as code / 8 and the other unit as code % 8 (code 9:
  // time 1, unit 1); else pane 1's code.
  if (const LogChannel* c = first([](int k) { return k == measure::Range || k == measure::Level; }))
    ex.linear = c->UnitCode;
  else if (const LogChannel* v = first([](int k) { return k == measure::Velocity; }))
    ex.linear = std::int16_t(v->UnitCode % 8);
  else if (c1)
    ex.linear = c1->UnitCode;
  // Volume: a volume pane, else the volume part of a flow code, else the registry site's volume
  // unit when site is a valid index; otherwise ex.volume keeps its value.
  if (const LogChannel* c = first([](int k) { return k == measure::Volume || k == measure::Volume2; }))
    ex.volume = c->UnitCode;
  else if (const LogChannel* f = first([](int k) { return k == measure::Flow; }))
    ex.volume = std::int16_t(f->UnitCode % 8);
  else if (site >= 0 && std::size_t(site) < reg.sites.size())
    ex.volume = reg.sites[std::size_t(site)].VolumeUnit;
  // Velocity panes always become per second: a flow pane's time unit first.
  if (const LogChannel* f = first([](int k) { return k == measure::Flow; }))
    ex.time = std::int16_t(f->UnitCode / 8);
  else if (const LogChannel* v = first([](int k) { return k == measure::Velocity; }))
    ex.time = std::int16_t(v->UnitCode / 8);
  else if (c2)
    ex.time = std::int16_t(c2->UnitCode / 8);
  // With no temperature pane, a log of three or more panes proposes Celsius (0); smaller logs keep
  // what ex.temperature held.
  if (const LogChannel* c = first([](int k) { return isTemperature(std::int16_t(k)); }))
    ex.temperature = c->UnitCode;
  else if (log.PaneCount() > 2)
    ex.temperature = 0;
}

std::optional<std::vector<std::int16_t>> DecideNewUnits(const DataLog& log, const UnitsExchange& ex,
                                                        std::int16_t site, SensorRegistry& reg) {
  // An empty registry is replaced by the default one before any entry is written.
  if (reg.sites.empty()) reg = DefaultSensorRegistry();
  SensorSite* entry = site >= 0 && std::size_t(site) < reg.sites.size() ? &reg.sites[std::size_t(site)] : nullptr;
  std::vector<std::int16_t> units;
  if (log.PaneCount() == 1) {
    const LogChannel* c = channelOf(log, 1);
    // Returning no vector tells the caller there is nothing to convert.
    if (!c || ex.result == c->UnitCode) return std::nullopt;
    const std::int16_t u = ex.result;
    // Entry 0 takes the chosen unit for the log's kind; the log's own site entry changes only for
    // a flow log.
    SensorSite& e0 = reg.sites[0];
    switch (c->MeasureCode) {
      case 0: case 1: e0.LevelUnit = u; break;
      case 2: case 3: e0.VolumeUnit = u; break;
      case 4:
        // Flow: u packs time as u / 8 and volume as u % 8, so u = 10 gives time 1 and volume 2.
        e0.TimeUnit = std::int16_t(u / 8);
        e0.VolumeUnit = std::int16_t(u % 8);
        if (entry) {
          entry->TimeUnit = std::int16_t(u / 8);
          entry->VolumeUnit = std::int16_t(u % 8);
        }
        break;
      case 5:
        e0.TimeUnit = std::int16_t(u / 8);
        e0.LevelUnit = std::int16_t(u % 8);
        break;
      default: break;
    }
    units.push_back(u);
    return units;
  }
  // An unregistered site (-1) leaves the registry unchanged for a log of several panes.
  if (entry) {
    entry->LevelUnit = ex.linear;
    entry->TemperatureUnit = ex.temperature;
    entry->TimeUnit = ex.time;
    entry->VolumeUnit = ex.volume;
  }
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) {
    const LogChannel* c = channelOf(log, p);
    // A missing channel still adds an entry (0), so index p - 1 stays aligned with pane p.
    std::int16_t u = c ? c->UnitCode : 0;
    switch (c ? c->MeasureCode : -1) {
      case 0: case 1: u = ex.linear; break;
      case 2: case 3: u = ex.volume; break;
      // Flow rebuilds the packed code: time 1 and volume 2 give 10.
      case 4: u = std::int16_t(ex.time * 8 + ex.volume); break;
      // The linear unit with its lowest bit cleared, e.g. 3 gives 2.
      case 5: u = std::int16_t(ex.linear & 254); break;
      case measure::SupplyTemp: case measure::ReturnTemp: case measure::DeltaTemp: u = ex.temperature; break;
      default: break;  // no units offered for this kind: it keeps its own
    }
    units.push_back(u);
  }
  return units;
}

double ConvertValue(std::int16_t kind, std::int16_t from, std::int16_t to, double v) {
  if (isTemperature(kind)) {
    // Temperature codes are 0 Celsius and 1 Fahrenheit; another target leaves the value as it is.
    // E.g. 212 to 0 gives 100.
    if (from == to) return v;
    if (to == 0) return (v - 32) * 5 / 9;
    if (to == 1) return v * 9 / 5 + 32;
    return v;
  }
  // Other kinds scale by factor(to) / factor(from); with factors 1 (from) and 12 (to), 2 becomes
  // 24.
  return v * (double(UnitFactor(kind, to)) / double(UnitFactor(kind, from)));
}

float ConvertBoxValue(std::int16_t kind, std::int16_t from, std::int16_t to, float v) {
  if (v == NoValue) return v;
  // The class carried in v is read first and put back on the converted value.
  return EventBoxTop(float(ConvertValue(kind, from, to, v)), EventBoxClass(v));
}

void ConvertLogUnits(DataLog& log, const std::vector<std::int16_t>& newUnits, const std::function<void()>& yield) {
  // Stops at the shorter of the pane count and newUnits.
  for (std::int16_t p = 1; p <= log.PaneCount() && std::size_t(p) <= newUnits.size(); ++p) {
    LogChannel* c = channelOf(log, p);
    if (!c) continue;
    const std::int16_t kind = c->MeasureCode, from = c->UnitCode, to = newUnits[std::size_t(p - 1)];
    // Equal temperature units skip the pane; other kinds still run, with a ratio of 1.
    if (isTemperature(kind) && from == to) continue;
    const double ratio = double(UnitFactor(kind, to)) / double(UnitFactor(kind, from));
    // Temperatures need an offset, so only they go through ConvertValue; every other kind
    // multiplies by the one ratio computed per pane.
    auto convert = [&](float v) { return isTemperature(kind) ? ConvertValue(kind, from, to, v) : double(v) * ratio; };
    for (LogSeries& s : c->Series) {
      LogPointArray& pts = s.PointList;
      const std::int32_t count = pts.Count();
      for (std::int32_t j = 1; j <= count; ++j) {
        float& v = pts[j].Value;
        // A NoValue point opens an event box; points j+1 to j+6 are handled as its body below.
        if (v != NoValue) {
          v = float(convert(v));
          // yield runs only at indexes divisible by 1000 that hold readings, so a box at such an
          // index does not trigger it.
          if (j % 1000 == 0 && yield) yield();
          continue;
        }
        // The tops (the box's third and sixth points) keep their event
        // class; the values around them are readings.
        for (std::int32_t k = 1; k <= 6 && j + k <= count; ++k) {
          float& b = pts[j + k].Value;
          if (k == 2 || k == 5)
            b = ConvertBoxValue(kind, from, to, b);
          else if (b != NoValue)
            b = float(convert(b));
        }
        // Together with the loop's ++j, j advances by EventBoxPoints from the box's first point.
        j += EventBoxPoints - 1;  // the two closing points are passed over
      }
    }
  }
  const LogChannel* c1 = channelOf(std::as_const(log), 1);
  const LogChannel* c2 = channelOf(std::as_const(log), 2);
  // The A/B check reads the old titles before the loop below rewrites them.
  const bool ab = log.PaneCount() > 1 && c1 && c2 && c1->Title.startsWith(QStringLiteral("A ")) &&
                  c2->Title.startsWith(QStringLiteral("B "));
  for (std::int16_t p = 1; p <= log.PaneCount() && std::size_t(p) <= newUnits.size(); ++p) {
    LogChannel* c = channelOf(log, p);
    if (!c) continue;
    const std::int16_t u = newUnits[std::size_t(p - 1)];
    QString name = MeasurementName(c->MeasureCode);
    // In an A/B log pane 3 becomes "Difference" and panes after it lose the kind name, leaving
    // only the unit in brackets.
    if (ab) {
      if (p == 1) name = QStringLiteral("A ") + name;
      else if (p == 2) name = QStringLiteral("B ") + name;
      else if (p == 3) name = QStringLiteral("Difference");
      else name.clear();
    }
    c->Title = name + QStringLiteral(" (") + UnitLabel(c->MeasureCode, u) + QLatin1Char(')');
    c->UnitCode = u;
  }
  log.Modified = VbTrue;
}

}  // namespace zurozi
