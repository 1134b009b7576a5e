#include "link/ui/linkcommands.h"

#include "core/ui/frm_main.h"

namespace zurozi {

void InstallLinkCommands(frm_main&) {}

}  // namespace zurozi
