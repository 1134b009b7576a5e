#pragma once
// What tells one state of a file on disk from another: its identity (a save
// through a temporary file gives the path a new one), size and modification
// time to the nanosecond.
#include <QString>
#include <cstdint>

namespace zurozi {

struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at path now; exists is false when there is none.
FileStamp StampOf(const QString& path);

// The file at path may no longer hold what was read from it or written to it
// when `then` was taken: it is gone, or has been written, cut short or
// replaced since. False when `then` is no file's stamp (nothing was read or
// written).
bool ChangedSince(const FileStamp& then, const QString& path);

// Two paths name the same file: equal as written, or leading to the same file
// once links and "." / ".." are resolved.
bool SameFile(const QString& a, const QString& b);

}  // namespace zurozi
