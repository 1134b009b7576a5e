#pragma once
// The main window's instrument-link commands: the toolbar's instrument list
// and the Retrieve Log command.
namespace zurozi {

class frm_main;

// Connects the link commands to the main window's menu, toolbar and hooks.
void InstallLinkCommands(frm_main& main);

}  // namespace zurozi
