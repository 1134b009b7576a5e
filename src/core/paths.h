#pragma once
#include <QString>

namespace zurozi {

// The program folder: settings files, sample logs and raw dumps live here.
// TORVIK_ZUROZI_HOME when set, else the executable's folder when writable,
// else $XDG_CONFIG_HOME/torvik-zurozi. Created when missing. No trailing slash.
QString ProgramFolder();

// The user's documents folder (the log folder is made inside it).
QString DocumentsFolder();

// Joins a folder and a name the way the program's paths are built ("\" in the
// stored forms becomes "/").
QString JoinPath(const QString& folder, const QString& name);

}  // namespace zurozi

namespace zurozi {

// Paths of the three settings files in the program folder, set once at start-up.
extern QString SettingsFilePath;  // DataLog.cfg
extern QString SensorFilePath;    // SMSites.cfg
extern QString ChannelsFilePath;  // Channels.cfg
void SetSettingsFilePaths(const QString& programFolder);

}  // namespace zurozi
