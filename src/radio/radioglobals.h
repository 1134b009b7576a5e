#pragma once
// State of radio logging: the registry of reporting sites, the totals of the
// local panel, the known SIM cards and the PC's cellular modem.
#include "core/onebasedarray.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zurozi {

// One reporting site: an instrument phone number from which reports have
// arrived, with its log and the status decoded from its latest report.
// Only Name, Phone, LogFilePath, SendErrors, Updates, StartDate and
// IntervalCode are kept in the radio-logging file; the rest start at 0/false.
struct CellSite {
  QString Name;               // shown in the site list; editable by the user
  QString Phone;              // sender's number of the site's reports
  double StartDate = 0;       // start of the current log (day number)
  double LastReport = 0;      // time stamp of the latest report (day number)
  QString LogFilePath;        // full path of the site's ".Dat" file; empty until first saved
  std::int16_t LogIndex = 0;  // DataLogs slot of the site's log; 0 = none open
  std::int16_t SendErrors = 0;
  std::int16_t Updates = 0;
  std::int16_t TypeByte = 0;
  std::int16_t VersionByte = 0;
  std::int16_t RemoteBars = 0;      // 0..4
  std::int16_t SendErrorsLast = 0;  // of the latest report, plus refused reports
  bool Roaming = false;
  bool Registered = false;
  std::int16_t SignalStrength = 0;  // 0..15, steps of 10 %
  std::int16_t SsPictureBase = 0;
  std::int16_t EchoConfidence = 0;  // 0..15, steps of 10 %
  std::int16_t EcPictureBase = 0;
  std::int16_t IntervalCode = 0;
  std::int16_t BatteryLevel = 0;    // 0..3
  std::int16_t LogUsed = 0;         // steps of 10 %
  std::int16_t UnitCode = 0;
  std::int16_t MeasureCode = 0;
  float Minimum = 0;
  float Maximum = 0;
  float Average = 0;
  bool NewData = false;  // a report the user has not looked at yet
  bool HasData = false;  // a report was decoded since the window opened
};

// Sites are entries 1 to CellSiteCount(); entry 0 is no site (never listed or
// matched) but exists once the list is loaded and is stored in the file. A
// log's CellSiteIndex indexes this list. Empty until the radio-logging window
// has loaded its site list.
using CellSiteList = OneBasedArray<CellSite, std::int16_t>;
CellSiteList& CellSites();
// The number of sites; always the list's upper bound (size the list to change it).
inline std::int16_t CellSiteCount() { return CellSites().Count(); }

// One known SIM card.
struct SimRow {
  QString Imsi;   // 15 characters
  QString Phone;  // digits only
};

// The rest of the radio-logging state (module-level in the program).
struct RadioLoggingState {
  // Entry 0 of the site list: no site, but kept in the radio-logging file.
  CellSite SiteZero;
  QString ComputerPhoneNumber;   // the PC modem's number (digits)
  QString ComputerSimImsi;       // IMSI of the PC modem's SIM card
  QString ReportingPhoneNumber;  // a second number for instrument modems
  std::int32_t TotalErrors = 0;
  std::int32_t TotalUpdates = 0;
  // Rows 0 to SimCount(); row 0 is never used. Only grows.
  std::vector<SimRow> SimTable{SimRow{}};
  std::int16_t SimCount() const { return std::int16_t(SimTable.size() - 1); }
  std::int16_t ModemBand = -1;        // -1 not yet read
  std::int16_t CellModemPort = 0;     // 0 = no modem in use
  std::int16_t LocalSignalBars = 0;   // 0..4
  bool LocalRoaming = false;
  // Kept by the modem configuration only while the program runs.
  std::int16_t InstrumentModemPort = 0;
  QString InstrumentPhoneNumber;
  QString InstrumentSimImsi;
};
RadioLoggingState& RadioState();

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
