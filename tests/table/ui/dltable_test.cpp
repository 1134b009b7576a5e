/*
 * Drives the table window opened from a one-series or triple chart and checks its rows, its links
 * back to the chart's cursor, its range selection and its copies. Grid row r, counted from 1 under
 * the heading row, holds point TopPoint + r - 1, and a series built by Minutes puts point k at
 * minute k, so D(k) names the row of point k. Each test opens the chart first and then its table,
 * whose commands act on that chart.
 */
#include "table/ui/dltable.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>

#include "platform/ribbonbutton.h"
#include "table/tablecells.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

// The first-column text of the sample k minutes after kDay0.
QString D(int minute) { return DateCellText(kDay0 + minute * kMinute); }

TEST_F(TableWindowTest, OpensBesideItsChartCentredOnTheCursor) {
  DLdata* chart = OpenSingle(Minutes(std::vector<float>(1000, 2.0f)));
  CursorTo(chart, 0, kDay0 + 500 * kMinute);
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(chart->TableUp);
  EXPECT_TRUE(chart->srb_centreMe()->isEnabled());
  EXPECT_TRUE(Forms::Host(t)->isVisible());
  EXPECT_EQ(t->property("Myidx").toInt(), chart->Myidx);
  EXPECT_FALSE(t->property("IsGraph").toBool());
  EXPECT_EQ(t->windowTitle(), QStringLiteral("Site7.Dat (table)"));
  TableGrid* g = t->grd_table();
  // A heading row plus 159 point rows; TopPoint 490 puts the cursor's point 500 on row 11 (490 +
  // 11 - 1).
  EXPECT_EQ(g->Rows(), 160);
  EXPECT_EQ(t->TopPoint, 490);
  EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("Level (ft)"));
  EXPECT_EQ(g->TextMatrix(11, 0), D(500));
  EXPECT_EQ(g->SelTop(), 11);
  EXPECT_EQ(g->SelRight(), 1);
  // The bar spans 0 to 32767 over the log: point 500 of 1000 gives 16383.5, which qRound takes to
  // 16384.
  EXPECT_EQ(t->VScroll1()->value(), qRound(500.0 / 1000 * 32767));

  // The chart's point double-click re-centres the table.
  CursorTo(chart, 0, kDay0 + 5 * kMinute);
  chart->dlgraph_DataHotSpot(1, 0, 0);
  // Centring on point 5 would start ten rows above the first point, so TopPoint is held at 1 and
  // point 5 lands on row 5.
  EXPECT_EQ(t->TopPoint, 1);
  EXPECT_EQ(g->SelTop(), 5);

  // Paging: the scroll bar's end shows the last point.
  t->VScroll1()->setValue(32767);
  // At the bar's end row 11 holds the last point, 1000, and the rows below it are left blank.
  EXPECT_EQ(t->TopPoint, 990);
  EXPECT_EQ(g->TextMatrix(11, 0), D(1000));
  EXPECT_TRUE(g->TextMatrix(12, 0).isEmpty());

  // Closing the table releases the chart's link.
  EXPECT_TRUE(Forms::Unload(t));
  EXPECT_FALSE(chart->TableUp);
  EXPECT_TRUE(chart->TableOBJ.isNull());
  EXPECT_FALSE(chart->srb_centreMe()->isEnabled());
}

TEST_F(TableWindowTest, ShortSeriesGiveOneRowPerPointAndASecondTableIsRefused) {
  for (int n : {1, 100}) {
    DLdata* chart = OpenSingle(Minutes(std::vector<float>(std::size_t(n), 1.0f)));
    dltable* t = OpenTable(chart);
    ASSERT_NE(t, nullptr);
    // One heading row plus one row per point, for a single point as for a hundred.
    EXPECT_EQ(t->grd_table()->Rows(), n + 1);
    EXPECT_EQ(t->grd_table()->TextMatrix(n, 0), D(n));
    EXPECT_EQ(OpenTable(chart), t);  // the command only beeps
  }
}

TEST_F(TableWindowTest, RowClickMovesTheChartCursorToTheSeriesOfTheColumn) {
  std::vector<Sample> avg = Minutes(std::vector<float>(50, 5.0f));
  DLdata* chart = OpenChart([&](DataLog& log) { TripleLog(log, 1, 0, avg, avg, avg); });
  CursorTo(chart, 1, kDay0 + 20 * kMinute);
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->SeriesIdx(), 2);
  const DataLog& log = DataLogs()[chart->Myidx];
  const struct {
    int column;
    int series;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}, {3, 3}, {4, 1}, {5, 1}};
  for (const auto& c : cases) {
    t->grd_table()->Select(4, c.column, 4, c.column);
    t->grd_table_Click();
    const int subset = log.Panes[1].Channels[1].Series[std::int16_t(c.series)].SeriesId;
    EXPECT_EQ(chart->dlgraph()->cursorSubset(), subset) << c.column;
    EXPECT_EQ(chart->dlgraph()->xDataII(subset, chart->dlgraph()->cursorPoint()),
              *ParseDateCell(t->grd_table()->TextMatrix(4, 0)));
  }
}

TEST_F(TableWindowTest, DoubleClickPairsSelectARangeAndEnterZoomsTheChartToIt) {
  DLdata* chart = OpenSingle(Minutes(std::vector<float>(300, 1.0f)));
  CursorTo(chart, 0, kDay0 + 100 * kMinute);
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  TableGrid* g = t->grd_table();
  const int top = t->TopPoint;
  g->Select(9, 0, 9, 0);
  t->grd_table_DblClick();
  // The bottom point is one past the last selected row: row 9 holds point top + 8.
  EXPECT_EQ(t->TopSelectionPoint, top + 8);
  EXPECT_EQ(t->BottomSelectionPoint, top + 9);
  g->Select(5, 0, 5, 0);
  t->grd_table_DblClick();
  EXPECT_EQ(t->TopSelectionPoint, top + 4);  // reversed: still rows 5 to 9
  EXPECT_EQ(t->BottomSelectionPoint, top + 9);
  EXPECT_EQ(t->TopSelectionDate, *ParseDateCell(g->TextMatrix(5, 0)));
  EXPECT_EQ(t->BottomSelectionDate, *ParseDateCell(g->TextMatrix(9, 0)));
  EXPECT_TRUE(t->SelectTop());
  EXPECT_EQ(g->SelTop(), 5);
  EXPECT_EQ(g->SelBottom(), 9);

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(g, &enter);
  EXPECT_EQ(chart->Zoom, 1);
  // Enter zooms one level in, bounded by the dates of the selection's first and last rows.
  EXPECT_DOUBLE_EQ(chart->ZoomLow(1), t->TopSelectionDate);
  EXPECT_DOUBLE_EQ(chart->ZoomHigh(1), t->BottomSelectionDate);

  // A click, then a move along both axes with no button down, clears the range.
  t->grd_table_MouseMove(0, 0, 10, 10);
  t->grd_table_Click();
  t->grd_table_MouseMove(0, 0, 10, 20);
  // From (10,10) to (10,20) only y changes, so the range stays.
  EXPECT_EQ(t->TopSelectionPoint, top + 4);
  t->grd_table_MouseMove(0, 0, 30, 40);
  EXPECT_EQ(t->TopSelectionPoint, 0);
  EXPECT_EQ(t->BottomSelectionPoint, 0);
}

TEST_F(TableWindowTest, CtrlCCopiesTheSelectedCellsAndTheButtonCopiesTheTable) {
  DLdata* chart = OpenSingle(Minutes({1.5f, 2.5f, 3.5f, 4.5f, 5.5f}));
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  t->grd_table()->Select(3, 0, 4, 1);
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
  QApplication::sendEvent(t->grd_table(), &copy);
  // Ctrl+C puts the heading row first, joins cells with tabs and lines with a bare \r, and writes
  // values with three decimals.
  EXPECT_EQ(QApplication::clipboard()->text(),
            "Date and Time\tLevel (ft)\r" + D(3) + "\t3.500\r" + D(4) + "\t4.500");
  // The main window's "Copy Data" does the same on the active table.
  QApplication::clipboard()->clear();
  Activate(t);
  main_->mnu_edata_Click();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Date and Time\tLevel (ft)\r")));

  t->ssr_copyClip()->setValue(true);
  // The button copies every row under a title line, a range line and a blank line, ending each
  // line with \r\n.
  EXPECT_EQ(QApplication::clipboard()->text(), "Site 7\r\nFrom: Jan 05 2010 8:30 To Jan 06 2010 8:30\r\n\r\n"
                                               "Date and Time\tLevel (ft)\r\n" +
                                                   D(1) + "\t1.500\r\n" + D(2) + "\t2.500\r\n" + D(3) + "\t3.500\r\n" +
                                                   D(4) + "\t4.500\r\n" + D(5) + "\t5.500\r\n");
  // The copy button resets itself once the copy is done.
  EXPECT_FALSE(t->ssr_copyClip()->Value());
  EXPECT_FALSE(t->TableBusy());
}

}  // namespace
}  // namespace zurozi
