#include "tools/unitconvert.h"

#include "core/units.h"
#include "tools/derivedlog.h"

namespace zurozi {

namespace {

LogChannel* channelOf(DataLog& log, std::int16_t p) {
  LogPane* pane = log.Panes.Find(p);
  return pane ? pane->Channels.Find(1) : nullptr;
}
const LogChannel* channelOf(const DataLog& log, std::int16_t p) {
  const LogPane* pane = log.Panes.Find(p);
  return pane ? pane->Channels.Find(1) : nullptr;
}

// The general text of a single: at most seven significant digits.
QString generalText(float v) {
  QString t = QString::number(double(v), 'g', 7);
  t.replace(QLatin1Char('e'), QLatin1Char('E'));
  return t;
}

}  // namespace

bool PercentRefused(const DataLog& log) {
  const LogChannel* c = channelOf(log, 1);
  return log.PaneCount() == 1 && c && (c->MeasureCode == measure::Range || c->MeasureCode == measure::Level) &&
         c->UnitCode == 4;
}

void ProposeUnits(const DataLog& log, std::int16_t site, const SensorRegistry& reg, UnitsExchange& ex) {
  const LogChannel* c1 = channelOf(log, 1);
  if (log.PaneCount() == 1) {
    if (c1) {
      ex.mode = c1->MeasureCode;
      ex.result = c1->UnitCode;
    }
    return;
  }
  ex.mode = -1;
  if (c1) ex.linear = c1->UnitCode;
  if (const LogChannel* c3 = channelOf(log, 3))
    ex.temperature = c3->MeasureCode == measure::DeltaTemp ? c3->UnitCode : std::int16_t(0);
  else if (log.PaneCount() > 2)
    ex.temperature = 0;
  if (const LogChannel* c2 = channelOf(log, 2)) ex.time = std::int16_t(c2->UnitCode / 8);
  if (site >= 0 && std::size_t(site) < reg.sites.size()) ex.volume = reg.sites[std::size_t(site)].VolumeUnit;
}

std::optional<std::vector<std::int16_t>> DecideNewUnits(const DataLog& log, const UnitsExchange& ex,
                                                        std::int16_t site, SensorRegistry& reg) {
  if (reg.sites.empty()) reg = DefaultSensorRegistry();
  SensorSite* entry = site >= 0 && std::size_t(site) < reg.sites.size() ? &reg.sites[std::size_t(site)] : nullptr;
  std::vector<std::int16_t> units;
  if (log.PaneCount() == 1) {
    const LogChannel* c = channelOf(log, 1);
    if (!c || ex.result == c->UnitCode) return std::nullopt;
    const std::int16_t u = ex.result;
    SensorSite& e0 = reg.sites[0];
    switch (c->MeasureCode) {
      case 0: case 1: e0.LevelUnit = u; break;
      case 2: case 3: e0.VolumeUnit = u; break;
      case 4:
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
  if (entry) {
    entry->LevelUnit = ex.linear;
    entry->TemperatureUnit = ex.temperature;
    entry->TimeUnit = ex.time;
    entry->VolumeUnit = ex.volume;
  }
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) {
    const LogChannel* c = channelOf(log, p);
    std::int16_t u = c ? c->UnitCode : 0;
    switch (c ? c->MeasureCode : -1) {
      case 0: case 1: u = ex.linear; break;
      case 2: case 3: u = ex.volume; break;
      case 4: u = std::int16_t(ex.time * 8 + ex.volume); break;
      case 5: u = std::int16_t(ex.linear & 254); break;
      case 10: u = ex.temperature; break;
      default: break;  // no units offered for this kind: it keeps its own
    }
    units.push_back(u);
  }
  return units;
}

double ConvertValue(std::int16_t kind, std::int16_t from, std::int16_t to, double v) {
  if (kind == measure::DeltaTemp) {
    if (from == to) return v;
    if (to == 0) return (v - 32) * 5 / 9;
    if (to == 1) return v * 9 / 5 + 32;
    return v;
  }
  return v * (double(UnitFactor(kind, to)) / double(UnitFactor(kind, from)));
}

float ConvertBoxValue(std::int16_t kind, std::int16_t from, std::int16_t to, float v) {
  const QString text = generalText(v);
  QString digits;
  if (text.size() > 5 && !text.right(2).contains(QLatin1Char('.'))) digits = text.right(2);
  const float converted = float(ConvertValue(kind, from, to, v));
  QString out = generalText(converted);
  if (out.size() > 5 && !digits.isEmpty()) out = out.left(out.size() - 2) + digits;
  bool ok = false;
  const float parsed = out.toFloat(&ok);
  return ok ? parsed : converted;
}

void ConvertLogUnits(DataLog& log, const std::vector<std::int16_t>& newUnits, const std::function<void()>& yield) {
  for (std::int16_t p = 1; p <= log.PaneCount() && std::size_t(p) <= newUnits.size(); ++p) {
    LogChannel* c = channelOf(log, p);
    if (!c) continue;
    const std::int16_t kind = c->MeasureCode, from = c->UnitCode, to = newUnits[std::size_t(p - 1)];
    if (kind == measure::DeltaTemp && from == to) continue;
    const double ratio = double(UnitFactor(kind, to)) / double(UnitFactor(kind, from));
    for (LogSeries& s : c->Series) {
      LogPointArray& pts = s.PointList;
      const std::int32_t count = pts.Count();
      for (std::int32_t j = 1; j <= count; ++j) {
        float& v = pts[j].Value;
        if (v != NoValue) {
          v = kind == measure::DeltaTemp ? float(ConvertValue(kind, from, to, v)) : float(double(v) * ratio);
          if (j % 1000 == 0 && yield) yield();
          continue;
        }
        for (std::int32_t k = 1; k <= 6 && j + k <= count; ++k) {
          float& b = pts[j + k].Value;
          b = ConvertBoxValue(kind, from, to, b);
        }
        j += EventBoxPoints - 1;  // the two closing points are passed over
      }
    }
  }
  const LogChannel* c1 = channelOf(std::as_const(log), 1);
  const LogChannel* c2 = channelOf(std::as_const(log), 2);
  const bool ab = log.PaneCount() > 1 && c1 && c2 && c1->Title.startsWith(QStringLiteral("A ")) &&
                  c2->Title.startsWith(QStringLiteral("B "));
  for (std::int16_t p = 1; p <= log.PaneCount() && std::size_t(p) <= newUnits.size(); ++p) {
    LogChannel* c = channelOf(log, p);
    if (!c) continue;
    const std::int16_t u = newUnits[std::size_t(p - 1)];
    QString name = MeasurementName(c->MeasureCode);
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
