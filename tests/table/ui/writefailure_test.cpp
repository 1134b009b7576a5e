// A chart or table printed to a PDF file, a spreadsheet transfer and a
// delimited export whose file cannot be written whole (past a file-size
// limit; a read-only or missing folder refuses the file): a message says so
// and why, and no broken file is left behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "core/errors.h"
#include "platform/ribbonbutton.h"
#include "platform/spreadsheetlink.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/scripted_prompts.h"
#include "table/ui/exportcommand.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What the box gives as the reason: past the file-size limit, that the file
// is larger than this session may write; else the system's own words.
QString reasonOf(int error) {
  return error == EFBIG ? errorText(err::FileTooLarge) : QString::fromLocal8Bit(std::strerror(error));
}

using Under = std::function<bool(const QString& folder, const std::function<void()>& run)>;

bool underSizeLimit(const QString&, const std::function<void()>& run) { return WithinFileSizeLimit(4096, run); }
bool inReadOnlyFolder(const QString& folder, const std::function<void()>& run) {
  return InReadOnlyFolder(folder, run);
}

class WriteFailureTest : public WorkbookWindowTest {
 protected:
  void SetUp() override {
    WorkbookWindowTest::SetUp();
    folder_ = home.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    ASSERT_TRUE(OpenToEveryone(home.path()) && OpenToEveryone(folder_));
    std::vector<float> values;
    for (int k = 0; k < 400; ++k) values.push_back(float(k) / 8);
    chart_ = OpenSingle(Minutes(values));
    table_ = OpenTable(chart_);
    ASSERT_NE(table_, nullptr);
  }
  QString folder_;
  DLdata* chart_ = nullptr;
  dltable* table_ = nullptr;
};

TEST_F(WriteFailureTest, APrintToAPdfThatCannotBeWrittenSaysWhyAndLeavesNoBrokenFile) {
  const struct Case {
    const char* what;
    bool table;
    Under under;
    int error;
    bool oldFile;  // a file of that name was there before
  } cases[] = {
      {"chart, file-size limit", false, underSizeLimit, EFBIG, false},
      {"table, file-size limit", true, underSizeLimit, EFBIG, false},
      {"table, file-size limit, over an older printout", true, underSizeLimit, EFBIG, true},
      {"chart, read-only folder", false, inReadOnlyFolder, EACCES, false},
      {"table, read-only folder", true, inReadOnlyFolder, EACCES, false},
  };
  const QString pdf = folder_ + QStringLiteral("/printout.pdf");
  const QByteArray old("the printout of last week");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.oldFile) WriteAll(pdf, old);
    Activate(c.table ? static_cast<QWidget*>(table_) : chart_);
    {
      ScriptedPrompts script;
      script.printToPdf(pdf).answer(mb::Ok, QStringLiteral("could not be written"));
      ASSERT_TRUE(c.under(folder_, [&] { main_->mnu_fprint_Click(); }));
      ASSERT_EQ(script.shown().size(), 2u);
      const QString text = script.shown()[1].text;
      EXPECT_TRUE(text.contains(QDir::toNativeSeparators(pdf))) << text.toStdString();
      EXPECT_TRUE(text.contains(reasonOf(c.error))) << text.toStdString();
    }
    if (c.oldFile) {
      EXPECT_EQ(ReadAll(pdf), old);
      EXPECT_EQ(filesIn(folder_), QStringList{QStringLiteral("printout.pdf")});
      QFile::remove(pdf);
    } else {
      EXPECT_EQ(filesIn(folder_), QStringList{});
    }
  }
  // Without a limit the same print is whole.
  Activate(table_);
  {
    ScriptedPrompts script;
    script.printToPdf(pdf);
    main_->mnu_fprint_Click();
  }
  EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
  EXPECT_TRUE(ReadAll(pdf).trimmed().endsWith("%%EOF"));
}

// A print of a few thousand readings goes out in writes larger than any
// buffer: a limit that falls inside one of them, or on the last byte, is a
// failed print, over an older printout as well as into a new file.
TEST_F(WriteFailureTest, APrintCutShortInsideALargeWriteSaysWhyAndKeepsTheOlderPrintout) {
  std::vector<float> values;
  for (int k = 0; k < 3000; ++k) values.push_back(float(k % 97) + float(k) / 50);
  DLdata* chart = OpenSingle(Minutes(values));
  dltable* table = OpenTable(chart);
  ASSERT_NE(table, nullptr);
  const QString pdf = folder_ + QStringLiteral("/printout.pdf");
  const QByteArray old("the printout of last week");
  for (QWidget* window : {static_cast<QWidget*>(chart), static_cast<QWidget*>(table)}) {
    SCOPED_TRACE(window == chart ? "chart" : "table");
    Activate(window);
    {
      ScriptedPrompts script;
      script.printToPdf(pdf);
      main_->mnu_fprint_Click();
    }
    const qint64 whole = QFileInfo(pdf).size();
    ASSERT_GT(whole, 16 * 1024);  // more than a file's write buffer
    QFile::remove(pdf);
    for (const rlim_t limit : {rlim_t(8192), rlim_t(whole / 2), rlim_t(whole - 1)}) {
      for (const bool over : {false, true}) {
        SCOPED_TRACE(std::to_string(limit) + (over ? " bytes, over an older printout" : " bytes, a new file"));
        if (over) WriteAll(pdf, old);
        {
          ScriptedPrompts script;
          script.printToPdf(pdf).answer(mb::Ok, QStringLiteral("could not be written"));
          ASSERT_TRUE(WithinFileSizeLimit(limit, [&] { main_->mnu_fprint_Click(); }));
          ASSERT_EQ(script.shown().size(), 2u);
          EXPECT_TRUE(script.shown()[1].text.contains(reasonOf(EFBIG))) << script.shown()[1].text.toStdString();
        }
        EXPECT_EQ(filesIn(folder_), over ? QStringList{QStringLiteral("printout.pdf")} : QStringList{});
        if (over) EXPECT_EQ(ReadAll(pdf), old);
        QFile::remove(pdf);
      }
    }
  }
}

TEST_F(WriteFailureTest, ATransferWhoseWorkbookCannotBeSavedSaysWhyAndLeavesNoWorkbook) {
  const QString missing = home.file(QStringLiteral("gone"));
  const struct Case {
    const char* what;
    QString folder;  // where workbooks go
    Under under;
    QString said;
  } cases[] = {
      {"file-size limit", folder_, underSizeLimit,
       QStringLiteral("Error: 27 (") + errorText(err::FileTooLarge) + QStringLiteral(") occurred while saving the workbook")},
      {"read-only log folder", folder_, inReadOnlyFolder,
       QStringLiteral("The log folder ") + QDir::toNativeSeparators(folder_) + QStringLiteral(" cannot be written to.")},
      {"missing log folder", missing, [](const QString&, const std::function<void()>& run) { return run(), true; },
       QStringLiteral("The log folder ") + QDir::toNativeSeparators(missing) + QStringLiteral(" does not exist.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpreadsheetLink::WorkbookFolder = [&c] { return c.folder; };
    opened.clear();
    {
      ScriptedPrompts script;
      script.answer(mb::Ok, c.said);
      ASSERT_TRUE(c.under(folder_, [&] { table_->ssr_ExcelDump()->setValue(true); }));
      ASSERT_EQ(script.shown().size(), 1u);
      EXPECT_EQ(script.shown()[0].title, QStringLiteral("Error Transfering to Excel"));
      EXPECT_TRUE(script.shown()[0].text.contains(QStringLiteral("No workbook was saved.")));
      EXPECT_FALSE(script.shown()[0].text.contains(QStringLiteral("Excel is properly installed")));
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(filesIn(folder_), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(table_->TableBusy());
    EXPECT_FALSE(table_->ssr_ExcelDump()->Value());
  }
}

// The workbook library assembles each part in a temporary file before it
// packs it: a limit that cuts a part short, or the package itself, is a
// failed transfer, never a workbook with rows missing.
TEST_F(WriteFailureTest, ATransferCutShortAnywhereLeavesNoWorkbook) {
  std::vector<float> values;
  for (int k = 0; k < 3000; ++k) values.push_back(float(k % 97) + float(k) / 50);
  dltable* table = OpenTable(OpenSingle(Minutes(values)));
  ASSERT_NE(table, nullptr);
  SpreadsheetLink::WorkbookFolder = [this] { return folder_; };
  {
    ScriptedPrompts script;
    script.answer(mb::Ok, QStringLiteral("Transfering a large amount of data (3000 points)"));
    table->ssr_ExcelDump()->setValue(true);
  }
  ASSERT_FALSE(opened.isEmpty());
  EXPECT_EQ(filesIn(folder_), QStringList{QFileInfo(opened).fileName()});
  const qint64 whole = QFileInfo(opened).size();
  QFile::remove(opened);
  for (const rlim_t limit : {rlim_t(8192), rlim_t(whole - 1), rlim_t(whole * 2)}) {
    SCOPED_TRACE(std::to_string(limit) + " bytes");
    opened.clear();
    {
      ScriptedPrompts script;
      script.answer(mb::Ok, QStringLiteral("Transfering a large amount of data"))
          .answer(mb::Ok, QStringLiteral("occurred while saving the workbook"));
      ASSERT_TRUE(WithinFileSizeLimit(limit, [&] { table->ssr_ExcelDump()->setValue(true); }));
      ASSERT_EQ(script.shown().size(), 2u);
      EXPECT_TRUE(script.shown()[1].text.contains(QStringLiteral("No workbook was saved.")));
      EXPECT_TRUE(script.shown()[1].text.contains(reasonOf(EFBIG))) << script.shown()[1].text.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(filesIn(folder_), QStringList{});
  }
}

// Export Data past the file-size limit: the box says that the file is
// larger than this session may write, and an older file keeps what it held.
TEST_F(WriteFailureTest, AnExportPastTheFileSizeLimitSaysSoAndKeepsTheOlderFile) {
  const std::function<std::int16_t()> savedDelimiter = AskExportDelimiter;
  AskExportDelimiter = [] { return std::int16_t(44); };
  const QString path = folder_ + QStringLiteral("/export.txt");
  const QByteArray old("the export of last week");
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "over an older export" : "a new file");
    if (over) WriteAll(path, old);
    Activate(chart_);
    {
      ScriptedPrompts script;
      script.save(path);
      if (over) script.answer(mb::Yes, QStringLiteral("This file already exists."));
      script.answer(mb::Ok, QStringLiteral("Error: 27 (") + errorText(err::FileTooLarge) +
                                QStringLiteral(") occurred while trying to export to the file ") + path);
      ASSERT_TRUE(WithinFileSizeLimit(4096, [&] { mnu_fExportFull_Click(); }));
      EXPECT_EQ(script.shown().back().title, QStringLiteral("Error Exporting Session."));
    }
    EXPECT_EQ(filesIn(folder_), over ? QStringList{QStringLiteral("export.txt")} : QStringList{});
    if (over) EXPECT_EQ(ReadAll(path), old);
  }
  AskExportDelimiter = savedDelimiter;
}

}  // namespace
}  // namespace zurozi
