#include "radio/radioglobals.h"

namespace zurozi {

std::int16_t SignalCheckTicks = 0;

CellSiteList& CellSites() {
  static CellSiteList sites;
  return sites;
}

void RestartSignalChecksOnActivity() {
  if (CellSiteCount() > 0) SignalCheckTicks = SignalCheckStartTicks;
}

}  // namespace zurozi
