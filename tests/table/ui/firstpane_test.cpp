// A log of several panes whose first pane holds no readings while another
// pane does. The first pane dates the rows (every row of several panes holds
// its value, and an export dates the row by it) and bounds every copy and
// transfer: those outputs say so in a box and write nothing, instead of
// their headings alone. An output whose rows do not rely on it (a triple in
// another pane, exported or printed) writes its rows.
#include <QClipboard>
#include <QKeyEvent>
#include <QFileInfo>

#include "platform/ribbonbutton.h"
#include "support/file_bytes.h"
#include "support/scripted_prompts.h"
#include "table/rowmodel.h"
#include "table/ui/exportcommand.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

class FirstPaneTest : public WorkbookWindowTest {
 protected:
  void TearDown() override {
    AskExportDelimiter = saved_;
    WorkbookWindowTest::TearDown();
  }
  // A log whose first pane holds no readings and whose second pane holds
  // five, in one series or a triple, its chart's cursor on the first pane's
  // empty series or on the second pane, and the table of that chart (the
  // chart in *chartShown when asked for).
  dltable* OpenLogAndTable(bool triple, bool cursorOnPane2, DLdata** chartShown = nullptr) {
    const std::vector<Sample> r = Every(5, 30, 60.0f, 30.0f, 30);
    DLdata* chart = OpenChart([&](DataLog& log) {
      PaneSpec second{"Velocity (ft/s)", 5, 0, {r}};
      if (triple) second = PaneSpec{"Flow (USG/min)", 4, kUsgPerMinute, {r, r, r}, {"Minimum", "Average", "Maximum"}};
      FillLog(log, "AV", {PaneSpec{"Level (ft)", 1, 0, {{}}}, second});
    });
    const DataLog& log = DataLogs()[chart->Myidx];
    EXPECT_TRUE(FirstPaneHoldsNoReadings(log));
    if (cursorOnPane2) chart->dlgraph()->setCursorSubset(log.Panes[2].Channels[1].Series[1].SeriesId);
    if (chartShown) *chartShown = chart;
    return OpenTable(chart);
  }

  std::function<std::int16_t()> saved_ = AskExportDelimiter;
};

TEST_F(FirstPaneTest, EveryOutputThatReliesOnAnEmptyFirstPaneSaysSo) {
  struct Case {
    const char* what;
    bool triple;         // pane 2 holds a triple, else one series
    bool cursorOnPane2;  // else on the first pane's empty series
    bool rowsWritten;    // export and print write rows (copy and transfer never)
  } cases[] = {
      {"cursor on the empty first pane", false, false, false},
      {"cursor on the second pane", false, true, false},
      {"a triple in the second pane", true, true, true},
  };
  AskExportDelimiter = [] { return std::int16_t(44); };
  const QString said = "The first pane of this log, which dates the rows, holds no readings: there are no rows to ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DLdata* chart = nullptr;
    dltable* t = OpenLogAndTable(c.triple, c.cursorOnPane2, &chart);
    ASSERT_NE(t, nullptr);
    const QString path = home.file(QStringLiteral("first-pane-%1.txt").arg(int(&c - cases)));
    const QString pdf = home.file(QStringLiteral("first-pane-%1.pdf").arg(int(&c - cases)));
    QApplication::clipboard()->setText(QStringLiteral("held before"));
    opened.clear();
    {
      ScriptedPrompts script;
      if (c.rowsWritten) script.save(path).printToPdf(pdf);
      else script.answer(mb::Ok, said + "export.").answer(mb::Ok, said + "print.");
      script.answer(mb::Ok, said + "copy.").answer(mb::Ok, said + "transfer.");
      Activate(chart);
      mnu_fExportFull_Click();
      Activate(t);
      main_->mnu_fprint_Click();
      t->ssr_copyClip_Click();
      t->ssr_ExcelDump()->setValue(true);
      for (const auto& shown : script.shown())
        if (shown.text.startsWith(said)) EXPECT_EQ(shown.title, "No Readings in the First Pane");
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "held before");
    EXPECT_TRUE(opened.isEmpty()) << "no workbook";
    EXPECT_FALSE(t->TableBusy());
    EXPECT_FALSE(t->ssr_ExcelDump()->Value());
    EXPECT_EQ(QFileInfo::exists(pdf), c.rowsWritten);
    if (c.rowsWritten)
      EXPECT_EQ(ReadAll(path).count("\r\n"), 3 + 5) << "title, subtitle, headings and the five readings";
    else
      EXPECT_FALSE(QFileInfo::exists(path)) << "no file asked for";
  }
}

// Ctrl+C in the grid and the main window's "Copy Data" copy the grid's
// selected cells: where the rows rely on the empty first pane there are none,
// and they say so as the table's copy button does; a triple in another pane
// shows its rows, and its selected cells are copied.
TEST_F(FirstPaneTest, CtrlCAndCopyDataSayItAsTheCopyButtonDoes) {
  struct Case {
    const char* what;
    bool triple;         // pane 2 holds a triple, else one series
    bool cursorOnPane2;  // else on the first pane's empty series
  } cases[] = {
      {"cursor on the empty first pane", false, false},
      {"cursor on the second pane", false, true},
      {"a triple in the second pane", true, true},
  };
  const QString said = "The first pane of this log, which dates the rows, holds no readings: there are no rows to copy.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dltable* t = OpenLogAndTable(c.triple, c.cursorOnPane2);
    ASSERT_NE(t, nullptr);
    if (c.triple) t->grd_table()->Select(1, 0, 1, 1);
    const std::function<void()> ways[] = {
        [&] {
          QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
          QApplication::sendEvent(t->grd_table(), &copy);
        },
        [&] {
          Activate(t);
          main_->mnu_edata_Click();
        },
    };
    for (const auto& copy : ways) {
      QApplication::clipboard()->setText(QStringLiteral("held before"));
      ScriptedPrompts script;
      if (!c.triple) script.answer(mb::Ok, said);
      copy();
      if (c.triple) {
        EXPECT_TRUE(script.shown().empty());
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Date and Time\t")))
            << QApplication::clipboard()->text().toStdString();
        continue;
      }
      ASSERT_EQ(script.shown().size(), 1u);
      EXPECT_EQ(script.shown()[0].title, "No Readings in the First Pane");
      EXPECT_EQ(script.shown()[0].buttons, mb::OkOnly + mb::Exclamation);
      EXPECT_EQ(QApplication::clipboard()->text(), "held before");
    }
    EXPECT_FALSE(t->TableBusy());
  }
}

}  // namespace
}  // namespace zurozi
