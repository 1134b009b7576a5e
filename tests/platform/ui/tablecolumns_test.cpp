// The table window's columns at the default font and at a larger one, on a
// 1280 x 800 desktop: every heading and every cell shows its text whole in the
// font and style it really gets (the style's own size of the header section
// and of the cell), for a single series with event boxes, a flow triple read
// from a sample log, and logs of two and of four panes; also once the table
// is paged to the series' end, and in a workspace too narrow for the columns
// (the grid then scrolls sideways). The window stays inside the workspace.
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/datfile.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"
#include "table/table_fixtures.h"
#include "table/ui/dltable.h"
#include "table/ui/tablegrid.h"

namespace zurozi {
namespace {

using test::Every;
using test::FillLog;
using test::PaneSpec;
using test::Sample;

// A log of `fill` with its chart window built.
DLdata* OpenChart(const std::function<void(DataLog&)>& fill) {
  const std::int16_t slot = DataLogs().TakeSlot().Slot;
  fill(DataLogs()[slot]);
  DLdata* w = NewChartWindow(slot);
  DataLogs().MarkInUse(slot);
  DataLogs()[slot].Window = w;
  w->setWindowTitle(QStringLiteral("Site7.Dat"));
  w->tmr_BuildGraph()->start();
  w->tmr_BuildGraph_Timer();
  return w;
}

// Readings with a battery box (its rows read "LOW BATTERY POWER" and "GOOD
// BATTERY POWER") and a value of six integer digits.
std::vector<Sample> WithBoxAndLargeValue(float base) {
  std::vector<Sample> s = Every(300, 15, base, 0.5f);
  s[100].v = 123456.789f;
  test::AppendBox(s, 4500, 4600, s.back().v, 3.91f, 0.0f, base);
  for (const Sample& more : Every(40, 15, base, 0.25f, 5000)) s.push_back(more);
  return s;
}

void FourPanes(DataLog& log) {
  std::vector<PaneSpec> panes;
  const char* titles[] = {"VNB Influent (USMG/d)", "Level at the Outfall (in)", "Velocity upstream (ft/s)",
                          "Temperature of the return (\xb0" "F)"};
  for (int p = 0; p < 4; ++p)
    panes.push_back(PaneSpec{QString::fromLatin1(titles[p]), std::int16_t(p == 0 ? 4 : 1), 0,
                             {WithBoxAndLargeValue(float(p + 1))}});
  FillLog(log, QStringLiteral("Four panes"), panes);
}

void TwoPanes(DataLog& log) {
  FillLog(log, QStringLiteral("Two panes"),
          {PaneSpec{"Level (ft)", 1, 0, {WithBoxAndLargeValue(2.0f)}},
           PaneSpec{"Velocity (ft/s)", 5, 0, {WithBoxAndLargeValue(1.0f)}}});
}

void SingleSeries(DataLog& log) { test::SingleLog(log, WithBoxAndLargeValue(2.0f)); }

void FormattedSample(DataLog& log) {
  ASSERT_TRUE(ReadDatFile(QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat"), log));
}

// Every column at least as wide as the style's size of its header section and
// of each of its cells.
void ExpectTextsWhole(dltable* table, const std::string& what) {
  QApplication::processEvents();
  TableGrid* g = table->grd_table();
  ASSERT_GT(g->columnCount(), 0) << what;
  for (int c = 0; c < g->columnCount(); ++c) {
    const int width = g->columnWidth(c);
    EXPECT_GE(width, g->horizontalHeader()->sectionSizeHint(c))
        << what << ": heading \"" << g->TextMatrix(0, c).toStdString() << "\" cut in a column of " << width;
    for (int r = 0; r < g->rowCount(); ++r) {
      const QTableWidgetItem* it = g->item(r, c);
      if (!it || it->text().isEmpty()) continue;
      // The cell is its column less the grid line.
      const int need = g->sizeHintForIndex(g->model()->index(r, c)).width() + (g->showGrid() ? 1 : 0);
      EXPECT_GE(width, need) << what << ": \"" << it->text().toStdString() << "\" (row " << r + 1 << ", column " << c
                             << ") cut in a column of " << width;
    }
  }
}

void ExpectInsideWorkspace(dltable* table, const std::string& what) {
  auto* sub = qobject_cast<QMdiSubWindow*>(Forms::Host(table));
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->mdiArea()->viewport()->rect().contains(sub->geometry()))
      << what << ": the table window leaves the workspace";
}

struct Case {
  const char* name;
  std::function<void(DataLog&)> fill;
  int columns;
};

class TableColumnsTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    QFont f = saved_;
    if (GetParam() > 0) f.setPointSizeF(GetParam());
    QApplication::setFont(f);
    main_ = test::StartTestMainWindow();
    main_->show();
    CurrentSettings().GraphSmoothing = false;
  }
  void TearDown() override {
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    test::CloseTestMainWindow();
    QApplication::setFont(saved_);
    DataLogs().ResetForTests();
  }

  dltable* OpenTable(const Case& c) {
    DLdata* chart = OpenChart(c.fill);
    QApplication::processEvents();
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
    main_->mnu_vtable_Click();
    return qobject_cast<dltable*>(chart->TableOBJ.data());
  }

  test::TestHome home_;
  test::ScriptedPrompts prompts_;
  frm_main* main_ = nullptr;
  QFont saved_;
};

const Case kCases[] = {
    {"single series", SingleSeries, 2},
    {"flow triple of Formatted WNB.Dat", FormattedSample, 7},
    {"two panes", TwoPanes, 3},
    {"four panes", FourPanes, 5},
};

TEST_P(TableColumnsTest, HeadingsAndCellsShowWholeInEveryLayout) {
  const std::string font = GetParam() > 0 ? std::to_string(int(GetParam())) + " pt" : "default font";
  for (const Case& c : kCases) {
    const std::string what = std::string(c.name) + " @" + font;
    dltable* table = OpenTable(c);
    ASSERT_NE(table, nullptr) << what;
    EXPECT_EQ(table->grd_table()->columnCount(), c.columns) << what;
    ExpectTextsWhole(table, what + ", first rows");
    ExpectInsideWorkspace(table, what);
    // Paged to the series' end: the rows of the box and what follows it.
    table->VScroll1()->setValue(table->VScroll1()->maximum());
    ExpectTextsWhole(table, what + ", last rows");
    // A user's resize spreads the room over the columns but cuts none.
    Forms::Host(table)->resize(Forms::Host(table)->width() / 2, Forms::Host(table)->height());
    ExpectTextsWhole(table, what + ", window made narrower");
  }
}

// A workspace too narrow for the columns: the window fills its width and the
// grid scrolls sideways; no column is cut.
TEST_P(TableColumnsTest, ANarrowWorkspaceScrollsTheGridSideways) {
  main_->showNormal();
  main_->resize(640, 600);
  QApplication::processEvents();
  const Case& c = kCases[3];
  dltable* table = OpenTable(c);
  ASSERT_NE(table, nullptr);
  ExpectTextsWhole(table, "four panes in a narrow workspace");
  ExpectInsideWorkspace(table, "four panes in a narrow workspace");
}

INSTANTIATE_TEST_SUITE_P(Fonts, TableColumnsTest, ::testing::Values(0.0, 12.0));

}  // namespace
}  // namespace zurozi
