// The chart cursor over long logs, whose chart points are thinned: whatever
// moves it (the arrow keys, a click on the chart, a click on a table row, a
// zoom or the way back to the full view), it stops on a sample of the log and
// its label shows that sample's own date and value, as the table's row does.
#include <QApplication>
#include <QTest>
#include <qcustomplot.h>
#include <map>
#include <set>

#include "core/daynumber.h"
#include "table/tablecells.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi::test {
namespace {

constexpr double kQuarter = 15 * kMinute;

// n samples a quarter of an hour apart whose values jump about (no two
// neighbours alike), with an event box after the first third when asked.
std::vector<Sample> LongSeries(int n, float base, bool box) {
  std::vector<Sample> out;
  for (int k = 1; k <= n; ++k) {
    out.push_back({kDay0 + k * kQuarter, base + float((std::int64_t(k) * 7919) % 1000) / 250.0f});
    if (box && k == n / 3) AppendBox(out, 15 * k + 5, 15 * k + 10, out.back().v, 3.91f, 0.0f, base);
  }
  return out;
}

class CursorStopsTest : public TableWindowTest {
 protected:
  // Every sample of every drawn series, by subset.
  void Index(const DLdata* chart) {
    samples_.clear();
    const DataLog& log = DataLogs()[chart->Myidx];
    for (const LogPane& pane : log.Panes)
      for (const LogChannel& ch : pane.Channels)
        for (const LogSeries& s : ch.Series) {
          if (s.SeriesId < 0 || s.SeriesId > 6) continue;
          auto& m = samples_[s.SeriesId];
          for (const LogPoint& p : s.PointList.Items())
            if (p.Value != NoValue) m.emplace(p.Time, p.Value);
        }
  }

  // The cursor stands on a sample of its series and its label names it.
  void ExpectOnASample(const ChartControl* g, const std::string& where) {
    const int s = g->cursorSubset(), p = g->cursorPoint();
    ASSERT_TRUE(g->isCursorStop(s, p)) << where << " point " << p;
    const double t = g->stopXData(s, p);
    const double v = g->stopYData(s, p);
    EXPECT_TRUE(samples_[s].count({t, float(v)}))
        << where << ": no sample " << v << " at " << fromDayNumber(t).toString().toStdString();
    EXPECT_EQ(g->cursorPromptText(), fromDayNumber(t).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                                         QStringLiteral(", ") + QString::number(float(v), 'g', 7))
        << where;
  }

  // Home, then the right arrow key to the end (a zoomed view pans along).
  void WalkWithKeys(ChartControl* g, const std::string& where) {
    QTest::keyClick(g, Qt::Key_Home);
    ExpectOnASample(g, where + " Home");
    int steps = 0;
    for (double last = -1; steps < 5000; ++steps) {
      const double t = g->stopXData(g->cursorSubset(), g->cursorPoint());
      if (t == last) break;
      last = t;
      QTest::keyClick(g, Qt::Key_Right);
      ExpectOnASample(g, where + " Right " + std::to_string(steps));
      if (HasFailure()) return;
    }
    EXPECT_GT(steps, 20) << where;
    EXPECT_LT(steps, 5000) << where;
  }

  // A click on every ninth chart point as drawn, stop or not.
  void ClickAlong(ChartControl* g, int subset, const std::string& where) {
    int moved = 0;
    for (int p = 0; p < g->subsetPoints(subset); p += 9) {
      const QPoint at = g->pointPosition(subset, p);
      if (!g->paneRect(0).united(g->paneRect(g->axisCount() - 1)).contains(at)) continue;
      const double before = g->stopXData(g->cursorSubset(), g->cursorPoint());
      QTest::mouseClick(g->plot(), Qt::LeftButton, Qt::NoModifier, at);
      if (g->stopXData(g->cursorSubset(), g->cursorPoint()) != before) ++moved;
      ExpectOnASample(g, where + " click at point " + std::to_string(p));
      if (HasFailure()) return;
    }
    EXPECT_GT(moved, 5) << where;
  }

  // Clicks on rows of the table in a column: the cursor goes to the first
  // sample on the chart at or after the row (a zoomed view pans when that
  // lies past its edge); the table centred on it holds
  // that very sample's row, whose value cell is the label's value.
  void ClickRows(DLdata* chart, dltable* t, int column, const std::string& where) {
    ChartControl* g = chart->dlgraph();
    TableGrid* grid = t->grd_table();
    const int valueColumn = column == 0 ? 1 : column;
    for (int row = 1; row < grid->Rows(); row += 23) {
      grid->Select(row, column, row, column);
      t->grd_table_Click();
      const std::string at = where + " row " + std::to_string(row);
      ExpectOnASample(g, at);
      const double rowDate = *ParseDateCell(grid->TextMatrix(row, 0));
      const double t0 = g->stopXData(g->cursorSubset(), g->cursorPoint());
      if (chart->Zoom == 0) {
        EXPECT_GE(t0, rowDate - 0.5 / 86400.0) << at;
      }
      t->scd_Centre_MouseUp(0, 0, 0, 0);
      int found = 0;
      for (int r = 1; r < grid->Rows(); ++r) {
        const std::optional<double> d = ParseDateCell(grid->TextMatrix(r, 0));
        bool number = false;
        const double v = grid->TextMatrix(r, valueColumn).toDouble(&number);
        if (!d || std::fabs(*d - t0) > 0.5 / 86400.0 || !number) continue;
        ++found;
        EXPECT_NEAR(v, g->stopYData(g->cursorSubset(), g->cursorPoint()), 0.0005) << at;
      }
      EXPECT_GE(found, 1) << at;
      if (HasFailure()) return;
    }
  }

  std::map<int, std::set<std::pair<double, float>>> samples_;
};

TEST_F(CursorStopsTest, EveryStopOfTheCursorIsASampleWithItsOwnValue) {
  enum Layout { OnePane, TwoPanes, FlowTriple };
  struct Case {
    const char* name;
    bool smoothing;
    Layout layout;
    int subset;       // the subset the cursor walks and clicks on
    int tableColumn;  // the column whose rows are clicked
  };
  const Case cases[] = {
      {"one pane", false, OnePane, 0, 1},
      {"one pane, smoothed", true, OnePane, 0, 1},
      {"two panes, second pane's column", false, TwoPanes, 1, 2},
      {"flow triple, maxima's column", false, FlowTriple, 2, 3},
  };
  for (const Case& c : cases) {
    CurrentSettings().GraphSmoothing = c.smoothing;
    std::vector<PaneSpec> panes;
    if (c.layout == FlowTriple) {
      panes.push_back(PaneSpec{"Flow (USG/min)", 4, kUsgPerMinute,
                               {LongSeries(3000, 1.0f, true), LongSeries(3000, 5.0f, true), LongSeries(3000, 9.0f, true)},
                               {"Minimum", "Average", "Maximum"}});
    } else {
      panes.push_back(PaneSpec{"Level (ft)", 1, 0, {LongSeries(3000, 1.0f, true)}, {"Level"}});
      if (c.layout == TwoPanes)
        panes.push_back(PaneSpec{"Velocity (ft/s)", 5, 0, {LongSeries(3000, 2.0f, true)}, {"Velocity"}});
    }
    DLdata* chart = OpenChart([&](DataLog& log) { FillLog(log, QStringLiteral("Long"), panes); });
    QApplication::processEvents();
    Index(chart);
    ChartControl* g = chart->dlgraph();
    ASSERT_LT(g->subsetPoints(0), 1000) << c.name;  // thinned
    const int subset = c.subset;
    g->setCursor(subset, g->subsetPoints(subset) / 2);
    g->setFocus();
    dltable* t = OpenTable(chart);
    ASSERT_NE(t, nullptr) << c.name;
    const std::string name = c.name;

    // Full view.
    ExpectOnASample(g, name + " full view");
    ClickRows(chart, t, c.tableColumn, name + " full view");
    ClickAlong(g, subset, name + " full view");
    WalkWithKeys(g, name + " full view");

    // A zoomed view a third as wide as the log, still thinned.
    const double span = chart->GraphMaxTime - chart->GraphMinTime;
    chart->extZoomIn(chart->GraphMinTime + span / 3, chart->GraphMinTime + span * 2 / 3);
    ASSERT_EQ(chart->Zoom, 1) << c.name;
    ASSERT_LT(g->subsetPoints(0), 1000) << c.name;
    ExpectOnASample(g, name + " zoomed");
    ClickRows(chart, t, c.tableColumn, name + " zoomed");
    ClickAlong(g, subset, name + " zoomed");
    g->setCursor(subset, g->subsetPoints(subset) / 2);
    WalkWithKeys(g, name + " zoomed");

    // Escape: back to the full view, the cursor where the zoomed view left it.
    chart->Form_KeyPress(27);
    while (chart->tmr_BuildGraph()->isActive()) QApplication::processEvents();
    ASSERT_EQ(chart->Zoom, 0) << c.name;
    ExpectOnASample(g, name + " after Escape");

    chart->SilentClose = true;
    delete Forms::Host(chart);
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace zurozi::test
