/*
 * Tests the chart window that plots a data log, end to end, through its build timer. The fixture's
 * Open helper fills a log slot, links a new window to it and usually runs the build handler once
 * by hand. Each test then reads the resulting ChartControl's subsets, axes, colours, point counts
 * and legend lines, or closes the window and checks the log slot and the main form. SetUp raises
 * the main form with the ordinary colour set and no smoothing, and stops program exit from
 * quitting. TearDown silences every chart, deletes all forms, and restores exit and the SaveLog
 * hook.
 */
#include "graph/ui/dldata.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../graph_fixtures.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/palette.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using test::AppendBox;
using test::FillLog;
using test::kDay0;
using test::kMinute;
using test::Minutes;
using test::PaneSpec;
using test::Sample;

// Makes n values that repeat in cycles of ten, base plus step times (k % 10): Values(3, 1.0f,
// 0.25f) gives 1.0, 1.25, 1.5, and the eleventh value drops back to base. With step 0, every value
// equals base.
std::vector<float> Values(int n, float base, float step = 0.0f) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(base + step * float(k % 10));
  return v;
}

class ChartWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SaveLog is a static hook that some tests replace, so it is kept here and put back in
    // TearDown.
    savedSaveLog_ = DLdata::SaveLog;
    // A no-op exit lets tests delete the main form without quitting the application; TearDown
    // restores the quitting version.
    frm_main::EndProgram = [] {};
    // Clears slots and in-use flags left by an earlier test, so each test starts from an empty log
    // table.
    DataLogs().ResetForTests();
    Main(QString());
    // Colour, line-type and point-count expectations assume the ordinary colour set and unsmoothed
    // data; tests that need high contrast set it after this.
    CurrentSettings().HighContrastGraphs = false;
    CurrentSettings().GraphSmoothing = false;
  }
  void TearDown() override {
    DLdata::SaveLog = savedSaveLog_;
    if (MainForm()) {
      for (QWidget* w : Forms::All()) {
        // Without SilentClose, a chart whose log is marked modified would ask the save question
        // while being torn down.
        if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
      }
      // Deletes the host of every form except the main one, then the main form itself.
      for (QWidget* w : Forms::All())
        if (w != MainForm()) delete Forms::Host(w);
      delete MainForm();
    }
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    DataLogs().ResetForTests();
  }

  // Creation protocol of a producer; the chart is built at once.
  DLdata* Open(const std::vector<PaneSpec>& panes, bool modified = false, bool build = true) {
    // Reserves a free slot; the slot number becomes the window's Myidx, which LogOf and the close
    // tests use.
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    FillLog(DataLogs()[slot], QStringLiteral("Site 7"), panes);
    DLdata* w = NewChartWindow(slot);
    // InUse and Modified decide whether closing asks the save question, so they are set as a
    // producer would before building.
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    DataLogs()[slot].Modified = modified ? VbTrue : VbFalse;
    w->setWindowTitle(QStringLiteral("Site7.Dat"));
    // The timer is started, then its handler is called directly so the chart is complete on
    // return. Passing build false leaves the timer running, so the test can change the log first
    // or let the event loop drive the build.
    w->tmr_BuildGraph()->start();
    if (build) w->tmr_BuildGraph_Timer();
    return w;
  }
  // Returns a reference into the shared log table, so edits made through it are seen by the next
  // build.
  DataLog& LogOf(const DLdata* w) { return DataLogs()[w->Myidx]; }

  test::TestHome home;
  // Holds the SaveLog hook from before the test; its arguments are a slot index and an operation
  // code.
  std::function<std::int16_t(std::int16_t, std::int16_t)> savedSaveLog_;
};

TEST_F(ChartWindowTest, ThreePaneLogGetsStackedAxesColoursTitlesAndOwnPointCounts) {
  std::vector<Sample> level = Minutes(Values(300, 1.0f, 0.25f));
  AppendBox(level, 300, 320, 1.0f, 12.0f, 0.0f, 1.0f);  // 309 samples, a power box at the end
  // Continues the level after the box, making 600 samples in every pane, as in the flow and
  // velocity panes.
  for (Sample s : Minutes(Values(291, 1.0f, 0.25f), 321)) level.push_back(s);
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {level}, {"Level"}},
                    PaneSpec{"Flow (cfs)", 4, 0, {Minutes(Values(600, 5.0f))}, {"Flow"}},
                    PaneSpec{"Velocity (ft/s)", 5, 0, {Minutes(Values(600, 2.0f, -0.5f))}, {"Velocity"}}});
  ChartControl* g = w->dlgraph();
  ASSERT_EQ(g->subsets(), 3);
  EXPECT_EQ(w->BuildErrorCount(), 0);
  EXPECT_FALSE(w->BuildInProgress());
  EXPECT_FALSE(w->tmr_BuildGraph()->isActive());
  EXPECT_TRUE(Forms::Host(w)->isVisible());
  EXPECT_EQ(g->mainTitle(), QStringLiteral("Site 7"));
  EXPECT_EQ(g->subTitle(), LogOf(w).LogSubtitle);
  EXPECT_EQ(g->xAxisLabel(), QStringLiteral("Date & Time"));
  // With several panes this is -1, while a single pane gives 0.
  EXPECT_EQ(g->subsetsToLegend(0), -1);

  struct PaneLook {
    const char* title;
    int colour, pointType;
  };
  // Expected axis title, palette index and point style for each pane, in pane order.
  const PaneLook look[] = {{"Level (ft)", 9, PT_DOT_SOLID}, {"Flow (cfs)", 2, PT_SQUARE_SOLID},
                           {"Velocity (ft/s)", 12, PT_DOT_SOLID}};
  for (int k = 0; k < 3; ++k) {
    g->setWorkingAxis(k);
    EXPECT_EQ(g->yAxisLabel(), QLatin1String(look[k].title));
    EXPECT_EQ(g->yAxisColor(), PaletteColor(look[k].colour)) << k;
    EXPECT_EQ(g->subsetColors(k), PaletteColor(look[k].colour)) << k;
    EXPECT_EQ(g->subsetPointTypes(k), look[k].pointType) << k;
    EXPECT_EQ(g->subsetLineTypes(k), LT_THIN_SOLID);
    EXPECT_EQ(g->multiAxesSubsets(k), 1);
    EXPECT_EQ(g->manualScaleControlY(), MSC_MINMAX);
    // Panes, Channels and Series count from 1 while subsets count from 0, so pane k+1's first
    // series must carry SeriesId k.
    EXPECT_EQ(LogOf(w).Panes[std::int16_t(k + 1)].Channels[1].Series[1].SeriesId, k);
  }
  EXPECT_EQ(g->subsetLabels(1), QStringLiteral("Flow"));
  // A flow holding only 5.0: 0 to 5.5 (the bottom pulled down to 0).
  g->setWorkingAxis(1);
  EXPECT_DOUBLE_EQ(g->manualMinY(), 0.0);
  EXPECT_DOUBLE_EQ(g->manualMaxY(), 5.5);
  // Each subset keeps its own count: the box adds points to pane 1 only.
  EXPECT_EQ(g->subsetPoints(1), 400);
  EXPECT_EQ(g->subsetPoints(2), 400);
  // Pane 0's extra box points lift its count above the 400 of the other panes.
  EXPECT_GT(g->subsetPoints(0), 400);
  // Every thinned point's second point lies at a real date of the log.
  for (int s = 0; s < 3; ++s)
    for (int p = 0; p < g->subsetPoints(s); ++p) ASSERT_GE(g->xData(s, p), kDay0) << s << "/" << p;
  // The box's top value of 12.0 gives the single event line, "Power Out".
  EXPECT_EQ(g->legendAnnotationText(0), QStringLiteral("Power Out"));
  EXPECT_EQ(w->LegendLineCount(), 1);
}

TEST_F(ChartWindowTest, TripleSharesOneAxisInEitherColourSet) {
  struct Case {
    bool highContrast;
    int colours[3];
    int lineType;
  };
  // Palette indices and line type expected for the Minimum, Average and Maximum series in each
  // colour set.
  const Case cases[] = {{false, {12, 9, 2}, LT_THIN_SOLID}, {true, {4, 1, 2}, LT_MEDIUM_SOLID}};
  for (const Case& c : cases) {
    CurrentSettings().HighContrastGraphs = c.highContrast;
    DLdata* w = Open({PaneSpec{"Flow (USG/min)",
                               4,
                               0,
                               {Minutes({1.0f, 2.0f, 1.5f}), Minutes({2.0f, 3.0f, 2.5f}), Minutes({3.0f, 4.0f, 3.5f})},
                               {"Minimum", "Average", "Maximum"}}});
    ChartControl* g = w->dlgraph();
    ASSERT_EQ(g->subsets(), 3);
    // All three series of the one pane share axis 0 instead of getting an axis each.
    EXPECT_EQ(g->multiAxesSubsets(0), 3);
    const char* names[] = {"Minimum", "Average", "Maximum"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g->subsetColors(k), PaletteColor(c.colours[k])) << c.highContrast << k;
      EXPECT_EQ(g->subsetLineTypes(k), c.lineType);
      EXPECT_EQ(g->subsetLabels(k), QLatin1String(names[k]));
      EXPECT_EQ(g->subsetPoints(k), 3);
      EXPECT_EQ(LogOf(w).Panes[1].Channels[1].Series[std::int16_t(k + 1)].SeriesId, k);
    }
    g->setWorkingAxis(0);
    EXPECT_EQ(g->yAxisLabel(), QStringLiteral("Flow (USG/min)"));
    // A single-pane chart uses MSC_MIN here, where the multi-pane chart used MSC_MINMAX.
    EXPECT_EQ(g->manualScaleControlY(), MSC_MIN);
    EXPECT_LE(g->manualMinY(), 1.0);
    EXPECT_GE(g->manualMaxY(), 4.0);
    // Each case is closed before the next, so every Open builds a fresh window.
    Forms::Unload(w);
  }
}

TEST_F(ChartWindowTest, OnePaneAxisBottomFromNiceRangeUnlessNegative) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({0.5f, 1.0f, 3.0f, 2.0f})}, {"Level"}}});
  ChartControl* g = w->dlgraph();
  g->setWorkingAxis(0);
  EXPECT_EQ(g->subsetsToLegend(0), 0);
  EXPECT_EQ(g->subsetPointTypes(0), PT_UP_TRIANGLE_SOLID);
  EXPECT_EQ(g->yAxisColor(), PaletteColor(0));
  EXPECT_EQ(g->manualScaleControlY(), MSC_MIN);
  // Samples from 0.5 to 3.0 put the axis bottom at 0.0.
  EXPECT_DOUBLE_EQ(g->manualMinY(), 0.0);
  EXPECT_EQ(w->Zoom, 0);
  // The whole log is in view at Zoom 0, so there is nothing to scroll.
  EXPECT_FALSE(w->HScroll1()->isEnabled());

  DLdata* neg = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({0.5f, -0.2f, 3.0f})}, {"Level"}}});
  neg->dlgraph()->setWorkingAxis(0);
  // One sample of -0.2 is enough to leave the Y scale automatic.
  EXPECT_EQ(neg->dlgraph()->manualScaleControlY(), MSC_AUTO);
}

TEST_F(ChartWindowTest, HighContrastKeepsEveryPaneVisibleOnTheWhitePlot) {
  CurrentSettings().HighContrastGraphs = true;
  std::vector<PaneSpec> panes;
  for (int p = 1; p <= 6; ++p) panes.push_back(PaneSpec{QStringLiteral("P%1").arg(p), 1, 0, {Minutes({1, 2, 3})}});
  DLdata* w = Open(panes);
  ChartControl* g = w->dlgraph();
  ASSERT_EQ(g->subsets(), 6);
  for (int k = 0; k < 6; ++k) {
    const QColor c = g->subsetColors(k);
    EXPECT_NE(c, g->graphBackColor()) << k;
    // QColor lightness runs from 0 to 255; below 160 each line still stands out on the white plot.
    EXPECT_LT(c.lightness(), 160) << "pane " << k + 1 << " too pale against white";
    EXPECT_EQ(g->subsetLineTypes(k), LT_MEDIUM_SOLID);
  }
}

TEST_F(ChartWindowTest, SeriesWithoutPointsGivesAnEmptyPane) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2, 3})}},
                    PaneSpec{"Velocity (ft/s)", 5, 0, {std::vector<Sample>{}}}});
  ChartControl* g = w->dlgraph();
  EXPECT_EQ(w->BuildErrorCount(), 0);
  EXPECT_EQ(g->subsetPoints(0), 3);
  EXPECT_EQ(g->subsetPoints(1), 0);
  g->setWorkingAxis(1);
  EXPECT_DOUBLE_EQ(g->manualMinY(), 0.0);
  // An empty pane still gets a fixed axis, 0 to 0.5, and counts as no build error.
  EXPECT_DOUBLE_EQ(g->manualMaxY(), 0.5);
  EXPECT_TRUE(Forms::Host(w)->isVisible());
}

TEST_F(ChartWindowTest, EventBoxesInClassColoursWithTheirLegendLines) {
  struct Case {
    std::vector<float> tops;
    std::vector<const char*> legend;
  };
  // Each case lists box tops and the legend lines they should produce. The 3.91 and 3.92 boxes
  // give two lines alone, but none of their own next to a 12.0 box.
  const Case cases[] = {
      {{12.31f, 7.61f}, {"", "No Sensor Response"}},
      {{3.91f, 3.92f, 12.0f}, {"Power Out"}},
      {{3.91f, 3.92f}, {"Low Battery Power", "Dead Batteries"}},
  };
  for (const Case& c : cases) {
    std::vector<Sample> s = Minutes({1, 2});
    int minute = 3;
    for (float top : c.tops) {
      AppendBox(s, minute, minute + 5, 2.0f, top, 0.0f, 2.0f);
      // The box spans six minutes; two plain samples follow it, so each box and its tail take 11
      // points.
      minute += 6;
      for (Sample x : Minutes({2, 2}, minute)) s.push_back(x);
      minute += 2;
    }
    DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {s}}});
    ChartControl* g = w->dlgraph();
    ASSERT_EQ(g->subsetPoints(0), int(s.size()));
    // The two plain samples come first, so the first box starts at point 2.
    int box = 2;
    for (float top : c.tops) {
      const QColor expected = PaletteColor(top == 12.31f ? 8 : (top == 7.61f || top == 3.92f) ? 0 : 5);
      for (int k = 0; k < 9; ++k) EXPECT_EQ(g->pointColors(0, box + k), expected) << top << " point " << k;
      // The point just after the box still takes the box colour, and only the next one returns to
      // the series colour.
      EXPECT_EQ(g->pointColors(0, box + 9), expected) << "first point after the box";
      EXPECT_EQ(g->pointColors(0, box + 10), g->subsetColors(0));
      // Each box starts with a gap, so its first point has no value.
      EXPECT_EQ(g->yData(0, box), NoValue);
      box += 11;
    }
    ASSERT_EQ(w->LegendLineCount(), int(c.legend.size()));
    for (int k = 0; k < int(c.legend.size()); ++k)
      EXPECT_EQ(g->legendAnnotationText(k), QLatin1String(c.legend[std::size_t(k)]));
    Forms::Unload(w);
  }
}

// A log changed in place and built again (as after a unit conversion) shows
// only its own event lines and total, none of the former build's.
TEST_F(ChartWindowTest, ARebuildWithFewerBoxClassesLeavesOnlyItsOwnLegendLines) {
  std::vector<Sample> s = Minutes({1, 2});
  int minute = 3;
  for (float top : {12.31f, 7.61f, 12.0f}) {
    AppendBox(s, minute, minute + 5, 2.0f, top, 0.0f, 2.0f);
    minute += 6;
    for (Sample x : Minutes({2, 2}, minute)) s.push_back(x);
    minute += 2;
  }
  DLdata* w = Open({PaneSpec{"Flow (cfs)", 4, 0, {s}, {"Flow"}}});
  ChartControl* g = w->dlgraph();
  const QStringList first = g->shownLegendTexts();
  // The five lines are the series label, one line for each box class, and the total.
  ASSERT_EQ(first.size(), 5);
  EXPECT_EQ(first.mid(0, 4), (QStringList{"Flow", "", "No Sensor Response", "Power Out"}));
  EXPECT_TRUE(first[4].startsWith(QLatin1String("Total: "))) << first[4].toStdString();

  // Every box becomes a power box, then the boxes go altogether.
  const struct {
    float top;
    QStringList events;
  } rebuilds[] = {{12.0f, {"Power Out"}}, {2.0f, {}}};
  for (const auto& r : rebuilds) {
    LogPointArray& points = LogOf(w).Panes[1].Channels[1].Series[1].PointList;
    // Looks for the gap that opens each box; k + 8 <= Count keeps all nine of its samples in
    // range.
    for (std::int32_t k = 1; k + 8 <= points.Count(); ++k) {
      if (points[k].Value != NoValue) continue;  // k starts a box of nine samples
      // A top of 2.0 flattens the whole box to the level around it, so no box is left; any other
      // top replaces only the third sample, which holds the class.
      if (r.top == 2.0f)
        for (std::int32_t j = k; j <= k + 8; ++j) points[j].Value = 2.0f;
      else
        points[k + 2].Value = r.top;
      // Skips the rest of the box; the loop's ++k then lands on the first sample after it.
      k += 8;
    }
    // Restarting the timer and calling the handler rebuilds the chart from the changed log, as
    // Open does.
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    const QStringList shown = g->shownLegendTexts();
    // Label, then event lines, then the total: two lines more than the events.
    ASSERT_EQ(shown.size(), 2 + r.events.size()) << shown.join('|').toStdString();
    EXPECT_EQ(shown.mid(1, int(r.events.size())), r.events) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.back().startsWith(QLatin1String("Total: "))) << shown.join('|').toStdString();
    EXPECT_EQ(w->LegendLineCount(), r.events.size());
  }
}

TEST_F(ChartWindowTest, RenderedChartShowsTheBoxesInTheirColours) {
  std::vector<PaneSpec> panes;
  const float tops[] = {12.31f, 7.61f, 3.91f};  // grey, black, magenta
  for (int p = 0; p < 3; ++p) {
    std::vector<Sample> s = Minutes({3, 4, 3, 4});
    AppendBox(s, 5, 40, 4.0f, 8.0f, 1.0f, 4.0f);
    for (Sample x : Minutes({3, 4, 3, 4}, 41)) s.push_back(x);
    panes.push_back(PaneSpec{QStringLiteral("P%1").arg(p + 1), 1, 0, {s}});
    // Index 6 is the box's third sample and index 9 its sixth, since the box starts after four
    // plain samples.
    panes.back().series[0][6].v = tops[p];  // the top value carries the class
    panes.back().series[0][9].v = tops[p];
  }
  DLdata* w = Open(panes);
  ChartControl* g = w->dlgraph();
  const QImage img = g->renderImage();
  const int colours[] = {8, 0, 5};
  for (int p = 0; p < 3; ++p) {
    // The box's bottom-right corner (sample 5 of the box) and its top-right one.
    for (int k : {8, 9}) {
      // Gives the pixel where point k of subset p is drawn in the rendered image.
      const QPoint at = g->pointPosition(p, k);
      ASSERT_TRUE(img.rect().contains(at)) << p;
      EXPECT_EQ(QColor(img.pixel(at)), PaletteColor(colours[p])) << "pane " << p + 1 << " point " << k;
    }
  }
}

TEST_F(ChartWindowTest, FlowLogShowsItsTotalAfterTheEventLines) {
  DLdata* w = Open({PaneSpec{"Flow (cfs)", 4, 0, {{{kDay0, 0.5f}, {kDay0 + 1.0 / 24, 0.5f}}}}});
  // Two samples of 0.5 cfs one hour apart give 0.5 × 3600 s = 1800.
  EXPECT_NEAR(w->ViewTotal(1, 1), 1800.0, 1e-6);
  // The total line follows the event lines, so its index equals LegendLineCount; it is written
  // with a thousands separator.
  EXPECT_TRUE(w->dlgraph()->legendAnnotationText(w->LegendLineCount()).startsWith(QStringLiteral("Total: 1,800 ")));
  EXPECT_EQ(w->dlgraph()->legendAnnotationType(0), LAT_PLUS);
}

TEST_F(ChartWindowTest, TenFailuresEndTheLoadingAndTheChartShowsWhatWasLoaded) {
  test::ScriptedPrompts prompts;
  // The first prompt reports the first error in Level; the second comes when loading stops at the
  // tenth.
  prompts.answer(mb::Ok, QStringLiteral("occurred while trying to plot the data of Level"))
      .answer(mb::Ok, QStringLiteral("too corrupt"));
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes(Values(50, 1.0f))}, {"Level"}},
                    PaneSpec{"Temp (C)", 10, 0, {Minutes(Values(5, 1.0f))}}});
  EXPECT_EQ(w->BuildErrorCount(), 10);
  EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Error plotting Data"));
  EXPECT_EQ(prompts.shown()[1].title, QStringLiteral("Error Plotting Data"));
  EXPECT_EQ(w->dlgraph()->subsetPoints(0), 15);  // passes 1 to 15
  // The Temp pane keeps all five of its samples, even though loading stopped early.
  EXPECT_EQ(w->dlgraph()->subsetPoints(1), 5);
  EXPECT_TRUE(Forms::Host(w)->isVisible());
}

TEST_F(ChartWindowTest, TwentiethFailureAbandonsTheLogAndClosesWithoutTheSaveQuestion) {
  // Pane 1 drives two passes. Panes 2 to 4 are triples of one sample in a
  // unit whose time part has no entry: nine failures in the first pass.
  // Panes 2 to 6 run out in the second pass, three series each: fifteen
  // more, the tenth among them at the last pass, so the loading goes on.
  const std::int16_t badTime = 10 * 8;
  std::vector<PaneSpec> panes{PaneSpec{"Level (ft)", 1, 0, {Minutes({1.0f, 2.0f})}, {"Level"}}};
  for (int p = 2; p <= 6; ++p)
    panes.push_back(PaneSpec{"Level (ft)", 1, std::int16_t(p <= 4 ? badTime : 0),
                             {Minutes({1.0f}), Minutes({1.0f}), Minutes({1.0f})}});
  test::ScriptedPrompts prompts;  // any other question, the save question among them, fails the test
  prompts.answer(mb::Ok, QStringLiteral("occurred while trying to plot the data of Level"))
      .answer(mb::Ok, QStringLiteral("too corrupt"))
      .answer(mb::Ok, QStringLiteral("Too many errors found. Log data can not be plotted"));
  // QPointer because the abandoned window may be deleted; Myidx is read before the build runs.
  QPointer<DLdata> w = Open(panes, true, false);
  const std::int16_t slot = w->Myidx;
  w->tmr_BuildGraph_Timer();
  EXPECT_EQ(prompts.pending(), 0u);
  ASSERT_EQ(prompts.shown().size(), 3u);
  EXPECT_EQ(prompts.shown()[2].title, QStringLiteral("Error Plotting Data"));
  // Runs pending deferred deletes so that a window closed with deleteLater is really gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull() || !Forms::IsLoaded(w));
  EXPECT_TRUE(DataLogs().IsFree(slot));
  // An abandoned log must not leave the main form marked as having cancelled a save, nor a busy
  // cursor.
  EXPECT_FALSE(MainForm()->SaveCancelled);
  EXPECT_EQ(MainForm()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ChartWindowTest, ARadioSitesChartIsBuiltButNeitherShownNorRaised) {
  DLdata* front = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}});
  ASSERT_TRUE(Forms::Host(front)->isVisible());
  auto* sub = qobject_cast<QMdiSubWindow*>(Forms::Host(front));
  ASSERT_TRUE(sub);
  QMdiArea* area = sub->mdiArea();
  ASSERT_TRUE(area);
  QMdiSubWindow* active = area->activeSubWindow();
  ASSERT_EQ(active, sub);
  DLdata* site = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes(Values(40, 1.0f, 0.1f))}}}, false, false);
  // A nonzero CellSiteIndex set before the build marks the chart as a radio site's.
  LogOf(site).CellSiteIndex = 2;
  site->tmr_BuildGraph_Timer();
  EXPECT_FALSE(site->BuildInProgress());
  EXPECT_FALSE(site->tmr_BuildGraph()->isActive());
  // All 40 samples are plotted, so the chart is fully built even though it stays hidden.
  EXPECT_EQ(site->dlgraph()->subsetPoints(0), 40);
  EXPECT_FALSE(Forms::Host(site)->isVisible());
  EXPECT_FALSE(site->isVisible());
  // The hidden chart does not take focus from the window that was active.
  EXPECT_EQ(area->activeSubWindow(), active);
  EXPECT_TRUE(Forms::Host(front)->isVisible());
}

TEST_F(ChartWindowTest, TimerBuildsOnceAndATickDuringTheBuildDoesNotNest) {
  // With build false the timer stays running, so the event loop drives this long build.
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes(Values(3000, 1.0f, 0.1f))}}}, false, false);
  int ticksDuringBuild = 0;
  QTimer probe;
  probe.setInterval(0);
  // A zero-interval timer fires whenever the build lets events run; each tick during a build
  // re-enters the handler, which must neither nest nor end the build.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!w->BuildInProgress()) return;
    ++ticksDuringBuild;
    w->tmr_BuildGraph_Timer();  // must return at once
    EXPECT_TRUE(w->BuildInProgress());
  });
  probe.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->tmr_BuildGraph()->isActive(); }, 30000));
  probe.stop();
  EXPECT_GT(ticksDuringBuild, 0);
  EXPECT_EQ(w->dlgraph()->subsetPoints(0), 2 * 273);  // 3000 samples, 11 a point, and the last
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The host is six sevenths of the screen width and two thirds of its height: a 1920 wide screen
  // gives int(1645.7) = 1645.
  EXPECT_EQ(Forms::Host(w)->width(), int(screen.width() / 7.0 * 6.0));
  EXPECT_EQ(Forms::Host(w)->height(), int(screen.height() / 3.0 * 2.0));
}

TEST_F(ChartWindowTest, SaveQuestionOnClose) {
  struct Case {
    int answer;          // 0: no question expected
    bool silent;
    std::int16_t saved;  // SaveLog's result
    bool closes;
  };
  // Cancel keeps the window open; No closes it without saving; a silent close asks nothing; Yes
  // closes only when SaveLog returns -1.
  const Case cases[] = {
      {mb::Cancel, false, 0, false}, {mb::No, false, 0, true}, {0, true, 0, true},
      {mb::Yes, false, -1, true},    {mb::Yes, false, 0, false},
  };
  for (const Case& c : cases) {
    int saves = 0;
    // Counts saves and checks that the hook is called with operation 0 and a real slot.
    DLdata::SaveLog = [&](std::int16_t idx, std::int16_t op) {
      ++saves;
      EXPECT_EQ(op, 0);
      EXPECT_GT(idx, 0);
      return c.saved;
    };
    DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}}, true);
    const std::int16_t slot = w->Myidx;
    w->SilentClose = c.silent;
    MainForm()->SaveCancelled = false;
    {
      test::ScriptedPrompts prompts;
      if (c.answer) prompts.answer(c.answer, QStringLiteral("Do you want to save changes made to Site7.Dat?"));
      EXPECT_EQ(Forms::Unload(w), c.closes) << c.answer;
      if (c.answer) {
        EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("Save Changes?"));
      }
    }
    EXPECT_EQ(saves, c.answer == mb::Yes ? 1 : 0);
    EXPECT_EQ(MainForm()->SaveCancelled, !c.closes);
    EXPECT_EQ(DataLogs().IsFree(slot), c.closes);
    // A window that refused to close is closed silently, so the next case starts from a fresh
    // window.
    if (!c.closes) {
      EXPECT_TRUE(Forms::IsLoaded(w));
      w->SilentClose = true;
      Forms::Unload(w);
    }
  }
}

TEST_F(ChartWindowTest, UnchangedOrUnnamedOrUnfinishedLogsCloseWithoutAsking) {
  test::ScriptedPrompts prompts;  // any question fails the test
  DLdata* unchanged = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}});
  EXPECT_TRUE(Forms::Unload(unchanged));
  DLdata* unnamed = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}}, true);
  // A window still titled with the design caption has never been named, so there is nothing to ask
  // about.
  unnamed->setWindowTitle(QLatin1String(DLdata::DesignCaption));
  EXPECT_TRUE(Forms::Unload(unnamed));
  DLdata* building = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}}, true);
  // A log no longer in use is treated as still being loaded.
  DataLogs()[building->Myidx].InUse = VbFalse;
  EXPECT_TRUE(Forms::Unload(building));
}

TEST_F(ChartWindowTest, ClosingTheChartClosesItsTableWindow) {
  DLdata* w = Open({PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2})}}});
  auto* table = new QWidget;
  MainForm()->AddChild(table);
  QPointer<QWidget> tableAlive(table);
  // TableUp and TableOBJ link the chart to its table window; unloading the chart must unload the
  // table too.
  w->TableUp = true;
  w->TableOBJ = table;
  ASSERT_TRUE(Forms::Unload(w));
  // Deferred deletes are flushed so the QPointer can show the table was deleted, not just hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Forms::IsLoaded(table));
  EXPECT_TRUE(tableAlive.isNull());
}

}  // namespace
}  // namespace zurozi
