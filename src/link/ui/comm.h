#pragma once
// The communication settings window. It is loaded hidden at start-up, owns the
// one instrument port and carries the link settings and state.
#include <QString>
#include <QWidget>

#include "core/settings.h"

namespace zurozi {

class Comm : public QWidget {
  Q_OBJECT
 public:
  explicit Comm(QWidget* parent = nullptr);

  // The link settings (connection type, port, modem strings, last USB
  // instrument, auto-dial flag) and the call state; kept in the settings file.
  LinkSettings& cfg() const { return CurrentSettings().Comm; }

  // Scans for the maker's USB instruments; 0 when the scan ran.
  int ScanForUSBs(std::int32_t lastSerial);
  // Closes the instrument port; errors are ignored.
  void ClosePort();
};

}  // namespace zurozi
