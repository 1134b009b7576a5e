#pragma once
// The one way the program ends a file it writes: the bytes go to a file
// beside the target, which takes the target's place only when every byte of
// it reached the disk.
//
// A write the system takes only in part (a disk that fills, a file-size
// limit) is a failed write: the rest is written again, so that the failure
// meets the system's own reason ("No space left on device"), which
// errorString() then gives. The same holds for the bytes still held in the
// buffer at the end. After a failed write commit() puts nothing in place and
// removes the temporary file: a file that was there keeps what it held.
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

 protected:
  qint64 writeData(const char* data, qint64 len) override;

 private:
  bool writeThrough(const char* data, qint64 len);
  bool drain();
  bool fail(const QString& why);

  QByteArray held_;
  bool buffered_ = false;
  bool whole_ = true;
  QString why_;
};

}  // namespace zurozi
