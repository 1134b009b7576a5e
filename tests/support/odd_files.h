#pragma once
// Paths that name no ordinary file, for the readers to refuse: a pipe no
// program writes to, a link to an endless device, a file of a gigabyte of NUL
// bytes that takes no disk (what a crash can leave), and a text that opens a
// quote and never closes it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zurozi::test {

inline void MakeFifo(const QString& path) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

inline void MakeLinkToDevZero(const QString& path) {
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path).constData()), 0) << path.toStdString();
}

// A sparse file of `bytes` NUL bytes.
inline void MakeNulRun(const QString& path, qint64 bytes = qint64(1) << 30) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_TRUE(f.resize(bytes));
}

inline void MakeOpenQuote(const QString& path, qint64 bytes = 5 << 20) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write("\"" + QByteArray(bytes, 'x')), bytes + 1);
}

// The process's peak resident memory so far, in KiB.
inline long PeakMemoryKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace zurozi::test
