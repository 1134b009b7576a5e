/*
 * Creates <root>/bus/usb-serial/devices and links into it every folder named tty* anywhere below
 * <deviceTree>/devices, giving up at the first filesystem error.
 */
#include "sim/sysfstree.h"

#include <filesystem>
#include <system_error>

namespace zurozi::sim {

bool LinkUsbSerialDevices(const std::string& root, const std::string& deviceTree) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path bus = fs::path(root) / "bus" / "usb-serial" / "devices";
  fs::create_directories(bus, ec);
  if (ec) return false;
  const fs::path devices = fs::absolute(fs::path(deviceTree) / "devices", ec);
  if (ec) return false;
  if (!fs::exists(devices)) return true;  // a branch without devices
  for (fs::recursive_directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_directory() || p.filename().string().rfind("tty", 0) != 0) continue;
    // The target is the absolute path made above, so the link resolves from any folder; a name
    // that is already linked makes this fail and the call return false.
    fs::create_directory_symlink(p, bus / p.filename(), ec);
    if (ec) return false;
  }
  return !ec;
}

}  // namespace zurozi::sim
