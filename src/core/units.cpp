#include "core/units.h"

namespace zurozi {

namespace {

constexpr UnitGroups makeUnitsTable() {
  UnitGroups t{};
  t[unitgroup::Distance] = {"Distance",
                            {{{"ft", "Feet", 1.0f},
                              {"in", "Inches", 12.0f},
                              {"m", "Meters", 0.3048f},
                              {"mm", "Millimeters", 304.8f},
                              {"%", "Percent", 1.0f}}}};
  t[unitgroup::Volume] = {"Volume",
                          {{{"ft3", "Cubic Feet", 1.0f},
                            {"USG", "US Gallons", 7.480519f},
                            {"USMG", "US Million Gallons", 7.480519e-6f},
                            {"IG", "Imperial Gallons", 6.228835f},
                            {"IMG", "Imperial Million Gallons", 6.228835e-6f},
                            {"m3", "Cubic Meters", 0.028316846f},
                            {"l", "Liters", 28.316847f},
                            {"brl", "Barrels", 0.1780817f}}}};
  t[unitgroup::Time] = {"Time",
                        {{{"s", "Seconds", 1.0f},
                          {"min", "Minutes", 60.0f},
                          {"h", "Hours", 3600.0f},
                          {"d", "Days", 86400.0f}}}};
  t[unitgroup::Voltage] = {"Voltage", {{{"V", "Volts", 1.0f}}}};
  // Both temperature factors are 1: Celsius and Fahrenheit convert by formula
  // where needed, never through the factor.
  t[unitgroup::Temperature] = {"Temperature",
                               {{{"\u00B0C", "Celsius", 1.0f}, {"\u00B0F", "Ferenheit", 1.0f}}}};
  // The last three power factors are formed in double precision and stored as
  // singles (1055.0558 for kW, 1.0550557 for MW).
  t[unitgroup::Power] = {
      "Power",
      {{{"kBtu/h", "One Thousand British Thermal Units Per Hour", 3600.0f},
        {"Ton", "Ton", static_cast<float>(3600.0 / 12.0)},
        {"kW", "Kilo Watts", static_cast<float>(3600.0 / 3.412142)},
        {"MW", "Mega Watt", static_cast<float>(3600.0 / 3412.142)}}}};
  return t;
}

constexpr bool validIndex(int i) { return i >= 0 && i <= 10; }

// The unit group that serves a measurement kind for plain (non-composite)
// codes; -1 where the kind has no group.
constexpr int plainGroup(int measureCode) {
  switch (measureCode) {
    case measure::Range:
    case measure::Level: return unitgroup::Distance;
    case measure::Volume:
    case measure::Volume2: return unitgroup::Volume;
    case measure::Power: return unitgroup::Power;
    default: return -1;
  }
}

// Composite kinds: the group of the base part (unit Mod 8); the time part is
// unit \ 8 in the time group.
constexpr int compositeBaseGroup(int measureCode) {
  if (measureCode == measure::Flow) return unitgroup::Volume;
  if (measureCode == measure::Velocity) return unitgroup::Distance;
  return -1;
}

QString abbrev(int group, int index) {
  return QString::fromUtf8(UnitsTable[group].UnitList[index].Abbrev);
}

}  // namespace

constinit const UnitGroups UnitsTable = makeUnitsTable();

void InitUnitsTable() {}

std::optional<float> UnitsTableFactor(int group, int index) {
  if (group < 0 || group >= static_cast<int>(UnitsTable.size()) || !validIndex(index))
    return std::nullopt;
  return UnitsTable[group].UnitList[index].Factor;
}

float UnitFactor(std::int16_t measureCode, std::int16_t unit) {
  float factor = 1.0f;
  if (const int group = plainGroup(measureCode); group >= 0) {
    if (!validIndex(unit)) return 1.0f;
    factor = UnitsTable[group].UnitList[unit].Factor;
  } else if (const int base = compositeBaseGroup(measureCode); base >= 0) {
    // Integer Mod and \ truncate toward zero: a negative code gives a negative
    // base part, which lies outside the table.
    const int basePart = unit % 8;
    const int timePart = unit / 8;
    if (!validIndex(basePart) || !validIndex(timePart)) return 1.0f;
    factor = UnitsTable[base].UnitList[basePart].Factor *
             UnitsTable[unitgroup::Time].UnitList[timePart].Factor;
  }
  return factor == 0.0f ? 1.0f : factor;
}

QString UnitLabel(std::int16_t measureCode, std::int16_t unit) {
  const QString notAvailable = QStringLiteral("NA");
  if (const int base = compositeBaseGroup(measureCode); base >= 0) {
    const int basePart = unit % 8;
    const int timePart = unit / 8;
    if (!validIndex(basePart) || !validIndex(timePart)) return notAvailable;
    return abbrev(base, basePart) + QLatin1Char('/') + abbrev(unitgroup::Time, timePart);
  }
  int group = plainGroup(measureCode);
  if (measureCode >= measure::SupplyTemp && measureCode <= measure::DeltaTemp)
    group = unitgroup::Temperature;
  else if (measureCode == 6 || measureCode == 7)
    group = measureCode;  // empty groups: an empty label
  if (group < 0 || !validIndex(unit)) return notAvailable;
  return abbrev(group, unit);
}

QString MeasurementName(std::int16_t code) {
  static constexpr const char* Names[] = {"Range",       "Level",       "Volume",     "Volume",
                                          "Flow",        "Velocity",    "UD",         "UD",
                                          "Supply Temp", "Return Temp", "Delta Temp", "Power"};
  if (code < 0 || code >= static_cast<int>(std::size(Names))) return QStringLiteral("UD");
  return QString::fromLatin1(Names[code]);
}

}  // namespace zurozi
