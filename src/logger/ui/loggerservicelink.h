#pragma once
// The header-block read and the service exchanges of the Quillfin logger on
// the open instrument port of the communication settings window.
#include <QByteArray>
#include <cstdint>
#include <functional>

#include "logger/loggerheader.h"
#include "logger/loggerservice.h"

namespace zurozi {

class Comm;

enum class HeaderReadOutcome {
  PortClosed,  // nothing was asked; the header and its flag are unchanged
  Read,        // header bytes 0..254 taken; valid set
  Defaults,    // no good second half within 20 tries: defaults written, valid cleared
  PortError,   // the port failed during an exchange; see error
};

struct HeaderReadResult {
  HeaderReadOutcome outcome = HeaderReadOutcome::PortClosed;
  int error = 0;
};

// Reads the header into `header` in up to 20 tries shared by both halves.
HeaderReadResult ReadHeaderBlock(Comm& comm, HeaderBlock& header, bool& valid);

struct ServiceResult {
  bool acknowledged = false;
  QByteArray reply;  // the reply read, when one came
  int portError = 0; // the port failed (closed, lost): the exchange ends unacknowledged
};

// One service exchange: up to `exchange.tries` tries of `exchange.waitMs`,
// each with a frame built afresh; the first reply of at least two bytes ends
// the tries, acknowledged when it begins with "OK".
ServiceResult RunServiceExchange(Comm& comm, const std::function<QByteArray()>& frame,
                                 const ServiceExchange& exchange);

}  // namespace zurozi
