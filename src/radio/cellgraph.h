#pragma once
// The data log of a reporting site: its empty record for a new site graph,
// the appending of a report's readings and the name of its file.
#include "core/datalog.h"
#include "radio/radioglobals.h"

#include <QString>

#include <cstdint>
#include <span>

namespace zurozi {

// Fills slot `slot` as the empty log of site `siteIndex`: one pane, one
// channel with the site's measurement kind and unit, one series "Site n"
// without points; InUse 0 (the first report fills it), Modified -1, the
// working file path in logFolder, CellSiteIndex = siteIndex and
// LogTitle "Torvik " + caption.
void FillCellLog(DataLog& log, std::int16_t slot, std::int16_t siteIndex, const CellSite& site,
                 const QString& caption, const QString& logFolder);

// The caption of a site graph: the site's name, " Data Log " and the slot.
QString CellGraphCaption(const CellSite& site, std::int16_t slot);

enum class AppendResult {
  Appended,   // readings added; totals counted
  Refused,    // the first reading lies before the log's last point
  Incomplete, // the report or the log has no room for the readings
};

// Appends the 24 readings of a decoded report (ApplyReportToSite has stored
// its status in `site`) to the log, each pane taking the next reading in
// turn, then repeats the last point of every series. A report whose first
// reading lies before the log's last point (compared to the whole second)
// is refused: TotalErrors and the site's SendErrorsLast grow by 1 and the log
// is left alone. On success the totals count the report, the site's Average is
// the mean of pane 1's new values, the log is in use and modified and its
// subtitle names its first and last point.
AppendResult AppendReportReadings(DataLog& log, CellSite& site, std::span<const std::uint8_t> report,
                                  RadioLoggingState& totals);

// "From: mmm dd yyyy h:mm To: mmm dd yyyy h:mm" of a site log.
QString CellLogSubtitle(double firstDay, double lastDay);

// The default file of a site's log: the log folder, the site's name and
// ".Dat". The name comes from a report's sender, so every character that
// could lead out of the folder (path separators, control characters, a name
// of dots only) is replaced by "_".
QString SiteLogFilePath(const QString& logFolder, const QString& siteName);

}  // namespace zurozi
