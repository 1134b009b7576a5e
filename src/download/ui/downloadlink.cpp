/*
 * Builds the default DownloadLink. Each of its callbacks looks up the main window's Comm when
 * called, so a missing window or port gives a fallback: error 8002, shutdown 0, no port, or a call
 * counted as ended. CurrentDownloadLink keeps one such link, built on first use, which callers may
 * replace.
 */
#include "download/ui/downloadlink.h"

#include "core/ui/frm_main.h"
#include "link/ui/comm.h"

namespace zurozi {

DownloadLink CommDownloadLink() {
  DownloadLink link;
  link.Initialize = [](QString& message) {
    Comm* comm = MainForm() ? MainForm()->comm() : nullptr;
    if (!comm) {
      message = QStringLiteral("No instrument port");
      return 8002;
    }
    const int r = comm->Initialize();
    message = comm->ErrorMessage;
    return r;
  };
  link.shutdown = [] {
    Comm* comm = MainForm() ? MainForm()->comm() : nullptr;
    return comm ? int(comm->shutdown()) : 0;
  };
  link.Comctrl = []() -> CommControl* {
    Comm* comm = MainForm() ? MainForm()->comm() : nullptr;
    return comm ? &comm->Comctrl() : nullptr;
  };
  link.baud = [] { return int(CurrentSettings().Comm.baud); };
  link.callEnded = [] {
    Comm* comm = MainForm() ? MainForm()->comm() : nullptr;
    return !comm || comm->CallEnded();
  };
  return link;
}

DownloadLink& CurrentDownloadLink() {
  static DownloadLink link = CommDownloadLink();
  return link;
}

}  // namespace zurozi
