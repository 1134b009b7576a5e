#pragma once
// The one way the program ends a file it writes: the bytes go to a file
// beside the target, which takes the target's place only when every byte of
// it reached the disk.
//
// A write the system takes only in part (a disk that fills, a file-size
// limit) is a failed write: the rest is written again, so that the failure
// meets the system's own reason ("No space left on device"), which
// errorString() then gives; past the file-size limit it says that the file
// is larger than this session may write. The same holds for the bytes still
// held in the buffer at the end. After a failed write commit() puts nothing
// in place and removes the temporary file: a file that was there keeps what
// it held.
#include <QByteArray>
#include <QSaveFile>

namespace zurozi {

class WholeSaveFile : public QSaveFile {
 public:
  explicit WholeSaveFile(const QString& target);
  ~WholeSaveFile() override;

  // Opened without QIODevice::Unbuffered, small writes are gathered here and
  // go out in large ones; with it, each write goes to the file at once.
  bool open(OpenMode mode) override;
  // Writes what is held, syncs the file and puts it in the target's place:
  // false (errorString() says why) when any byte did not go out, the target
  // then as it was.
  bool commit();
  // True until a write failed.
  bool whole() const { return whole_; }
  // The error number of a failed write: err::FileTooLarge past the
  // file-size limit, err::DiskFull for any other.
  int writeErrorNumber() const;

 protected:
  qint64 writeData(const char* data, qint64 len) override;

 private:
  bool writeThrough(const char* data, qint64 len);
  bool drain();
  bool fail(int systemError);

  QByteArray held_;
  bool buffered_ = false;
  bool whole_ = true;
  int systemError_ = 0;  // errno of the first failed write
};

}  // namespace zurozi
