/*
 * Finds the program and documents folders, joins names onto folders with forward slashes, and
 * fills the three settings file paths from a program folder.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zurozi {

QString ProgramFolder() {
  // An environment variable, when set, overrides the executable's folder and the fallback.
  QString folder = qEnvironmentVariable("TORVIK_ZUROZI_HOME");
  if (folder.isEmpty()) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The executable's folder is used only when writable; otherwise a folder under the user's
    // configuration location.
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) {
      folder = exeDir;
    } else {
      folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/torvik-zurozi");
    }
  }
  QDir().mkpath(folder);
  folder = QDir::cleanPath(folder);
  return folder;
}

QString DocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir::cleanPath(docs);
}

QString JoinPath(const QString& folder, const QString& name) {
  QString n = name;
  // Backslashes become slashes and leading slashes are dropped, so the name always lands under
  // folder.
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
  if (folder.endsWith(QLatin1Char('/'))) return folder + n;
  return folder + QLatin1Char('/') + n;
}

}  // namespace zurozi

namespace zurozi {

// Empty until SetSettingsFilePaths runs.
QString SettingsFilePath;
QString SensorFilePath;
QString ChannelsFilePath;

void SetSettingsFilePaths(const QString& programFolder) {
  SettingsFilePath = JoinPath(programFolder, QStringLiteral("DataLog.cfg"));
  SensorFilePath = JoinPath(programFolder, QStringLiteral("SMSites.cfg"));
  ChannelsFilePath = JoinPath(programFolder, QStringLiteral("Channels.cfg"));
}

}  // namespace zurozi
