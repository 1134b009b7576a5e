/*
 * Sounds the application beep and counts each one in a process-wide counter.
 */
#include "platform/beep.h"

#include <QApplication>

namespace zurozi {
namespace {
int g_beeps = 0;
}

void Beep() {
  ++g_beeps;
  QApplication::beep();
}

int BeepCount() { return g_beeps; }

}  // namespace zurozi
