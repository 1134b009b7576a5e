#pragma once
// Unit conversion of a log in place: the units proposed to the units dialog,
// the new unit of every pane, the registry update, the conversion of the
// values (every event box keeping its class) and the new axis titles.
#include "core/datalog.h"
#include "core/sensorregistry.h"

#include <functional>
#include <optional>
#include <vector>

namespace zurozi {

// The units dialog's exchange values.
struct UnitsExchange {
  std::int16_t mode = 0;     // a measurement kind, or -1 for the four defaults
  std::int16_t result = 0;
  std::int16_t linear = 0, volume = 0, time = 0, temperature = 0;
};

inline constexpr const char* PercentRefusalTitle = "Cannot Change Units";
inline constexpr const char* PercentRefusalText =
    "Data logged as a percentage cannot be changed to other units. Please select another graph";

// A one-pane range or level log in percent cannot be converted.
bool PercentRefused(const DataLog& log);

// Sets the dialog's inputs for the log (`site`: its registry index, -1 when
// its serial is not registered): each unit group proposes the unit the log's
// own panes carry. Values it does not set keep what they hold.
void ProposeUnits(const DataLog& log, std::int16_t site, const SensorRegistry& reg, UnitsExchange& ex);

// The new unit code of each pane (index 0 for pane 1), after the dialog; the
// registry takes the chosen units. Empty for a one-pane log whose unit did not
// change (nothing is to change). Supply, return and delta temperatures follow
// the temperature chosen; a kind the dialog has no units for keeps its unit in
// a log of several panes. Called only when the dialog closed with OK.
std::optional<std::vector<std::int16_t>> DecideNewUnits(const DataLog& log, const UnitsExchange& ex,
                                                        std::int16_t site, SensorRegistry& reg);

// Converts every value of every pane to its new unit, rebuilds the axis
// titles and unit codes, and marks the log modified. A box's tops keep the
// class they carry; its other points convert as readings and its NoValue
// points stay. `yield` runs after every 1000th point.
void ConvertLogUnits(DataLog& log, const std::vector<std::int16_t>& newUnits, const std::function<void()>& yield = {});

// One value from unit `from` to unit `to` of a kind (temperatures by their
// scales, every other kind by the ratio of the unit factors).
double ConvertValue(std::int16_t kind, std::int16_t from, std::int16_t to, double v);

// A box's top converted, the event class it carries kept.
float ConvertBoxValue(std::int16_t kind, std::int16_t from, std::int16_t to, float v);

}  // namespace zurozi
