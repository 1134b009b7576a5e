/*
 * Gives each test a fresh temporary program folder through TORVIK_ZUROZI_HOME. It also points
 * XDG_CONFIG_HOME at a config folder inside it, whose user-dirs.dirs makes Documents there the
 * documents folder. The destructor restores both variables.
 */
#include "support/test_home.h"

#include <QDir>
#include <QFile>

namespace zurozi::test {

TestHome::TestHome()
    : oldHome_(qgetenv("TORVIK_ZUROZI_HOME")), oldDocs_(qgetenv("XDG_CONFIG_HOME")) {
  qputenv("TORVIK_ZUROZI_HOME", dir_.path().toUtf8());
  // The documents folder comes from user-dirs.dirs in the configuration folder.
  QDir(dir_.path()).mkpath("Documents");
  QDir(dir_.path()).mkpath("config");
  QFile dirs(dir_.filePath("config/user-dirs.dirs"));
  if (dirs.open(QIODevice::WriteOnly))
    dirs.write("XDG_DOCUMENTS_DIR=\"" + dir_.filePath("Documents").toUtf8() + "\"\n");
  qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
}

TestHome::~TestHome() {
  qputenv("TORVIK_ZUROZI_HOME", oldHome_);
  // An empty saved value is taken as unset, so the variable is removed rather than set to empty.
  if (oldDocs_.isEmpty())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", oldDocs_);
}

}  // namespace zurozi::test
