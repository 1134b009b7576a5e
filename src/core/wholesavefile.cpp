#include "core/wholesavefile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zurozi {
namespace {
// What a buffered file gathers before it writes.
constexpr qsizetype kHold = 64 * 1024;

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
}  // namespace

WholeSaveFile::WholeSaveFile(const QString& target) : QSaveFile(target) {}

WholeSaveFile::~WholeSaveFile() = default;  // a file not committed is removed

bool WholeSaveFile::open(OpenMode mode) {
  buffered_ = !(mode & Unbuffered);
  held_.clear();
  whole_ = true;
  why_.clear();
  // The file itself is written unbuffered, so that every write reaches the
  // system here, where its count is checked.
  return QSaveFile::open(mode | Unbuffered);
}

bool WholeSaveFile::fail(const QString& why) {
  if (whole_) why_ = why;
  whole_ = false;
  return false;
}

bool WholeSaveFile::writeThrough(const char* data, qint64 len) {
  // A write the system stops short returns the bytes it took and no error;
  // writing on from there meets the error itself, with its reason.
  while (len > 0) {
    const qint64 n = QSaveFile::writeData(data, len);
    if (n < 0) return fail(errorString());
    if (n == 0) return fail(systemReason(EIO));
    data += n;
    len -= n;
  }
  return true;
}

bool WholeSaveFile::drain() {
  if (held_.isEmpty()) return whole_;
  const bool written = whole_ && writeThrough(held_.constData(), held_.size());
  held_.resize(0);  // keeps its room
  return written;
}

qint64 WholeSaveFile::writeData(const char* data, qint64 len) {
  if (!whole_) return -1;
  if (buffered_ && held_.size() + len <= kHold) {
    if (held_.capacity() < kHold) held_.reserve(kHold);
    held_.append(data, len);
    return len;
  }
  if (!drain()) return -1;
  if (buffered_ && len < kHold) return writeData(data, len);
  return writeThrough(data, len) ? len : -1;
}

bool WholeSaveFile::commit() {
  if (isOpen() && drain() && ::fsync(handle()) != 0) fail(systemReason(errno));
  if (whole_ || !isOpen()) return QSaveFile::commit();
  cancelWriting();
  QSaveFile::commit();  // removes the temporary file
  setErrorString(why_);
  return false;
}

}  // namespace zurozi
