// The 24-hour formatted graph of a flow log that came in two parts, run from
// the menu, and the table of it as the user sees and sends it out: the first
// interval after the stretch that did not come holds only the readings after
// it, so its row shows no interval total ("NA") in the grid, the clipboard
// copy and the delimited export, and the column sums to no more than the
// volume of the readings that came. Every other row is the row of the same
// log without its facts.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include "core/logparts.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "table/clipboardtext.h"
#include "table/tablecells.h"
#include "table/ui/dltable.h"
#include "table/ui/exportcommand.h"
#include "table/ui/tablegrid.h"
#include "tools/tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

// Flow in cubic feet per second, read every five minutes: 50 ft3/s from Day0
// for three and a half days, then a month that never came, then 60 ft3/s
// from six hours into day 30 to the end of day 32. The 24-hour intervals end
// at Day0 + whole days; the one ending at Day0 + 31 holds 18 hours of
// readings.
constexpr int kOlder = 1009, kNewer = 793;
constexpr double kFive = 5 * Minute;
constexpr float kOlderFlow = 50.0f, kNewerFlow = 60.0f;
const double kFirstAfter = Day0 + 30.25;
const double kCutRowDate = Day0 + 31.0;

double TimeOf(int k) { return k < kOlder ? Day0 + k * kFive : kFirstAfter + (k - kOlder) * kFive; }

LogSeries FlowReadings() {
  LogSeries s;
  s.Name = QStringLiteral("Flow");
  s.SeriesKind = 1;
  s.IntervalCode = 7;  // five minutes
  s.SetPointCount(kOlder + kNewer + 1);
  for (int k = 0; k < kOlder + kNewer; ++k) s.PointList[k + 1] = {TimeOf(k), k < kOlder ? kOlderFlow : kNewerFlow};
  s.PointList[kOlder + kNewer + 1] = s.PointList[kOlder + kNewer];  // the closing copy
  return s;
}

// The volume of the readings that came: trapezoids within each part.
double VolumeThatCame(const LogPointArray& f) {
  double total = 0;
  for (std::int32_t i = 1; i < f.Count(); ++i)
    if (i != kOlder)
      total += (f[i + 1].Time - f[i].Time) * 86400.0 * (double(f[i].Value) + double(f[i + 1].Value)) / 2.0;
  return total;
}

// The lines of `lines` that begin with `start`.
QStringList LinesFrom(const QStringList& lines, const QString& start) {
  QStringList out;
  for (const QString& l : lines)
    if (l.startsWith(start)) out << l;
  return out;
}

QStringList CopyLines(const RowModel& m) {
  return BuildClipboardText(m, 1, m.readingsEnd()).text.split(QStringLiteral("\r\n"));
}

// A total cell's number ("* 12.000 *" or "12.000"); nullopt for "NA".
std::optional<double> TotalOf(QString cell) {
  cell.remove(QLatin1Char('*'));
  bool ok = false;
  const double v = cell.trimmed().toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

class PartedTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override { main_ = test::StartTestMainWindow(); }
  void TearDown() override {
    AskExportDelimiter = savedDelimiter_;
    test::CloseTestMainWindow();
  }
  DLdata* chart(std::int16_t slot) { return qobject_cast<DLdata*>(DataLogs()[slot].Window.data()); }
  void activate(std::int16_t slot) {
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart(slot))));
  }
  // The flow log in two parts, shown in a built chart window.
  std::int16_t openCutFlowLog() {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    DataLog& log = DataLogs()[slot];
    FillLog(log, QStringLiteral("Creek"), {PaneDef{QStringLiteral("Flow (ft3/s)"), 4, 0, {FlowReadings()}}});
    const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
    log.LogSubtitle = LogRangeSubtitle(p[1].Time, p[p.Count()].Time);
    log.PartEnds = PartEndsAfter(p, p.Count(), std::vector<std::int32_t>{kOlder});
    log.IncompleteMark = QStringLiteral(" (incomplete: 12.0 of 64.0 KB retrieved)");
    DLdata* w = NewChartWindow(slot);
    log.Window = w;
    DataLogs().MarkInUse(slot);
    Forms::Host(w)->show();
    w->tmr_BuildGraph_Timer();
    return slot;
  }

  frm_main* main_ = nullptr;
  test::TestHome home_;
  const std::function<std::int16_t()> savedDelimiter_ = AskExportDelimiter;
};

TEST_F(PartedTotalsTest, TheFirstIntervalAfterTheStretchHasNoTotalInTheTableAndItsOutputs) {
  const std::int16_t source = openCutFlowLog();
  activate(source);
  {
    test::ScriptedPrompts none;  // no question about a gap in time: nothing came there
    main_->menuArray(QStringLiteral("mnu_TFInterval"))[4]->trigger();
  }
  const std::int16_t slot = DataLogCount();
  ASSERT_EQ(slot, source + 1);
  DLdata* formattedChart = chart(slot);
  ASSERT_NE(formattedChart, nullptr);
  if (formattedChart->tmr_BuildGraph()->isActive()) formattedChart->tmr_BuildGraph_Timer();
  const DataLog& formatted = DataLogs()[slot];
  const std::vector<std::int32_t> breaks = LogPartBreaks(formatted);
  ASSERT_EQ(breaks.size(), 1u);
  const LogPointArray& ave = formatted.Panes[1].Channels[1].Series[2].PointList;
  ASSERT_NEAR(ave[breaks[0] + 1].Time, kCutRowDate, 1e-9) << "the interval the newer part starts in";
  ASSERT_FLOAT_EQ(ave[breaks[0] + 1].Value, kNewerFlow);
  const double came = VolumeThatCame(DataLogs()[source].Panes[1].Channels[1].Series[1].PointList);

  // The table window: the row of that interval reads NA, and the column sums
  // to no more than what came; a whole day at its mean would have exceeded it.
  activate(slot);
  main_->mnu_vtable_Click();
  dltable* t = qobject_cast<dltable*>(formattedChart->TableOBJ.data());
  ASSERT_NE(t, nullptr);
  TableGrid* g = t->grd_table();
  ASSERT_EQ(g->TextMatrix(0, 6), QStringLiteral("Interval Total (ft3)"));
  ASSERT_EQ(t->TopPoint, 1);
  ASSERT_LT(g->Rows(), dltable::MaxGridRows) << "every row in view";
  const QString cutRow = DateCellText(ave[breaks[0] + 1].Time);
  double sum = 0;
  int notAvailable = 0;
  for (int r = 1; r < g->Rows(); ++r) {
    const std::optional<double> total = TotalOf(g->TextMatrix(r, 6));
    if (total) sum += *total;
    if (total || g->TextMatrix(r, 6) != QStringLiteral("NA")) continue;
    ++notAvailable;
    EXPECT_EQ(g->TextMatrix(r, 0), cutRow);
  }
  EXPECT_EQ(notAvailable, 1);
  EXPECT_LE(sum, came + 0.01);
  EXPECT_GT(sum + kNewerFlow * 86400.0, came + 0.01);

  // The table's clipboard copy: the same row, and the same sum.
  QApplication::clipboard()->clear();
  t->ssr_copyClip()->setValue(true);
  const QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
  const QStringList copiedCut = LinesFrom(copied, cutRow);
  ASSERT_EQ(copiedCut.size(), 1);
  EXPECT_TRUE(copiedCut[0].endsWith(QStringLiteral("\tNA"))) << copiedCut[0].toStdString();
  ASSERT_TRUE(copied.last().startsWith(QStringLiteral("\t\t\t\t\tTotal (ft3)\t"))) << copied.last().toStdString();
  EXPECT_NEAR(QLocale::c().toDouble(copied.last().section(QLatin1Char('\t'), 6).remove(QLatin1Char(','))), sum, 1.0);

  // The delimited export of the chart's series: the same row.
  AskExportDelimiter = [] { return std::int16_t(44); };
  const QString path = home_.file(QStringLiteral("formatted.txt"));
  {
    test::ScriptedPrompts script;
    script.save(path);
    activate(slot);
    mnu_fExportFull_Click();
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList exported = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  const QStringList exportedCut = LinesFrom(exported, cutRow);
  ASSERT_EQ(exportedCut.size(), 1);
  EXPECT_TRUE(exportedCut[0].endsWith(QStringLiteral(",NA,,"))) << exportedCut[0].toStdString();

  // The same formatted log without its facts totals that row across the
  // stretch; every other row is the same.
  DataLog whole = formatted;
  whole.PartEnds.clear();
  whole.IncompleteMark.clear();
  const RowModel cutModel(formatted, 1, 1, 2), wholeModel(whole, 1, 1, 2);
  const QStringList cutLines = CopyLines(cutModel), wholeLines = CopyLines(wholeModel);
  ASSERT_EQ(cutLines.size(), wholeLines.size());
  for (qsizetype k = 4; k + 1 < cutLines.size(); ++k) {
    if (cutLines[k].startsWith(cutRow))
      EXPECT_FALSE(wholeLines[k].endsWith(QStringLiteral("\tNA"))) << wholeLines[k].toStdString();
    else
      EXPECT_EQ(cutLines[k], wholeLines[k]);
  }
}

}  // namespace
}  // namespace zurozi
