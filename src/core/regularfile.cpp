/*
 * Opens a file read-only only after checking, with stat before the open and fstat after it, that
 * the name is a regular file, and turns the system's errno into the program's error numbers. A
 * name beginning with ':' goes straight to QFile. Any other name is opened without blocking,
 * checked again, set back to blocking, and its descriptor is handed to the QFile, which closes it.
 */
#include "core/regularfile.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zurozi {
namespace {

int errorOfErrno(int e, const QString& path) {
  switch (e) {
    // A missing name whose folder exists is a missing file; when the folder is missing too, the
    // path is reported as missing instead.
    case ENOENT: return QFileInfo(path).absoluteDir().exists() ? err::FileNotFound : err::PathNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM: return err::PermissionDenied;
    case ENAMETOOLONG: return err::BadFileName;
    default: return err::PathFileAccess;
  }
}

int errorOfKind(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? err::PathFileAccess : err::BadFileMode;
}

}  // namespace

int OpenRegularFile(const QString& path, QFile& file) {
  if (path.isEmpty()) return err::BadFileName;
  // The program's own resources are files in memory.
  if (path.startsWith(QLatin1Char(':'))) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? 0 : err::FileNotFound;
  }
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return errorOfErrno(errno, path);
  // A folder or special file is refused here, before any open, so a device name is never opened.
  if (const int e = errorOfKind(st.st_mode)) return e;
  // Opened without waiting, and looked at again: the name may have been given
  // to a pipe or a device since.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errorOfErrno(errno, path);
  struct stat opened {};
  // A failed fstat counts as an access error, and any nonzero kind closes the descriptor before
  // returning.
  const int kind = ::fstat(fd, &opened) != 0 ? err::PathFileAccess : errorOfKind(opened.st_mode);
  if (kind != 0) {
    ::close(fd);
    return kind;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return err::PermissionDenied;
  }
  return 0;
}

}  // namespace zurozi
