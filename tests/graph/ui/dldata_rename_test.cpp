// Renaming on the chart, the customize write-back and the table link.
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../graph_fixtures.h"
#include "core/datfile.h"
#include "core/logparts.h"
#include "core/settings.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "graph/hotregion.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using test::FillLog;
using test::Minutes;
using test::PaneSpec;

// A table window as far as the chart sees it.
class FakeTable : public QWidget {
  Q_OBJECT
 public:
  // Counters of the calls the tests expect the chart to reach: centred counts scd_Centre_MouseUp
  // and rowActions counts grd_table_DblClick. Q_INVOKABLE makes both callable by name through Qt's
  // meta-object system.
  int centred = 0, rowActions = 0;
  Q_INVOKABLE void scd_Centre_MouseUp(int, int, int, int) { ++centred; }
  Q_INVOKABLE void grd_table_DblClick() { ++rowActions; }
};

// Each test starts from a fresh main form with no logs open. SetUp keeps the table-window factory
// so a test may replace it. TearDown puts the factory and EndProgram back and marks every chart
// SilentClose before any form is deleted. It then deletes the hosts of all other forms, then the
// main form, and clears the log slots again.
class ChartRenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // EndProgram does nothing while a test runs; TearDown sets it back to quitting the
    // application.
    frm_main::EndProgram = [] {};
    savedTable_ = frm_main::NewTableWindow;
    DataLogs().ResetForTests();
    Main(QString());
  }
  void TearDown() override {
    frm_main::NewTableWindow = savedTable_;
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

  // Opens a chart of the given number of panes in a log titled Site 7, with a file path under the
  // test home. Each pane holds one series of four readings, 1, 2, 3, 2, named Level p under the
  // axis title Level p (ft). Modified is set to VbFalse so a test sees only what its own actions
  // change.
  DLdata* Open(int panes) {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    std::vector<PaneSpec> paneSpecs;
    for (int p = 1; p <= panes; ++p)
      paneSpecs.push_back(PaneSpec{QStringLiteral("Level %1 (ft)").arg(p), 1, 0, {Minutes({1, 2, 3, 2})},
                              {QStringLiteral("Level %1").arg(p)}});
    FillLog(DataLogs()[slot], QStringLiteral("Site 7"), paneSpecs);
    DLdata* w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    DataLogs()[slot].Modified = VbFalse;
    DataLogs()[slot].FilePath = QDir(home.path()).filePath(QStringLiteral("Site7.Dat"));
    w->setWindowTitle(QStringLiteral("Site7.Dat"));
    // The timer is started and its handler then called at once, so the chart is built before Open
    // returns, without running the event loop.
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    return w;
  }
  // The log behind a chart window is the one at its slot, Myidx.
  DataLog& LogOf(const DLdata* w) { return DataLogs()[w->Myidx]; }
  // The mouse at shares x, y of the chart, then a left-button release.
  void ClickAt(DLdata* w, double x, double y, int button = 1) {
    ChartControl* g = w->dlgraph();
    const int px = int(x * g->width()), py = int(y * g->height());
    w->dlgraph_MouseMove(0, 0, px, py);
    w->dlgraph_MouseUp(button, 0, px, py);
  }

  // home holds the directory of each test's log files; savedTable_ is the table-window factory as
  // it was before the test.
  test::TestHome home;
  std::function<QWidget*(std::int16_t)> savedTable_;
};

// Hovering 1.5 percent down the chart finds the title band and shows the hand cursor; the middle
// of the chart is no region and shows the arrow. The three clicks then give the same title, a
// cancelled title and an empty plot name, and none of them changes the log or marks it modified.
TEST_F(ChartRenameTest, PointerOverHotRegionsAndUnchangedTextsChangeNothing) {
  DLdata* w = Open(1);
  ChartControl* g = w->dlgraph();
  w->dlgraph_MouseMove(0, 0, g->width() / 2, int(0.015 * g->height()));
  EXPECT_EQ(w->HotRegion(), hot::Title);
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  w->dlgraph_MouseMove(0, 0, g->width() / 2, g->height() / 2);
  EXPECT_EQ(w->HotRegion(), hot::None);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

  // Each scripted answer is given with the prompt text it expects, in the order the clicks show
  // their boxes.
  test::ScriptedPrompts prompts;
  prompts.input(QStringLiteral("Site 7"), QStringLiteral("Please enter a new graph title for the Site 7"))
      .cancelInput(QStringLiteral("Please enter a new graph title for the Site 7"))
      .input(QString(), QStringLiteral("Please enter a new name for Level 1"));
  ClickAt(w, 0.5, 0.015);
  ClickAt(w, 0.5, 0.015);
  ClickAt(w, 0.2, 0.1);
  EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("New Title"));
  EXPECT_EQ(prompts.shown().at(2).title, QStringLiteral("New Plot Name"));
  EXPECT_EQ(LogOf(w).Modified, VbFalse);
  EXPECT_EQ(LogOf(w).LogTitle, QStringLiteral("Site 7"));
  EXPECT_EQ(LogOf(w).Panes[1].Channels[1].Series[1].Name, QStringLiteral("Level 1"));
}

// The title and the subtitle rename where the chart draws them, whatever
// share of the chart's height their rows take: a short chart (or a large
// font) moves them below the fixed bands.
TEST_F(ChartRenameTest, TheTitlesAreHotWhereTheyAreDrawn) {
  DLdata* w = Open(1);
  ChartControl* g = w->dlgraph();
  QWidget* frame = Forms::Host(w);
  // The window's own height and a short one of 260 pixels; at 260 the title rows take a larger
  // share of the chart.
  for (const int height : {frame->height(), 260}) {
    SCOPED_TRACE(testing::Message() << "window height " << height);
    frame->resize(frame->width(), height);
    QApplication::processEvents();
    // Reinitialising before the grab makes titleArea and subtitleArea follow the resize.
    g->setPEactions(REINITIALIZE_RESETIMAGE);
    g->grab();  // laid out as drawn
    for (const auto& [area, region] : {std::pair{g->titleArea(), hot::Title}, std::pair{g->subtitleArea(), hot::Subtitle}}) {
      ASSERT_FALSE(area.isEmpty());
      // Near the top edge, the centre and near the bottom edge of each area must all be hot, and
      // so must a point two pixels in from its left edge.
      for (const int y : {area.top() + 1, area.center().y(), area.bottom() - 1}) {
        w->dlgraph_MouseMove(0, 0, area.center().x(), y);
        EXPECT_EQ(w->HotRegion(), region) << "y " << y << " of " << g->height();
      }
      w->dlgraph_MouseMove(0, 0, area.left() + 2, area.center().y());
      EXPECT_EQ(w->HotRegion(), region) << "the start of the text";
    }
  }
  // A click at the subtitle area's centre then renames it, at the short height the loop left.
  test::ScriptedPrompts prompts;
  prompts.input(QStringLiteral("Renamed"), QStringLiteral("Please enter a new subtitle for the Site 7"));
  const QRect sub = g->subtitleArea();
  w->dlgraph_MouseMove(0, 0, sub.center().x(), sub.center().y());
  w->dlgraph_MouseUp(1, 0, sub.center().x(), sub.center().y());
  EXPECT_EQ(LogOf(w).LogSubtitle, QStringLiteral("Renamed"));
}

TEST_F(ChartRenameTest, RenamesGoToTheLogAndTheChartAndMarkItModified) {
  struct Case {
    int panes;
    double x, y;
    const char* prompt;
    const char* boxTitle;
  };
  // Positions are shares of the chart: the title band near the top, the subtitle just below it,
  // the first series' name at 0.2, 0.1, and at x 0.015, y 0.7 the axis label of pane 2 in a chart
  // of two panes.
  const Case cases[] = {
      {1, 0.5, 0.015, "Please enter a new graph title for the Site 7", "New Title"},
      {1, 0.5, 0.05, "Please enter a new subtitle for the Site 7", "New Subtitle"},
      {1, 0.2, 0.1, "Please enter a new name for Level 1", "New Plot Name"},
      {2, 0.015, 0.7, "Please enter a new label for the Level 2 (ft) axis", "New Axis Label"},
  };
  for (const Case& c : cases) {
    DLdata* w = Open(c.panes);
    ChartControl* g = w->dlgraph();
    {
      // The prompts live for one click only, so each case scripts its own single answer.
      test::ScriptedPrompts prompts;
      prompts.input(QStringLiteral("Renamed"), QLatin1String(c.prompt));
      ClickAt(w, c.x, c.y);
      EXPECT_EQ(prompts.shown().at(0).title, QLatin1String(c.boxTitle));
    }
    DataLog& log = LogOf(w);
    EXPECT_EQ(log.Modified, VbTrue) << c.prompt;
    // HotRegion still holds the region of the click, so the switch checks the field that region
    // renames, both in the log and on the chart.
    switch (w->HotRegion()) {
      case hot::Title:
        EXPECT_EQ(log.LogTitle, QStringLiteral("Renamed"));
        EXPECT_EQ(g->mainTitle(), QStringLiteral("Renamed"));
        break;
      case hot::Subtitle:
        EXPECT_EQ(log.LogSubtitle, QStringLiteral("Renamed"));
        EXPECT_EQ(g->subTitle(), QStringLiteral("Renamed"));
        break;
      case hot::Series1:
        EXPECT_EQ(log.Panes[1].Channels[1].Series[1].Name, QStringLiteral("Renamed"));
        EXPECT_EQ(g->subsetLabels(0), QStringLiteral("Renamed"));
        break;
      // hot::Axis1 + 1 is the axis of pane 2; setWorkingAxis(1) selects that axis on the chart so
      // yAxisLabel reads it, and pane 1's axis title must stay as it was.
      case hot::Axis1 + 1:
        EXPECT_EQ(log.Panes[2].Channels[1].Title, QStringLiteral("Renamed"));
        g->setWorkingAxis(1);
        EXPECT_EQ(g->yAxisLabel(), QStringLiteral("Renamed"));
        EXPECT_EQ(log.Panes[1].Channels[1].Title, QStringLiteral("Level 1 (ft)"));
        break;
      default: ADD_FAILURE() << "region " << w->HotRegion();
    }
    // Each case's window is unloaded silently before the next case opens its own.
    w->SilentClose = true;
    Forms::Unload(w);
  }
}

// A legend click on subset 1 renames series 1 of pane 2, the chart's second subset, in a box
// titled New Label rather than the New Plot Name of a click on the name.
TEST_F(ChartRenameTest, LegendRenameOfAStackedPaneSeries) {
  DLdata* w = Open(2);
  test::ScriptedPrompts prompts;
  prompts.input(QStringLiteral("Outlet"), QStringLiteral("Please enter a new name for Level 2"));
  emit w->dlgraph()->SubsetHotSpot(0, 1);
  EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("New Label"));
  EXPECT_EQ(LogOf(w).Panes[2].Channels[1].Series[1].Name, QStringLiteral("Outlet"));
  EXPECT_EQ(w->dlgraph()->subsetLabels(1), QStringLiteral("Outlet"));
  EXPECT_EQ(LogOf(w).Modified, VbTrue);
  emit w->dlgraph()->SubsetHotSpot(0, 7);  // no series has that subset: ignored
}

// Quotes and line breaks in a new title cannot break the log file.
TEST_F(ChartRenameTest, RenamedTitleSurvivesSaveAndReopen) {
  // The title holds double quotes and a CR LF. After a silent save Modified is cleared. The reread
  // title has single quotes where the double ones were, has no line feed and still ends in north.
  // The subtitle and pane 2's four readings come back as well.
  DLdata* w = Open(2);
  {
    test::ScriptedPrompts prompts;
    prompts.input(QStringLiteral("Pump \"A\"\r\nnorth"));
    ClickAt(w, 0.5, 0.015);
  }
  ASSERT_EQ(SaveLog(w->Myidx, saveop::Silent), VbTrue);
  EXPECT_EQ(LogOf(w).Modified, VbFalse);
  DataLog reread;
  const DatReadResult r = ReadDatFile(LogOf(w).FilePath, reread);
  ASSERT_TRUE(r) << r.Error << " at line " << r.Line;
  EXPECT_TRUE(reread.LogTitle.startsWith(QStringLiteral("Pump 'A'"))) << reread.LogTitle.toStdString();
  EXPECT_FALSE(reread.LogTitle.contains(QLatin1Char('\n')));
  EXPECT_TRUE(reread.LogTitle.endsWith(QStringLiteral("north")));
  EXPECT_EQ(reread.LogSubtitle, LogOf(w).LogSubtitle);
  ASSERT_EQ(reread.PaneCount(), 2);
  EXPECT_EQ(reread.Panes[2].Channels[1].Series[1].PointCount(), 4);
}

// Set_Customs is called first by name through Qt's meta-object system, then directly. Empty chart
// titles are filled again from the log without marking it modified. A title set on the chart, even
// one equal to the log's, marks the log modified. A changed subtitle is written into the log.
TEST_F(ChartRenameTest, CustomizedTitlesComeBackToTheLog) {
  DLdata* w = Open(1);
  ChartControl* g = w->dlgraph();
  const QString subtitle = LogOf(w).LogSubtitle;
  g->setMainTitle(QString());
  g->setSubTitle(QString());
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "Set_Customs"));
  EXPECT_EQ(g->mainTitle(), QStringLiteral("Site 7"));
  EXPECT_EQ(g->subTitle(), subtitle);
  EXPECT_EQ(LogOf(w).Modified, VbFalse);

  g->setMainTitle(QStringLiteral("Site 7"));  // unchanged but not empty
  w->Set_Customs();
  EXPECT_EQ(LogOf(w).Modified, VbTrue);
  g->setSubTitle(QStringLiteral("Spring survey"));
  w->Set_Customs();
  EXPECT_EQ(LogOf(w).LogSubtitle, QStringLiteral("Spring survey"));
}

// A log of two parts, a year between them that never came, or the same
// readings as a whole log; its chart built and its file path set.
DLdata* OpenInParts(bool cut, const QString& path) {
  // 40 readings of 2 at minutes 1 to 40, then 40 readings of 3 from minute 41 + 365 days, i.e.
  // minutes 525641 to 525680. The subtitle is built from the first and last reading times. When
  // cut, the log ends a part after reading 40 and gets an incomplete mark. The chart is built at
  // once, as in Open.
  std::vector<test::Sample> samples = Minutes(std::vector<float>(40, 2.0f));
  for (const test::Sample& x : Minutes(std::vector<float>(40, 3.0f), 41 + 365 * 1440)) samples.push_back(x);
  const std::int16_t slot = DataLogs().TakeSlot().Slot;
  DataLog& log = DataLogs()[slot];
  FillLog(log, QStringLiteral("Creek"), {PaneSpec{QStringLiteral("Level (ft)"), 1, 0, {samples}}});
  const LogPointArray& p = log.Panes[1].Channels[1].Series[1].PointList;
  log.LogSubtitle = LogRangeSubtitle(p[1].Time, p[80].Time);
  if (cut) {
    log.PartEnds = PartEndsAfter(p, 80, std::vector<std::int32_t>{40});
    log.IncompleteMark = QStringLiteral(" (incomplete: 1.2 of 3.4 KB retrieved)");
  }
  DLdata* w = NewChartWindow(slot);
  DataLogs().MarkInUse(slot);
  log.Window = w;
  log.FilePath = path;
  w->tmr_BuildGraph()->start();
  w->tmr_BuildGraph_Timer();
  return w;
}

// Gap points of the chart's subset 0 in a view across the stretch.
int GapsZoomedAcross(DLdata* w) {
  // The view runs from minute 30 to minute 525651: the last 11 readings of the first part and the
  // first 11 of the second. Points equal to the chart's null Y value are the gap points, and only
  // subset 0 is counted because the log has one series.
  w->extZoomIn(test::kDay0 + 30 * test::kMinute, test::kDay0 + (51 + 365 * 1440) * test::kMinute);
  const ChartControl& g = *w->dlgraph();
  int gaps = 0;
  for (int p = 0; p < g.subsetPoints(0); ++p) gaps += g.yData(0, p) == g.nullDataValueY();
  return gaps;
}

// Renaming changes the subtitle's words only: a cut log keeps its break and
// its mark, also after a save and reopen; typed words that read as a break
// put none into a whole log.
TEST_F(ChartRenameTest, RenamingTheSubtitleChangesItsWordsOnly) {
  struct Case {
    const char* name;
    bool cut;
    QString typed;
  };
  // A cut log renamed, and a whole log given words that read like a break's facts, alone or
  // followed by the incomplete mark; each case writes its own file under the test home.
  const Case cases[] = {
      {"a cut log renamed", true, QStringLiteral("Creek after the storm")},
      {"a whole log given the words of a break", false,
       QStringLiteral("From: Jan 05 2010 8:30 To Jan 06 2010 8:30, gap after Jan 05 2010 9:10")},
      {"a whole log given the last round's words of a cut log", false,
       QStringLiteral("From: Jan 05 2010 8:30 To Jan 06 2010 8:30, gap after Jan 05 2010 9:10 (incomplete: 1.2 of 3.4 "
                      "KB retrieved)")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QDir(home.path()).filePath(QStringLiteral("renamed%1.Dat").arg(++n));
    DLdata* w = OpenInParts(c.cut, path);
    const std::vector<PartEnd> ends = LogOf(w).PartEnds;
    const QString mark = LogOf(w).IncompleteMark;
    // PartsText gives the facts the chart shows after the subtitle's words; it is empty for a
    // whole log and not empty for a cut one.
    const QString facts = PartsText(LogOf(w));
    EXPECT_EQ(facts.isEmpty(), !c.cut);
    EXPECT_EQ(w->dlgraph()->subTitle(), LogOf(w).LogSubtitle + facts);
    {
      test::ScriptedPrompts prompts;
      // The prompt names the log by its title, Creek.
      prompts.input(c.typed, QStringLiteral("Please enter a new subtitle for the Creek"));
      ClickAt(w, 0.5, 0.05);
      // The box offers the words alone.
      EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("New Subtitle"));
    }
    EXPECT_EQ(LogOf(w).LogSubtitle, c.typed);
    EXPECT_EQ(w->dlgraph()->subTitle(), c.typed + facts);
    // Renaming touches neither the part ends nor the incomplete mark. The view across the stretch
    // keeps one gap point for a cut log and none for a whole one.
    EXPECT_EQ(LogOf(w).PartEnds, ends);
    EXPECT_EQ(LogOf(w).IncompleteMark, mark);
    EXPECT_EQ(GapsZoomedAcross(w), c.cut ? 1 : 0);

    // After a silent save the file is loaded again as from the command line, and the reopened log
    // is asserted to take the next slot. Its chart is built at once, and its words, part ends,
    // mark, subtitle and gap are compared with those before the save.
    ASSERT_EQ(SaveLog(w->Myidx, saveop::Silent), VbTrue);
    const std::int16_t before = DataLogCount();
    LoadLog(loadmode::CommandLine, 0, path);
    ASSERT_EQ(DataLogCount(), before + 1);
    DLdata* reopened = qobject_cast<DLdata*>(DataLogs()[before + 1].Window.data());
    ASSERT_NE(reopened, nullptr);
    reopened->tmr_BuildGraph_Timer();
    const DataLog& read = LogOf(reopened);
    EXPECT_EQ(read.LogSubtitle, c.typed);
    EXPECT_EQ(read.PartEnds.size(), ends.size());
    EXPECT_EQ(read.IncompleteMark, mark);
    EXPECT_EQ(reopened->dlgraph()->subTitle(), c.typed + facts);
    EXPECT_EQ(GapsZoomedAcross(reopened), c.cut ? 1 : 0);
  }
}

// The customize dialog's subtitle comes back as words: the facts shown after
// them stay the log's, whatever was done to their text.
TEST_F(ChartRenameTest, CustomizedSubtitleOfACutLogComesBackAsWords) {
  // A subtitle set through the customize path is split: whatever is the log's facts text is
  // dropped and the rest becomes LogSubtitle. The chart then shows the words followed by the log's
  // own facts again.
  DLdata* w = OpenInParts(true, QDir(home.path()).filePath(QStringLiteral("cut.Dat")));
  ChartControl* g = w->dlgraph();
  const QString facts = PartsText(LogOf(w));
  g->setSubTitle(QStringLiteral("Spring survey") + facts);
  w->Set_Customs();
  EXPECT_EQ(LogOf(w).LogSubtitle, QStringLiteral("Spring survey"));
  EXPECT_EQ(g->subTitle(), QStringLiteral("Spring survey") + facts);
  g->setSubTitle(QStringLiteral("Autumn"));  // the facts' text deleted
  w->Set_Customs();
  EXPECT_EQ(LogOf(w).LogSubtitle, QStringLiteral("Autumn"));
  EXPECT_EQ(g->subTitle(), QStringLiteral("Autumn") + facts);
  EXPECT_EQ(LogOf(w).PartEnds.size(), 1u);
  // Words typed after the facts, or a piece of them deleted: the rest of
  // the facts' text never joins the words.
  const QString mark = LogOf(w).IncompleteMark;
  ASSERT_FALSE(mark.isEmpty());
  // gaps is the facts less the mark at their end; the chop relies on the facts ending with the
  // mark.
  const QString gaps = facts.chopped(mark.size());
  // Three edits: words typed after the whole facts join the words before them; the facts less the
  // mark, or the mark alone, after new words are dropped.
  for (const auto& [edited, words] : {std::pair{QStringLiteral("Autumn") + facts + QStringLiteral(", pool"),
                                                QStringLiteral("Autumn, pool")},
                                      std::pair{QStringLiteral("Winter") + gaps, QStringLiteral("Winter")},
                                      std::pair{QStringLiteral("Thaw") + mark, QStringLiteral("Thaw")}}) {
    g->setSubTitle(edited);
    w->Set_Customs();
    EXPECT_EQ(LogOf(w).LogSubtitle, words) << edited.toStdString();
    EXPECT_EQ(g->subTitle(), words + facts);
  }
  // An empty subtitle leaves the words as they were, Thaw, with the facts after them.
  g->setSubTitle(QString());
  w->Set_Customs();
  EXPECT_EQ(g->subTitle(), QStringLiteral("Thaw") + facts);
}

TEST_F(ChartRenameTest, DoubleClickOnAPointAndTheCentreButtonUseTheTableWindow) {
  DLdata* w = Open(1);
  FakeTable* table = nullptr;
  int opened = 0;
  // The table-window factory is replaced for this test. It checks that it is asked for the chart's
  // own slot, counts how often it opens, and returns a FakeTable made a child of the main form.
  frm_main::NewTableWindow = [&](std::int16_t slot) -> QWidget* {
    EXPECT_EQ(slot, w->Myidx);
    ++opened;
    table = new FakeTable;
    MainForm()->AddChild(table);
    return table;
  };
  // Without a table window the centre button beeps and goes grey.
  const int beeps = BeepCount();
  w->srb_centreMe_Click();
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_FALSE(w->srb_centreMe()->isEnabled());

  emit w->dlgraph()->DataHotSpot(0, 0, 1);  // a single click only redraws
  EXPECT_EQ(opened, 0);
  // A hot spot whose first argument is 1 opens the table once, sets TableUp and enables the centre
  // button again.
  emit w->dlgraph()->DataHotSpot(1, 0, 1);
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(w->TableUp);
  EXPECT_TRUE(w->srb_centreMe()->isEnabled());
  // The count after opening is the base, so only the re-centre of the next hot spot is measured.
  const int centredOnOpen = table->centred;
  emit w->dlgraph()->DataHotSpot(1, 0, 2);  // with the table open it re-centres
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(table->centred, centredOnOpen + 1);
  // With the table up, the centre button reaches the table's grd_table_DblClick once.
  w->srb_centreMe_Click();
  EXPECT_EQ(table->rowActions, 1);
}

}  // namespace
}  // namespace zurozi

#include "dldata_rename_test.moc"
