/*
 * Reads an instrument log file whole into a byte buffer and reports why it could not, and turns
 * that report into the text the user sees. OpenRegularFile opens the file, the reported size is
 * checked against MaxLogFileBytes before anything is read, and reading then goes on until the file
 * ends. The result is a LogFileRead: a problem kind, an error number and a size in bytes.
 * LogFileReadMessage uses that size to word the size messages.
 */
#include "download/logfileread.h"

#include "core/errors.h"
#include "core/regularfile.h"

#include <QFile>

#include <cmath>

namespace zurozi {
namespace {

// Builds a failed result; its problem is not None, so the result tests false.
LogFileRead Refused(LogFileRead::Problem problem, int error, qint64 size) {
  LogFileRead r;
  r.problem = problem;
  r.error = error;
  r.size = size;
  return r;
}

// A size as the messages give it: whole megabytes, rounded up, or gigabytes
// to one decimal from 1 GB on.
QString SizeText(qint64 bytes) {
  constexpr double kMB = 1024.0 * 1024.0;
  // A 2 GB file refused at open prints "2.0 GB"; 70,000,000 bytes prints "67 MB", since 66.76 MB
  // is rounded up.
  if (bytes >= 1024 * 1024 * 1024ll) return QStringLiteral("%1 GB").arg(double(bytes) / (kMB * 1024.0), 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(std::ceil(double(bytes) / kMB), 0, 'f', 0);
}

}  // namespace

LogFileRead ReadLogFileBytes(const QString& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  QFile file;
  if (const int e = OpenRegularFile(path, file)) return Refused(LogFileRead::Problem::CannotRead, e, 0);
  const qint64 size = file.size();
  if (size > MaxLogFileBytes) return Refused(LogFileRead::Problem::TooLarge, err::InvalidFileFormat, size);
  // Read to its end, whatever the size said: the file may grow meanwhile.
  bytes.resize(std::size_t(size) + 1);
  // The buffer starts one byte past the reported size, so a file that did not change ends with a
  // zero-byte read instead of a needless grow.
  qint64 got = 0;
  for (;;) {
    if (got == qint64(bytes.size())) {
      // The buffer only reaches MaxLogFileBytes + 1 through the cap below, so filling it proves
      // the file passed the limit.
      if (got > MaxLogFileBytes) {
        bytes.clear();
        return Refused(LogFileRead::Problem::TooLarge, err::InvalidFileFormat, got);
      }
      bytes.resize(std::size_t(std::min(2 * got, MaxLogFileBytes + 1)));
    }
    const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + got, qint64(bytes.size()) - got);
    if (n < 0) {
      bytes.clear();
      // A read error reports the size first seen, not how much came.
      return Refused(LogFileRead::Problem::CannotRead, err::DeviceIO, size);
    }
    if (n == 0) break;
    got += n;
  }
  bytes.resize(std::size_t(got));
  if (got == 0) return Refused(LogFileRead::Problem::Empty, err::InputPastEnd, 0);
  LogFileRead r;
  r.size = got;
  return r;
}

std::optional<std::uint8_t> LogFileFirstByte(const QString& path) {
  QFile file;
  char b = 0;
  // Gives nothing when the file cannot be opened or has no byte to read.
  if (OpenRegularFile(path, file) != 0 || !file.getChar(&b)) return std::nullopt;
  return std::uint8_t(b);
}

QString LogFileReadMessage(const LogFileRead& read, const QString& path) {
  switch (read.problem) {
    case LogFileRead::Problem::None: return {};
    case LogFileRead::Problem::Empty:
      return QStringLiteral("The file %1 is empty: it holds no instrument log. Data cannot be decompiled").arg(path);
    case LogFileRead::Problem::TooLarge:
      return QStringLiteral("The file %1 holds %2, more than any instrument log file (at most %3): it is not an "
                            "instrument log. Data cannot be decompiled")
          .arg(path, SizeText(read.size), SizeText(MaxLogFileBytes));
    // CannotRead words its message from the error number and its text.
    case LogFileRead::Problem::CannotRead: break;
  }
  return QStringLiteral("Error: %1 (%2) occurred while trying to open the file %3")
      .arg(read.error)
      .arg(errorText(read.error), path);
}

QString LogFileReadTitle() { return QStringLiteral("Error opening log file."); }

}  // namespace zurozi
