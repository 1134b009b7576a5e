#pragma once
// A main window with the table window installed and chart windows built from
// logs in memory.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include "../table_fixtures.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/spreadsheetlink.h"
#include "support/test_home.h"
#include "table/ui/dltable.h"
#include "table/ui/tableinstall.h"

namespace zurozi::test {

class TableWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frm_main::EndProgram = [] {};
    DataLogs().ResetForTests();
    main_ = Main(QString());
    CurrentSettings().HighContrastGraphs = false;
    CurrentSettings().GraphSmoothing = false;
  }
  void TearDown() override {
    if (MainForm()) {
      for (QWidget* w : Forms::All())
        if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
      for (QWidget* w : Forms::All())
        if (w != MainForm()) delete Forms::Host(w);
      delete MainForm();
    }
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    frm_main::NewTableWindow = nullptr;
    frm_main::PrintTableData = nullptr;
    DataLogs().ResetForTests();
  }

  // A built chart window of a log filled by `fill`.
  template <class Fill>
  DLdata* OpenChart(Fill fill) {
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
  DLdata* OpenSingle(const std::vector<Sample>& samples) {
    return OpenChart([&](DataLog& log) { SingleLog(log, samples); });
  }

  // Puts the chart cursor on the chart point at the date of series point `point`.
  static void CursorTo(DLdata* chart, int subset, double date) {
    ChartControl* g = chart->dlgraph();
    int k = 0;
    while (k + 1 < g->subsetPoints(subset) && g->xDataII(subset, k) < date) ++k;
    g->setCursorSubset(subset);
    g->setCursorPoint(k);
  }

  // The "Data Table" command on the chart window.
  dltable* OpenTable(DLdata* chart) {
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
    main_->mnu_vtable_Click();
    return qobject_cast<dltable*>(chart->TableOBJ.data());
  }

  void Activate(QWidget* w) {
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(w)));
  }

  TestHome home;
  frm_main* main_ = nullptr;
};

// The table window with the spreadsheet transfer's workbook kept in the
// test's home folder and never opened: `opened` names the workbook the
// transfer would have opened.
class WorkbookWindowTest : public TableWindowTest {
 protected:
  void SetUp() override {
    TableWindowTest::SetUp();
    SpreadsheetLink::WorkbookFolder = [this] { return home.path(); };
    SpreadsheetLink::OpenDocument = [this](const QString& path) {
      opened = path;
      return true;
    };
  }
  void TearDown() override {
    SpreadsheetLink::WorkbookFolder = savedFolder_;
    SpreadsheetLink::OpenDocument = nullptr;
    TableWindowTest::TearDown();
  }
  QString opened;
  const std::function<QString()> savedFolder_ = SpreadsheetLink::WorkbookFolder;  // the log folder
};

}  // namespace zurozi::test
