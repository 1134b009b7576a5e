#pragma once
// The recent-files list (rows 0 to 4 of the settings, row 0 the most recent):
// how a loaded or saved file enters it, how it is tidied before the File menu
// shows it, and the text each menu entry shows.
#include "core/settings.h"

#include <QString>
#include <array>

namespace zurozi {

using RecentFileRows_t = std::array<RecentFile, RecentFileRows>;

// Rows 3, 2, 1, 0 move one row down (the former row 4 is lost) and path
// becomes row 0's path; row 0's menu text stays until the menu is rebuilt.
void PushRecentFile(RecentFileRows_t& rows, const QString& path);

// Tidies rows 0 to n (n at most 4): one pass that fills an empty row from the
// row below it (which keeps its content), then removal of later rows whose
// path equals an earlier one (exact comparison), the rows below moving up.
void TidyRecentFiles(RecentFileRows_t& rows, int n);

// The menu text of a path: the part below currentFolder when the folder occurs
// in the path (letter case ignored); else the path itself when it is shorter
// than 40 characters; else its first 3 characters, "...." and its tail from
// the first separator within its last 40 characters.
QString RecentMenuText(const QString& path, const QString& currentFolder);

// The file-name part of a path: its longest tail without a separator (the
// whole path when it holds none).
QString FileNamePart(const QString& path);

// The path a command line names: the whole line less one leading and one
// trailing double quote.
QString CommandLinePath(const QString& commandLine);

}  // namespace zurozi
