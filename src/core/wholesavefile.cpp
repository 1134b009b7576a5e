#include "core/wholesavefile.h"

#include "core/errors.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zurozi {
namespace {
// What a buffered file gathers before it writes.
constexpr qsizetype kHold = 64 * 1024;

QString systemReason(int error) {
  if (error == EFBIG) return errorText(err::FileTooLarge);
  return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

WholeSaveFile::WholeSaveFile(const QString& target) : QSaveFile(target) {}

WholeSaveFile::~WholeSaveFile() = default;  // a file not committed is removed

bool WholeSaveFile::open(OpenMode mode) {
  buffered_ = !(mode & Unbuffered);
  held_.clear();
  whole_ = true;
  systemError_ = 0;
  // The file itself is written unbuffered, so that every write reaches the
  // system here, where its count is checked.
  return QSaveFile::open(mode | Unbuffered);
}

bool WholeSaveFile::fail(int systemError) {
  if (whole_) systemError_ = systemError;
  whole_ = false;
  return false;
}

int WholeSaveFile::writeErrorNumber() const { return systemError_ == EFBIG ? err::FileTooLarge : err::DiskFull; }

bool WholeSaveFile::writeThrough(const char* data, qint64 len) {
  // A write the system stops short returns the bytes it took and no error;
  // writing on from there meets the error itself, with its reason. The file
  // is written here, not through QFile, so that the reason is the system's
  // own number and not a text.
  while (len > 0) {
    const ssize_t n = ::write(handle(), data, std::size_t(len));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);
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
  if (isOpen() && drain() && ::fsync(handle()) != 0) fail(errno);
  if (whole_ || !isOpen()) return QSaveFile::commit();
  cancelWriting();
  QSaveFile::commit();  // removes the temporary file
  setErrorString(systemReason(systemError_));
  return false;
}

}  // namespace zurozi
