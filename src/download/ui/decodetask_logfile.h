#pragma once
// Decoder steps of the log-file road: the instrument log file that the user
// chose ("*.log", or "*.Lg2" by its extension or its first byte) is read from disk and
// decoded in bounded steps, one per tick; each finished log gets its slot and
// chart window. A file that cannot be read (download/logfileread.h) is
// reported as such, and nothing is decoded.
#include "download/ui/decodetask.h"

namespace zurozi {

namespace decoderstep {
inline constexpr std::int16_t DO3File = 6;
inline constexpr std::int16_t Lg2File = 8;
}  // namespace decoderstep

std::unique_ptr<DecoderTask> NewDO3FileTask(frm_dwnStatus& window);
std::unique_ptr<DecoderTask> NewLg2FileTask(frm_dwnStatus& window);

// Registers both log-file steps with RegisterDecoderTask.
void InstallLogFileDecoderTasks();

}  // namespace zurozi
