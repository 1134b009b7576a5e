#include "core/filesizelimit.h"

#include <atomic>
#include <csignal>

namespace zurozi {
namespace {

std::atomic<unsigned> writesPastLimit{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted inside a signal handler");

// The write that raised the signal returns EFBIG on its own.
void TakeFileSizeSignal(int) { writesPastLimit.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

unsigned WritesPastTheFileSizeLimit() { return writesPastLimit.load(std::memory_order_relaxed); }

void WritesPastTheFileSizeLimitFail() {
  struct sigaction action {};
  action.sa_handler = TakeFileSizeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace zurozi
