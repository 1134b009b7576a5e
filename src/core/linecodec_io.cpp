// Reading and writing line-value files.
#include "core/civildate.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/regularfile.h"
#include "core/setaside.h"
#include "core/wholesavefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstring>

#include <fcntl.h>

namespace zurozi {
namespace {
constexpr qsizetype kChunk = 256 * 1024;
constexpr qsizetype kFlushAt = 1024 * 1024;
// Room enough for any one number, date or mark with its line end.
constexpr qsizetype kLineRoom = 64;

void startWriteback(QFileDevice& file, qint64 offset, qint64 length) {
#if defined(SYNC_FILE_RANGE_WRITE)
  const int fd = file.handle();
  if (fd >= 0 && length > 0) ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  Q_UNUSED(file);
  Q_UNUSED(offset);
  Q_UNUSED(length);
#endif
}

// The error number of a file that could not be written or put in place.
int failureNumber(const WholeSaveFile& file) {
  if (!file.whole()) return file.writeErrorNumber();
  switch (file.error()) {
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError: return err::DiskFull;
    case QFileDevice::PermissionsError: return err::PermissionDenied;
    case QFileDevice::RenameError: return err::PathFileAccess;
    default: return fileErrorNumber(int(file.error()), true);
  }
}
}  // namespace

int OpenErrorNumber(const QString& path, bool forWriting) {
  if (path.isEmpty()) return err::BadFileName;
  const QFileInfo info(path);
  if (info.isDir()) return err::PathFileAccess;
  if (!info.absoluteDir().exists()) return err::PathNotFound;
  if (!info.exists() && !forWriting) return err::FileNotFound;
  return err::PermissionDenied;
}

// ---- LineReader -------------------------------------------------------------

LineReader::LineReader(const QString& path) {
  auto file = std::make_unique<QFile>();
  openError_ = OpenRegularFile(path, *file);
  if (openError_ != 0) {
    eof_ = true;
    return;
  }
  device_ = std::move(file);
  buf_.reserve(2 * kChunk);
}

LineReader::LineReader(QByteArray bytes) : buf_(std::move(bytes)), eof_(true) {}

LineReader::~LineReader() = default;

bool LineReader::fill() {
  if (eof_) return false;
  // The rest moves to the front of the same buffer, and the next chunk is
  // read in behind it: the buffer stays where it is, warm in the cache.
  const qsizetype old = buf_.size() - pos_;
  if (pos_ > 0) {
    char* data = buf_.data();
    std::memmove(data, data + pos_, std::size_t(old));
    buf_.resize(old);
    pos_ = 0;
  }
  buf_.resize(old + kChunk);
  const qint64 n = device_->read(buf_.data() + old, kChunk);
  buf_.resize(old + std::max<qint64>(n, 0));
  bytesRead_ += std::max<qint64>(n, 0);
  if (n <= 0) {
    eof_ = true;
    device_.reset();
    return false;
  }
  return true;
}

bool LineReader::atEnd() {
  while (pos_ >= buf_.size())
    if (!fill()) return true;
  return false;
}

std::string_view LineReader::buffered(qsizetype atLeast) {
  while (buf_.size() - pos_ < atLeast && fill()) {}
  return std::string_view(buf_.constData() + pos_, std::size_t(buf_.size() - pos_));
}

int LineReader::refuseLongLine() {
  damaged_ = true;
  ++lineNumber_;
  lineEnded_ = true;  // the line is there; it is no line of the file's form
  eof_ = true;
  device_.reset();
  buf_ = QByteArray();
  pos_ = 0;
  return err::InvalidFileFormat;
}

int LineReader::readRaw(std::string_view& line) {
  if (damaged_) return err::InvalidFileFormat;
  if (atEnd()) return err::InputPastEnd;
  // Find the end of the line; a line that opens a quote without closing it
  // runs on to the line holding the closing quote. A quote opens only as the
  // first character after leading blanks, and once closed nothing on the line
  // opens another. Nothing is looked for beyond the longest line there can be.
  enum class Look { Blanks, Quote, End } look = Look::Blanks;
  qsizetype scan = 0;  // from pos_: what is looked at so far
  qsizetype end = -1;
  for (;;) {
    const char* data = buf_.constData() + pos_;
    // Room for the longest line and its CR LF.
    const qsizetype size = std::min(buf_.size() - pos_, kMaxLineBytes + 2);
    if (look == Look::Blanks) {
      while (scan < size && (data[scan] == ' ' || data[scan] == '\t')) ++scan;
      if (scan < size) {
        look = data[scan] == '"' ? Look::Quote : Look::End;
        if (look == Look::Quote) ++scan;
      }
    }
    if (look == Look::Quote) {
      const void* close = std::memchr(data + scan, '"', std::size_t(size - scan));
      if (close) {
        scan = static_cast<const char*>(close) - data + 1;
        look = Look::End;
      } else {
        scan = size;
      }
    }
    if (look == Look::End) {
      const void* nl = std::memchr(data + scan, '\n', std::size_t(size - scan));
      if (nl) {
        end = pos_ + (static_cast<const char*>(nl) - data);
        break;
      }
      scan = size;
    }
    if (size > kMaxLineBytes + 1) return refuseLongLine();
    // The line runs on past what is buffered: read more and look on.
    if (!fill()) {
      end = buf_.size();
      break;
    }
  }
  const char* data = buf_.constData();
  qsizetype len = end - pos_;
  if (len > 0 && data[pos_ + len - 1] == '\r') --len;
  line = std::string_view(data + pos_, std::size_t(len));
  if (len > 0 && std::memchr(data + pos_, '\n', std::size_t(len)) != nullptr)
    for (qsizetype i = pos_; i < end; ++i)
      if (data[i] == '\n') ++lineNumber_;
  ++lineNumber_;
  lineEnded_ = end < buf_.size();
  pos_ = lineEnded_ ? end + 1 : end;
  return 0;
}

template <typename T, typename Fn>
int LineReader::readAs(T& out, Fn convert) {
  std::string_view line;
  if (int e = readRaw(line)) return e;
  return convert(line, out);
}

int LineReader::readValue(LineValue& out) { return readAs(out, ParseLineValue); }
int LineReader::readText(QString& out) { return readAs(out, LineToText); }
int LineReader::readInt16(std::int16_t& out) { return readAs(out, LineToInt16); }
int LineReader::readInt32(std::int32_t& out) { return readAs(out, LineToInt32); }
int LineReader::readSingle(float& out) { return readAs(out, LineToSingle); }
int LineReader::readDouble(double& out) { return readAs(out, LineToDouble); }
int LineReader::readDate(double& day) { return readAs(day, LineToDate); }
int LineReader::readBool(bool& out) { return readAs(out, LineToBool); }

// ---- LineWriter -------------------------------------------------------------

LineWriter::LineWriter() = default;

bool WriteChunk(WholeSaveFile& file, qint64 offset, const char* data, qint64 length) {
  if (file.write(data, length) != length) return false;
  startWriteback(file, offset, length);
  return true;
}

LineWriter::LineWriter(const QString& path) : file_(std::make_unique<WholeSaveFile>(path)) {
  file_->setDirectWriteFallback(false);
  // Unbuffered: each chunk goes straight to the file and its writeback starts
  // at once (see flush).
  if (WriteRefused(path))
    error_ = err::PermissionDenied;  // a file that failed to read stays as it is
  else if (path.isEmpty() || QFileInfo(path).isDir() || !file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    error_ = OpenErrorNumber(path, true);
  buf_.resize(kFlushAt + kLineRoom);
}

LineWriter::~LineWriter() {
  if (file_ && file_->isOpen()) file_->cancelWriting();  // the target stays as it was
}

void LineWriter::grow(qsizetype n) {
  buf_.resize(std::max({used_ + n, 2 * buf_.size(), kLineRoom}));
}

void LineWriter::endLine(qsizetype n) {
  char* p = buf_.data() + used_ + n;
  p[0] = '\r';
  p[1] = '\n';
  used_ += n + 2;
  if (file_ && used_ >= kFlushAt) flush();
}

void LineWriter::flush() {
  if (!file_ || used_ == 0) return;
  send(buf_.constData(), used_);
  used_ = 0;
}

void LineWriter::send(const char* data, qsizetype n) {
  if (error_ != 0) return;
  if (!WriteChunk(*file_, written_, data, n)) {
    error_ = failureNumber(*file_);
    if (error_ == 0) error_ = err::DiskFull;
    return;
  }
  written_ += n;
}

void LineWriter::writeText(QStringView text) {
  const QByteArray t = FormatText(text);
  if (t.size() > kMaxLineBytes) fail(err::Overflow);  // it would not read back
  std::memcpy(room(t.size() + 2), t.constData(), std::size_t(t.size()));
  endLine(t.size());
}

void LineWriter::writeInteger(std::int64_t v) {
  char* p = room(kLineRoom);
  const auto r = std::to_chars(p, p + 24, v);
  endLine(r.ptr - p);
}

void LineWriter::writeSingle(float v) {
  char* p = room(kLineRoom);
  endLine(FormatSingleInto(v, p));
}

void LineWriter::writeDouble(double v) {
  const std::string s = FormatDouble(v);
  std::memcpy(room(qsizetype(s.size()) + 2), s.data(), s.size());
  endLine(qsizetype(s.size()));
}

int FormatDateInto(civil::DayTexts& days, double day, char* out, bool& unreadable) {
  out[0] = '#';
  if (const int n = days.Format(day, out + 1)) {
    out[n + 1] = '#';
    return n + 2;
  }
  // A date the form cannot carry would not read back.
  if (!IsFileDay(day)) unreadable = true;
  const std::string s = FormatDate(day);
  std::memcpy(out, s.data(), s.size());
  return int(s.size());
}

void LineWriter::writeDate(double day) {
  bool unreadable = false;
  const int n = FormatDateInto(dates_, day, room(kLineRoom), unreadable);
  if (unreadable) fail(err::Overflow);
  endLine(n);
}

void LineWriter::writeLines(const char* data, qsizetype n) {
  if (file_ && n >= kFlushAt) {
    flush();
    send(data, n);
    return;
  }
  std::memcpy(room(n), data, std::size_t(n));
  used_ += n;
  if (file_ && used_ >= kFlushAt) flush();
}

void LineWriter::fail(int error) {
  if (error_ == 0) error_ = error;
}

void LineWriter::writeBool(bool v) {
  const std::string_view t = v ? "#TRUE#" : "#FALSE#";
  std::memcpy(room(kLineRoom), t.data(), t.size());
  endLine(qsizetype(t.size()));
}

void LineWriter::writeEmpty() {
  room(2);
  endLine(0);
}

void LineWriter::writeValue(const LineValue& v) {
  switch (v.kind) {
    case LineValue::Kind::Empty: writeEmpty(); break;
    case LineValue::Kind::Null: {
      std::memcpy(room(kLineRoom), "#NULL#", 6);
      endLine(6);
      break;
    }
    case LineValue::Kind::Text: writeText(v.text); break;
    case LineValue::Kind::Number: writeDouble(v.number); break;
    case LineValue::Kind::Date: writeDate(v.number); break;
    case LineValue::Kind::Boolean: writeBool(v.boolean); break;
  }
}

int LineWriter::commit() {
  if (!file_) return error_;
  flush();
  if (error_ != 0) {
    if (file_->isOpen()) file_->cancelWriting();
    return error_;
  }
  if (!file_->commit()) error_ = failureNumber(*file_);
  return error_;
}

}  // namespace zurozi
