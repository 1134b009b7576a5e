// The table's spreadsheet transfer (read back with openpyxl), the printed
// report (read back with pdftotext) and the Export Data command.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_printstatus.h"
#include "platform/beep.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/spreadsheetlink.h"
#include "support/file_bytes.h"
#include "support/libreoffice.h"
#include "support/scripted_prompts.h"
#include "support/workbook_reader.h"
#include "table/tablecells.h"
#include "table/ui/exportcommand.h"
#include "table/ui/tableprint.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

// Returns the table's date-cell text for the reading `minute` minutes after kDay0, so D(10) is the
// row text of the reading at minute 10; the tests look for dates in files and reports through it
// rather than spelling them out.
QString D(int minute) { return DateCellText(kDay0 + minute * kMinute); }

// The value of `cell` once LibreOffice has opened the workbook and computed
// its formulas (a private profile that recalculates on load), read back by
// openpyxl; null when LibreOffice is not installed.
QJsonValue recalculated(const QString& path, const QString& cell, const QString& workDir) {
  // An empty result means no soffice on the search path, and the caller then skips its check.
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) return QJsonValue();
  const QString out = workDir + QStringLiteral("/recalculated");
  // Writes a converted copy of the workbook into `out`; the text it returns is shown only when the
  // converted file turns out to be missing.
  const QString errors = LibreOfficeConvert(soffice, path, workDir, out, QStringLiteral("xlsx"), true);
  // The converted copy keeps the source file's name inside the "recalculated" folder.
  const QString converted = out + QLatin1Char('/') + QFileInfo(path).fileName();
  EXPECT_TRUE(QFile::exists(converted)) << errors.toStdString();
  QProcess p;
  // data_only=True makes openpyxl return the value stored for the cell rather than its formula, so
  // F10 reads as a number here; the script prints it as a JSON object under the key "v".
  p.start(SystemPython(),
          {QStringLiteral("-c"),
           QStringLiteral("import json, sys, openpyxl\n"
                          "ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]\n"
                          "print(json.dumps({'v': ws[sys.argv[2]].value}))\n"),
           converted, cell});
  // Waits at most 30 seconds; if Python has not finished by then its output is incomplete and the
  // check on "v" below fails, printing the script's error output.
  p.waitForFinished(30000);
  const QJsonObject read = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  EXPECT_TRUE(read.contains(QStringLiteral("v"))) << p.readAllStandardError().toStdString();
  return read.value(QStringLiteral("v"));
}

// "-layout" keeps each table row on one text line and "-" sends the text to standard output; if
// pdftotext cannot run, the text is empty and every contains() check on it fails.
QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The fixture keeps the delimiter hook as it was when the test object was built and puts it back
// in TearDown, so a test that replaces it with a lambda returning a fixed code does not change the
// tests after it.
class OutputsTest : public WorkbookWindowTest {
 protected:
  void TearDown() override {
    // Restored before the base TearDown runs, so the base class tears down with the original hook
    // in place.
    AskExportDelimiter = saved_;
    WorkbookWindowTest::TearDown();
  }
  // Copied in the member initialiser, which runs before any test body can replace the hook;
  // ExportWritesTheDelimiterChosenByKeys reassigns this copy to bring back the real dialog.
  std::function<std::int16_t()> saved_ = AskExportDelimiter;
};

// The values are 0.25, 0.5, …, 2.5, one a minute; with the title in row 1, headings in row 4 and
// data from row 6, point k lands in row k + 5, so the tenth is in row 15 and row 16 is empty.
TEST_F(OutputsTest, SpreadsheetTransferOfASingleSeries) {
  std::vector<float> values;
  for (int k = 1; k <= 10; ++k) values.push_back(float(k) / 4);
  dltable* t = OpenTable(OpenSingle(Minutes(values)));
  ASSERT_NE(t, nullptr);
  // Pressing the button runs the whole transfer before setValue returns: `opened` already holds
  // the workbook path and the button is already back up on the next lines.
  t->ssr_ExcelDump()->setValue(true);
  ASSERT_FALSE(opened.isEmpty());
  EXPECT_FALSE(t->TableBusy());
  EXPECT_FALSE(t->ssr_ExcelDump()->Value());
  EXPECT_EQ(t->ssr_ExcelDump()->toolTip(), QStringLiteral("Start Excel Transfer"));
  const QJsonObject cells = ReadWorkbook(opened);
  EXPECT_EQ(cells["A1"].toString(), QStringLiteral("Site 7"));
  EXPECT_EQ(cells["A4"].toString(), QStringLiteral("Date and Time"));
  EXPECT_EQ(cells["B4"].toString(), QStringLiteral("Level (ft)"));
  EXPECT_EQ(cells["A6"].toString(), QStringLiteral("2009-07-06 00:01:00"));
  EXPECT_EQ(cells["B6"].toDouble(), 0.25);
  EXPECT_EQ(cells["B15"].toDouble(), 2.5);  // point 10, the last one
  EXPECT_FALSE(cells.contains("A16"));
  // Texts stay texts, dates are dates, values are numbers shown "0.000".
  const QJsonObject types = cells["types"].toObject(), formats = cells["formats"].toObject();
  for (const char* text : {"A1", "A4", "B4"}) EXPECT_EQ(types[text].toString(), QStringLiteral("s")) << text;
  for (int row = 6; row <= 15; ++row) {
    const QString a = QStringLiteral("A%1").arg(row), b = QStringLiteral("B%1").arg(row);
    EXPECT_EQ(types[a].toString(), QStringLiteral("date")) << row;
    EXPECT_EQ(types[b].toString(), QStringLiteral("n")) << row;
    EXPECT_EQ(formats[b].toString(), QStringLiteral("0.000")) << row;
    // Row 6 holds point 1, so (6 − 5) / 4 = 0.25; row 15 gives 10 / 4 = 2.5.
    EXPECT_EQ(cells[b].toDouble(), (row - 5) / 4.0) << row;
  }
  const QJsonArray fill = cells["fill"].toArray();
  EXPECT_EQ(fill[0].toString(), QStringLiteral("FF808080"));
  EXPECT_EQ(fill[1].toString(), QStringLiteral("FF808080"));
  EXPECT_NE(fill[2].toString(), QStringLiteral("FF808080"));
  // Exactly two cells read back as bold.
  EXPECT_EQ(cells["bold"].toArray().size(), 2);
}

// A flow of 60, 90, 120 and 150 USG/min read every 30 minutes, with a logged
// interval of 1800 s: the interval totals are 60/60 x 1800 = 1800 (starred),
// 90/60 x 1800 = 2700, 120/60 x 1800 = 3600 and 150/60 x 1800 = 4500 USG,
// and the closing SUM computes 12600 USG.
TEST_F(OutputsTest, SpreadsheetTransferOfAFlowTripleEndsWithItsTotalFormula) {
  // Four samples 30 minutes apart, rising by 30 from 60, so column B holds 60, 90, 120 and 150 in
  // rows 6 to 9.
  std::vector<Sample> v = Every(4, 30, 60.0f, 30.0f, 30);
  DLdata* chart = OpenChart([&](DataLog& log) {
    TripleLog(log, 4, kUsgPerMinute, v, v, v);
    // The logged interval of 1800 seconds scales each rate into an interval total: 120 / 60 × 1800
    // = 3600 for row 8.
    log.IntervalText = QStringLiteral("1800");
  });
  CursorTo(chart, 1, v[0].t);
  dltable* t = OpenTable(chart);
  ASSERT_NE(t, nullptr);
  t->ssr_ExcelDump()->setValue(true);
  const QJsonObject cells = ReadWorkbook(opened);
  const QJsonObject types = cells["types"].toObject(), formats = cells["formats"].toObject();
  EXPECT_EQ(cells["G4"].toString(), QStringLiteral("Interval Total (USG)"));
  const double totals[] = {1800, 2700, 3600, 4500};
  for (int row = 6; row <= 9; ++row) {
    const QString g = QStringLiteral("G%1").arg(row), b = QStringLiteral("B%1").arg(row);
    EXPECT_EQ(types[g].toString(), QStringLiteral("n")) << row;
    EXPECT_EQ(formats[g].toString(), QStringLiteral("0.000")) << row;
    EXPECT_EQ(cells[g].toDouble(), totals[row - 6]) << row;
    EXPECT_EQ(types[b].toString(), QStringLiteral("n")) << row;
    EXPECT_EQ(cells[b].toDouble(), 60 + 30 * (row - 6)) << row;
  }
  // Only the first total, in row 6, carries the star; row 7 has nothing in column H.
  EXPECT_EQ(cells["H6"].toString(), QStringLiteral("*"));
  EXPECT_EQ(types["H6"].toString(), QStringLiteral("s"));
  EXPECT_FALSE(cells.contains("H7"));
  EXPECT_EQ(cells["C6"].toString(), QStringLiteral("00:30:00"));
  EXPECT_EQ(types["C6"].toString(), QStringLiteral("date"));
  EXPECT_EQ(cells["E10"].toString(), QStringLiteral("Total (USG)"));
  // The total follows the last data row (row 9), so it sits in row 10; the formula covers the
  // whole of column G, so it adds 1800 + 2700 + 3600 + 4500 = 12600.
  EXPECT_EQ(cells["F10"].toString(), QStringLiteral("=SUM(G:G)"));
  EXPECT_EQ(types["F10"].toString(), QStringLiteral("f"));
  // The value stored beside the formula, which a program shows before it recalculates anything.
  EXPECT_EQ(cells["results"].toObject()["F10"].toDouble(), 12600.0);  // shown before any recalculation
  // The recalculation works in its own folder under the test's home.
  const QJsonValue sum = recalculated(opened, QStringLiteral("F10"), home.file(QStringLiteral("lo")));
  if (sum.isNull()) GTEST_SKIP() << "LibreOffice is not installed: the SUM is not recalculated";
  EXPECT_EQ(sum.toDouble(), 12600.0);
}

TEST_F(OutputsTest, SpreadsheetThatCannotStartOrIsCancelledLeavesTheButtonUp) {
  // A series of 2103 points draws the size question before any transfer starts.
  dltable* t = OpenTable(OpenSingle(Minutes(std::vector<float>(2103, 1.0f))));
  ASSERT_NE(t, nullptr);
  {
    ScriptedPrompts script;
    // The scripted answer is matched to a box whose text contains this count, so it also checks
    // that the box names every point.
    script.answer(mb::Cancel, QStringLiteral("(2103 points)"));  // every point of the series
    t->ssr_ExcelDump()->setValue(true);
    // Cancelling the size question is the only box shown; there is no error after it.
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Large Transfer Requested"));
  }
  EXPECT_FALSE(t->ssr_ExcelDump()->Value());
  EXPECT_FALSE(t->TableBusy());
  EXPECT_EQ(t->ssr_ExcelDump()->toolTip(), QStringLiteral("Start Excel Transfer"));

  // A folder that is gone is said first: no question about the size.
  const QString missing = home.file(QStringLiteral("missing"));
  // The hook now names a folder that was never created.
  SpreadsheetLink::WorkbookFolder = [missing] { return missing; };
  {
    ScriptedPrompts script;
    // The expected message uses native separators, so it matches the path as the box shows it on
    // each platform.
    script.answer(mb::Ok, QStringLiteral("The log folder ") + QDir::toNativeSeparators(missing) +
                              QStringLiteral(" does not exist.\n\nNo workbook was saved."));
    t->ssr_ExcelDump()->setValue(true);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Error Transfering to Excel"));
  }
  // No workbook path was recorded, so nothing was handed to a program to open.
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(t->ssr_ExcelDump()->Value());
  EXPECT_FALSE(t->TableBusy());
}

// The workbook is saved in the log folder; when no program opens it, the box
// says where it is.
TEST_F(OutputsTest, AWorkbookNoProgramOpensIsKeptInTheLogFolderAndNamed) {
  SpreadsheetLink::WorkbookFolder = savedFolder_;
  // The open hook records the path and reports failure, which is what brings up the "Could not
  // Launch Excel" box.
  SpreadsheetLink::OpenDocument = [this](const QString& path) {
    opened = path;
    return false;
  };
  dltable* t = OpenTable(OpenSingle(Minutes({1.0f, 2.0f, 3.0f})));
  ASSERT_NE(t, nullptr);
  ScriptedPrompts script;
  script.answer(mb::Ok, QStringLiteral("Could not launch Excel"));
  t->ssr_ExcelDump()->setValue(true);
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Could not Launch Excel"));
  ASSERT_FALSE(opened.isEmpty());
  // The box ends with the saved path in native form and a full stop.
  EXPECT_EQ(script.shown()[0].text, QStringLiteral("Could not launch Excel to begin the data transfer. Make sure "
                                                   "that Excel is properly installed on your computer\n\nThe "
                                                   "workbook was saved as ") +
                                        QDir::toNativeSeparators(opened) + QLatin1Char('.'));
  EXPECT_EQ(QFileInfo(opened).absolutePath(), QFileInfo(CurrentSettings().LogFolder).absoluteFilePath());
  // The workbook left behind is complete: its first data cell holds the first reading.
  EXPECT_EQ(ReadWorkbook(opened)["B6"].toDouble(), 1.0);
  EXPECT_FALSE(t->TableBusy());
  EXPECT_FALSE(t->ssr_ExcelDump()->Value());
}

TEST_F(OutputsTest, PrintedReportOfTheActiveTable) {
  std::vector<Sample> v = Minutes({1.25f, 2.5f});
  // The box between the readings is expected to appear in the report as the POWER DOWN and POWER
  // UP lines checked below.
  AppendBox(v, 3, 9, 1.0f, 12.0f, 0.0f, 1.0f);
  for (Sample s : Minutes({3.75f, 4.5f}, 10)) v.push_back(s);
  dltable* t = OpenTable(OpenSingle(v));
  ASSERT_NE(t, nullptr);
  // The print command acts on the active window, so the table is activated before the menu is
  // clicked.
  Activate(t);
  const QString pdf = home.file(QStringLiteral("report.pdf"));
  {
    ScriptedPrompts script;
    // The scripted print dialog is accepted with a PDF printer that writes to `pdf`.
    script.printToPdf(pdf);
    main_->mnu_fprint_Click();
  }
  const QString text = pdfText(pdf);
  for (const QString& s : {QStringLiteral("Site 7"), QStringLiteral("From: Jan 05 2010 8:30"),
                           QStringLiteral("Date and Time"), QStringLiteral("Level (ft)"), QStringLiteral("1.250"),
                           QStringLiteral("POWER DOWN"), QStringLiteral("POWER UP"), QStringLiteral("3.750"), D(10)})
    EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("4.500")));  // the last point too
  // Once printing ends, no print-status window is left visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<frm_printstatus*>(w) && w->isVisible());
}

TEST_F(OutputsTest, PrintedSelection) {
  DLdata* chart = OpenSingle(Minutes(std::vector<float>(300, 1.0f)));
  const DataLog& log = DataLogs()[chart->Myidx];
  // The report is printed straight from a row model, without opening a table window.
  const RowModel model(log, 1, 1, 1);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = home.file(QStringLiteral("selection.pdf"));
  printer.setOutputFileName(pdf);
  ReportRequest q;
  q.choice = ReportChoice::Selection;
  // The page count depends on how many lines fit on this printer's page.
  q.pages = ReportPageCount(300, ReportLinesOn(printer));
  q.topSelection = 100;
  // The bottom point is exclusive: 100 to 121 prints points 100 to 120, and neither 99 nor 121.
  q.bottomSelection = 121;
  PrintTableReport(printer, model, q);
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains(D(100)) && text.contains(D(120)));
  EXPECT_FALSE(text.contains(D(99)) || text.contains(D(121)));
}

// The print dialog offers the table's selection; choosing it prints the
// selected rows, the bottom one exclusive.
TEST_F(OutputsTest, PrintDialogOffersTheSelectedRows) {
  struct Case {
    std::int32_t top, bottom;  // the table's selection
    int first, last;           // the points printed
  } cases[] = {{100, 121, 100, 120}, {250, 300, 250, 299}, {250, 301, 250, 300}, {3, 5, 3, 4}};
  dltable* t = OpenTable(OpenSingle(Minutes(std::vector<float>(300, 1.0f))));
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    // The selection is set on the table's fields directly, without clicking in the grid.
    t->TopSelectionPoint = c.top;
    t->BottomSelectionPoint = c.bottom;
    Activate(t);
    // Each case writes its own file, named after its top point, so no case reads another case's
    // output.
    const QString pdf = home.file(QStringLiteral("selection%1.pdf").arg(c.top));
    {
      ScriptedPrompts script;
      script.printToPdf(pdf, QPrinter::Selection);
      main_->mnu_fprint_Click();
      ASSERT_EQ(script.shown().size(), 1u);
      // The dialog was shown with the Selection choice available.
      EXPECT_TRUE(script.shown()[0].selectionOffered);
    }
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(D(c.first)) && text.contains(D(c.last))) << text.toStdString();
    EXPECT_FALSE(text.contains(D(c.first - 1)) || text.contains(D(c.last + 1))) << text.toStdString();
  }
}

// A table of two million readings runs to more than 32767 pages: the print
// dialog offers every one of them and hands back a range beyond page 32767.
TEST_F(OutputsTest, PrintDialogOffersEveryPageOfALongTable) {
  const std::int32_t pages = ReportPageCount(2000000, 51);
  // The remaining checks only mean something when the page count exceeds 32767.
  ASSERT_GT(pages, 32767);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(home.file(QStringLiteral("long.pdf")));
  // The preset range starts at the page computed for points 1,500,000 to 2,000,000 and runs to the
  // last page.
  printer.setFromTo(ReportPresetPage(pages, 1500000, 2000000), pages);
  int fromMax = 0, toMax = 0, preset = 0;
  // The zero-delay timer runs only once ShowPrinter's dialog is running its modal loop; it reads
  // the spin boxes and picks a range before accepting.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    // The children are found by object name; if any is missing, the recorded values stay 0 and the
    // expectations below fail.
    auto* from = dlg->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* to = dlg->findChild<QSpinBox*>(QStringLiteral("to"));
    auto* range = dlg->findChild<QRadioButton*>(QStringLiteral("printRange"));
    if (from && to && range) {
      fromMax = from->maximum();
      toMax = to->maximum();
      preset = from->value();
      range->setChecked(true);
      from->setValue(40000);
      to->setValue(pages);
    }
    dlg->accept();
  });
  // The real prompt class is used here so that the actual QPrintDialog opens.
  QtPrompts real;
  ASSERT_TRUE(real.ShowPrinter(printer, true));
  // Both spin boxes accept every page, even those past 32767.
  EXPECT_EQ(fromMax, pages);
  EXPECT_EQ(toMax, pages);
  EXPECT_EQ(preset, ReportPresetPage(pages, 1500000, 2000000));
  EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
  // The page typed into the dialog, 40000, comes back unchanged on the printer.
  EXPECT_EQ(printer.fromPage(), 40000);
  EXPECT_EQ(printer.toPage(), pages);
}

TEST_F(OutputsTest, ExportDataWritesTheSeriesUnderTheChartCursor) {
  DLdata* chart = OpenChart([&](DataLog& log) {
    // Two panes, Level holding 1, 2 and 3 and Velocity holding 4, 5 and 6, one reading a minute.
    FillLog(log, QStringLiteral("AV"),
            {PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2, 3})}}, PaneSpec{"Velocity (ft/s)", 5, 0, {Minutes({4, 5, 6})}}});
  });
  Activate(chart);
  const QString path = home.file(QStringLiteral("out.txt"));
  // The hook returns 59, and the file below is expected with a semicolon between fields.
  AskExportDelimiter = [] { return std::int16_t(59); };
  {
    ScriptedPrompts script;
    script.save(path);
    // The command is triggered through its menu action, found by object name.
    main_->menuItem(QStringLiteral("mnu_fExportFull"))->trigger();
    ASSERT_EQ(script.fileRequests.size(), 1u);
    EXPECT_EQ(script.fileRequests[0].title, QStringLiteral("Export Session to Text File..."));
    EXPECT_EQ(script.fileRequests[0].filterIndex, 2);
  }
  // The main window keeps the code of the last delimiter chosen.
  EXPECT_EQ(main_->Delimiter, 59);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is read as Latin-1; every line ends in CR LF; values are written with three decimals,
  // and rows follow the title, subtitle and heading lines.
  EXPECT_EQ(QString::fromLatin1(f.readAll()),
            "AV\r\nFrom: Jan 05 2010 8:30 To Jan 06 2010 8:30\r\nDate and Time;Level (ft);Velocity (ft/s)\r\n" + D(1) +
                ";1.000;4.000\r\n" + D(2) + ";2.000;5.000\r\n" + D(3) + ";3.000;6.000\r\n");
  f.close();

  // An existing file: No keeps it; a cancelled delimiter writes nothing.
  const QByteArray before = [&] {
    QFile g(path);
    g.open(QIODevice::ReadOnly);
    return g.readAll();
  }();
  AskExportDelimiter = [] { return std::int16_t(44); };
  {
    ScriptedPrompts script;
    // Answering No to the overwrite question leaves the earlier file as it was.
    script.save(path).answer(mb::No, QStringLiteral("This file already exists."));
    mnu_fExportFull_Click();
    EXPECT_EQ(script.shown().back().buttons, mb::YesNo | mb::Exclamation | mb::DefaultButton2);  // No by default
  }
  // A delimiter code of −1 stands for a cancelled delimiter choice: nothing is written and the
  // code is still stored in Delimiter.
  AskExportDelimiter = [] { return std::int16_t(-1); };
  const QString other = home.file(QStringLiteral("other.txt"));
  {
    ScriptedPrompts script;
    script.save(other);
    mnu_fExportFull_Click();
  }
  EXPECT_FALSE(QFile::exists(other));
  EXPECT_EQ(main_->Delimiter, -1);
  QFile g(path);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  // Neither the refused overwrite nor the cancelled export touched the first file.
  EXPECT_EQ(g.readAll(), before);

  // Without a log in the active window the command only beeps.
  for (QWidget* w : main_->Children()) Forms::Host(w)->hide();
  main_->mdiArea()->setActiveSubWindow(nullptr);
  const int beeps = BeepCount();
  // The beep is checked only when no log index is found; otherwise this part of the test passes
  // without checking anything.
  if (frm_main::ChildLogIndex(main_->ActiveChild()) <= 0) {
    mnu_fExportFull_Click();
    EXPECT_EQ(BeepCount(), beeps + 1);
  }
}

// A log whose series hold no points (a .Dat may declare a count of 0): the
// export, the table's copy and its transfer give the title, subtitle and
// headings with no rows, as the table and the printed report do, and no
// error box; the workbook of a flow ends with its total, as the report does.
TEST_F(OutputsTest, ALogWithoutPointsGivesItsHeadingsAndNoRows) {
  struct Case {
    const char* what;
    std::function<void(DataLog&)> fill;
    bool flow;
  } cases[] = {
      {"single series", [](DataLog& log) { SingleLog(log, {}); }, false},
      {"flow triple", [](DataLog& log) { TripleLog(log, 4, kUsgPerMinute, {}, {}, {}); }, true},
      {"two panes",
       [](DataLog& log) {
         // One empty series for each pane.
         const std::vector<std::vector<Sample>> none(1);
         FillLog(log, "AV", {PaneSpec{"Level (ft)", 1, 0, none}, PaneSpec{"Velocity (ft/s)", 5, 0, none}});
       },
       false},
  };
  AskExportDelimiter = [] { return std::int16_t(44); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DLdata* chart = OpenChart(c.fill);
    const DataLog& log = DataLogs()[chart->Myidx];
    const RowModel model(log, 1, 1, 1);
    ASSERT_EQ(model.pointCount(), 0);
    const QStringList& h = model.headers();
    dltable* t = OpenTable(chart);
    ASSERT_NE(t, nullptr);
    // Each case writes its own file, numbered by its index (0, 1, 2).
    const QString path = home.file(QStringLiteral("empty-%1.txt").arg(int(&c - cases)));
    // Cleared so that the check below proves this case's transfer produced a workbook.
    opened.clear();
    {
      ScriptedPrompts script;  // no box but the file dialog
      script.save(path);
      // Export works on the active window, so the chart is activated before the command; the copy
      // and the transfer run on the table.
      Activate(chart);
      mnu_fExportFull_Click();
      t->ssr_copyClip_Click();
      t->ssr_ExcelDump()->setValue(true);
    }
    // A single-series or triple layout ends its headings with a comma, for example "Date and
    // Time,Level (ft),", and a multi-pane layout does not.
    const QString heads = h.join(QLatin1Char(',')) +
                          (model.layout() == TableLayout::MultiPane ? QString() : QStringLiteral(","));
    EXPECT_EQ(QString::fromLatin1(ReadAll(path)),
              log.LogTitle + "\r\n" + log.LogSubtitle + "\r\n" + heads + "\r\n");
    const QString copied = QApplication::clipboard()->text();
    // The copy puts a blank line between the subtitle and the tab-separated headings.
    EXPECT_TRUE(copied.startsWith(log.LogTitle + "\r\n" + log.LogSubtitle + "\r\n\r\n" + h.join('\t') + "\r\n"))
        << copied.toStdString();
    // Four line ends in all (title, subtitle, blank line, headings), so no data row follows.
    EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 4);
    ASSERT_FALSE(opened.isEmpty());
    const QJsonObject cells = ReadWorkbook(opened);
    EXPECT_EQ(cells["A1"].toString(), log.LogTitle);
    EXPECT_EQ(cells["A4"].toString(), QStringLiteral("Date and Time"));
    EXPECT_EQ(cells["B4"].toString(), h[1]);
    EXPECT_FALSE(cells.contains("A6"));
    // A missing cell reads back as an empty string, so only the flow case holds a total label, and
    // it holds it in row 6 because there are no data rows.
    EXPECT_EQ(cells["E6"].toString(), c.flow ? QStringLiteral("Total (USG)") : QString());
    EXPECT_EQ(t->ssr_ExcelDump()->toolTip(), QStringLiteral("Start Excel Transfer"));
  }
}

// The delimiter chosen with the keys in "Export Delimiters" is the one the
// file gets: Up from the preset Comma chooses Semicolon, Tab goes on to OK
// and Space presses it.
TEST_F(OutputsTest, ExportWritesTheDelimiterChosenByKeys) {
  DLdata* chart = OpenSingle(Minutes({1, 2}));
  Activate(chart);
  // The copy made when the fixture was built brings back the real delimiter dialog.
  AskExportDelimiter = saved_;  // the dialog itself
  const QString path = home.file(QStringLiteral("keys.txt"));
  QStringList focusSeen;
  // The timer fires inside the dialog's modal loop, after mnu_fExportFull_Click below has opened
  // it.
  QTimer::singleShot(0, [&focusSeen] {
    auto* d = qobject_cast<FrmDelimiters*>(QApplication::activeModalWidget());
    // If some other window is modal, the test records a failure and closes that window so the
    // export call can return.
    if (!d) {
      ADD_FAILURE() << "no delimiter dialog";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    // Making the dialog the active window lets the key clicks reach its focused control.
    QApplication::setActiveWindow(d);
    // Each press first records the name of the focused control, so the sequence of focus can be
    // compared afterwards.
    const auto press = [&focusSeen](Qt::Key key) {
      QWidget* focus = QApplication::focusWidget();
      focusSeen << (focus ? focus->objectName() : QString());
      if (focus) QTest::keyClick(focus, key);
    };
    press(Qt::Key_Up);
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
  });
  {
    ScriptedPrompts script;
    script.save(path);
    mnu_fExportFull_Click();
  }
  EXPECT_EQ(focusSeen, QStringList({"opt_delim(2)", "opt_delim(1)", "Ok"}));
  EXPECT_EQ(main_->Delimiter, 59);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Split on '\n' alone, so each line keeps its '\r'; index 3 is the first data row after the
  // title, subtitle and heading lines.
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[3].startsWith((D(1) + ";1.000").toLatin1())) << lines[3].toStdString();
}

// A name typed without an extension gets the chosen type's ".txt", before
// the overwrite question; a name with an extension is used as typed.
TEST_F(OutputsTest, ExportDataGivesANameWithoutExtensionTheChosenTypes) {
  DLdata* chart = OpenSingle(Minutes({1, 2, 3}));
  Activate(chart);
  AskExportDelimiter = [] { return std::int16_t(44); };
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"plain", "plain.txt"}, {"named.txt", "named.txt"}, {"other.csv", "other.csv"},
               {"Upper.TXT", "Upper.TXT"}, {"dotted.name/plain", "dotted.name/plain.txt"}};
  // The folder must exist before the file can be saved into it.
  QDir(home.path()).mkpath(QStringLiteral("dotted.name"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    {
      ScriptedPrompts script;
      script.save(home.file(QString::fromLatin1(c.typed)));
      mnu_fExportFull_Click();
    }
    EXPECT_TRUE(QFile::exists(home.file(QString::fromLatin1(c.written))));
    // The name as typed exists only when it needed no extension added.
    EXPECT_EQ(QFile::exists(home.file(QString::fromLatin1(c.typed))), QLatin1String(c.typed) == c.written);
  }
  // The name with its extension is the one that already exists.
  const QByteArray before = ReadAll(home.file(QStringLiteral("plain.txt")));
  {
    ScriptedPrompts script;
    // The overwrite question is expected to name plain.txt, which shows the extension is added
    // before the question is asked.
    script.save(home.file(QStringLiteral("plain"))).answer(mb::No, home.file(QStringLiteral("plain.txt")));
    // Answering No keeps the file as it was, whatever delimiter is set.
    AskExportDelimiter = [] { return std::int16_t(59); };
    mnu_fExportFull_Click();
  }
  EXPECT_EQ(ReadAll(home.file(QStringLiteral("plain.txt"))), before);
}

}  // namespace
}  // namespace zurozi
