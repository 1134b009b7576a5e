/*
 * Builds the user-facing texts of the link. LeadingNumber reads the number a settings or time text
 * starts with, and SpeedText with SerialLineEntry composes the toolbar's serial-line entry. The
 * message builders cover a chosen USB instrument that is gone or unreachable and a port that
 * failed to open. PortInitErrorText and the modem messages both end with PortOpenAdvice, so a held
 * port or a refused lock file gets the same closing sentence everywhere.
 */
#include "link/linktexts.h"

#include "core/errors.h"
#include "core/settings.h"

#include <array>

namespace zurozi {
namespace {

struct Speed {
  const char* settings;
  const char* text;
};

// Same settings strings as the baud choices; an exact match gives these fixed labels.
constexpr std::array<Speed, 6> kSpeeds = {{
    {"2400,n,8,1", ", 2.4Kbs)"},
    {"4800,n,8,1", ", 4.8Kbs)"},
    {"9600,n,8,1", ", 9.6Kbs)"},
    {"19200,n,8,1", ", 19.2Kbs)"},
    {"28800,n,8,1", ", 28.8Kbs)"},
    {"38400,n,8,1", ", 38.4Kbs)"},
}};

QString PortText(int port) {
  // Only ports 1 to 4 show their number. The USB and Bluetooth entries build their own "(COM"
  // text, which shows any number.
  if (port >= 1 && port <= 4) return QStringLiteral("(COM") + QString::number(port);
  return QStringLiteral("(COM --");
}

}  // namespace

double LeadingNumber(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  bool point = false;
  // Only the first point is taken, so "1.2.3" reads as 1.2.
  while (i < n && (text[i].isDigit() || (!point && text[i] == QLatin1Char('.')))) {
    if (text[i] == QLatin1Char('.')) point = true;
    ++i;
  }
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  // An empty slice or a lone sign fails the conversion and gives 0.
  return ok ? v : 0.0;
}

QString SpeedText(const QString& settings) {
  for (const Speed& s : kSpeeds)
    if (settings == QLatin1String(s.settings)) return QString::fromLatin1(s.text);
  const double rate = LeadingNumber(settings);
  // "57600,n,8,1" gives ", 57600.0)", and a zero or negative rate gives just ")".
  if (rate > 0) return QStringLiteral(", ") + QString::number(rate, 'f', 1) + QLatin1Char(')');
  return QStringLiteral(")");
}

QString SerialLineEntry(const LinkSettings& link) {
  const QString com = QStringLiteral("(COM") + QString::number(link.Port);
  QString entry;
  // The adapter flags are tested in this order, so RS485 wins when several are set.
  if (link.RS485AdaptorInUse)
    entry = QStringLiteral("RS232/485 Adapter      ") + PortText(link.Port);
  else if (link.USBAdaptorInUse)
    entry = QStringLiteral("USB Virtual Com port     ") + com;
  else if (link.BTAdaptorInUse)
    entry = QStringLiteral("Bluetooth Com port     ") + com;
  else
    entry = QStringLiteral("Standard PC Serial Port ") + PortText(link.Port);
  return entry + SpeedText(link.Settings);
}

QString NoDevicesEntry(const QString& brandWord) {
  if (brandWord.isEmpty()) return QStringLiteral("-----  No USB Instruments detected  -----");
  // No blank is put after the brand word; whatever blank the text shows must come from the word
  // itself.
  return QStringLiteral("--No ") + brandWord + QStringLiteral("USB Instruments detected--");
}

QString ChosenUsbGoneMessage(const QString& lostName, const QString& chosenName, bool commandStopped) {
  // commandStopped changes both sentence endings, in this line and in the return.
  QString text = QStringLiteral("The instrument chosen in the toolbar, ") + lostName +
                 QStringLiteral(", is no longer attached") +
                 QLatin1String(commandStopped ? ", so nothing was started." : ".");
  text += QStringLiteral("\n\n") + chosenName + QStringLiteral(" is chosen in its place");
  return text + QLatin1String(commandStopped ? "; run the command again to use it." : ".");
}

QString ChosenUsbUnreachedMessage(const QString& name, UsbReach reach, bool commandStopped) {
  QString what = QStringLiteral(", did not answer");
  QString todo = QStringLiteral("It stays chosen: make sure it is on and connected to the USB port");
  // The starting texts serve a silent instrument, while InUse and LockFileTooLarge replace both
  // parts.
  if (reach == UsbReach::InUse) {
    what = QStringLiteral(", is in use by another program (another copy of Torvik Zurozi, perhaps)");
    todo = QStringLiteral("It stays chosen: end that program's use of the port");
  } else if (reach == UsbReach::LockFileTooLarge) {
    what = QStringLiteral(", could not be opened");
    todo = QStringLiteral("It stays chosen. ") + PortLockFileText();
  }
  // For "X", InUse and a stopped command, this reads "..., X, is in use by another program (...),
  // so nothing was started." then a blank line and "It stays chosen: end that program's use of the
  // port, then run the command again."
  return QStringLiteral("The instrument chosen in the toolbar, ") + name + what +
         QLatin1String(commandStopped ? ", so nothing was started." : ".") + QStringLiteral("\n\n") + todo +
         QLatin1String(commandStopped ? ", then run the command again." : ".");
}

const char* ChosenUsbUnreachedTitle(UsbReach reach) {
  if (reach == UsbReach::InUse) return ChosenUsbInUseTitle;
  // Any reach other than InUse and LockFileTooLarge gets the not-answering title.
  return reach == UsbReach::LockFileTooLarge ? ChosenUsbUnopenedTitle : ChosenUsbSilentTitle;
}

}  // namespace zurozi

namespace zurozi {

QString PortInitErrorText(int error, const QString& errorMessage, bool heldElsewhere) {
  // A lost call gives its own sentence only, with no error number or advice.
  if (error == CallLostResult) return CallLostText();
  QString text = QStringLiteral("Error: %1 (%2) occurred while trying to initialize the comm port")
                     .arg(error)
                     .arg(errorMessage);
  // Advice comes first, so 8005 gets the RS485 hint only when the port is not held elsewhere.
  if (const QString advice = PortOpenAdvice(error, heldElsewhere); !advice.isEmpty())
    text += QStringLiteral(". ") + advice;
  else if (error == 8005)
    text += QStringLiteral(". Be sure that 'Connected to an RS485 adaptor' is checked, in the Connection Setup, "
                           "if an RS232/485 adaptor is being used");
  return text;
}

QString PortOpenAdvice(int error, bool heldElsewhere) {
  // 8005 advises only with heldElsewhere, while FileTooLarge advises whatever heldElsewhere says.
  if (heldElsewhere && error == 8005) return PortHeldElsewhereText();
  if (error == err::FileTooLarge) return PortLockFileText();
  return {};
}

QString PortHeldElsewhereText() {
  return QStringLiteral("The port is in use by another program (another copy of Torvik Zurozi, perhaps): end that "
                        "program's use of the port, or choose another port in the Connection Setup");
}

// The command is written as a shell takes it ("ulimit -f", a plain space and
// hyphen-minus): these words also leave the program by the clipboard. A box
// keeps it on one line itself.
QString PortLockFileText() {
  return QStringLiteral("No port opens in this session: its file-size limit (ulimit -f) is too small for "
                        "the lock file this program writes to open a port. Start Torvik Zurozi from a session "
                        "without that limit");
}

QString CallLostText() {
  return QStringLiteral("The telephone connection to the instrument was lost: the modem no longer has a carrier "
                        "(the far end hung up or the line dropped). Dial the site again to go on");
}

}  // namespace zurozi
