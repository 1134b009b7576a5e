#include "core/units.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

TEST(Units, FactorsAndLabelsByMeasureAndCode) {
  InitUnitsTable();
  struct Case { std::int16_t measure, unit; float factor; const char* label; };
  const Case cases[] = {
      {0, 0, 1.0f, "ft"},
      {1, 2, 0.3048f, "m"},
      {1, 3, 304.8f, "mm"},
      {0, 4, 1.0f, "%"},             // percent is never converted
      {0, 7, 1.0f, ""},              // empty entry: factor 1, empty label
      {0, 10, 1.0f, ""},
      {0, 11, 1.0f, "NA"},           // outside the table
      {1, -1, 1.0f, "NA"},
      {2, 1, 7.480519f, "USG"},
      {3, 5, 0.028316846f, "m3"},
      {3, 9, 1.0f, ""},
      // Flow: time unit x 8 + volume unit.
      {4, 0, 1.0f, "ft3/s"},
      {4, 9, 7.480519f * 60.0f, "USG/min"},
      {4, 2 * 8 + 6, 28.316847f * 3600.0f, "l/h"},
      {4, 3 * 8 + 7, 0.1780817f * 86400.0f, "brl/d"},
      {4, 32, 1.0f, "ft3/"},         // time entry 4 is empty: product 0 gives 1
      {4, 88, 1.0f, "NA"},           // time part 11
      {4, -1, 1.0f, "NA"},           // negative base part
      // Velocity: time unit x 8 + distance unit.
      {5, 2, 0.3048f, "m/s"},
      {5, 18, 0.3048f * 3600.0f, "m/h"},
      {5, 9, 12.0f * 60.0f, "in/min"},
      {5, 5, 1.0f, "/s"},            // distance entry 5 is empty
      {5, 34, 1.0f, "m/"},           // empty time entry: the whole product is 0
      // Temperatures: labels from the temperature group, factor always 1.
      {8, 0, 1.0f, "\u00B0C"},
      {9, 1, 1.0f, "\u00B0F"},
      {10, 1, 1.0f, "\u00B0F"},
      {10, 2, 1.0f, ""},
      {10, 11, 1.0f, "NA"},
      // Groups 6 and 7 are empty.
      {6, 0, 1.0f, ""},
      {7, 11, 1.0f, "NA"},
      // Power.
      {11, 0, 3600.0f, "kBtu/h"},
      {11, 1, 300.0f, "Ton"},
      {11, 2, 1055.0558f, "kW"},
      {11, 3, 1.0550557f, "MW"},
      {11, 4, 1.0f, ""},
      // Kinds outside the table.
      {12, 0, 1.0f, "NA"},
      {-1, 0, 1.0f, "NA"},
      {32767, 0, 1.0f, "NA"},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(UnitFactor(c.measure, c.unit), c.factor) << c.measure << "/" << c.unit;
    EXPECT_EQ(UnitLabel(c.measure, c.unit), QString::fromUtf8(c.label)) << c.measure << "/" << c.unit;
  }
}

TEST(Units, CompositeFactorIsTheSingleProduct) {
  // Formed in single precision, exactly as the product of the two singles.
  EXPECT_EQ(UnitFactor(4, 9), 7.480519f * 60.0f);
  EXPECT_EQ(UnitFactor(11, 2), static_cast<float>(3600.0 / 3.412142));
}

TEST(Units, TableLayoutReadDirectly) {
  EXPECT_STREQ(UnitsTable[unitgroup::Distance].GroupName, "Distance");
  EXPECT_STREQ(UnitsTable[unitgroup::Temperature].UnitList[1].LongName, "Ferenheit");
  EXPECT_EQ(UnitsTable[unitgroup::Time].UnitList[3].Factor, 86400.0f);
  EXPECT_EQ(UnitsTable[unitgroup::Voltage].UnitList[0].Factor, 1.0f);
  EXPECT_STREQ(UnitsTable[4].GroupName, "");
  EXPECT_EQ(UnitsTable[4].UnitList[0].Factor, 0.0f);
  EXPECT_EQ(UnitsTable[unitgroup::Distance].UnitList[5].Factor, 0.0f);

  EXPECT_EQ(UnitsTableFactor(unitgroup::Time, 2), 3600.0f);
  EXPECT_EQ(UnitsTableFactor(unitgroup::Time, 11), std::nullopt);
  EXPECT_EQ(UnitsTableFactor(12, 0), std::nullopt);
  EXPECT_EQ(UnitsTableFactor(-1, 0), std::nullopt);
}

TEST(Units, MeasurementNames) {
  struct Case { std::int16_t code; const char* name; };
  const Case cases[] = {
      {0, "Range"},  {1, "Level"},        {2, "Volume"},      {3, "Volume"},
      {4, "Flow"},   {5, "Velocity"},     {6, "UD"},          {7, "UD"},
      {8, "Supply Temp"}, {9, "Return Temp"}, {10, "Delta Temp"}, {11, "Power"},
      {12, "UD"},    {-1, "UD"},          {-32768, "UD"},
  };
  for (const Case& c : cases) EXPECT_EQ(MeasurementName(c.code), QString::fromLatin1(c.name)) << c.code;
}

}  // namespace
}  // namespace zurozi
