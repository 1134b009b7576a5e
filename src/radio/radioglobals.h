#pragma once
// State of radio logging that the rest of the program reads: the site list and
// the interval between the radio-logging window's modem signal checks.
#include "core/onebasedarray.h"

#include <QString>

#include <cstdint>

namespace zurozi {

// One radio-logging site. The radio-logging window adds its own fields (name,
// phone, counters, status of the latest report, ...) to this struct; the
// fields below are the ones the log file reader and the saver use.
struct CellSite {
  QString LogFilePath;        // full path of the site's ".Dat" file
  std::int16_t LogIndex = 0;  // DataLogs slot of the site's log; 0 = none open
};

// Sites are entries 1 to CellSiteCount(); entry 0 is no site (never listed or
// matched) but exists once the list is loaded. A log's CellSiteIndex indexes
// this list. Empty until the radio-logging window has loaded its site list.
using CellSiteList = OneBasedArray<CellSite, std::int16_t>;
CellSiteList& CellSites();
// The number of sites; always the list's upper bound (size the list to change it).
inline std::int16_t CellSiteCount() { return CellSites().Count(); }

// Ticks of the radio-logging window's 500 ms timer between two checks of the
// modem's signal and registration: SignalCheckStartTicks when the window has
// started and whenever the user shows activity (the main window's mouse-move
// handler, while any site exists), grown by SignalCheckStepTicks after each
// check; no check is made once it reaches SignalCheckLimitTicks (one hour).
inline constexpr std::int16_t SignalCheckStartTicks = 10;
inline constexpr std::int16_t SignalCheckStepTicks = 2;
inline constexpr std::int16_t SignalCheckLimitTicks = 7200;
extern std::int16_t SignalCheckTicks;

// The main window's mouse-move rule: with any radio-logging site loaded, the
// checks go back to their starting interval.
void RestartSignalChecksOnActivity();

}  // namespace zurozi
