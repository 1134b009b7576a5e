#pragma once
// Decoder steps of the Quillfin and KVX loggers: one log per retrieval,
// decoded a step of records per tick.
#include "download/ui/decodetask.h"

namespace zurozi {

// Step indexes of the download window's chain (logging modes 127 and 113).
namespace decoderstep {
inline constexpr std::int16_t QuillfinLogger = 3;
inline constexpr std::int16_t KvxLogger = 5;
}  // namespace decoderstep

std::unique_ptr<DecoderTask> NewQuillfinTask(frm_dwnStatus& window);
std::unique_ptr<DecoderTask> NewKvxTask(frm_dwnStatus& window);

// Registers the logger decoders above with RegisterDecoderTask.
void InstallLoggerDecoderTasks();

}  // namespace zurozi
