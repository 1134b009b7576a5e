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
