#pragma once
// Whole files as bytes, for tests that write a fixture and read back what the
// program left.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>

namespace zurozi::test {

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// The lines, each ended with CR LF as the settings files are.
inline QByteArray Crlf(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

}  // namespace zurozi::test
