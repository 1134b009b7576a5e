/*
 * Tests the main window's menu and toolbar commands against a test main window that the support
 * helpers start and close. openChart puts a chart window into a new log slot and makes it the
 * active MDI child, the state that log commands look for. The frm_main hooks NewTableWindow,
 * PrintTableData and RadioLoggingWindow stand in for the table window, the table report and the
 * radio logging window, and TearDown clears them. The commands are checked through beep counts,
 * menu and toolbar state, chart timers and prompts answered by test::ScriptedPrompts.
 */
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/main_window.h"

#include "core/datalog.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

// A table window as the main window sees it: a log slot and IsGraph false.
QWidget* fakeTable(int slot) {
  auto* w = new QWidget;
  // The main window reads a table's log slot and kind from the dynamic properties Myidx and
  // IsGraph, so a plain widget carrying them passes as a table.
  w->setProperty("Myidx", slot);
  w->setProperty("IsGraph", false);
  return w;
}

class MainCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = test::StartTestMainWindow();
  }
  void TearDown() override {
    test::CloseTestMainWindow();
    frm_main::NewTableWindow = nullptr;
    frm_main::PrintTableData = nullptr;
    frm_main::RadioLoggingWindow = nullptr;
  }
  // A log in a new slot with its chart window as the active child.
  DLdata* openChart() {
    // The slot is taken, given its window and marked in use before the chart is shown and
    // activated, so the active child already leads to a log in use.
    const SlotTaken taken = DataLogs().TakeSlot();
    DataLog& log = DataLogs()[taken.Slot];
    DLdata* chart = NewChartWindow(taken.Slot);
    log.Window = chart;
    DataLogs().MarkInUse(taken.Slot);
    Forms::Host(chart)->show();
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
    return chart;
  }
  void activate(QWidget* w) {
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(w)));
  }

  test::TestHome home;
  frm_main* main = nullptr;
};

TEST_F(MainCommandsTest, EveryLogCommandBeepsOnceWithoutALog) {
  const char* items[] = {"mnu_fExportGraph", "mnu_fprint", "mnu_vzmaxin", "mnu_Vcustom", "mnu_vtable",
                         "mnu_eimage", "mnu_edata", "mnu_vmaximize", "mnu_vunits"};
  // No child at all, then a child that carries no log.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) main->AddChild(new QWidget)->show();
    for (const char* name : items) {
      const int before = BeepCount();
      // The QAction is triggered through the meta-object, and a disabled or hidden item is skipped
      // after the trigger because it is not counted.
      QMetaObject::invokeMethod(main->menuItem(name), "trigger");
      if (!main->menuItem(name)->isEnabled() || !main->menuItem(name)->isVisible()) {
        // Hidden items run only where another command calls them.
        continue;
      }
      EXPECT_EQ(BeepCount(), before + 1) << name << " round " << round;
    }
  }
}

TEST_F(MainCommandsTest, DataTableOpensOnceAndCopyDataFollowsTheActiveWindow) {
  DLdata* chart = openChart();
  QWidget* table = nullptr;
  // The hook returns a fake table that is added as a child, so mnu_vtable_Click links it to the
  // chart through TableUp and TableOBJ.
  frm_main::NewTableWindow = [&](std::int16_t slot) {
    table = fakeTable(slot);
    main->AddChild(table);
    return table;
  };
  main->mnu_Edit_Click();
  EXPECT_FALSE(main->menuItem("mnu_edata")->isEnabled()) << "a chart window has no data to copy";

  main->mnu_vtable_Click();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(chart->TableUp);
  EXPECT_EQ(chart->TableOBJ, table);

  activate(table);
  main->mnu_Edit_Click();
  EXPECT_TRUE(main->menuItem("mnu_edata")->isEnabled());
  int before = BeepCount();
  // A second table request for a chart that already has one only beeps.
  main->mnu_vtable_Click();
  EXPECT_EQ(BeepCount(), before + 1) << "the chart already has its table";

  int printed = 0;
  frm_main::PrintTableData = [&] { ++printed; };
  main->mnu_fprint_Click();
  EXPECT_EQ(printed, 1) << "Print from a table window prints the table report";
}

TEST_F(MainCommandsTest, InstrumentLogDisablesTheDownloadCommands) {
  test::ScriptedPrompts script;
  // The download menu items and toolbar buttons must all be disabled while the open button stays
  // enabled; the first enabled one found is reported.
  auto locked = [this] {
    for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor", "mnu_FOintlog"})
      if (main->menuItem(name)->isEnabled()) {
        ADD_FAILURE() << name;
        return false;
      }
    // (The dial button is left out: activating the main window sets it from
    // the connection type again.)
    for (const char* name : {"srb_dl", "srb_RT", "srb_FilLog"})
      if (main->toolbarButton(name)->isEnabled()) {
        ADD_FAILURE() << name;
        return false;
      }
    return main->toolbarButton("srb_open")->isEnabled();
  };
  bool lockedWhileAsking = false;
  // whileShown runs the check while the download window's file dialog is up, and Cancel then
  // closes it.
  script.cancelDialog(test::PromptAnswer::Open).whileShown([&] { lockedWhileAsking = locked(); });
  // (The window may ask for its file before the command returns.)
  main->menuItem("mnu_FOintlog")->trigger();
  // Waits up to 30 seconds, first for the scripted answer to be used and then for the download
  // commands to come back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return script.pending() == 0; }, 30000));
  EXPECT_TRUE(lockedWhileAsking) << "the download commands are off while the download window is open";
  EXPECT_TRUE(QTest::qWaitFor([&] { return main->menuItem("mnu_dlog")->isEnabled(); }, 30000))
      << "closing the download window enables them again";
}

TEST_F(MainCommandsTest, ViewOptionsFollowTheCheckMarksAndRebuildCharts) {
  DLdata* chart = openChart();
  const bool smoothing = CurrentSettings().GraphSmoothing;
  main->menuItem("mnu_vSmoothing")->trigger();
  EXPECT_EQ(CurrentSettings().GraphSmoothing, !smoothing);
  EXPECT_TRUE(chart->tmr_BuildGraph()->isActive()) << "an unzoomed chart is rebuilt";
  // The timer is stopped so that the high-contrast toggle is shown to start it again on its own.
  chart->tmr_BuildGraph()->stop();

  const bool contrast = CurrentSettings().HighContrastGraphs;
  main->menuItem("mnu_vHiCont")->trigger();
  EXPECT_EQ(CurrentSettings().HighContrastGraphs, !contrast);
  EXPECT_EQ(main->menuItem("mnu_vHiCont")->isChecked(), !contrast);
  EXPECT_TRUE(chart->tmr_BuildGraph()->isActive());
}

TEST_F(MainCommandsTest, RadioLoggingTogglesCaptionAndButton) {
  std::vector<bool> calls;
  frm_main::RadioLoggingWindow = [&](bool on) { calls.push_back(on); };
  // Each call flips SMSLoggingON, the caption between ON and OFF and the button state, and passes
  // the new state to the hook, giving true and then false.
  main->mnu_DsmsLog_Click();
  EXPECT_TRUE(main->SMSLoggingON);
  EXPECT_EQ(main->menuItem("mnu_DsmsLog")->text(), "Radio Logging OFF");
  EXPECT_TRUE(main->toolbarButton("srb_SMSLog")->Value());
  main->mnu_DsmsLog_Click();
  EXPECT_EQ(main->menuItem("mnu_DsmsLog")->text(), "Radio Logging ON");
  EXPECT_FALSE(main->toolbarButton("srb_SMSLog")->Value());
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(MainCommandsTest, ToolbarButtonsPopUpAndShowTheirTips) {
  RibbonButton* dial = main->toolbarButton("srb_dial");
  ASSERT_TRUE(dial->isEnabled());
  // The modem's port cannot be opened: the dial button pops up again.
  const QByteArray savedPorts = qgetenv(PortMap::OverrideVariable);
  // The override maps port 7 to a device that does not exist, so dialling fails and Ok answers the
  // error prompt; the old value is restored afterwards.
  qputenv(PortMap::OverrideVariable, "7=/dev/no-such-device");
  main->comm()->cfg().Port = 7;
  test::ScriptedPrompts script;
  script.answer(mb::Ok);
  QTest::mouseClick(dial, Qt::LeftButton);
  qputenv(PortMap::OverrideVariable, savedPorts);
  EXPECT_FALSE(dial->Value());
  QTest::mouseMove(dial, QPoint(3, 3));
  QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // A mouse move sets a button's tip; the print tip stays as it was without a log and changes once
  // a chart is open.
  QApplication::sendEvent(dial, &move);
  EXPECT_EQ(dial->toolTip(), "Call an Instrument");

  RibbonButton* print = main->toolbarButton("srb_print");
  QApplication::sendEvent(print, &move);
  EXPECT_EQ(print->toolTip(), "Print Session Graph") << "no log: the tip stays";
  openChart();
  QApplication::sendEvent(print, &move);
  EXPECT_EQ(print->toolTip(), "Print Graph");

  // A right click on the open button acts like a left click.
  script.cancelDialog(test::PromptAnswer::Open);
  RibbonButton* open = main->toolbarButton("srb_open");
  int opened = 0;
  QObject::connect(main->menuItem("mnu_FODatafile"), &QAction::triggered, [&] { ++opened; });
  // A right click triggers the open item once and leaves the button up, and a release with no
  // press before it triggers nothing.
  QTest::mouseClick(open, Qt::RightButton);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(open->Value());
  // A release whose press went to another window (a dialog answered by a
  // double-click over the toolbar, closed since) is no command.
  QTest::mouseRelease(open, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(open->Value());
}

}  // namespace
}  // namespace zurozi
