#pragma once
// A write past the process's file-size limit (ulimit -f, RLIMIT_FSIZE) raises
// SIGXFSZ, whose default action ends the process with every unsaved log in
// it. The program takes the signal with a handler that only counts it: the
// write then fails with EFBIG ("File too large"), and its writer reports
// err::FileTooLarge, leaving the older file whole.

namespace zurozi {

// Installs that handler for the whole process; call it once, before anything
// is written. Programs started from this one get the default action back
// (a handler, unlike an ignored signal, is reset by exec).
void WritesPastTheFileSizeLimitFail();

// How many writes have gone past the limit since that handler was installed.
// A writer that cannot see the system's reason for a failed write (a library
// that writes the file itself) tells the limit by this count growing.
unsigned WritesPastTheFileSizeLimit();

}  // namespace zurozi
