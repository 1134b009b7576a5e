#pragma once
// Reading an instrument log file ("*.log", "*.Lg2") whole before it is
// decoded. Only a regular file is read (core/regularfile.h), and only one of
// the sizes an instrument log can have: an empty file holds no log, and a
// file beyond MaxLogFileBytes is none (it is refused before any of it is
// read, so it takes no memory).
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace zurozi {

// The largest instrument log file that is read.
inline constexpr qint64 MaxLogFileBytes = 64ll * 1024 * 1024;

struct LogFileRead {
  enum class Problem : std::uint8_t { None, CannotRead, Empty, TooLarge };
  Problem problem = Problem::None;
  int error = 0;     // the run-time error number: 53, 54, 57, ... ; 62 empty; 321 too large
  qint64 size = 0;   // the file's size in bytes, as far as it is known
  explicit operator bool() const noexcept { return problem == Problem::None; }
};

// The whole file into bytes.
LogFileRead ReadLogFileBytes(const QString& path, std::vector<std::uint8_t>& bytes);

// The first byte of the file, none when it cannot be read (what is no regular
// file is not opened).
std::optional<std::uint8_t> LogFileFirstByte(const QString& path);

// What the user is told when the file could not be read: what is wrong with
// it, and its path.
QString LogFileReadMessage(const LogFileRead& read, const QString& path);
QString LogFileReadTitle();

}  // namespace zurozi
