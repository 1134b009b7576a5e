#pragma once
// What can stand at the name of a program folder's lock file instead of a
// file, for the tests of a start on such a folder: each made in a program
// folder of its own, and a check that the start followed, opened into and
// changed nothing there.
#include "support/file_bytes.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace zurozi::test {

struct BadLockKind {
  const char* what;
  const char* kind;  // as the start's box names it
  // Makes it at `lock`; `beside` is a folder for a link's target.
  std::function<bool(const QString& lock, const QString& beside)> make;
};

// A link to a file (which holds "kept\n"), a link to nothing, a named pipe
// and a folder.
inline std::vector<BadLockKind> BadLockKinds() {
  return {
      {"a link to a file", "a symbolic link",
       [](const QString& lock, const QString& beside) {
         QFile target(beside + "/target");
         return target.open(QIODevice::WriteOnly) && target.write("kept\n") == 5 && (target.close(), true) &&
                QFile::link(beside + "/target", lock);
       }},
      {"a link to nothing", "a symbolic link",
       [](const QString& lock, const QString& beside) { return QFile::link(beside + "/nothing", lock); }},
      {"a named pipe", "a named pipe (FIFO)",
       [](const QString& lock, const QString&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0; }},
      {"a folder", "a folder", [](const QString& lock, const QString&) { return QDir().mkdir(lock); }},
  };
}

// One of them at the lock's name in a fresh program folder (TestHome).
class BadLockAt {
 public:
  explicit BadLockAt(const BadLockKind& kind) : lock_(home.file(QStringLiteral(".zurozi.lock"))) {
    made_ = kind.make(lock_, beside_.path()) && ::lstat(QFile::encodeName(lock_).constData(), &before_) == 0;
  }
  bool made() const { return made_; }

  // Nothing at the lock's name was replaced or followed, and a link's target
  // holds what it held.
  void ExpectUntouched() const {
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock_).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before_.st_ino);
    EXPECT_EQ(after.st_mode, before_.st_mode);
    EXPECT_FALSE(QFile::exists(beside_.filePath(QStringLiteral("nothing")))) << "a link was followed";
    if (QFile::exists(beside_.filePath(QStringLiteral("target")))) {
      EXPECT_EQ(ReadAll(beside_.filePath(QStringLiteral("target"))), QByteArray("kept\n"));
    }
  }

  TestHome home;

 private:
  QTemporaryDir beside_;
  QString lock_;
  struct stat before_ {};
  bool made_ = false;
};

}  // namespace zurozi::test
