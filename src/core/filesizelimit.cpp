#include "core/filesizelimit.h"

#include <csignal>

namespace zurozi {
namespace {

// The write that raised the signal returns EFBIG on its own.
void TakeFileSizeSignal(int) {}

}  // namespace

void WritesPastTheFileSizeLimitFail() {
  struct sigaction action {};
  action.sa_handler = TakeFileSizeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace zurozi
