/*
 * Builds the title a decoded log gets from its slot number, moves a decoded log's texts and panes
 * into a slot of the open-log list, and supplies the title and message shown when a decoding run
 * finds no reading.
 */
#include "download/decoders/decodedlog.h"

#include "core/types.h"

#include <utility>

namespace zurozi {

QString DecodedLogTitle(std::int16_t slot) {
  return QString::fromLatin1(BrandWord) + QStringLiteral("Data Log ") + QString::number(slot);
}

bool PlaceDecodedLog(DataLogList& list, std::int16_t slot, DataLog&& decoded, const QString& logFolder) {
  DataLog* log = list.Find(slot);
  // A slot the list cannot find leaves the list untouched, with no working path set.
  if (!log) return false;
  list.SetWorkingFilePath(slot, logFolder);
  log->IntervalText = std::move(decoded.IntervalText);
  log->LogTitle = DecodedLogTitle(slot);
  log->LogSubtitle = std::move(decoded.LogSubtitle);
  log->PartEnds = std::move(decoded.PartEnds);
  log->Modified = VbTrue;
  log->Panes = std::move(decoded.Panes);
  return true;
}

QString NoReadingFoundMessage() {
  return QStringLiteral("No reading was found in the logged data, so there is no data log to show.");
}

QString NoReadingFoundTitle() { return QStringLiteral("No Readings Found"); }

}  // namespace zurozi
