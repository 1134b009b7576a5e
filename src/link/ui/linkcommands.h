#pragma once
// The main window's instrument-link commands: the toolbar's instrument list
// cmb_USBList (the serial line, a USB rescan, the maker's USB instruments)
// and the Retrieve Log command; it also installs the Bluetooth button and
// the (dormant) auto-dialer.
#include <QString>
#include <functional>

class QComboBox;

namespace zurozi {

class Comm;
class frm_main;

// Puts the instrument list on the toolbar panel and connects the list, the
// main window's RefreshUSBList hook and the "Retrieve Log..." item.
void InstallLinkCommands(frm_main& main);

// Opens the download window, which retrieves the log: silent runs it
// unattended; logFile empty retrieves from the instrument over the port.
// Does nothing until the download window sets it.
extern std::function<void(bool silent, QString logFile)> ShowDownloadWindow;

// The toolbar's instrument list (null before InstallLinkCommands).
QComboBox* USBList(const frm_main& main);

// Rebuilds the list from the link settings and the USB instruments found
// last, and selects the entry of the current connection.
void RefreshUSBList(frm_main& main);
// After a site of the registry was named: the loggers of the list take their
// sites' names now, not at the next scan.
void FollowSiteNames(frm_main& main);
// The list's click: the serial line clears HalveneUSBOn; the scan entry sets
// it, rescans and rebuilds the list; an instrument entry sets it and makes
// that instrument the one the commands open. Refused (a beep, the list
// showing the one in use) while the port is in use.
void cmb_USBList_Click(frm_main& main);

// With an own USB instrument chosen: finds the instruments again and makes
// sure the one chosen in the list is still attached (the first one found
// when the list showed none), records it as the one the commands open and
// the list shows it. False, after saying so, when it is gone (another is
// chosen in its place) or no USB instrument is attached.
bool ChooseUsbInstrument(frm_main& main, Comm& comm);

// "Retrieve Log...": with an own USB instrument chosen, makes sure it is
// still attached and records it; then locks the download and link commands
// and opens the download window.
void mnu_Dretrieve_Click(frm_main& main);

inline constexpr const char* NoUsbDeviceTitle = "No USB device available";

}  // namespace zurozi
