#pragma once
// A write past the process's file-size limit (ulimit -f, RLIMIT_FSIZE) raises
// SIGXFSZ, whose default action ends the process with every unsaved log in
// it. The program takes the signal with a handler that does nothing: the
// write then fails with EFBIG ("File too large") and its writer reports it as
// it reports a full disk, leaving the older file whole.

namespace zurozi {

// Installs that handler for the whole process; call it once, before anything
// is written. Programs started from this one get the default action back
// (a handler, unlike an ignored signal, is reset by exec).
void WritesPastTheFileSizeLimitFail();

}  // namespace zurozi
