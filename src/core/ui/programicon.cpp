#include "core/ui/programicon.h"

#include <QApplication>

// The icons are compiled into the window library; a static library needs them
// registered by name.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace zurozi {

QIcon ProgramIcon() {
  static const QIcon icon = [] {
    initIconResources();
    QIcon i;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
      i.addFile(QStringLiteral(":/icons/torvik-zurozi-%1.png").arg(size), QSize(size, size));
    return i;
  }();
  return icon;
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace zurozi
