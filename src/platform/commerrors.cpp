/*
 * Looks up serial error texts in the shared run-time error table.
 */
#include "platform/commerrors.h"

namespace zurozi {

QString commErrorText(int number) { return errorText(number); }

}  // namespace zurozi
