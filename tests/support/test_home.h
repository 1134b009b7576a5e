#pragma once
#include <QString>
#include <QTemporaryDir>

namespace zurozi::test {

// A fresh program folder for one test: TORVIK_ZUROZI_HOME points at it for the
// test's lifetime and the documents folder lies inside it.
class TestHome {
 public:
  TestHome();
  ~TestHome();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_;
  QByteArray oldDocs_;
};

}  // namespace zurozi::test
