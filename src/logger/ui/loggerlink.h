#pragma once
// The Quillfin logger's status query and extra-bytes request on the open
// instrument port of the communication settings window.
#include <QByteArray>
#include <cstdint>

#include "logger/loggerstatus.h"

namespace zurozi {

class Comm;

// One status query, up to 30 tries of 150 ms. Returns 0 with the readings, a
// state code (31, 61, 91) or the logger's own event code; -1 no reply (or the
// port's error 8021, or a port error without a receive event); -2 a reply
// that was badly framed or too short; -n the port's error n after a receive
// event. A failure sets values.sensorId to 0 and leaves the other values and
// LoggerStateByte alone. With showMessages a message box reports failures and
// the logger's event codes. firmware100: the logger's version x 100.
std::int16_t ReadLoggerStatus(Comm& comm, LoggerStatusValues& values, bool showMessages,
                              std::int16_t firmware100);

// The extra-bytes request, up to 12 tries of 200 ms: the reply A5 ... 5A
// whole, or the one byte 0 when none came.
QByteArray ReadLoggerExtraBytes(Comm& comm);

}  // namespace zurozi
