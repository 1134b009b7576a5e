/*
 * Registers the area-velocity and DO3 image decoder steps, then has the log-file and logger
 * modules register their own.
 */
#include "download/ui/decodetask_families.h"
#include "download/ui/decodetask_logfile.h"
#include "download/ui/decodetask_logger.h"

namespace zurozi {

void InstallFamilyDecoderTasks() {
  RegisterDecoderTask(decoderstep::AreaVelocity, NewAreaVelocityTask);
  RegisterDecoderTask(decoderstep::DO3Image, NewDO3ImageTask);
  InstallLogFileDecoderTasks();
  InstallLoggerDecoderTasks();
}

}  // namespace zurozi
