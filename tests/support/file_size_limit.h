#pragma once
// Runs code while the process's file-size limit makes every write past a
// number of bytes fail, the way a full disk does, even for root. The signal
// such a write raises is left as the program's start sets it (the test
// programs' main does the same), so a writer is tried as the program runs it.
#include <sys/resource.h>

namespace zurozi::test {

// Runs `write` under a file-size limit of `bytes`; false (and `write` not
// run) when the limit cannot be set.
template <typename Fn>
bool WithinFileSizeLimit(rlim_t bytes, Fn&& write) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  rlimit small = old;
  small.rlim_cur = bytes;
  const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  if (limited) write();
  setrlimit(RLIMIT_FSIZE, &old);
  return limited;
}

}  // namespace zurozi::test
