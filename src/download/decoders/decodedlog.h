#pragma once
// Putting a log that a decoder built into a slot of the list of open logs.
#include "core/datalog.h"

#include <QString>
#include <cstdint>

namespace zurozi {

// "Torvik Data Log " and the slot number.
QString DecodedLogTitle(std::int16_t slot);

// What the user is told when a decoding run ends without a reading, so
// without a data log to show.
QString NoReadingFoundMessage();
QString NoReadingFoundTitle();

// Moves a decoded log's texts and tree into a slot that the caller has taken
// (TakeSlot): LogTitle for the slot, the working file path in logFolder,
// IntervalText, LogSubtitle, Modified -1 and the panes. InUse, Window, the
// reservation, SensorSerial and CellSiteIndex are left to the caller.
// False when the slot is outside the list.
bool PlaceDecodedLog(DataLogList& list, std::int16_t slot, DataLog&& decoded, const QString& logFolder);

}  // namespace zurozi
