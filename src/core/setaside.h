#pragma once
// A settings file the program rewrites (at exit or on a change) but could not
// read is kept as it was: before anything can be written in its place it is
// renamed to "<name>.unreadable" ("<name>.unreadable2", ... when that name is
// taken), and the defaults the reader fell back on are written to a fresh file.
#include <QString>

namespace zurozi {

struct SetAsideFile {
  QString path;     // the file that failed to read
  QString movedTo;  // its new name; empty when it could not be moved
  int error = 0;    // the error that ended the reading
  int line = 0;     // the line it ended on (0: none)
};

// Whether the file is there and holds something: a missing or empty file has
// nothing the defaults could replace.
bool HoldsData(const QString& path);

// The name a file that failed to read is moved to: the first of
// "<path>.unreadable", "<path>.unreadable2", ... that does not exist.
QString SetAsideName(const QString& path);

// Moves the file at `path` aside. When it cannot be moved, every later write
// to `path` fails (WriteRefused) so that the file stays as it is.
SetAsideFile SetAsideUnreadable(const QString& path, int error, int line);

// Whether writing to `path` is refused: it holds a file that failed to read
// and could not be moved aside.
bool WriteRefused(const QString& path);

}  // namespace zurozi
