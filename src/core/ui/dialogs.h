#pragma once
// Hooks the About box and the help requests into the main window's menus and
// its shut-down.
namespace zurozi {

class frm_main;

// Sets the main window's HelpQuit and connects "&Help" and "About ..." to the
// About box and "Contents" and "Search for Help on..." to the help viewer.
// Installing twice does nothing more.
void InstallDialogs(frm_main& main);

}  // namespace zurozi
