#include "core/ui/filecommands.h"

#include "core/ui/frm_main.h"

namespace zurozi {

void InstallFileCommands(frm_main&) {}

}  // namespace zurozi
