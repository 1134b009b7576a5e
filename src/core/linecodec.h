#pragma once
// The line-value text form of every text file the program keeps (data logs,
// DataLog.cfg, SMSites.cfg, Channels.cfg, ...): one value per line, lines
// ending in CR LF (a bare LF is accepted on reading), text in Windows-1252.
//
//   text      "between double quotes", nothing escaped ("" is empty)
//   integer   -123
//   single    1.25  .5  -.5  1E+07  1.234568E-05   (at most 7 significant digits)
//   date      #2010-01-05 08:30:00#   #2010-01-05# (midnight)   #08:30:00# (no date part)
//   Boolean   #TRUE#  #FALSE#
//   empty     an empty line;  #NULL# for a null variant
//
// Errors are run-time error numbers (core/errors.h): 62 when a value is asked
// for after the last line, 13 when a line does not convert to the type asked
// for, 6 when a number does not fit the type, 53/76/70/75 when a file cannot be
// opened, 54 when it is no regular file (core/regularfile.h), 321 for a line
// longer than kMaxLineBytes, 61 when a write fails.
#include "core/civildate.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string_view>

class QIODevice;

namespace zurozi {

class WholeSaveFile;

// ---- Windows-1252 ----------------------------------------------------------
QString decode1252(std::string_view bytes);
// Characters outside the code page become "?".
void appendEncoded1252(QByteArray& out, QStringView text);
// The characters of text that the code page cannot hold, each once, in the
// order they first appear (a character beyond U+FFFF as its surrogate pair).
QString CharactersOutside1252(QStringView text);

// ---- One value -----------------------------------------------------------
struct LineValue {
  enum class Kind : std::uint8_t { Empty, Null, Text, Number, Date, Boolean };
  Kind kind = Kind::Empty;
  QString text;        // Text
  double number = 0;   // Number, or the day number of a Date
  bool boolean = false;

  static LineValue ofText(const QString& t) { LineValue v; v.kind = Kind::Text; v.text = t; return v; }
  static LineValue ofNumber(double n) { LineValue v; v.kind = Kind::Number; v.number = n; return v; }
  static LineValue ofDate(double day) { LineValue v; v.kind = Kind::Date; v.number = day; return v; }
  static LineValue ofBool(bool b) { LineValue v; v.kind = Kind::Boolean; v.boolean = b; return v; }
  static LineValue null() { LineValue v; v.kind = Kind::Null; return v; }
  friend bool operator==(const LineValue&, const LineValue&) = default;
};

// The value of one line (without its line end). 0, or 13 for a line that is
// no value (an unclosed "#...", a bad date, an unquoted text).
int ParseLineValue(std::string_view line, LineValue& out);

// Conversions of one line to the types the files use. Each returns 0, 13 when
// the line does not convert or 6 when the number does not fit. An empty line
// converts to 0 / "" / false like an empty value; a number converts to a
// Boolean as false for 0 and true otherwise; #TRUE#/#FALSE# convert to -1/0.
int LineToText(std::string_view line, QString& out);
int LineToInt16(std::string_view line, std::int16_t& out);
int LineToInt32(std::string_view line, std::int32_t& out);
int LineToSingle(std::string_view line, float& out);
int LineToDouble(std::string_view line, double& out);
int LineToDate(std::string_view line, double& day);
int LineToBool(std::string_view line, bool& out);

// Text forms the writer produces (without line end).
// A single: 7 significant digits, trailing zeros dropped, no zero before the
// point (".5", "-.5"), exponent form below 1E-04 and from 1E+07 on ("1E+07").
// A value that is not finite is written as -9999 (no value).
std::string FormatSingle(float v);
// The same text written to out (at most kSingleTextRoom characters); its length.
inline constexpr int kSingleTextRoom = 16;
int FormatSingleInto(float v, char* out);
// A double: the same with 15 significant digits and exponent form from 1E+15.
std::string FormatDouble(double v);
// A date rounded to the whole second: "#yyyy-mm-dd hh:mm:ss#", "#yyyy-mm-dd#"
// at midnight, "#hh:mm:ss#" when the date part is zero.
std::string FormatDate(double day);
// A text between quotes; a double quote inside becomes a single quote and a
// line break a blank, since the form has no escape.
QByteArray FormatText(QStringView text);
// The text as FormatText keeps it (and reading gives it back): double quotes
// as single quotes, line breaks as blanks.
QString TextAsStored(QStringView text);

// The longest line, its line end apart, that a line-value file holds. Its
// longest values are texts, and no text of the program comes near it (an edit
// box takes 32767 characters): a longer line is damage, such as a run of NUL
// bytes a crash left, and is refused (321) once this much has been read. The
// writer refuses to write one (6), so that every file it writes reads back.
inline constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

// ---- Reading ----------------------------------------------------------------
// Reads values line by line from a file or from bytes in memory. A quoted text
// runs to its closing quote, across line ends if need be; anything after the
// closing quote on its line is ignored.
class LineReader {
 public:
  explicit LineReader(const QString& path);
  explicit LineReader(QByteArray bytes);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // 0 when the file is open: else 53 (missing), 76 (folder missing), 75 (a
  // folder), 54 (a pipe, a device or a socket), 70 (not readable), 52 (empty
  // name).
  int openError() const { return openError_; }
  // How many bytes have been taken from the file so far: with the line cap,
  // at most kMaxLineBytes and one read's chunk beyond the last line read.
  qint64 bytesRead() const { return bytesRead_; }
  // The number of lines taken so far (the line of the last value read).
  int lineNumber() const { return lineNumber_; }
  // False when the last line taken had no line end: the input stopped inside it.
  bool lineEnded() const { return lineEnded_; }
  // A line longer than kMaxLineBytes was met: the input is no file of the form.
  bool damaged() const { return damaged_; }
  bool atEnd();

  // Each reads the next value: 0, 62 when there is none (nothing is taken),
  // or the conversion's error (the line is taken all the same). A line longer
  // than kMaxLineBytes gives 321, and so does every read after it.
  int readRaw(std::string_view& line);
  int readValue(LineValue& out);
  int readText(QString& out);
  int readInt16(std::int16_t& out);
  int readInt32(std::int32_t& out);
  int readSingle(float& out);
  int readDouble(double& out);
  int readDate(double& day);
  int readBool(bool& out);

  // For a reader that recognises its own lines in bulk: the buffered bytes
  // from the reading position on, at least `atLeast` of them unless the input
  // ends first; take() then takes `bytes` of them, which must be `lines`
  // whole lines with their line ends.
  std::string_view buffered(qsizetype atLeast);
  void take(qsizetype bytes, int lines) {
    pos_ += bytes;
    lineNumber_ += lines;
    lineEnded_ = true;
  }

 private:
  template <typename T, typename Fn>
  int readAs(T& out, Fn convert);
  bool fill();  // reads more of the device; false at its end
  int refuseLongLine();

  std::unique_ptr<QIODevice> device_;
  QByteArray buf_;
  qsizetype pos_ = 0;
  bool eof_ = false;
  int openError_ = 0;
  int lineNumber_ = 0;
  bool lineEnded_ = true;
  bool damaged_ = false;  // a line longer than kMaxLineBytes was met
  qint64 bytesRead_ = 0;
};

// ---- Writing ----------------------------------------------------------------
// Writes values one per line, each ended by CR LF. A writer with a path writes
// to a temporary file beside the target and puts it in the target's place in
// commit() only when everything was written; without a successful commit the
// previous file stays as it was.
class LineWriter {
 public:
  LineWriter();                          // into memory (bytes())
  explicit LineWriter(const QString& path);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void writeText(QStringView text);
  void writeInteger(std::int64_t v);
  void writeSingle(float v);
  void writeDouble(double v);
  void writeDate(double day);
  void writeBool(bool v);
  void writeEmpty();
  void writeValue(const LineValue& v);
  // Bytes that hold whole lines, each with its CR LF.
  void writeLines(const char* data, qsizetype n);
  // Makes the file fail with `error` (the first error stays).
  void fail(int error);

  // The first error met so far (0 when none).
  int error() const { return error_; }
  // Finishes the file: 0, or the error number (61 for a full disk); on an
  // error the target is left untouched.
  int commit();
  // What a writer without a path has written.
  QByteArray bytes() const { return buf_.first(used_); }

 private:
  // At least n bytes of room behind what is written.
  char* room(qsizetype n) {
    if (buf_.size() - used_ < n) grow(n);
    return buf_.data() + used_;
  }
  void grow(qsizetype n);
  // Takes the n bytes written into room() and ends the line.
  void endLine(qsizetype n);
  void flush();
  void send(const char* data, qsizetype n);

  std::unique_ptr<WholeSaveFile> file_;
  QByteArray buf_;      // its whole size is room; used_ bytes of it are written
  qsizetype used_ = 0;
  qint64 written_ = 0;  // bytes handed to the file so far
  int error_ = 0;
  civil::DayTexts dates_;
};

// The date line's text "#yyyy-mm-dd hh:mm:ss#" (FormatDate) without its line
// end, written to out (room for 32 characters): its length. unreadable is set
// when the date lies outside what the form carries (it would not read back).
int FormatDateInto(civil::DayTexts& days, double day, char* out, bool& unreadable);

// Writes all of data to an open file that holds `offset` bytes so far, and
// hands them to the disk without waiting for them, so that the sync that ends
// a large save finds most of it written already: false when any of it could
// not be written (the file's errorString() tells why).
bool WriteChunk(WholeSaveFile& file, qint64 offset, const char* data, qint64 length);

// Error number for a file that cannot be opened for reading or writing.
int OpenErrorNumber(const QString& path, bool forWriting);

}  // namespace zurozi
