#pragma once
// The registry of reporting sites and its file "CellSites.cfg" in the program
// folder, in the program's one-value-per-line form:
//    1 CellSiteCount            2 ComputerPhoneNumber   3 ComputerSimImsi
//    4 ReportingPhoneNumber     5 TotalErrors           6 TotalUpdates
//    7 entries 0..CellSiteCount, seven lines each: Name, Phone, LogFilePath,
//      SendErrors, Updates, StartDate, IntervalCode
//    8 SimCount                 9 rows 0..SimCount: IMSI, phone number
//   10 ModemBand
#include "radio/radioglobals.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zurozi {

// The file's path: the program folder followed by "CellSites.cfg".
QString CellSitesFilePath();

struct CellSitesLoadResult {
  bool defaultsTaken = false;  // missing or damaged before the SIM table
  int error = 0;               // the error that ended the reading (0: none)
};

// Reads the file into CellSites() and RadioState(). A failure before the SIM
// table (missing file, a value that does not convert, fewer entries than the
// count says) gives the defaults: no sites, an empty entry 0 started `now`,
// no SIM cards (row 0 only), band 7; the IMSI and the totals keep what
// was read. A failure in the SIM table or the band keeps everything read and
// leaves the rest as it was. Every site starts without a log and without data.
CellSitesLoadResult LoadCellSites(const QString& path, double now);
// Writes the registry; 0 or the error number (the old file is then kept).
int SaveCellSites(const QString& path);

// A sender's number as a site keeps it: as the radio-logging file stores text
// (a double quote becomes a single quote, a character outside Windows-1252 a
// "?"), so it reads back the same.
QString StoredPhone(const QString& sender);

// The sites 1..CellSiteCount whose Phone equals the sender exactly, both
// taken as the file stores them.
std::vector<std::int16_t> FindSitesByPhone(const QString& sender);

// A new site for a report from an unknown number, appended to the registry:
// named after the model of the report's type and version bytes and the
// number; started and last reported `now`. Its index, or 0 when the registry
// is full.
std::int16_t AddCellSite(const QString& sender, std::uint8_t typeByte, std::uint8_t versionByte, double now);
QString NewSiteName(const QString& sender, std::uint8_t typeByte, std::uint8_t versionByte);

// Removes site `index`: later sites move down by one. The slots of open logs
// that name a later site follow it (their CellSiteIndex goes down by one), and
// logs of the removed site are released from it (CellSiteIndex 0).
bool DeleteCellSite(std::int16_t index);

// The characters of text from "0" to "9", in their order.
QString DigitsOnly(const QString& text);

}  // namespace zurozi
