#pragma once
// Runs code while a folder is read-only for the process. Root writes into any
// folder, so a root process takes an ordinary user's file-system identity
// meanwhile (which drops its right to override permissions); the folder's
// parents must let that user through (OpenToEveryone).
#include <QFile>
#include <QString>
#include <sys/fsuid.h>
#include <unistd.h>

namespace zurozi::test {

// Lets every user read and pass through `folder`.
inline bool OpenToEveryone(const QString& folder) {
  return QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
}

// Runs `write` with `folder` read-only; false (and `write` not run) when its
// permissions cannot be changed.
template <typename Fn>
bool InReadOnlyFolder(const QString& folder, Fn&& write) {
  const auto open = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::ExeOther;
  if (!QFile::setPermissions(folder, open)) return false;
  const bool root = geteuid() == 0;
  if (root) setfsuid(65534);
  write();
  if (root) setfsuid(0);
  return QFile::setPermissions(folder, open | QFileDevice::WriteOwner);
}

}  // namespace zurozi::test
