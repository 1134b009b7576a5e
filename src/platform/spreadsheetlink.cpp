#include "platform/spreadsheetlink.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <xlsxwriter.h>

#include "core/errors.h"
#include "core/settings.h"

namespace zurozi {
namespace {

// The error of a call that the workbook refused.
constexpr int kObjectError = 1004;

enum FormatKey { kDate = 1, kTime, kGrey, kFixed3, kBold = 16, kCentre = 32 };

QString columnName(int column) {
  QString name;
  for (int c = column; c > 0; c = (c - 1) / 26) name.prepend(QChar('A' + (c - 1) % 26));
  return name;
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
  if (book_) workbook_close(book_);  // an abandoned transfer still leaves its file
}

bool SpreadsheetLink::Launch() {
  const QString folder = WorkbookFolder ? WorkbookFolder() : CurrentSettings().LogFolder;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  path_ = QDir(folder).filePath(QStringLiteral("Transfer %1.xlsx").arg(stamp));
  const QFileInfo info(folder);
  return !folder.isEmpty() && info.isDir() && info.isWritable();
}

int SpreadsheetLink::AddWorkbook() {
  if (path_.isEmpty()) return check(err::ObjectNotSet);
  book_ = workbook_new(QFile::encodeName(path_).constData());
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
  if ((key & 15) == kDate) format_set_num_format(f, "yyyy-mm-dd hh:mm:ss");
  if ((key & 15) == kTime) format_set_num_format(f, "hh:mm:ss");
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
  return check(worksheet_write_number(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), value, f) ? kObjectError : 0);
}

int SpreadsheetLink::PutNumber(int row, int column, double value) { return putNumber(row, column, value, 0); }

int SpreadsheetLink::PutValue(int row, int column, double value) { return putNumber(row, column, value, kFixed3); }

int SpreadsheetLink::PutDate(int row, int column, double day) { return putNumber(row, column, day, kDate); }

int SpreadsheetLink::PutTime(int row, int column, double day) {
  return putNumber(row, column, day - std::floor(day), kTime);
}

int SpreadsheetLink::PutFormula(int row, int column, const QString& formula) {
  if (error_ || !sheet_) return check(err::ObjectNotSet);
  const QByteArray a1 = FormulaToA1(formula, column).toUtf8();
  return check(worksheet_write_formula(sheet_, lxw_row_t(row - 1), lxw_col_t(column - 1), a1.constData(), nullptr)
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
  const lxw_error e = workbook_close(book_);
  book_ = nullptr;
  sheet_ = nullptr;
  if (e != LXW_NO_ERROR) return e == LXW_ERROR_CREATING_XLSX_FILE ? err::PermissionDenied : err::DiskFull;
  opened_ = OpenDocument && OpenDocument(path_);
  return 0;
}

}  // namespace zurozi
