// Commands given while a print, a spreadsheet transfer or a unit conversion
// of a log lets the message loop run: Exit, closing the log's chart or table
// window, and a command that would change the log being read (or read the
// log being changed). Each waits, is refused with a word, or stops as asked
// and then lets the close go on; nothing reads a log that changed under it or
// a window that went (the suite also runs under AddressSanitizer), and every
// file written is whole.
#include <QClipboard>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/units.h"
#include "core/ui/frm_printstatus.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_units.h"
#include "tools/ui/toolsinstall.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/runningwork.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"
#include "support/workbook_reader.h"
#include "table/tablecells.h"
#include "table/ui/exportcommand.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

constexpr int kWait = 60000;  // ms: what the program does is awaited, never timed

QString D(int minute) { return DateCellText(kDay0 + minute * kMinute); }

struct PdfText {
  bool readable = false;
  QString text;
};

// The report as an independent reader sees it: a PDF without its trailer
// does not open.
PdfText readPdf(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  p.waitForFinished(kWait);
  return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAllStandardOutput())};
}

bool printing() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<frm_printstatus*>(w); s && s->Printing) return true;
  return false;
}

class CommandsWhileBusyTest : public WorkbookWindowTest {
 protected:
  void SetUp() override {
    WorkbookWindowTest::SetUp();
    frm_main::EndProgram = [this] { ++ended; };
  }

  // A level log in feet, every value 1.25, with its table open and active.
  dltable* OpenLevelTable(int points) {
    chart = OpenSingle(Minutes(std::vector<float>(std::size_t(points), 1.25f)));
    chart->SilentClose = true;
    dltable* t = OpenTable(chart);
    Activate(t);
    return t;
  }
  std::int16_t slot() const { return chart ? chart->Myidx : 0; }
  const LogSeries& shown() const { return DataLogs()[slot()].Panes[1].Channels[1].Series[1]; }

  void ChangeUnitsToMetres() {
    Activate(chart);
    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<frm_units*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      d->option(frm_units::Linear, 2)->click();
      d->cmd_ok()->click();
    });
    main_->mnu_vunits_Click();
  }

  // The conversion lets the message loop run (its units dialog closed).
  bool converting() const { return LogInUse(slot()) && !QApplication::activeModalWidget(); }

  int ended = 0;
  QPointer<DLdata> chart;
};

// Exit or a close of the chart while the table prints: after Yes the print
// stops as Cancel does (its pages so far and the closing row come out, the
// document ends) and the close then goes on by itself; after No the print
// runs to its end and everything stays open.
TEST_F(CommandsWhileBusyTest, PrintAskedToStopByExitOrACloseOfItsChart) {
  const struct {
    const char* name;
    bool exit;  // else the chart window is closed
    int answer;
  } cases[] = {{"Exit, No", true, mb::No},
               {"close of the chart, No", false, mb::No},
               {"close of the chart, Yes", false, mb::Yes},
               {"Exit, Yes", true, mb::Yes}};  // last: the program ends
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ended = 0;
    const int points = 3000;
    dltable* t = OpenLevelTable(points);
    const QPointer<dltable> table(t);
    const QString pdf = home.file(QStringLiteral("report-%1.pdf").arg(c.name).replace(' ', '_'));
    {
      ScriptedPrompts script;
      script.printToPdf(pdf);
      script.answer(c.answer, c.exit ? QStringLiteral("The log is being printed.\n\nDo you wish to stop it and exit?")
                                     : QStringLiteral("Do you wish to stop it and close the window?"));
      DuringWait during(printing, [&] {
        if (c.exit)
          main_->mnu_fexit_Click();
        else
          Forms::Unload(chart);
        EXPECT_TRUE(chart);  // the close waits for the print
      });
      main_->mnu_fprint_Click();
      EXPECT_TRUE(during.done());
    }
    const PdfText report = readPdf(pdf);
    ASSERT_TRUE(report.readable) << "the document was not ended";
    EXPECT_TRUE(report.text.contains(QStringLiteral("Level (ft)")));
    const QString lastRow = D(points - 1);
    if (c.answer == mb::Yes) {
      EXPECT_FALSE(report.text.contains(lastRow)) << "the print did not stop";
      EXPECT_GE(report.text.count(QStringLiteral("Date and Time")), 2) << "no closing row";
      if (c.exit) {
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, kWait);
      } else {
        QTRY_VERIFY_WITH_TIMEOUT(!chart && !table, kWait);
        EXPECT_EQ(ended, 0);
      }
    } else {
      EXPECT_TRUE(report.text.contains(lastRow));
      QTest::qWait(50);
      EXPECT_EQ(ended, 0);
      EXPECT_TRUE(chart && table);
    }
    if (ended) return;  // the program has ended: no further case
    if (chart) Forms::Unload(chart);
  }
}

// Exit, or a close of the chart or of the table, while the transfer writes
// its workbook: Yes stops it, the workbook is saved whole with the rows
// written so far, and the close then goes on.
TEST_F(CommandsWhileBusyTest, TransferAskedToStopByExitOrAClose) {
  const struct {
    const char* name;
    int closing;  // 0 Exit, 1 the chart, 2 the table
  } cases[] = {{"close of the table", 2}, {"close of the chart", 1}, {"Exit", 0}};  // Exit last
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    const int points = 1500;
    dltable* t = OpenLevelTable(points);
    const QPointer<dltable> table(t);
    {
      ScriptedPrompts script;
      script.answer(mb::Yes, QStringLiteral("The log is being transferred to Excel."));
      DuringWait during([&] { return table && table->TransferRow() > 100; },
                        [&] {
                          if (c.closing == 0) main_->mnu_fexit_Click();
                          if (c.closing == 1) Forms::Unload(chart);
                          if (c.closing == 2) Forms::Unload(table);
                          EXPECT_TRUE(chart && table);
                        });
      t->ssr_ExcelDump()->setValue(true);
      EXPECT_TRUE(during.done());
    }
    ASSERT_FALSE(opened.isEmpty());
    const QJsonObject cells = ReadWorkbook(opened);
    EXPECT_EQ(cells["B4"].toString(), QStringLiteral("Level (ft)"));
    EXPECT_EQ(cells["B6"].toDouble(), 1.25);
    EXPECT_FALSE(cells.contains(QStringLiteral("A%1").arg(5 + points - 1))) << "the transfer did not stop";
    if (c.closing == 0) {
      QTRY_COMPARE_WITH_TIMEOUT(ended, 1, kWait);
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!table, kWait);
    EXPECT_EQ(bool(chart), c.closing == 2);
    if (chart) Forms::Unload(chart);
  }
}

// A unit conversion cannot stop half way: Exit or a close of the chart waits
// for it without a question, every value is converted, and the close then
// goes on.
TEST_F(CommandsWhileBusyTest, ConversionIsWaitedForByExitAndACloseOfItsChart) {
  for (const bool exit : {false, true}) {
    SCOPED_TRACE(exit ? "Exit" : "close of the chart");
    const int points = 5000;
    OpenLevelTable(points);
    {
      ScriptedPrompts script;  // no box at all
      DuringWait during([this] { return converting(); },
                        [&] {
                          if (exit)
                            main_->mnu_fexit_Click();
                          else
                            Forms::Unload(chart);
                          EXPECT_TRUE(chart);
                        });
      const std::int16_t s = slot();
      ChangeUnitsToMetres();
      EXPECT_TRUE(during.done());
      const LogSeries& series = DataLogs()[s].Panes[1].Channels[1].Series[1];
      const float metres = float(1.25 * UnitFactor(1, 2) / UnitFactor(1, 0));
      for (std::int32_t k = 1; k <= series.PointCount(); ++k)
        ASSERT_FLOAT_EQ(series.PointList[k].Value, metres) << "point " << k;
      EXPECT_EQ(DataLogs()[s].Panes[1].Channels[1].Title, QStringLiteral("Level (") + UnitLabel(1, 2) + ')');
    }
    if (exit) {
      QTRY_COMPARE_WITH_TIMEOUT(ended, 1, kWait);
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!chart, kWait);
  }
}

// Change Units while the log prints is refused with a word: every printed
// value stands in the unit its heading names.
TEST_F(CommandsWhileBusyTest, ChangeUnitsWhileTheLogPrintsIsRefused) {
  const int points = 3000;
  OpenLevelTable(points);
  const QString pdf = home.file(QStringLiteral("report.pdf"));
  {
    ScriptedPrompts script;
    script.printToPdf(pdf);
    script.answer(mb::Ok, QStringLiteral("The log is being printed. Please try again when it has finished."));
    DuringWait during(printing, [this] {
      Activate(chart);
      main_->mnu_vunits_Click();  // no units dialog opens
    });
    Activate(chart->TableOBJ);
    main_->mnu_fprint_Click();
    EXPECT_TRUE(during.done());
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].title, QStringLiteral("Log in Use"));
  }
  EXPECT_EQ(DataLogs()[slot()].Panes[1].Channels[1].UnitCode, 0);
  const PdfText report = readPdf(pdf);
  ASSERT_TRUE(report.readable);
  EXPECT_TRUE(report.text.contains(QStringLiteral("Level (ft)")));
  EXPECT_EQ(report.text.count(QStringLiteral("1.250")), points);
  EXPECT_FALSE(report.text.contains(QStringLiteral("0.381")));
}

// While a conversion lets the message loop run, every command that reads the
// log is refused with a word and writes nothing.
TEST_F(CommandsWhileBusyTest, ReadersOfALogBeingConvertedAreRefused) {
  const struct {
    const char* name;
    std::function<void(dltable*)> command;
  } cases[] = {
      {"Print", [this](dltable* t) { Activate(t); main_->mnu_fprint_Click(); }},
      {"Export Data", [this](dltable* t) { Activate(t); mnu_fExportFull_Click(); }},
      {"copy to the clipboard", [](dltable* t) { t->ssr_copyClip()->setValue(true); }},
      {"transfer to Excel", [](dltable* t) { t->ssr_ExcelDump()->setValue(true); }},
      {"Save As", [this](dltable*) { EXPECT_EQ(SaveLog(slot(), saveop::SaveAs), VbFalse); }},
      {"a data tool", [this](dltable*) {
         Activate(chart);
         mnu_TIncTime_Click(1);
       }},
  };
  const auto logsInUse = [] {
    int n = 0;
    for (std::int16_t k = 1; k <= DataLogCount(); ++k) n += DataLogs()[k].InUse != VbFalse;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    QApplication::clipboard()->clear();
    dltable* t = OpenLevelTable(5000);
    const int logsBefore = logsInUse();
    {
      ScriptedPrompts script;
      script.answer(mb::Ok, QStringLiteral("The log is being converted to other units. Please try again"));
      DuringWait during([this] { return converting(); }, [&] { c.command(t); });
      ChangeUnitsToMetres();
      EXPECT_TRUE(during.done());
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(logsInUse(), logsBefore) << "no log derived from a half-converted one";
    EXPECT_FALSE(QFileInfo::exists(DataLogs()[slot()].FilePath)) << "nothing saved half converted";
    EXPECT_FALSE(t->TableBusy());
    EXPECT_FALSE(t->ssr_ExcelDump()->Value());
    Forms::Unload(chart);
  }
}

// The open table follows Change Units at once: its heading and its rows, and
// so a copy made then.
TEST_F(CommandsWhileBusyTest, AnOpenTableFollowsChangeUnitsAtOnce) {
  dltable* t = OpenLevelTable(300);
  const QString before = t->grd_table()->TextMatrix(1, 1);
  EXPECT_EQ(t->grd_table()->TextMatrix(0, 1), QStringLiteral("Level (ft)"));
  EXPECT_EQ(before, QStringLiteral("1.250"));
  {
    ScriptedPrompts script;
    ChangeUnitsToMetres();
  }
  const float metres = float(1.25 * UnitFactor(1, 2) / UnitFactor(1, 0));
  EXPECT_EQ(t->grd_table()->TextMatrix(0, 1), QStringLiteral("Level (") + UnitLabel(1, 2) + ')');
  EXPECT_EQ(t->grd_table()->TextMatrix(1, 1), ValueText(metres));
  EXPECT_EQ(t->TopPoint, 1);
  t->ssr_copyClip()->setValue(true);
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains(QStringLiteral("Level (") + UnitLabel(1, 2) + ')'));
  EXPECT_TRUE(copied.contains(ValueText(metres)));
  EXPECT_FALSE(copied.contains(QStringLiteral("1.250")));
}

}  // namespace
}  // namespace zurozi
