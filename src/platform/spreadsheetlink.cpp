#include "platform/spreadsheetlink.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

#include <unistd.h>

#include <xlsxwriter.h>

#include "core/errors.h"
#include "core/filesizelimit.h"
#include "core/settings.h"
#include "platform/workbookcheck.h"

namespace zurozi {
namespace {

// The error of a call that the workbook refused.
constexpr int kObjectError = 1004;

enum FormatKey { kDate = 1, kTime, kGrey, kFixed3, kDay, kBold = 16, kCentre = 32 };

constexpr double kSecondsPerDay = 86400;
// Sheet day numbers of 1900-03-01 and of 10000-01-01.
constexpr double kFirstSheetDay = 61;
constexpr double kEndSheetDay = 2958466;

// The number formats. A time of day counts its hours through ("[hh]"): below
// one day that reads as the 24-hour clock, and it stays 24-hour where a
// spreadsheet program edits the cell or saves it as text, which turns a plain
// clock format into the locale's 12-hour form.
constexpr const char* kDateFormat = "yyyy-mm-dd hh:mm:ss";
constexpr const char* kDayFormat = "yyyy-mm-dd";
constexpr const char* kTimeFormat = "[hh]:mm:ss";

// The whole seconds of a day number, to the nearest.
double wholeSeconds(double day) { return std::round(day * kSecondsPerDay); }

QString columnName(int column) {
  QString name;
  for (int c = column; c > 0; c = (c - 1) / 26) name.prepend(QChar('A' + (c - 1) % 26));
  return name;
}

// The hidden name a workbook has while it is written.
QString writingName(const QString& path) {
  const QFileInfo info(path);
  return info.dir().filePath(QStringLiteral(".~") + info.fileName());
}

bool syncFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && ::fsync(f.handle()) == 0;
}

}  // namespace

std::function<QString()> SpreadsheetLink::WorkbookFolder = [] { return CurrentSettings().LogFolder; };
std::function<bool(const QString&)> SpreadsheetLink::OpenDocument = [](const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

QString FormulaToA1(const QString& formula, int column) {
  static const QRegularExpression ref(QStringLiteral("(?<![A-Za-z])C\\[([+-]?\\d+)\\]"));
  QString out = formula;
  QRegularExpressionMatch m;
  while ((m = ref.match(out)).hasMatch()) {
    const QString name = columnName(column + m.captured(1).toInt());
    out.replace(m.capturedStart(), m.capturedLength(), name + QLatin1Char(':') + name);
  }
  return out;
}

SpreadsheetLink::SpreadsheetLink() = default;

SpreadsheetLink::~SpreadsheetLink() {
  if (book_) close();  // an abandoned transfer still leaves its file, when whole
}

int SpreadsheetLink::close() {
  lxw_error e = workbook_close(book_);
  book_ = nullptr;
  sheet_ = nullptr;
  // The workbook takes its name only when every part of it came out whole
  // and reached the disk; a workbook that did not is no workbook: it is
  // removed and no program opens it.
  if (e == LXW_NO_ERROR && !(WorkbookIsWhole(writing_) && syncFile(writing_))) e = LXW_ERROR_ZIP_FILE_OPERATION;
  if (e == LXW_NO_ERROR && !QFile::rename(writing_, path_)) e = LXW_ERROR_CREATING_XLSX_FILE;
  if (e != LXW_NO_ERROR) QFile::remove(writing_);
  return e;
}

bool SpreadsheetLink::Launch() {
  folder_ = WorkbookFolder ? WorkbookFolder() : CurrentSettings().LogFolder;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QDir dir(folder_);
  path_ = dir.filePath(QStringLiteral("Transfer %1.xlsx").arg(stamp));
  // A name of its own, so that a failed save removes nothing of another's.
  for (int n = 2; QFileInfo::exists(path_) || QFileInfo::exists(writingName(path_)); ++n)
    path_ = dir.filePath(QStringLiteral("Transfer %1-%2.xlsx").arg(stamp).arg(n));
  return folderState() == FolderState::Usable;
}

SpreadsheetLink::FolderState SpreadsheetLink::folderState() const {
  if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) return FolderState::Missing;
  // Whether a file can be made there is known only by making one (the
  // permission bits do not tell it for every user or file system).
  QTemporaryFile probe(QDir(folder_).filePath(QStringLiteral(".transfer-XXXXXX")));
  return probe.open() ? FolderState::Usable : FolderState::NotWritable;
}

int SpreadsheetLink::AddWorkbook() {
  if (path_.isEmpty()) return check(err::ObjectNotSet);
  // Written beside its place under a hidden name, and renamed when whole.
  writing_ = writingName(path_);
  book_ = workbook_new(QFile::encodeName(writing_).constData());
  sheet_ = book_ ? workbook_add_worksheet(book_, nullptr) : nullptr;
  return check(sheet_ ? 0 : kObjectError);
}

int SpreadsheetLink::check(int error) {
  if (error && !error_) error_ = error;
  return error_;
}

lxw_format* SpreadsheetLink::format(int key) {
  if (auto it = formats_.find(key); it != formats_.end()) return it->second;
  lxw_format* f = workbook_add_format(book_);
  if ((key & 15) == kDate) format_set_num_format(f, kDateFormat);
  if ((key & 15) == kDay) format_set_num_format(f, kDayFormat);
  if ((key & 15) == kTime) format_set_num_format(f, kTimeFormat);
  if ((key & 15) == kFixed3) format_set_num_format(f, "0.000");
  if ((key & 15) == kGrey) {
    format_set_bg_color(f, 0x808080);
    format_set_pattern(f, LXW_PATTERN_SOLID);
  }
  if (key & kBold) format_set_bold(f);
  if (key & kCentre) format_set_align(f, LXW_ALIGN_CENTER);
  formats_[key] = f;
  return f;
}

int SpreadsheetLink::PutText(int row, int column, const QString& text) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  const QByteArray utf8 = text.toUtf8();
  return check(worksheet_write_string(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), utf8.constData(), nullptr)
                   ? kObjectError
                   : 0);
}

int SpreadsheetLink::putNumber(int row, int column, double value, int formatKey) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  lxw_format* f = formatKey ? format(formatKey) : nullptr;
  if (worksheet_write_number(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), value, f)) return check(kObjectError);
  // Compensated (Neumaier) summation: the sum of many totals stays exact to
  // the last digit a sheet shows.
  auto& [sum, lost] = sums_[column];
  const double next = sum + value;
  lost += std::fabs(sum) >= std::fabs(value) ? (sum - next) + value : (value - next) + sum;
  sum = next;
  return 0;
}

double SpreadsheetLink::ColumnSum(int column) const {
  const auto it = sums_.find(column);
  return it == sums_.end() ? 0.0 : it->second.first + it->second.second;
}

int SpreadsheetLink::PutNumber(int row, int column, double value) { return putNumber(row, column, value, 0); }

int SpreadsheetLink::PutValue(int row, int column, double value) { return putNumber(row, column, value, kFixed3); }

bool SpreadsheetLink::HoldsDate(double day) {
  const double s = wholeSeconds(day);
  return (s >= 0 && s < kSecondsPerDay) || (s >= kFirstSheetDay * kSecondsPerDay && s < kEndSheetDay * kSecondsPerDay);
}

// Whole seconds over 86400 in one rounding: the sheet reads back the second
// it was given, where a day number carrying a few ulps of error (or its
// fraction taken apart from it) reads one second early.
int SpreadsheetLink::PutDate(int row, int column, double day) {
  if (!HoldsDate(day)) return check(kObjectError);
  const double s = wholeSeconds(day);
  const int key = s < kSecondsPerDay ? kTime : std::fmod(s, kSecondsPerDay) == 0 ? kDay : kDate;
  return putNumber(row, column, s / kSecondsPerDay, key);
}

int SpreadsheetLink::PutTime(int row, int column, double day) {
  if (!std::isfinite(day)) return check(kObjectError);
  double s = std::fmod(wholeSeconds(day), kSecondsPerDay);
  if (s < 0) s += kSecondsPerDay;
  return putNumber(row, column, s / kSecondsPerDay, kTime);
}

int SpreadsheetLink::PutFormula(int row, int column, const QString& formula, double result) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  const QByteArray a1 = FormulaToA1(formula, column).toUtf8();
  return check(worksheet_write_formula_num(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), a1.constData(),
                                           nullptr, result)
                   ? kObjectError
                   : 0);
}

int SpreadsheetLink::FillGrey(int row, int column) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  return check(worksheet_write_blank(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), format(kGrey)) ? kObjectError
                                                                                                      : 0);
}

int SpreadsheetLink::SetColumn(int column, double width, int alignment) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  columns_[column] = {width, alignment};
  return 0;
}

int SpreadsheetLink::SetRow(int row, bool bold, int alignment) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  auto& r = rows_[row];
  r.first = r.first || bold;
  r.second = alignment;
  return 0;
}

int SpreadsheetLink::Show() {
  if (!book_) return check(err::ObjectNotSet);
  for (const auto& [c, s] : columns_) {
    lxw_format* f = s.second == 3 ? format(kCentre) : nullptr;
    worksheet_set_column(sheet_, lxw_col_t(c - 1), lxw_col_t(c - 1), s.first > 0 ? s.first : LXW_DEF_COL_WIDTH, f);
  }
  for (const auto& [r, s] : rows_) {
    const int key = (s.first ? kBold : 0) | (s.second == 3 ? kCentre : 0);
    worksheet_set_row(sheet_, lxw_row_t(r - 1), LXW_DEF_ROW_HEIGHT, key ? format(key) : nullptr);
  }
  // The library writes the workbook itself: a write of it past the
  // file-size limit shows only in the count of such writes.
  const unsigned pastLimit = WritesPastTheFileSizeLimit();
  const int e = close();
  if (e != LXW_NO_ERROR && WritesPastTheFileSizeLimit() != pastLimit) return err::FileTooLarge;
  if (e != LXW_NO_ERROR) return e == LXW_ERROR_CREATING_XLSX_FILE ? err::PermissionDenied : err::DiskFull;
  opened_ = OpenDocument && OpenDocument(path_);
  return 0;
}

}  // namespace zurozi
