// Renaming on the chart, the customize write-back and the table link.
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../graph_fixtures.h"
#include "core/datfile.h"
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
  int centred = 0, rowActions = 0;
  Q_INVOKABLE void scd_Centre_MouseUp(int, int, int, int) { ++centred; }
  Q_INVOKABLE void grd_table_DblClick() { ++rowActions; }
};

class ChartRenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    return w;
  }
  DataLog& LogOf(const DLdata* w) { return DataLogs()[w->Myidx]; }
  // The mouse at shares x, y of the chart, then a left-button release.
  void ClickAt(DLdata* w, double x, double y, int button = 1) {
    ChartControl* g = w->dlgraph();
    const int px = int(x * g->width()), py = int(y * g->height());
    w->dlgraph_MouseMove(0, 0, px, py);
    w->dlgraph_MouseUp(button, 0, px, py);
  }

  test::TestHome home;
  std::function<QWidget*(std::int16_t)> savedTable_;
};

TEST_F(ChartRenameTest, PointerOverHotRegionsAndUnchangedTextsChangeNothing) {
  DLdata* w = Open(1);
  ChartControl* g = w->dlgraph();
  w->dlgraph_MouseMove(0, 0, g->width() / 2, int(0.015 * g->height()));
  EXPECT_EQ(w->HotRegion(), hot::Title);
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  w->dlgraph_MouseMove(0, 0, g->width() / 2, g->height() / 2);
  EXPECT_EQ(w->HotRegion(), hot::None);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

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

TEST_F(ChartRenameTest, RenamesGoToTheLogAndTheChartAndMarkItModified) {
  struct Case {
    int panes;
    double x, y;
    const char* prompt;
    const char* boxTitle;
  };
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
      test::ScriptedPrompts prompts;
      prompts.input(QStringLiteral("Renamed"), QLatin1String(c.prompt));
      ClickAt(w, c.x, c.y);
      EXPECT_EQ(prompts.shown().at(0).title, QLatin1String(c.boxTitle));
    }
    DataLog& log = LogOf(w);
    EXPECT_EQ(log.Modified, VbTrue) << c.prompt;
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
      case hot::Axis1 + 1:
        EXPECT_EQ(log.Panes[2].Channels[1].Title, QStringLiteral("Renamed"));
        g->setWorkingAxis(1);
        EXPECT_EQ(g->yAxisLabel(), QStringLiteral("Renamed"));
        EXPECT_EQ(log.Panes[1].Channels[1].Title, QStringLiteral("Level 1 (ft)"));
        break;
      default: ADD_FAILURE() << "region " << w->HotRegion();
    }
    w->SilentClose = true;
    Forms::Unload(w);
  }
}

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

TEST_F(ChartRenameTest, DoubleClickOnAPointAndTheCentreButtonUseTheTableWindow) {
  DLdata* w = Open(1);
  FakeTable* table = nullptr;
  int opened = 0;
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
  emit w->dlgraph()->DataHotSpot(1, 0, 1);
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(w->TableUp);
  EXPECT_TRUE(w->srb_centreMe()->isEnabled());
  const int centredOnOpen = table->centred;
  emit w->dlgraph()->DataHotSpot(1, 0, 2);  // with the table open it re-centres
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(table->centred, centredOnOpen + 1);
  w->srb_centreMe_Click();
  EXPECT_EQ(table->rowActions, 1);
}

}  // namespace
}  // namespace zurozi

#include "dldata_rename_test.moc"
