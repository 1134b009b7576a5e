#pragma once
// The real-time monitor's mode switch on the main window: "Real Time Monitor
// ON" / "OFF" (Ctrl+M) and the toolbar button srb_RT.
namespace zurozi {

class frm_main;

// Toggles the monitor: starting opens the port, identifies the logger,
// disables the commands that would compete for the port and opens the
// status window; stopping enables them again and shuts the port.
void mnu_Drtmonitor_Click(frm_main& main);

// The holder of the monitor's hold on the instrument port (PortHold): the
// poll and the setup panel's commands claim the port within it.
const void* MonitorPortHolder();

// Connects the menu item mnu_Drtmonitor (and through it srb_RT) to the
// command above.
void InstallLoggerMonitor(frm_main& main);

}  // namespace zurozi
