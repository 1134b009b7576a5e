// Zooming, scrolling, cursor panning, renaming and the table link of the
// chart window, on the offscreen platform.
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../graph_fixtures.h"
#include "core/daynumber.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "graph/viewtotal.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using test::FillLog;
using test::kDay0;
using test::PaneSpec;
using test::Sample;

constexpr double kHour = 1.0 / 24.0;

// One sample an hour over eight days (193 samples, point k at hour k).
std::vector<Sample> EightDays(float scale = 0.1f, int hugeAtHour = -1) {
  std::vector<Sample> s;
  for (int h = 0; h <= 192; ++h) s.push_back({kDay0 + h * kHour, h == hugeAtHour ? 3.4e38f : 1.0f + scale * float(h)});
  return s;
}

class ChartZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frm_main::EndProgram = [] {};
    DataLogs().ResetForTests();
    Main(QString());
    CurrentSettings().HighContrastGraphs = false;
    CurrentSettings().GraphSmoothing = false;
  }
  void TearDown() override {
    if (MainForm()) {
      for (QWidget* w : Forms::All())
        if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
      for (QWidget* w : Forms::All())
        if (w != MainForm()) delete Forms::Host(w);
      delete MainForm();
    }
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    DataLogs().ResetForTests();
  }

  DLdata* Open(const std::vector<PaneSpec>& panes) {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    FillLog(DataLogs()[slot], QStringLiteral("Site 7"), panes);
    DLdata* w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    DataLogs()[slot].Modified = VbFalse;
    w->setWindowTitle(QStringLiteral("Site7.Dat"));
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    return w;
  }
  DataLog& LogOf(const DLdata* w) { return DataLogs()[w->Myidx]; }

  test::TestHome home;
};

TEST_F(ChartZoomTest, ZoomStackLevelsRangesAndScrollBar) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays()}}});
  ChartControl* g = w->dlgraph();
  QScrollBar* bar = w->HScroll1();
  ASSERT_DOUBLE_EQ(w->GraphMaxTime - w->GraphMinTime, 8.0);
  g->setCursorPoint(72);  // day 3
  w->ZoomIn();
  ASSERT_EQ(w->Zoom, 1);
  EXPECT_DOUBLE_EQ(w->ZoomLow(1), kDay0 + 2);
  EXPECT_DOUBLE_EQ(w->ZoomHigh(1), kDay0 + 4);
  EXPECT_DOUBLE_EQ(g->manualMinX(), kDay0 + 2);
  EXPECT_DOUBLE_EQ(g->manualMaxX(), kDay0 + 4);
  EXPECT_DOUBLE_EQ(g->zoomMinX(), kDay0 + 2);
  EXPECT_EQ(bar->value(), 11250);
  EXPECT_EQ(bar->singleStep(), 1501);
  EXPECT_EQ(bar->pageStep(), 6001);
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_TRUE(w->srb_zoomout()->isEnabled());
  EXPECT_TRUE(w->srb_zoomundo()->isEnabled());
  // Hours 44 to 100 are loaded point for point; the cursor stays on day 3.
  EXPECT_EQ(g->subsetPoints(0), 57);
  EXPECT_DOUBLE_EQ(g->xDataII(0, 0), kDay0 + 44 * kHour);
  EXPECT_DOUBLE_EQ(g->xDataII(0, g->cursorPoint()), kDay0 + 3);

  w->ZoomIn();
  ASSERT_EQ(w->Zoom, 2);
  EXPECT_DOUBLE_EQ(w->ZoomLow(2), kDay0 + 2.75);
  EXPECT_DOUBLE_EQ(w->ZoomHigh(2), kDay0 + 3.25);
  w->ZoomOut();  // level 1 as it was pushed; the entry above stays
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_EQ(w->ZoomStackDepth(), 2);
  EXPECT_DOUBLE_EQ(g->manualMinX(), kDay0 + 2);
  EXPECT_DOUBLE_EQ(g->manualMaxX(), kDay0 + 4);
  EXPECT_EQ(bar->value(), 11250);

  w->ZoomOut();  // level 0: rebuilt on the next tick
  EXPECT_EQ(w->Zoom, 0);
  EXPECT_TRUE(w->tmr_BuildGraph()->isActive());
  w->tmr_BuildGraph_Timer();
  EXPECT_FALSE(bar->isEnabled());
  EXPECT_FALSE(w->srb_zoomout()->isEnabled());
  EXPECT_EQ(g->subsetPoints(0), 193);
  w->ZoomOut();  // at level 0 it stays there and rebuilds as well
  EXPECT_EQ(w->Zoom, 0);
  EXPECT_TRUE(w->tmr_BuildGraph()->isActive());
  w->tmr_BuildGraph_Timer();

  for (int k = 0; k < 3; ++k) w->Form_KeyPress('+');
  EXPECT_EQ(w->Zoom, 3);
  w->Form_KeyPress(27);  // Esc: full zoom out from any depth
  EXPECT_EQ(w->Zoom, 0);
  EXPECT_TRUE(w->tmr_BuildGraph()->isActive());
}

TEST_F(ChartZoomTest, ZoomInAtTheFirstAndLastPoint) {
  struct Case {
    int point;
    int scroll;
    double firstLoaded, lastLoaded;
  };
  const Case cases[] = {{0, 0, 0.0, 1 + 4 * kHour}, {192, 30000, 7 - 4 * kHour, 8.0}};
  for (const Case& c : cases) {
    DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays()}}});
    ChartControl* g = w->dlgraph();
    g->setCursorPoint(c.point);
    w->ZoomIn();
    ASSERT_EQ(w->Zoom, 1);
    const double centre = kDay0 + c.point * kHour;
    EXPECT_DOUBLE_EQ(g->manualMinX(), centre - 1);
    EXPECT_DOUBLE_EQ(g->manualMaxX(), centre + 1);
    EXPECT_EQ(w->HScroll1()->value(), c.scroll);
    const int n = g->subsetPoints(0);
    EXPECT_DOUBLE_EQ(g->xDataII(0, 0), kDay0 + c.firstLoaded) << c.point;
    EXPECT_DOUBLE_EQ(g->xDataII(0, n - 1), kDay0 + c.lastLoaded) << c.point;
    EXPECT_DOUBLE_EQ(g->xDataII(0, g->cursorPoint()), centre);
    Forms::Unload(w);
  }
}

TEST_F(ChartZoomTest, ScrollingToBothEndsKeepsWidthLevelAndSinglePaneYRange) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays(1.0f)}}});
  ChartControl* g = w->dlgraph();
  g->setCursorPoint(72);
  w->ZoomIn();
  g->setWorkingAxis(0);
  const double yMin = g->manualMinY(), yMax = g->manualMaxY();

  w->HScroll1()->setValue(0);
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_DOUBLE_EQ(w->ZoomLow(1), kDay0 - 1);
  EXPECT_DOUBLE_EQ(g->manualMaxX() - g->manualMinX(), 2.0);
  EXPECT_DOUBLE_EQ(g->xDataII(0, 0), kDay0);  // the stretch begins at the log's first point
  EXPECT_EQ(w->HScroll1()->value(), 0);
  g->setWorkingAxis(0);
  EXPECT_DOUBLE_EQ(g->manualMinY(), yMin);
  EXPECT_DOUBLE_EQ(g->manualMaxY(), yMax);

  w->HScroll1()->setValue(30000);
  EXPECT_DOUBLE_EQ(w->ZoomHigh(1), kDay0 + 9);
  EXPECT_DOUBLE_EQ(g->xDataII(0, g->subsetPoints(0) - 1), kDay0 + 8);  // ends at the log's last point

  // Zooming in and out again recomputes the Y range; the panned level keeps its range.
  w->ZoomIn();
  w->ZoomOut();
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_DOUBLE_EQ(g->manualMinX(), kDay0 + 7);
  g->setWorkingAxis(0);
  EXPECT_GT(g->manualMaxY(), yMax);
}

TEST_F(ChartZoomTest, CursorKeysPanTheZoomedViewToTheEnd) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays()}}});
  ChartControl* g = w->dlgraph();
  QScrollBar* bar = w->HScroll1();
  g->setCursorPoint(72);
  w->ZoomIn();
  const int step = bar->singleStep();
  int value = bar->value(), pans = 0;
  for (int k = 0; k < 400; ++k) {
    const double highBefore = g->manualMaxX();
    const bool atEdge = g->xDataII(0, std::min(g->cursorPoint() + 1, g->subsetPoints(0) - 1)) >= highBefore;
    QTest::keyClick(g, Qt::Key_Right);
    if (bar->value() != value) {
      EXPECT_TRUE(atEdge) << "pans only when the cursor passes the right edge";
      EXPECT_EQ(bar->value(), std::min(value + step, 30000));
      EXPECT_GT(g->manualMaxX(), highBefore);
      value = bar->value();
      ++pans;
    }
  }
  EXPECT_GT(pans, 5);
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_GE(g->manualMaxX(), w->GraphMaxTime);  // the end of the log is in view
  EXPECT_DOUBLE_EQ(g->xDataII(0, g->cursorPoint()), kDay0 + 8);
  // Going left pans back once the cursor passes the left edge.
  for (int k = 0; k < 100 && bar->value() == value; ++k) QTest::keyClick(g, Qt::Key_Left);
  EXPECT_EQ(bar->value(), value - step);
}

TEST_F(ChartZoomTest, LateBoundCallsAndADraggedRange) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays()}}});
  ChartControl* g = w->dlgraph();
  // The table window hands in its two dates, in either order.
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "extZoomIn", Q_ARG(double, kDay0 + 5), Q_ARG(double, kDay0 + 1)));
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_DOUBLE_EQ(g->manualMinX(), kDay0 + 1);
  EXPECT_DOUBLE_EQ(g->manualMaxX(), kDay0 + 5);
  const QVariant low = QVariant::fromValue(fromDayNumber(kDay0 + 2));
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "extZoomIn", Q_ARG(QVariant, low), Q_ARG(QVariant, QVariant(kDay0 + 3))));
  EXPECT_EQ(w->Zoom, 2);
  EXPECT_NEAR(g->manualMinX(), kDay0 + 2, 1e-6);
  // A range dragged across the chart is pushed unchanged.
  g->setZoomMinX(kDay0 + 2.2);
  g->setZoomMaxX(kDay0 + 2.6);
  emit g->ZoomIn();
  EXPECT_EQ(w->Zoom, 3);
  EXPECT_DOUBLE_EQ(w->ZoomLow(3), kDay0 + 2.2);
  EXPECT_DOUBLE_EQ(w->ZoomHigh(3), kDay0 + 2.6);
  std::int16_t status = -2;
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "DoZoom", Q_RETURN_ARG(std::int16_t, status)));
  EXPECT_EQ(status, 0);
  emit g->ZoomOut();
  EXPECT_EQ(w->Zoom, 2);
}

TEST_F(ChartZoomTest, ARedrawThatCannotBeDrawnLeavesThePreviousView) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("occurred while trying to plot"));  // the full view's axis
  // Two panes: their Y ranges follow every view, pans included.
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {EightDays(0.1f, 150)}}, PaneSpec{"Level (ft)", 1, 0, {EightDays()}}});
  ChartControl* g = w->dlgraph();
  w->extZoomIn(kDay0 + 1, kDay0 + 2);
  ASSERT_EQ(w->Zoom, 1);
  const int points = g->subsetPoints(0), value = w->HScroll1()->value();
  const double first = g->xDataII(0, 0);
  // A range holding a value whose axis range overflows cannot be drawn.
  w->extZoomIn(kDay0 + 6, kDay0 + 6.5);
  EXPECT_EQ(w->Zoom, 1);
  EXPECT_DOUBLE_EQ(g->manualMinX(), kDay0 + 1);
  EXPECT_EQ(g->subsetPoints(0), points);
  EXPECT_EQ(g->xDataII(0, 0), first);
  EXPECT_EQ(w->HScroll1()->value(), value);
  // A pan onto it keeps the level's range and puts the thumb back.
  w->HScroll1()->setValue(int(30000 * 6.25 / 8));
  EXPECT_DOUBLE_EQ(w->ZoomLow(1), kDay0 + 1);
  EXPECT_EQ(w->HScroll1()->value(), value);
  EXPECT_EQ(g->xDataII(0, 0), first);
}

TEST_F(ChartZoomTest, ZoomedFlowTotalInTheLegend) {
  std::vector<Sample> flow;
  for (int m = 0; m <= 24 * 60; ++m) flow.push_back({kDay0 + m / 1440.0, 0.5f});
  DLdata* w = Open({PaneSpec{"Flow (cfs)", 4, 0, {flow}}});
  ChartControl* g = w->dlgraph();
  EXPECT_NEAR(w->ViewTotal(1, 1), 0.5 * 86400, 1e-3);
  w->extZoomIn(kDay0 + 0.25, kDay0 + 0.5);
  // The minutes of the view, its ends included, from its start.
  EXPECT_NEAR(w->ViewTotal(1, 1), 0.5 * (0.5 - 0.25) * 86400, 1e-3);
  const QString text = g->legendAnnotationText(w->LegendLineCount());
  EXPECT_TRUE(text.startsWith(QStringLiteral("Total: ") + FormatViewTotal(w->ViewTotal(1, 1)) + QLatin1Char(' ')))
      << text.toStdString();
  DLdata* twoPanes = Open({PaneSpec{"Flow (cfs)", 4, 0, {flow}}, PaneSpec{"Level (ft)", 1, 0, {flow}}});
  EXPECT_EQ(twoPanes->UpdateViewTotal(true), QStringLiteral("-1"));
}

// One sample a minute (sample k at minute k), values that make each thinned
// block's extremes fall on different samples.
std::vector<Sample> MinuteLog(int count, int firstMinute = 0) {
  std::vector<Sample> s;
  for (int k = 0; k < count; ++k)
    s.push_back({kDay0 + (firstMinute + k) * test::kMinute, 1.0f + float((k * 37) % 101) / 10.0f});
  return s;
}

// The reading the chart cursor shows: its date and value.
Sample CursorReading(const ChartControl* g) {
  return {g->stopXData(g->cursorSubset(), g->cursorPoint()), float(g->stopYData(g->cursorSubset(), g->cursorPoint()))};
}

// Every zoom move keeps the cursor on its reading: exactly where the new view
// shows every sample, else on the nearest reading shown (within one thinned
// block), and always on a reading of the log.
TEST_F(ChartZoomTest, ZoomMovesKeepTheCursorOnItsReading) {
  const std::vector<Sample> log = MinuteLog(4000);  // the full view thins 14 samples a point
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {log}}});
  ChartControl* g = w->dlgraph();
  auto rebuild = [w] {
    if (w->tmr_BuildGraph()->isActive()) w->tmr_BuildGraph_Timer();
  };
  auto drag = [w, g](double before, double after) {
    const double c = CursorReading(g).t;
    g->setZoomMinX(c - before * test::kMinute);
    g->setZoomMaxX(c + after * test::kMinute);
    w->dlgraph_ZoomIn();
  };
  struct Move {
    const char* name;
    std::function<void()> act;
    int level;          // zoom level afterwards
    double withinMinutes;  // 0: the very reading
  } moves[] = {
      {"+ from the full view", [w] { w->Form_KeyPress('+'); }, 1, 4},
      {"+ to a view of every sample", [w] { w->Form_KeyPress('+'); }, 2, 0},
      {"-", [w] { w->Form_KeyPress('-'); }, 1, 4},
      {"+ again", [w] { w->Form_KeyPress('+'); }, 2, 0},
      {"Escape", [w, rebuild] { w->Form_KeyPress(27); rebuild(); }, 0, 14},
      {"dragged range", [drag] { drag(170, 60); }, 1, 0},
      {"- to the full view", [w, rebuild] { w->Form_KeyPress('-'); rebuild(); }, 0, 14},
      {"dragged range, thinned", [drag] { drag(900, 400); }, 1, 5},
      {"dragged range inside it", [drag] { drag(20, 150); }, 2, 0},
      {"Full Zoom Out", [w, rebuild] { QTest::mouseClick(w->srb_zoomundo(), Qt::LeftButton); rebuild(); }, 0, 14},
  };
  g->setCursorPoint(200);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    const Sample before = CursorReading(g);
    m.act();
    ASSERT_EQ(w->Zoom, m.level);
    const Sample after = CursorReading(g);
    EXPECT_NEAR(after.t, before.t, m.withinMinutes * test::kMinute + 1e-9)
        << "minutes off: " << (after.t - before.t) / test::kMinute;
    const int k = int(std::lround((after.t - kDay0) / test::kMinute));
    ASSERT_GE(k, 0);
    ASSERT_LT(k, int(log.size()));
    EXPECT_DOUBLE_EQ(after.t, log[std::size_t(k)].t);
    EXPECT_FLOAT_EQ(after.v, log[std::size_t(k)].v);
  }
}

// A triple's total of the averages runs over its own readings, whichever
// series starts first, and a view over the whole log gives the same total; a
// view in the middle draws and totals the averages' readings in it.
TEST_F(ChartZoomTest, TripleTotalStartsAtEachSeriesOwnFirstReading) {
  struct Case {
    const char* what;
    int minFirstMinute, aveFirstMinute;
  } cases[] = {{"minima start 32 minutes after the averages", 32, 0},
               {"minima start 32 minutes before the averages", 0, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Sample> ave = MinuteLog(200, c.aveFirstMinute);
    std::vector<Sample> mins = MinuteLog(200, c.minFirstMinute), maxs = ave;
    for (Sample& x : mins) x.v *= 0.5f;
    for (Sample& x : maxs) x.v *= 2.0f;
    double trapezoid = 0.0;  // cubic feet: 1 cfs for a second
    for (std::size_t k = 1; k < ave.size(); ++k)
      trapezoid += (ave[k].t - ave[k - 1].t) * 86400.0 * (double(ave[k].v) + ave[k - 1].v) / 2.0;
    DLdata* w = Open({PaneSpec{"Flow (cfs)", 4, 0, {mins, ave, maxs}, {"Min", "Ave", "Max"}}});
    ChartControl* g = w->dlgraph();
    EXPECT_NEAR(w->ViewTotal(1, 2), trapezoid, 1e-6 * trapezoid);
    const QString fullText = g->legendAnnotationText(w->LegendLineCount());
    const double lo = w->GraphMinTime, hi = w->GraphMaxTime;
    for (const auto& [low, high] : {std::pair{lo, hi}, std::pair{lo - 0.1, hi + 0.1}}) {
      w->extZoomIn(low, high);
      EXPECT_NEAR(w->ViewTotal(1, 2), trapezoid, 1e-6 * trapezoid) << "view " << low - lo << " to " << high - hi;
      EXPECT_EQ(g->legendAnnotationText(w->LegendLineCount()).toStdString(), fullText.toStdString());
      w->ZoomOut();
      if (w->tmr_BuildGraph()->isActive()) w->tmr_BuildGraph_Timer();
    }
    // A view in the middle: the averages' readings in it, each drawn, and
    // their total up to the view's end, wherever the minima's readings lie.
    const double low = kDay0 + 80 * test::kMinute, high = kDay0 + 150 * test::kMinute;
    w->extZoomIn(low, high);
    double inView = 0.0;
    for (std::size_t k = 1; k < ave.size(); ++k)
      if (ave[k - 1].t >= low && ave[k].t <= high)
        inView += (ave[k].t - ave[k - 1].t) * 86400.0 * (double(ave[k].v) + ave[k - 1].v) / 2.0;
    EXPECT_NEAR(w->ViewTotal(1, 2), inView, 1e-6 * inView);
    for (const Sample& r : ave) {
      if (r.t < low || r.t > high) continue;
      bool drawn = false;
      for (int i = 0; i < g->subsetPoints(1) && !drawn; ++i)
        drawn = g->xDataII(1, i) == r.t && float(g->yData(1, i)) == r.v;
      EXPECT_TRUE(drawn) << "reading at minute " << std::lround((r.t - kDay0) / test::kMinute);
    }
    Forms::Unload(w);
  }
}

}  // namespace
}  // namespace zurozi
