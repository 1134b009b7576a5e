#pragma once
// Measurement kinds, unit groups and the lookups that turn a measurement kind
// and a unit code into a conversion factor, a unit label and a name.
//
// Base units: the foot for distance, the cubic foot for volume; a unit's
// Factor is the number of that unit in one base unit. The time group's Factor
// is the number of seconds in one unit. Flow (kind 4) and velocity (kind 5)
// unit codes are composite: time unit x 8 + volume unit (flow) or distance
// unit (velocity).
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace zurozi {

struct UnitDef {
  const char* Abbrev = "";    // short label, UTF-8
  const char* LongName = "";  // UTF-8
  float Factor = 0.0f;        // 0 for an empty entry
};

struct UnitGroup {
  const char* GroupName = "";
  std::array<UnitDef, 11> UnitList{};
};

using UnitGroups = std::array<UnitGroup, 12>;

namespace unitgroup {
inline constexpr int Distance = 0;
inline constexpr int Volume = 1;
inline constexpr int Time = 2;
inline constexpr int Voltage = 9;
inline constexpr int Temperature = 10;
inline constexpr int Power = 11;
}  // namespace unitgroup

namespace measure {
inline constexpr std::int16_t Range = 0;
inline constexpr std::int16_t Level = 1;
inline constexpr std::int16_t Volume = 2;
inline constexpr std::int16_t Volume2 = 3;
inline constexpr std::int16_t Flow = 4;
inline constexpr std::int16_t Velocity = 5;
inline constexpr std::int16_t SupplyTemp = 8;
inline constexpr std::int16_t ReturnTemp = 9;
inline constexpr std::int16_t DeltaTemp = 10;
inline constexpr std::int16_t Power = 11;
}  // namespace measure

// The table of units: groups 0 to 11, units 0 to 10 in each. Entries not
// filled hold empty strings and a factor of 0. Readers index it directly by
// group and unit (UnitsTable[2].UnitList[u].Factor is the seconds in time unit
// u); an index outside the table is the reader's error (see UnitsTableFactor).
extern const UnitGroups UnitsTable;

// The table is constant data, complete before anything runs; kept so start-up
// reads as one sequence. Does nothing.
void InitUnitsTable();

// The Factor of table entry (group, index), empty for an index outside the
// table (err::SubscriptOutOfRange for a caller that must fail).
std::optional<float> UnitsTableFactor(int group, int index);

// The factor that turns a value in base units into a value in `unit` of
// measurement kind `measure`. 1 for kinds without factors, for an empty entry
// and for any index outside the table.
float UnitFactor(std::int16_t measure, std::int16_t unit);

// The unit's label ("USG/min", "ft", "°C"); "NA" for a kind or index outside
// the table, "" for an index inside it without an entry.
QString UnitLabel(std::int16_t measure, std::int16_t unit);

// "Range", "Level", "Volume", "Flow", ...; "UD" for 6, 7 and every code
// outside 0 to 11.
QString MeasurementName(std::int16_t code);

}  // namespace zurozi
