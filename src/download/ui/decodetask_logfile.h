#pragma once
// Decoder steps of the log-file road: the instrument log file that the user
// chose ("*.log", or "*.Lg2" by its extension or its first byte) is read from disk and
// decoded in bounded steps, one per tick; each finished log gets its slot and
// chart window.
#include "download/ui/decodetask.h"

namespace zurozi {

namespace decoderstep {
inline constexpr std::int16_t DO3File = 6;
inline constexpr std::int16_t Lg2File = 8;
}  // namespace decoderstep

// The largest log file the steps read; a larger one is refused (error 7).
inline constexpr qint64 MaxLogFileBytes = 64ll * 1024 * 1024;

std::unique_ptr<DecoderTask> NewDO3FileTask(frm_dwnStatus& window);
std::unique_ptr<DecoderTask> NewLg2FileTask(frm_dwnStatus& window);

// Registers both log-file steps with RegisterDecoderTask.
void InstallLogFileDecoderTasks();

}  // namespace zurozi
