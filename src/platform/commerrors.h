#pragma once
// Error numbers of the serial port layer (core/errors.h: commerr). Messages and
// return codes show these numbers, so they stay numbers; they share the one
// table of texts with the run-time errors.
#include <QString>

#include "core/errors.h"

namespace zurozi {

// True for the serial layer's own numbers (8000 to 8099).
constexpr bool isCommError(int number) { return number >= 8000 && number < 8100; }

// The text of a serial layer error number or of any other run-time error
// number: errorText().
QString commErrorText(int number);

}  // namespace zurozi
