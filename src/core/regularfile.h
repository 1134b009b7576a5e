#pragma once
// Every file the program reads is opened here. Only a regular file is read
// (a link is followed to what it names): a pipe would hold the open, or the
// first read, until some other program writes to it, and a device such as
// /dev/zero never ends. Both are refused before anything is read, and a
// device is never opened at all (opening a serial line changes its lines).
#include <QString>

class QFile;

namespace zurozi {

// Opens path read-only into file when it names a regular file: 0, or the
// error number: 52 an empty name, 53 missing, 76 its folder missing, 75 a
// folder, 54 not a regular file (a pipe, a device or a socket), 70 not
// readable.
int OpenRegularFile(const QString& path, QFile& file);

}  // namespace zurozi
