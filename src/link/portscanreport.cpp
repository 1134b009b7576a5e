/*
 * Builds the scan message from the ports the scan reports one by one. addSerialPort and addUsbPort
 * append CR-ended lines to two lists and count the listed and failed ports. endOfPort inserts the
 * empty lines that group the serial list, and text picks one of three headings from the counts,
 * optionally ending with the lock-file reason. icon reads the same counts, so the heading and the
 * icon agree. Ports should be added in the order PortsToScan returns, because endOfPort's grouping
 * looks at each port and the one after it.
 */
#include "link/portscanreport.h"

#include "link/linktexts.h"

#include <algorithm>
#include <array>

namespace zurozi {
namespace {

constexpr QChar CR(13);
// Message-box icon values: critical, exclamation and information.
constexpr int kCritical = 16, kExclamation = 48, kInformation = 64;
constexpr int kFirstPcPort = 1, kLastPcPort = 16;
// ttyUSB0 to ttyUSB31 and ttyACM0 to ttyACM31.
constexpr int kFirstUsbLinePort = 33, kLastUsbLinePort = 96;

struct StateText {
  int error;
  const char* text;
};
// Open-error numbers with their state texts; 0 is a port that opened and gets no text, and any
// number not listed gets the not-available text in PortStateText.
constexpr std::array<StateText, 5> kStates{{
    {0, ""},
    {8005, "(in use)"},
    {8012, "(not ready)"},
    {8010, "(locked)"},
    {8019, "(busy)"},
}};

QString None() { return QStringLiteral("- None -"); }

}  // namespace

QString PortStateText(int openError) {
  for (const StateText& s : kStates)
    if (s.error == openError) return QString::fromLatin1(s.text);
  return QStringLiteral("(not avaliable)");
}

// Ports 1 to 16 come first, in order and unfiltered. The rest are gathered, sorted and
// de-duplicated, so a port both present and owned by an instrument appears once. Example: existing
// 33 and 40 with instrument ports 40, 200, 5 and 0 give 1..16, 33, 40, 200. Port 5 is already
// among 1..16, and 0 or negative ports are dropped.
std::vector<int> PortsToScan(const std::vector<int>& usbInstrumentPorts,
                             const std::function<bool(int)>& deviceExists) {
  std::vector<int> ports;
  for (int port = kFirstPcPort; port <= kLastPcPort; ++port) ports.push_back(port);
  std::vector<int> more;
  for (int port = kFirstUsbLinePort; port <= kLastUsbLinePort; ++port)
    if (deviceExists(port)) more.push_back(port);
  for (int port : usbInstrumentPorts)
    if (port > 0 && (port < kFirstPcPort || port > kLastPcPort)) more.push_back(port);
  std::sort(more.begin(), more.end());
  more.erase(std::unique(more.begin(), more.end()), more.end());
  ports.insert(ports.end(), more.begin(), more.end());
  return ports;
}

void PortScanReport::addSerialPort(int port, const QString& modelText, const QString& state, bool failed) {
  ++serialCount_;
  if (failed) ++failedCount_;
  // One blank before each piece the line holds, as on the USB lines: an
  // empty model or state leaves no blank behind ("COM5 (in use)").
  QString line = QStringLiteral("COM") + QString::number(port);
  for (const QString& piece : {modelText, state})
    if (!piece.isEmpty()) line += QLatin1Char(' ') + piece;
  serial_ += line + CR;
}

void PortScanReport::addUsbPort(const QString& name, const QString& state, bool failed) {
  ++usbCount_;
  if (failed) ++failedCount_;
  // The state stands after the name on its line, as in the toolbar's list.
  usb_ += name + (state.isEmpty() ? QString() : QLatin1Char(' ') + state) + CR;
}

// Nothing is added to an empty list or after a list already ending in two CRs, so two triggers
// never stack. Port 4 followed by 5 adds one CR. Port 16 followed by 33 adds one CR, setting the
// PC ports apart from the USB-serial lines.
void PortScanReport::endOfPort(int port, int nextPort) {
  if (serial_.isEmpty() || serial_.endsWith(QString(CR) + CR)) return;
  const bool usbLinesFollow = port <= kLastPcPort && nextPort > kLastPcPort;
  if (port == 4 || usbLinesFollow) serial_ += CR;
}

QString PortScanReport::serialList() const { return serialCount_ == 0 ? None() : serial_; }
QString PortScanReport::usbList() const { return usbCount_ == 0 ? None() : usb_; }

// No listed port at all gives critical, every listed port failed gives exclamation, and at least
// one usable port gives information.
int PortScanReport::icon() const {
  const int listed = serialCount_ + usbCount_;
  if (listed == 0) return kCritical;
  return listed == failedCount_ ? kExclamation : kInformation;
}

// Trailing CRs of the list are chopped first, so exactly one empty line separates it from the
// lock-file reason.
QString PortScanReport::text() const {
  const QString twoCr = QString(CR) + CR;
  QString text = listText();
  if (!lockFileTooLarge_) return text;
  // One empty line between the lists, whose lines end in CR, and the reason.
  while (text.endsWith(CR)) text.chop(1);
  return text + twoCr + PortLockFileText() + QLatin1Char('.');
}

QString PortScanReport::listText() const {
  const int listed = serialCount_ + usbCount_;
  const QString twoCr = QString(CR) + CR;
  if (listed == 0)
    return QStringLiteral("No devices were found on your computer") + twoCr + QStringLiteral("Ports found:") + CR +
           None() + twoCr + QStringLiteral("USB devices found:") + CR + None();
  if (listed == failedCount_)
    return QStringLiteral("All devices on your computer are in use or not available") + twoCr +
           QStringLiteral("Ports found:") + CR + serialList() + twoCr + QStringLiteral("USB devices found:") + CR +
           usbList();
  // n counts the ports that opened; for example, 3 listed with 2 failed give n = 1 and the
  // singular sentence.
  const int n = listed - failedCount_;
  QString text = n == 1 ? QStringLiteral("1 available device has been found on your computer")
                        : QString::number(n) + QStringLiteral(" available devices have been found on your computer");
  text += twoCr + QStringLiteral("Ports found:") + CR + serialList();
  // The hint shows only when setHighestFreePort was given a port above 4; left at 0, it never
  // shows.
  if (highestFree_ > 4)
    text += QString(CR) + QStringLiteral("For ports higher than COM4 use the USB adapter option to specify the port number");
  text += twoCr + QStringLiteral("USB Instruments found:") + CR + usbList();
  return text;
}

}  // namespace zurozi
