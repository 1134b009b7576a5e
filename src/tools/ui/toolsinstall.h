#pragma once
// The "Data Tools" menu of the main window and the View command "Change
// Units...": connects every tool item to its command.
#include <cstdint>

namespace zurozi {

class frm_main;

// Connects the menu's opening handlers and items, and the unit conversion
// hook of the main window.
void InstallDataTools(frm_main& main);

// "Snapshot": the active log (chart or table window), cut to its chart's
// zoomed range, as a new log. Also run by the table window's Enter key.
void TSnapshot();

// The menu commands, by item (the array items take the item index).
void mnu_Tools_Click();
void mnu_TFormat_Click();
// Opening "Increase Interval Duration": greys the intervals that would leave
// a series of the active log without a point.
void mnu_TIncInterval_Click();
void mnu_TExtract_Click();
void mnu_TMerge_Click();
void mnu_TFInterval_Click(int index);
void mnu_TApAveTime_Click(int index);
void mnu_TIncTime_Click(int index);
void mnu_vzFilteTime_Click(int index);
void mnu_TFlowLog_Click();
void mnu_TAnaDatTime_Click(int index);
void mnu_TScatter_Click();
// Converts the log in slot idx to units chosen in the units dialog.
void ChangeUnitsOfLog(std::int16_t idx);

}  // namespace zurozi
