#pragma once
// SpreadsheetLink: a spreadsheet workbook written cell by cell while a
// transfer runs, then saved as an .xlsx file and opened with the desktop's
// spreadsheet program. Rows and columns are 1-based. Every call returns 0 or
// a run-time error number; a link that failed once keeps failing.
#include <QString>

#include <functional>
#include <map>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zurozi {

class SpreadsheetLink {
 public:
  SpreadsheetLink();
  ~SpreadsheetLink();
  SpreadsheetLink(const SpreadsheetLink&) = delete;
  SpreadsheetLink& operator=(const SpreadsheetLink&) = delete;

  // Where workbooks are saved (a writable folder; the log folder unless
  // replaced) and how a saved workbook is opened (the desktop's program for
  // the file unless replaced; tests replace both).
  static std::function<QString()> WorkbookFolder;
  static std::function<bool(const QString& path)> OpenDocument;

  // Whether a workbook can be saved in the folder where workbooks go.
  enum class FolderState { Usable, Missing, NotWritable };

  // The application: false when no workbook can be saved where workbooks go
  // (folderState() says why).
  bool Launch();
  // The folder of the workbook as it is now: a file can be made in it, it is
  // not there, or it refuses new files.
  FolderState folderState() const;
  QString folder() const { return folder_; }
  // A new workbook with its first worksheet.
  int AddWorkbook();

  int PutText(int row, int column, const QString& text);
  int PutNumber(int row, int column, double value);
  // A number shown with three decimals ("0.000").
  int PutValue(int row, int column, double value);
  // A day number to the whole second, shown 24-hour as "yyyy-mm-dd
  // hh:mm:ss", as the date alone at midnight and as the time alone below one
  // day; only for a day that HoldsDate.
  int PutDate(int row, int column, double day);
  // The time of day of a day number to the whole second, "hh:mm:ss".
  int PutTime(int row, int column, double day);
  // Whether a sheet shows the day as a date: the time alone below one day,
  // else from 1900-03-01 (spreadsheets count a 1900-02-29 that never was, so
  // their day numbers before it are one off) to 9999-12-31.
  static bool HoldsDate(double day);
  // A formula with the result it computes, which a spreadsheet program shows
  // until it recalculates (many do not on loading). Relative column
  // references in R1C1 form ("C[+1]", the whole column one to the right) are
  // turned into the A1 form the file stores.
  int PutFormula(int row, int column, const QString& formula, double result);
  // The sum of the numbers written into a column: what =SUM over the column
  // computes.
  double ColumnSum(int column) const;
  // A grey solid-filled cell (the bar under the headers).
  int FillGrey(int row, int column);

  // Column width in characters and horizontal alignment (1 general, 3 centre).
  int SetColumn(int column, double width, int alignment);
  // Bold and horizontal alignment of a whole row.
  int SetRow(int row, bool bold, int alignment);

  // Saves the workbook (the formatting is applied now) and opens it. 0, or
  // the error number when it could not be saved whole (what was written of
  // it is removed); opened() then tells whether a program took it.
  int Show();
  bool opened() const { return opened_; }
  // The workbook's file (named by Launch, also when its folder is unusable).
  QString path() const { return path_; }

 private:
  lxw_format* format(int key);
  int check(int error);
  // A number in a cell, with the format of `formatKey` (0: none).
  int putNumber(int row, int column, double value, int formatKey);

  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  // Writes the workbook's file; false (and no file left) when it failed.
  int close();

  QString folder_;
  QString path_;
  QString writing_;  // where the workbook is written until it is whole
  int error_ = 0;
  bool opened_ = false;
  std::map<int, lxw_format*> formats_;
  std::map<int, std::pair<double, int>> columns_;  // width, alignment
  std::map<int, std::pair<bool, int>> rows_;       // bold, alignment
  std::map<int, std::pair<double, double>> sums_;  // column: sum, compensation
};

// The A1 form of a formula with R1C1 whole-column references relative to
// `column`: "=SUM(C[+1])" in column 6 gives "=SUM(G:G)".
QString FormulaToA1(const QString& formula, int column);

}  // namespace zurozi
