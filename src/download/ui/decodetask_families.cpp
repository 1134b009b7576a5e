#include "download/ui/decodetask_families.h"

namespace zurozi {

void InstallFamilyDecoderTasks() {
  RegisterDecoderTask(decoderstep::AreaVelocity, NewAreaVelocityTask);
  RegisterDecoderTask(decoderstep::DO3Image, NewDO3ImageTask);
}

}  // namespace zurozi
