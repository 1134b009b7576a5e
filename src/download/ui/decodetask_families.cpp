#include "download/ui/decodetask_families.h"

namespace zurozi {

void InstallFamilyDecoderTasks() {
  RegisterDecoderTask(decoderstep::AreaVelocity, NewAreaVelocityTask);
}

}  // namespace zurozi
