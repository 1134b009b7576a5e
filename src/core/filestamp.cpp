/*
 * Records a file's identity, size and nanosecond modification time with stat, and compares such
 * records to tell whether a file changed or two paths meet.
 */
#include "core/filestamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace zurozi {

FileStamp StampOf(const QString& path) {
  FileStamp s;
  struct stat st {};
  // An empty path or a failed stat gives the all-default stamp, with exists false.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.device = std::uint64_t(st.st_dev);
  s.inode = std::uint64_t(st.st_ino);
  s.size = std::int64_t(st.st_size);
  s.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

bool ChangedSince(const FileStamp& then, const QString& path) { return then.exists && StampOf(path) != then; }

bool SameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a == b) return true;
  const QString ca = QFileInfo(a).canonicalFilePath();
  // A path with no canonical form, such as a missing file, falls back to comparing cleaned
  // absolute text.
  if (!ca.isEmpty()) return ca == QFileInfo(b).canonicalFilePath();
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace zurozi
