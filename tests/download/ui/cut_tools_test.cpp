// A ring cut in its older part, retrieved from the simulated logger over a
// pseudo-terminal on the real clock, then worked on as a user does: a flow
// log of it (Channel Setup defaults), a formatted graph of that flow log and
// a snapshot zoomed across the stretch that did not come keep the stretch and
// the mark, and total only what came; a new subtitle on the cut log keeps
// them through a save and reopen.
#include "download/ui/cut_retrieval_fixture.h"

#include "core/units.h"
#include "graph/hotregion.h"
#include "graph/viewtotal.h"
#include "platform/forms.h"
#include "table/rowmodel.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

using cuttest::Capacity;
using cuttest::ExpectNoLineAcross;
using cuttest::WaitForTheChart;

class CutToolsTest : public cuttest::CutRetrievalTest {
 protected:
  void TearDown() override {
    RunChannelSetup = savedSetup_;
    CutRetrievalTest::TearDown();
  }
  DLdata* ChartOf(std::int16_t slot) { return qobject_cast<DLdata*>(DataLogs()[slot].Window.data()); }
  void Activate(std::int16_t slot) {
    MainForm()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(ChartOf(slot))));
  }
  // The log a tool has just made, its chart built.
  std::int16_t NewestLog() {
    const std::int16_t slot = DataLogCount();
    WaitForTheChart(ChartOf(slot));
    return slot;
  }

  std::function<bool(std::int16_t)> savedSetup_ = RunChannelSetup;
};

// The legend's total line of a chart.
QString ShownTotal(const ChartControl& g) {
  for (const QString& t : g.shownLegendTexts())
    if (t.startsWith(QStringLiteral("Total: "))) return t;
  return {};
}

// The volume of a one-pane flow log, point to point, except across the
// stretch from `lastBefore` to `firstAfter`, or across it too.
double FlowVolume(const DataLog& log, double lastBefore, double firstAfter, bool across) {
  const LogChannel& ch = log.Panes[1].Channels[1];
  const LogPointArray& f = ch.Series[1].PointList;
  const double perUnit = *UnitsTableFactor(unitgroup::Time, ch.UnitCode / 8);
  double total = 0;
  for (std::int32_t i = 1; i < f.Count(); ++i)
    if (across || !(f[i].Time <= lastBefore && f[i + 1].Time >= firstAfter))
      total += (f[i + 1].Time - f[i].Time) * 86400.0 * (double(f[i].Value) + double(f[i + 1].Value)) / 2.0 / perUnit;
  return total;
}

TEST_F(CutToolsTest, DerivedLogsAndANewSubtitleKeepTheStretchThatDidNotCome) {
  RetrieveRingCutInItsOlderPart();
  if (HasFatalFailure()) return;
  const auto [lastBefore, firstAfter] = TheStretch(LastRetrievedImage()->ArrivedEnd);
  ASSERT_GT(firstAfter - lastBefore, 30.0) << "a month that never came";
  ASSERT_EQ(DataLogCount(), 1);
  DLdata* cut = ChartOf(1);
  WaitForTheChart(cut);
  if (HasFatalFailure()) return;
  const QString mark = DataLogs()[1].IncompleteMark;
  ASSERT_TRUE(mark.startsWith(QStringLiteral(" (incomplete: "))) << mark.toStdString();
  auto expectTheFacts = [&](std::int16_t slot, const char* what) {
    const DataLog& log = DataLogs()[slot];
    ASSERT_EQ(log.PartEnds.size(), 1u) << what;
    EXPECT_LE(log.PartEnds[0].Last, lastBefore + 1e-9) << what;
    EXPECT_GE(log.PartEnds[0].Next, firstAfter - 1e-9) << what;
    EXPECT_EQ(log.IncompleteMark, mark) << what;
    EXPECT_TRUE(ShownSubtitle(log).endsWith(PartsText(log))) << what;
    EXPECT_EQ(ChartOf(slot)->dlgraph()->subTitle(), ShownSubtitle(log)) << what;
  };

  // A flow log, Channel Setup left as it is: the stretch and the mark, and a
  // total of the readings that came.
  RunChannelSetup = [](std::int16_t) { return true; };
  Activate(1);
  {
    test::ScriptedPrompts prompts;
    prompts.acceptOtherMessages();  // the zero-filter advice, when the readings give it
    MainForm()->menuItem(QStringLiteral("mnu_TFlowLog"))->trigger();
  }
  const std::int16_t flow = NewestLog();
  ASSERT_EQ(flow, 2);
  expectTheFacts(flow, "flow log");
  ExpectNoLineAcross(*ChartOf(flow)->dlgraph(), lastBefore, firstAfter, "flow log", 1);
  const double came = FlowVolume(DataLogs()[flow], lastBefore, firstAfter, false);
  const double across = FlowVolume(DataLogs()[flow], lastBefore, firstAfter, true);
  EXPECT_TRUE(ShownTotal(*ChartOf(flow)->dlgraph()).startsWith(QStringLiteral("Total: ") + FormatViewTotal(came) + ' '))
      << ShownTotal(*ChartOf(flow)->dlgraph()).toStdString() << " against " << came << " (across: " << across << ")";
  EXPECT_GT(across - came, 0.05 * across) << "the step across the stretch would weigh";

  // Its one-hour formatted graph: the first row after the stretch, whose
  // hour the stretch cuts, has no total.
  Activate(flow);
  {
    test::ScriptedPrompts none;  // no question about a gap in time: nothing came there
    MainForm()->menuArray(QStringLiteral("mnu_TFInterval"))[0]->trigger();
  }
  const std::int16_t hours = NewestLog();
  expectTheFacts(hours, "formatted graph");
  ExpectNoLineAcross(*ChartOf(hours)->dlgraph(), lastBefore, firstAfter, "formatted graph");
  const DataLog& formatted = DataLogs()[hours];
  const std::int32_t k = LogPartBreaks(formatted)[0];
  const LogPoint after = formatted.Panes[1].Channels[1].Series[2].PointList[k + 1];
  ASSERT_GE(after.Time, firstAfter);
  const RowModel rows(formatted, 1, 1, 2);
  RunState st;
  std::array<TableRow, 2> row;
  for (std::int32_t i = 1; i <= k + 1;) {
    const std::int32_t at = i;
    int count = 0;
    ASSERT_EQ(rows.RowsAt(i, st, row, count, i), 0);
    if (at == k + 1) EXPECT_EQ(TotalCellText(row[0]), QStringLiteral("NA"));
  }

  // A snapshot zoomed across the stretch.
  Activate(1);
  cut->extZoomIn(lastBefore - 2.0, firstAfter + 2.0);
  TSnapshot();
  const std::int16_t snapshot = NewestLog();
  expectTheFacts(snapshot, "snapshot");
  ExpectNoLineAcross(*ChartOf(snapshot)->dlgraph(), lastBefore, firstAfter, "snapshot");

  // A new subtitle on the cut log: its words change, its stretch and mark
  // stay, zoomed, and after a save and reopen.
  const std::vector<PartEnd> ends = DataLogs()[1].PartEnds;
  {
    test::ScriptedPrompts prompts;
    prompts.input(QStringLiteral("Creek, cut ring"), QStringLiteral("Please enter a new subtitle for the "));
    ChartControl& g = *cut->dlgraph();
    const int x = g.width() / 2, y = int(0.05 * g.height());
    cut->dlgraph_MouseMove(0, 0, x, y);
    ASSERT_EQ(cut->HotRegion(), hot::Subtitle);
    cut->dlgraph_MouseUp(1, 0, x, y);
  }
  EXPECT_EQ(DataLogs()[1].LogSubtitle, QStringLiteral("Creek, cut ring"));
  EXPECT_EQ(DataLogs()[1].PartEnds, ends);
  expectTheFacts(1, "renamed");
  cut->extZoomIn(lastBefore - 1.0, firstAfter + 1.0);
  ExpectNoLineAcross(*cut->dlgraph(), lastBefore, firstAfter, "renamed, zoomed");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("renamed.Dat"));
  ASSERT_EQ(WriteDatFile(path, DataLogs()[1]), 0);
  LoadLog(loadmode::CommandLine, 0, path);
  const std::int16_t reopened = NewestLog();
  EXPECT_EQ(DataLogs()[reopened].LogSubtitle, QStringLiteral("Creek, cut ring"));
  expectTheFacts(reopened, "reopened");
  ExpectNoLineAcross(*ChartOf(reopened)->dlgraph(), lastBefore, firstAfter, "reopened");
}

}  // namespace
}  // namespace zurozi
