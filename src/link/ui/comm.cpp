#include "link/ui/comm.h"

namespace zurozi {

Comm::Comm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Comm"));
  setWindowTitle(QStringLiteral("Communication Settings"));
}

int Comm::ScanForUSBs(std::int32_t) { return 0; }

void Comm::ClosePort() {}

}  // namespace zurozi
