#pragma once
// Decoder steps of the instrument families other than the session log.
#include "download/ui/decodetask.h"

namespace zurozi {

// Step indexes of the download window's chain.
namespace decoderstep {
inline constexpr std::int16_t AreaVelocity = 4;
inline constexpr std::int16_t DO3Image = 7;
}  // namespace decoderstep

std::unique_ptr<DecoderTask> NewAreaVelocityTask(frm_dwnStatus& window);
std::unique_ptr<DecoderTask> NewDO3ImageTask(frm_dwnStatus& window);

// Registers every family decoder above with RegisterDecoderTask.
void InstallFamilyDecoderTasks();

}  // namespace zurozi
