/*
 * Checks the spreadsheet link in two ways: which day numbers it accepts as dates, and what a
 * workbook written through it really stores. The second test points the static WorkbookFolder hook
 * at a temporary home and clears OpenDocument, so the file lands there and nothing opens it. It
 * restores both hooks before it asserts on Show. It then reads the saved file back with Python to
 * compare each cell's stored value and number format.
 */
#include "platform/spreadsheetlink.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "support/test_home.h"

namespace zurozi {
namespace {

// What the workbook's first sheet stores, read from its XML by the system's
// interpreter: cell -> {stored text of the value or formula result, number
// format}.
std::map<QString, std::pair<QString, QString>> storedCells(const QString& path) {
  // The script opens the workbook as a zip file. It indexes the xf entries of styles.xml that
  // carry an xfId by each cell's s attribute, to find that cell's numFmt code. It then prints
  // every cell that has a <v> element as reference, value and format, separated by tabs. A cell
  // without an s attribute gets an empty format.
  const char* script = R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
styles = z.read('xl/styles.xml').decode()
codes = dict(re.findall(r'<numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles))
xfs = re.findall(r'<xf numFmtId="(\d+)"[^>]*xfId=', styles)
for c, s, v in re.findall(r'<c r="([A-Z]+\d+)"(?: s="(\d+)")?[^>/]*>.*?<v>([^<]*)</v>', z.read('xl/worksheets/sheet1.xml').decode()):
    print(c, v, codes.get(xfs[int(s)], '') if s else '', sep='\t')
)PY";
  QProcess p;
  // If the interpreter is missing or the script fails, the exit code is non-zero and the check
  // below prints its stderr.
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
  p.waitForFinished(30000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::map<QString, std::pair<QString, QString>> out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList f = line.split(QLatin1Char('\t'));
    // Format codes come back XML-escaped, so &quot; is turned back into a quote before comparing.
    // value() yields an empty string for a missing field.
    out[f[0]] = {f.value(1), f.value(2).replace(QStringLiteral("&quot;"), QStringLiteral("\""))};
  }
  return out;
}

TEST(SpreadsheetLink, DatesBetweenTheSheetsLimitsOnly) {
  constexpr double kSecond = 1.0 / 86400;
  const struct {
    double day;
    bool held;
  } cases[] = {{0, true},
               {0.5, true},
               {1 - kSecond, true},
               {1, false},  // 1899-12-31
               {60.5, false},  // 1900-02-28, before the day that never was
               {61, true},
               {61 - 0.4 * kSecond, true},  // the whole second is 1900-03-01 00:00:00
               {2958465.999, true},
               {2958466, false},
               {-0.25, false},
               {std::nan(""), false},
               {std::numeric_limits<double>::infinity(), false}};
  // Days from 0 up to just under 1 are held, and 1 and 60.5 are not. From 61 up to, but not
  // including, 2958466 they are held again. Negatives, NaN and infinity are refused.
  for (const auto& c : cases) EXPECT_EQ(SpreadsheetLink::HoldsDate(c.day), c.held) << c.day;
}

// Day numbers that carry a little error (as a sum of a start and a number of
// intervals does) are stored as whole seconds, shown 24-hour; a formula keeps
// the result computed with it.
TEST(SpreadsheetLink, StoresWholeSecondsAndFormulaResults) {
  test::TestHome home;
  const auto folder = SpreadsheetLink::WorkbookFolder;
  const auto opener = SpreadsheetLink::OpenDocument;
  SpreadsheetLink::WorkbookFolder = [&] { return home.path(); };
  SpreadsheetLink::OpenDocument = nullptr;
  SpreadsheetLink sheet;
  ASSERT_TRUE(sheet.Launch());
  ASSERT_EQ(sheet.AddWorkbook(), 0);
  // 3240 s is 54 minutes, so the fraction of the day is 0.0375.
  const double at0054 = 43556 + 3240.0 / 86400;
  // One ulp below, less 1e-11 day (under a microsecond), still rounds to the whole second at0054,
  // which is what row 1 expects.
  EXPECT_EQ(sheet.PutDate(1, 1, std::nextafter(at0054, 0.0) - 1e-11), 0);
  EXPECT_EQ(sheet.PutTime(2, 1, 43556.0375 - 43556), 0);  // 0.03749999999854481
  // 1e-10 day is about 8.6 µs, so the value rounds up to 43556 and is shown as a date alone.
  EXPECT_EQ(sheet.PutDate(3, 1, 43556.0 - 1e-10), 0);
  // 0.8125 day is 19.5 h, or 70200 s. Below one day, it is stored with the duration format.
  EXPECT_EQ(sheet.PutDate(4, 1, 0.8125), 0);
  EXPECT_EQ(sheet.PutValue(5, 2, 0.1), 0);
  EXPECT_EQ(sheet.PutValue(6, 2, 0.2), 0);
  EXPECT_EQ(sheet.PutText(7, 2, QStringLiteral("NA")), 0);
  // The text cell NA is not counted, and DOUBLE_EQ absorbs the error of 0.1 + 0.2.
  EXPECT_DOUBLE_EQ(sheet.ColumnSum(2), 0.3);
  EXPECT_EQ(sheet.PutFormula(8, 1, QStringLiteral("=SUM(C[+1])"), sheet.ColumnSum(2)), 0);
  const int shown = sheet.Show();
  SpreadsheetLink::WorkbookFolder = folder;
  SpreadsheetLink::OpenDocument = opener;
  ASSERT_EQ(shown, 0);

  const auto cells = storedCells(sheet.path());
  const std::pair<QString, QString> want[] = {
      {QString::number(at0054, 'g', 17), QStringLiteral("yyyy-mm-dd hh:mm:ss")},
      {QStringLiteral("0.0375"), QStringLiteral("[hh]:mm:ss")},
      {QStringLiteral("43556"), QStringLiteral("yyyy-mm-dd")},
      {QStringLiteral("0.8125"), QStringLiteral("[hh]:mm:ss")}};
  for (int row = 1; row <= 4; ++row) {
    const auto it = cells.find(QStringLiteral("A%1").arg(row));
    ASSERT_NE(it, cells.end()) << row;
    // Values are compared as doubles, so only the number matters, not how it is written.
    EXPECT_EQ(it->second.first.toDouble(), want[row - 1].first.toDouble()) << row;
    EXPECT_EQ(it->second.second.toStdString(), want[row - 1].second.toStdString()) << row;
  }
  ASSERT_TRUE(cells.count(QStringLiteral("A8")));
  EXPECT_DOUBLE_EQ(cells.at(QStringLiteral("A8")).first.toDouble(), 0.3);
}

}  // namespace
}  // namespace zurozi
