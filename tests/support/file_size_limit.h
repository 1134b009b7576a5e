#pragma once
// Runs code while the process's file-size limit makes every write past a
// number of bytes fail (EFBIG, SIGXFSZ ignored) the way a full disk does,
// even for root.
#include <sys/resource.h>

#include <csignal>

namespace zurozi::test {

// Runs `write` under a file-size limit of `bytes`; false (and `write` not
// run) when the limit cannot be set.
template <typename Fn>
bool WithinFileSizeLimit(rlim_t bytes, Fn&& write) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = bytes;
  const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  if (limited) write();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return limited;
}

}  // namespace zurozi::test
