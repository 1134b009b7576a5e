#include "platform/commerrors.h"

#include "core/errors.h"

#include <array>
#include <utility>

namespace zurozi {
namespace {
constexpr std::array<std::pair<int, const char*>, 8> kTexts{{
    {commerr::InvalidPort, "Invalid port number"},
    {commerr::PortAlreadyOpen, "Port already open"},
    {commerr::HardwareNotAvailable, "The port is not available (locked by another device)"},
    {commerr::DeviceNotOpen, "The device is not open"},
    {commerr::SetStateFailed, "Could not set port to specified baud rate"},
    {commerr::PortNotOpen, "Operation valid only when the port is open"},
    {commerr::DeviceBusy, "The device is busy"},
    {commerr::GetStateFailed, "Could not read current state of the port"},
}};
}  // namespace

QString commErrorText(int number) {
  for (const auto& [n, text] : kTexts)
    if (n == number) return QString::fromLatin1(text);
  return errorText(number);
}

}  // namespace zurozi
