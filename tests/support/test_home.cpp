#include "support/test_home.h"

#include <QDir>

namespace zurozi::test {

TestHome::TestHome()
    : oldHome_(qgetenv("TORVIK_ZUROZI_HOME")), oldDocs_(qgetenv("XDG_DOCUMENTS_DIR")) {
  qputenv("TORVIK_ZUROZI_HOME", dir_.path().toUtf8());
  QDir(dir_.path()).mkpath("Documents");
  qputenv("XDG_DOCUMENTS_DIR", dir_.filePath("Documents").toUtf8());
}

TestHome::~TestHome() {
  qputenv("TORVIK_ZUROZI_HOME", oldHome_);
  qputenv("XDG_DOCUMENTS_DIR", oldDocs_);
}

}  // namespace zurozi::test
