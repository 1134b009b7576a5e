// Enter on rows of the installed minimum/average/maximum sample's table:
// the snapshot takes those rows, with one row more at the end, from all three
// series alike, and its chart builds without a box.
#include <QKeyEvent>

#include "core/datfile.h"
#include "table/tablecells.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

const QString kSample = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat");

std::vector<std::int16_t> InUse() {
  std::vector<std::int16_t> out;
  for (std::int16_t k = 1; k <= DataLogCount(); ++k)
    if (DataLogs()[k].InUse) out.push_back(k);
  return out;
}

TEST_F(TableWindowTest, EnterOnATriplesRowsTakesThoseRowsFromAllThree) {
  const struct {
    int centreRow;  // the sample's row the table opens at
    int top, bottom;  // grid rows marked
  } cases[] = {{40, 3, 30}, {1500, 10, 11}, {2800, 2, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.centreRow << ", grid rows " << c.top << " to " << c.bottom);
    DLdata* chart = OpenChart([](DataLog& log) { ASSERT_EQ(ReadDatFile(kSample, log).Error, 0); });
    const DataLog& src = DataLogs()[chart->Myidx];
    const LogChannel& ch = src.Panes[1].Channels[1];
    CursorTo(chart, ch.Series[2].SeriesId, ch.Series[2].PointList[c.centreRow].Time);
    dltable* t = OpenTable(chart);
    ASSERT_NE(t, nullptr);
    TableGrid* g = t->grd_table();
    g->Select(c.top, 0, c.top, 0);
    t->grd_table_DblClick();
    g->Select(c.bottom, 0, c.bottom, 0);
    t->grd_table_DblClick();
    const std::int32_t firstRow = t->TopPoint + c.top - 1;
    const std::int32_t lastRow = t->TopPoint + c.bottom - 1;
    ASSERT_EQ(DateCellText(ch.Series[2].PointList[firstRow].Time), g->TextMatrix(c.top, 0));
    const std::vector<std::int16_t> before = InUse();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(g, &enter);
    const std::vector<std::int16_t> after = InUse();
    ASSERT_EQ(after.size(), before.size() + 1);
    const DataLog& snap = DataLogs()[after.back()];
    const LogChannel& got = snap.Panes[1].Channels[1];
    ASSERT_EQ(got.SeriesCount(), 3);
    for (std::int16_t s = 1; s <= 3; ++s) {
      SCOPED_TRACE(s);
      const LogPointArray& p = got.Series[s].PointList;
      ASSERT_EQ(p.Count(), lastRow - firstRow + 2);  // the rows marked and one more
      for (std::int32_t k = 1; k <= p.Count(); ++k) {
        EXPECT_EQ(p[k].Time, ch.Series[s].PointList[firstRow + k - 1].Time) << k;
        EXPECT_EQ(p[k].Value, ch.Series[s].PointList[firstRow + k - 1].Value) << k;
      }
    }
    EXPECT_EQ(DatWriteRefusal(snap), 0);
    auto* built = qobject_cast<DLdata*>(snap.Window.data());
    ASSERT_NE(built, nullptr);
    built->tmr_BuildGraph_Timer();  // a box would fail the test
    EXPECT_FALSE(built->BuildInProgress());
    for (QWidget* w : {static_cast<QWidget*>(built), static_cast<QWidget*>(t), static_cast<QWidget*>(chart)}) {
      if (auto* d = qobject_cast<DLdata*>(w)) d->SilentClose = true;
      Forms::Unload(w);
    }
  }
}

}  // namespace
}  // namespace zurozi
