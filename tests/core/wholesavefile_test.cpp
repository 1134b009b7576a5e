// A file written beside its target and put in its place only when every
// byte went out: writes that the system takes only in part (a file-size
// limit fails them past a point) fail with the reason, and the target stays
// as it was.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/wholesavefile.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

namespace zurozi {
namespace {

using test::ReadAll;

constexpr rlim_t kLimit = 8192;

struct Target {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("printout.pdf"));
  QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Bytes that tell every position apart.
QByteArray counted(qsizetype n) {
  QByteArray b(n, Qt::Uninitialized);
  for (qsizetype i = 0; i < n; ++i) b[i] = char('a' + (i * 7 + i / 26) % 26);
  return b;
}

// How the bytes are written: in pieces of `piece` bytes.
struct Writes {
  const char* what;
  qsizetype total;
  qsizetype piece;
  bool unbuffered;
};

const Writes kWrites[] = {
    {"one large write, buffered", 200 * 1024, 200 * 1024, false},
    {"one large write, unbuffered", 200 * 1024, 200 * 1024, true},
    {"many small writes, buffered", 150 * 1024, 150, false},
    {"a small file held until the end", 12 * 1024, 12 * 1024, false},
    {"small then large writes, buffered", 300 * 1024, 100 * 1024 - 1, false},
};

// Writes `bytes` as `w` says and commits: the commit's result.
bool writeAndCommit(WholeSaveFile& file, const QByteArray& bytes, const Writes& w) {
  QIODevice::OpenMode mode = QIODevice::WriteOnly;
  if (w.unbuffered) mode |= QIODevice::Unbuffered;
  if (!file.open(mode)) return false;
  for (qsizetype at = 0; at < bytes.size(); at += w.piece) file.write(bytes.mid(at, w.piece));
  return file.commit();
}

TEST(WholeSaveFile, EveryByteReachesTheTarget) {
  for (const Writes& w : kWrites) {
    SCOPED_TRACE(w.what);
    Target t;
    test::WriteAll(t.path, "the printout of last week");
    const QByteArray bytes = counted(w.total);
    WholeSaveFile file(t.path);
    EXPECT_TRUE(writeAndCommit(file, bytes, w)) << file.errorString().toStdString();
    EXPECT_TRUE(ReadAll(t.path) == bytes);
    EXPECT_EQ(t.entries(), QStringList{QStringLiteral("printout.pdf")});
  }
}

TEST(WholeSaveFile, AWriteStoppedShortFailsWithTheReasonAndPutsNothingInPlace) {
  const QByteArray old("the printout of last week");
  for (const Writes& w : kWrites) {
    for (const bool over : {false, true}) {
      SCOPED_TRACE(std::string(w.what) + (over ? ", over an older file" : ", a new file"));
      Target t;
      if (over) test::WriteAll(t.path, old);
      WholeSaveFile file(t.path);
      bool committed = true;
      ASSERT_TRUE(test::WithinFileSizeLimit(kLimit, [&] { committed = writeAndCommit(file, counted(w.total), w); }));
      EXPECT_FALSE(committed);
      EXPECT_FALSE(file.whole());
      EXPECT_EQ(file.errorString(), errorText(err::FileTooLarge));
      EXPECT_EQ(file.writeErrorNumber(), err::FileTooLarge);
      if (over) {
        EXPECT_EQ(ReadAll(t.path), old);
        EXPECT_EQ(t.entries(), QStringList{QStringLiteral("printout.pdf")});
      } else {
        EXPECT_EQ(t.entries(), QStringList{});
      }
    }
  }
}

// A file that its writer gave up on is not put in place either.
TEST(WholeSaveFile, ACancelledFileLeavesTheTarget) {
  Target t;
  test::WriteAll(t.path, "kept");
  WholeSaveFile file(t.path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(counted(1000));
  file.cancelWriting();
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(ReadAll(t.path), "kept");
  EXPECT_EQ(t.entries(), QStringList{QStringLiteral("printout.pdf")});
}

}  // namespace
}  // namespace zurozi
