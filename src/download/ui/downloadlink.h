#pragma once
// What a retrieval needs of the instrument link: opening and closing the one
// instrument port, the port itself and its baud option. By default it is the
// main window's Comm; tests put a port of their own on a pseudo-terminal.
#include <QString>

#include <functional>

namespace zurozi {

class CommControl;

struct DownloadLink {
  // 0 open; -1 a modem call holds the port (usable); -3 no USB instrument
  // chosen (closed); else an error number with its text in errorMessage.
  std::function<int(QString& errorMessage)> Initialize;
  // Closes the port unless the link holds it.
  std::function<int()> shutdown;
  // The instrument port (null when there is none).
  std::function<CommControl*()> Comctrl;
  // Baud option 1 to 6.
  std::function<int()> baud;
  // After Initialize answered -1: whether the modem call is over, the link's
  // call state following. Empty: the port alone tells.
  std::function<bool()> callEnded;
};

// The link the download window uses; replaceable (tests).
DownloadLink& CurrentDownloadLink();
// The main window's Comm as the link.
DownloadLink CommDownloadLink();

}  // namespace zurozi
