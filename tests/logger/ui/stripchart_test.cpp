// A strip chart on its own: the 30-point window, unit conversion of the
// stored points, the Y range and the double-click swap with the main view.
#include "logger/ui/frm_realtime.h"

#include "core/sensorregistry.h"
#include "logger/ui/frm_datapackrt.h"
#include "platform/chartcontrol.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

// SetUp resets the sensor registry to its defaults, so unit conversions do not depend on earlier
// tests, and sets Measure before Form_Load.
class StripChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentSensorRegistry() = DefaultSensorRegistry();
    chart.Measure = 1;
    chart.Form_Load();
    chart.resize(400, 200);
  }
  // Declared before chart, so it is built before the chart and destroyed after it.
  test::TestHome home_;
  frm_RealTime chart;
};

TEST_F(StripChartTest, KeepsTheLastThirtyPoints) {
  chart.ClearGraph();
  // -9999 marks a slot with no value; a cleared chart has all 30 slots marked.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(chart.yData(i), -9999.0f);
  EXPECT_EQ(chart.RTGraph()->manualMaxY(), 2);
  EXPECT_EQ(chart.RTGraph()->manualMinY(), 0);
  chart.Update();
  EXPECT_EQ(chart.RTGraph()->manualMaxY(), 2) << "no valued point keeps the range";

  chart.IniGraph(5);
  EXPECT_EQ(chart.yData(29), 5.0f);
  // Each load shifts the window left by one. After IniGraph's 5 and 31 loads, the 5 and the value
  // 1 have dropped out, leaving 2 in slot 0 and 31 in slot 29.
  for (int i = 1; i <= 31; ++i) chart.LoadNowPoint(i);
  EXPECT_EQ(chart.yData(0), 2.0f);
  EXPECT_EQ(chart.yData(29), 31.0f);
  // LoadLastPoint repeats the last value, so slots 28 and 29 both hold 31.
  chart.LoadLastPoint();
  EXPECT_EQ(chart.yData(29), 31.0f);
  EXPECT_EQ(chart.yData(28), 31.0f);
  EXPECT_GE(chart.xData(29), chart.xData(28));
  EXPECT_EQ(chart.LastData, 31.0f);
  // X is in days, so the window spans five minutes: 5/1440 of a day.
  EXPECT_NEAR(chart.RTGraph()->manualMaxX() - chart.RTGraph()->manualMinX(), 5.0 / 1440, 1e-9);
}

TEST_F(StripChartTest, ConvertsStoredPointsOnAUnitChange) {
  chart.ClearGraph();
  chart.IniGraph(1.0);
  chart.LoadNowPoint(2.0);
  chart.Unit = 1;  // inches
  chart.Update();
  // Both stored points are converted by a factor of 12: 1 becomes 12 and 2 becomes 24. Empty slots
  // keep -9999.
  EXPECT_FLOAT_EQ(chart.yData(28), 12.0f);
  EXPECT_FLOAT_EQ(chart.yData(29), 24.0f);
  EXPECT_EQ(chart.yData(27), -9999.0f);
  chart.Update();
  EXPECT_FLOAT_EQ(chart.yData(29), 24.0f) << "a second update converts nothing";
  EXPECT_EQ(chart.UnitsLabel, "in");

  frm_RealTime temp;
  temp.Measure = 10;
  temp.Form_Load();
  temp.ClearGraph();
  temp.IniGraph(20);
  temp.Unit = 1;
  temp.Update();
  // For Measure 10, 20 becomes 68 in unit 1 and returns to 20 in unit 0.
  EXPECT_FLOAT_EQ(temp.yData(29), 68.0f);
  temp.Unit = 0;
  temp.Update();
  EXPECT_FLOAT_EQ(temp.yData(29), 20.0f);
}

TEST_F(StripChartTest, YRangeIncludesZeroAndHonoursAFixedMinimum) {
  frm_RealTime temp;
  temp.Measure = 10;
  temp.Form_Load();
  temp.ClearGraph();
  temp.IniGraph(-10);
  temp.LoadNowPoint(-5);
  // With only negative points, the top of the range stays at 0 and the bottom falls below the
  // lowest point.
  EXPECT_EQ(temp.RTGraph()->manualMaxY(), 0.0);
  EXPECT_LT(temp.RTGraph()->manualMinY(), -10.0);

  // A fixed minimum keeps the floor at 0 even when every point is far above it.
  chart.MyMinimum = 0;
  chart.ClearGraph();
  chart.IniGraph(100);
  chart.LoadNowPoint(101);
  EXPECT_EQ(chart.RTGraph()->manualMinY(), 0.0);
  EXPECT_GT(chart.RTGraph()->manualMaxY(), 101.0);
}

TEST_F(StripChartTest, DoubleClickSwapsWithTheMainView) {
  frm_DataPackRT owner;
  frm_RealTime big, small;
  for (frm_RealTime* c : {&big, &small}) {
    c->MyRTMaster = &owner;
    c->Form_Load();
  }
  big.SmallView = false;
  owner.MainView = &big;
  big.setGeometry(100, 0, 400, 300);
  small.setGeometry(0, 0, 100, 150);
  // Double-clicking the main view leaves MainView, SmallView and the geometries unchanged.
  big.RTGraph_DblClick();
  EXPECT_EQ(owner.MainView, &big) << "the main view itself changes nothing";
  small.RTGraph_DblClick();
  EXPECT_EQ(owner.MainView, &small);
  EXPECT_FALSE(small.SmallView);
  EXPECT_TRUE(big.SmallView);
  // The two views trade their geometries, SmallView flags and MainView.
  EXPECT_EQ(small.geometry(), QRect(100, 0, 400, 300));
  EXPECT_EQ(big.geometry(), QRect(0, 0, 100, 150));
  EXPECT_EQ(small.RTGraph()->subsetLineTypes(0), LT_THIN_SOLID);
  EXPECT_EQ(big.RTGraph()->subsetLineTypes(0), LT_MEDIUM_SOLID);
  big.Form_Load();
  // Form_Load on the view that is now small gives it the thick line.
  EXPECT_EQ(big.RTGraph()->subsetLineTypes(0), LT_THICK_SOLID);
}

}  // namespace
}  // namespace zurozi
