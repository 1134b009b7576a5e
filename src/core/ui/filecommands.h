#pragma once
// The main window's file commands: opening and saving data logs and the
// recent-files list.
namespace zurozi {

class frm_main;

// Connects the file commands to the main window's menu and hooks.
void InstallFileCommands(frm_main& main);

}  // namespace zurozi
