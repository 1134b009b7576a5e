#include "core/recentfiles.h"

#include <algorithm>

namespace zurozi {
namespace {
constexpr QChar kSeparator = QLatin1Char('/');
constexpr qsizetype kShortPath = 40;
}  // namespace

void PushRecentFile(RecentFileRows_t& rows, const QString& path) {
  for (int k = RecentFileRows - 2; k >= 0; --k) rows[k + 1] = rows[k];
  rows[0].path = path;
}

void TidyRecentFiles(RecentFileRows_t& rows, int n) {
  n = std::clamp(n, 0, RecentFileRows - 1);
  // Close gaps in one pass: an empty row takes a copy of the row below.
  for (int k = 0; k < n; ++k)
    if (rows[k].path.isEmpty()) rows[k] = rows[k + 1];
  // Remove later rows that repeat an earlier path; the rows below move up
  // and the last row keeps its value.
  for (int k = 0; k < n; ++k) {
    for (int j = k + 1; j <= n; ++j) {
      if (rows[j].path != rows[k].path) continue;
      rows[j] = RecentFile();
      for (int i = j; i < n; ++i) rows[i] = rows[i + 1];
    }
  }
}

QString RecentMenuText(const QString& path, const QString& currentFolder) {
  const QString& p = path;
  const QString& c = currentFolder;
  if (!c.isEmpty() && p.contains(c, Qt::CaseInsensitive)) {
    const qsizetype tail = p.size() - c.size() - (c.endsWith(kSeparator) ? 0 : 1);
    return p.right(std::max<qsizetype>(tail, 0));
  }
  if (p.size() < kShortPath) return p;
  const qsizetype q = p.indexOf(kSeparator, std::max<qsizetype>(p.size() - kShortPath, 0));
  return p.left(3) + QStringLiteral("....") + (q < 0 ? p : p.mid(q));
}

QString FileNamePart(const QString& path) {
  const qsizetype at = path.lastIndexOf(kSeparator);
  return at < 0 ? path : path.mid(at + 1);
}

QString CommandLinePath(const QString& commandLine) {
  QString path = commandLine;
  if (path.startsWith(QLatin1Char('"'))) path.remove(0, 1);
  if (path.endsWith(QLatin1Char('"'))) path.chop(1);
  return path;
}

}  // namespace zurozi
