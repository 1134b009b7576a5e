#include "platform/usbserialscan.h"

#include "core/regularfile.h"
#include "platform/portmap.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace zurozi {
namespace {

// Attribute files are tiny; read at most this much of one.
constexpr qint64 kAttributeMax = 256;
// How far above the tty's folder the USB device's folder may lie
// (tty -> interface -> device).
constexpr int kLevelsUp = 3;

QString ReadAttribute(const QString& folder, const char* name) {
  QFile f;
  if (OpenRegularFile(folder + QLatin1Char('/') + QLatin1String(name), f) != 0) return {};
  return QString::fromUtf8(f.read(kAttributeMax)).trimmed();
}

// A four-digit hex id, upper case; nothing when the text is not one.
std::optional<QString> HexId(const QString& text) {
  static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]{4}$"));
  if (!kHex.match(text).hasMatch()) return std::nullopt;
  return text.toUpper();
}

// The USB device folder above a tty's folder: the first that has idVendor.
QString UsbDeviceFolder(const QString& ttyFolder) {
  QDir dir(ttyFolder);
  for (int i = 0; i < kLevelsUp; ++i) {
    if (!dir.cdUp()) break;
    if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor")))) return dir.path();
  }
  return {};
}

std::optional<UsbSerialEntry> EntryOf(const QFileInfo& link) {
  const QString ttyFolder = link.canonicalFilePath();
  if (ttyFolder.isEmpty()) return std::nullopt;
  const QString usb = UsbDeviceFolder(ttyFolder);
  if (usb.isEmpty()) return std::nullopt;
  const auto vid = HexId(ReadAttribute(usb, "idVendor"));
  const auto pid = HexId(ReadAttribute(usb, "idProduct"));
  if (!vid || !pid) return std::nullopt;

  UsbSerialEntry e;
  e.tty = link.fileName();
  QString serial = ReadAttribute(usb, "serial");
  if (serial.isEmpty()) serial = e.tty;  // keys stay unique without a serial
  e.key = QStringLiteral("VID_%1+PID_%2+%3").arg(*vid, *pid, serial);
  e.mfg = ReadAttribute(usb, "manufacturer");
  e.portNumber = PortMap::PortNumber(QStringLiteral("/dev/") + e.tty);
  if (e.portNumber > 0) e.portName = QStringLiteral("COM%1").arg(e.portNumber);
  const QFileInfo driver(ttyFolder + QStringLiteral("/driver"));
  if (driver.isSymLink()) e.driver = QFileInfo(driver.symLinkTarget()).fileName();
  return e;
}

}  // namespace

UsbSerialScanResult UsbSerialScan(const QString& sysfsRoot) {
  UsbSerialScanResult result;
  const QDir devices(sysfsRoot + QStringLiteral("/bus/usb-serial/devices"));
  if (!devices.exists()) return result;
  result.driverBranch = true;
  const QFileInfoList links =
      devices.entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& link : links)
    if (auto e = EntryOf(link)) result.entries.append(*e);

  QCollator collator;
  collator.setNumericMode(true);
  std::stable_sort(result.entries.begin(), result.entries.end(),
                   [&](const UsbSerialEntry& a, const UsbSerialEntry& b) {
                     if (a.key != b.key) return a.key < b.key;
                     return collator.compare(a.tty, b.tty) < 0;
                   });
  return result;
}

}  // namespace zurozi
