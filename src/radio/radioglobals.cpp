/*
 * Holds the site list and radio-logging state as statics built on first use, plus the signal-check
 * countdown.
 */
#include "radio/radioglobals.h"

namespace zurozi {

std::int16_t SignalCheckTicks = 0;

CellSiteList& CellSites() {
  static CellSiteList sites;
  return sites;
}

RadioLoggingState& RadioState() {
  static RadioLoggingState state;
  return state;
}

void RestartSignalChecksOnActivity() {
  if (CellSiteCount() > 0) SignalCheckTicks = SignalCheckStartTicks;
}

}  // namespace zurozi
