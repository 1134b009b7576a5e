#pragma once
// The program's own window icon, drawn in several sizes (resources/icons).
#include <QIcon>

namespace zurozi {

QIcon ProgramIcon();

// Makes the program's icon the one every window carries unless it sets its own.
void InstallProgramIcon();

}  // namespace zurozi
