#pragma once
namespace zurozi {
class frm_main;
// Connects the main window's Radio Logging command and toolbar button to the
// radio-logging window: shown (loaded) when switched on, unloaded when off.
void InstallRadioLogging(frm_main& main);
}  // namespace zurozi
