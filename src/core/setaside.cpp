/*
 * Moves a settings file that failed to read to a free ".unreadable" name. When the move fails, the
 * file's absolute, cleaned path is added to a set that lasts for the whole process, so that later
 * writes to that path can be refused.
 */
#include "core/setaside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zurozi {
namespace {

QSet<QString>& refused() {
  static QSet<QString> paths;
  return paths;
}

QString key(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

bool HoldsData(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && (!info.isFile() || info.size() > 0);
}

QString SetAsideName(const QString& path) {
  const QString base = path + QStringLiteral(".unreadable");
  QString name = base;
  // A dangling link also counts as taken, since exists() reports false for it. For example, when
  // "DataLog.cfg.unreadable" exists, the next candidate tried is "DataLog.cfg.unreadable2".
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) name = base + QString::number(n);
  return name;
}

SetAsideFile SetAsideUnreadable(const QString& path, int error, int line) {
  SetAsideFile out{path, QString(), error, line};
  const QString target = SetAsideName(path);
  // QFile::rename never replaces an existing file.
  if (QFile::rename(path, target))
    out.movedTo = target;
  else
    refused().insert(key(path));
  return out;
}

bool WriteRefused(const QString& path) { return !refused().isEmpty() && refused().contains(key(path)); }

}  // namespace zurozi
