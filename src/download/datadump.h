#pragma once
// Raw download dumps: after every serial transfer that goes on to decoding,
// what was received is written to "DatTemp n.dtmp" in the program folder,
// n running 0 to 10 in turn. The file after the newest one is removed, so one
// name of the ring is always free. Nothing in the program reads them back.
//
// Lines (CR LF): start, end, proceed flag, logging mode (240 for
// area-velocity), next address, end of the information reply, information
// bytes 7 and 8, firmware, sensor serial, sensor index, sensor type, the 256
// logger header bytes, the image bytes 0..end, the highest index of the
// extra bytes (-1 when there are none) and those bytes, the download time.
#include "download/memoryimage.h"

#include <QString>

namespace zurozi {

inline constexpr int DumpRingSize = 11;

// The dump file of number n (0 to 10) in folder.
QString DumpFilePath(const QString& folder, int n);

// The number the next dump takes: the first free one, 0 when all are taken.
int NextDumpNumber(const QString& folder);

// Writes the next dump of the ring and removes the one after it. 0, or the
// error number of a failed write (the previous file of that name is kept).
int DataDump(const QString& folder, const MemoryImage& image, bool proceedFlag);

}  // namespace zurozi
