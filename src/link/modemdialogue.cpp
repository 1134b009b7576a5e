/*
 * Turns connect and hang-up results into message-box texts and reads the modem's replies to a
 * dial. ConnectMessage and HangerMessage look results up in fixed tables and fall back to
 * ErrorMessage, which names the error number and its text. DialFailure and DialConnect read the
 * text received since the dial, trying reply words first and numeric result codes second.
 * GuardWaitMs and TimeoutMs convert second texts to milliseconds through LeadingNumber and
 * SecondsToMs.
 */
#include "link/modemdialogue.h"

#include "core/errors.h"
#include "core/types.h"
#include "link/linktexts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zurozi {
namespace {

constexpr int kCritical = 16, kExclamation = 48;

struct FixedMessage {
  std::int16_t result;
  int icon;
  const char* text;
  const char* title;
};

// Searched in order and the first matching result wins. OwnUsbType has no fixed text because its
// text is built at call time around BrandWord.
constexpr std::array<FixedMessage, 13> kConnectMessages{{
    {connectresult::Connected, kExclamation, "Connection established", "Connected"},
    {connectresult::PortOpen, kCritical,
     "Port is currently open. Must Hangup the modem or Cancel the current connetion.", "Already Connected"},
    {connectresult::NotOk, kCritical,
     "Cannot begin dialing because the modem did not respond to the modem parameters string", "Modem not OK"},
    {connectresult::AttnError, kCritical,
     "Cannot begin dialing because of an error in the modem parameters string", "Modem ERROR"},
    {connectresult::Busy, kCritical, "Could not connect because the dialed number is currently busy.",
     "Busy Line"},
    {connectresult::NoDialtone, kCritical, "Could not connect because No Dialtone was found", "No Dialtine"},
    {connectresult::NoCarrier, kCritical, "could not connect because No Carrier was found", "No Carrier"},
    {connectresult::Timeout, kCritical, "Timeout trying to establish a connection with the remote modem",
     "Cannot Connect"},
    {connectresult::NoAnswer, kCritical, "Could not connect because the remote modem did not answer the call.",
     "No Answer"},
    {connectresult::DialRefused, kCritical,
     "Could not connect because the modem refused the dial command (it answered ERROR). Check the dial command "
     "in the Connection Setup and the phone number.",
     "Dial Refused"},
    {connectresult::NoCarrierDetect, kCritical,
     "The modem reported a connection, but its carrier-detect line did not follow, so the call was hung up. "
     "Check that the cable to the modem carries the carrier-detect line (DCD; a three-wire cable does not) and "
     "that the modem raises it during a call (for a Hayes modem, AT&C1 in the modem parameters string).",
     "No Carrier Detect"},
    {connectresult::AlreadyConnected, kCritical,
     "Modem is already connected, Please hang up the modem before establishing a new connection",
     "Modem Already Connected"},
    {connectresult::OwnUsbType, kCritical, nullptr, "Invalid Connection type"},
}};

// EscapeAndHangupFailed has no row; HangerMessage shows it as HangupFailed.
constexpr std::array<FixedMessage, 3> kHangerMessages{{
    {hangresult::Disconnected, kExclamation, "Modem Disconnected", "Disconnected"},
    {hangresult::HangupFailed, kCritical,
     "Could not disconnect. Modem did not respond OK from the Hang Up string", "Hang Up Failed"},
    {hangresult::NotConnected, kCritical, "Cannot hang up becuase the Modem is currently not connected",
     "No Connection"},
}};

QString OwnUsbTypeText() {
  const QString q = QStringLiteral("\"");
  return QStringLiteral("Cannot connect to a modem with the ") + q + QString::fromLatin1(BrandWord) +
         QStringLiteral("USB enabled Instruments") + q +
         QStringLiteral(" connection type selected. Please change the connection type to ") + q +
         QStringLiteral("Standard PC serial port") + q + QStringLiteral(" or ") + q +
         QStringLiteral("USB Adapter...") + q + QStringLiteral(" mode");
}

// The message of an error number: the error and its text, and, for a port
// that another program holds or whose lock file the file-size limit refused,
// what to do about it.
ModemMessage ErrorMessage(std::int16_t result, const QString& errorText, bool heldElsewhere, const char* doing) {
  // Result 8005 with text "Port open" gives "Error: 8005(Port open) occured while trying to
  // connect to the remote modem.", and the advice follows when one applies.
  QString text = QStringLiteral("Error: ") + QString::number(result) + QStringLiteral("(") + errorText +
                 QStringLiteral(") occured while trying to ") + QLatin1String(doing) +
                 QStringLiteral(" to the remote modem.");
  if (const QString advice = PortOpenAdvice(result, heldElsewhere); !advice.isEmpty())
    text += QLatin1Char(' ') + advice;
  return {text, kCritical, QStringLiteral("System Error")};
}

std::int64_t SecondsToMs(double seconds) {
  // NaN or an infinity gives 0 rather than an undefined conversion.
  if (!std::isfinite(seconds)) return 0;
  const double ms = seconds * 1000.0;
  constexpr double kLimit = 1e15;  // far beyond any wait, still exact in 64 bits
  // Clamping keeps the cast to 64 bits defined. 2.5 seconds gives 2500, and a negative stays
  // negative.
  return std::int64_t(std::clamp(ms, -kLimit, kLimit));
}

}  // namespace

std::optional<ModemMessage> ConnectMessage(std::int16_t result, const QString& errorText, bool heldElsewhere) {
  // No number and a cancelled dial show no message at all: the caller gets nothing to display.
  if (result == connectresult::NoNumber || result == connectresult::Cancelled) return std::nullopt;
  for (const FixedMessage& m : kConnectMessages) {
    if (m.result != result) continue;
    // A null text means the message built by OwnUsbTypeText.
    return ModemMessage{m.text ? QString::fromLatin1(m.text) : OwnUsbTypeText(), m.icon,
                        QString::fromLatin1(m.title)};
  }
  return ErrorMessage(result, errorText, heldElsewhere, "connect");
}

ModemMessage EscapeFailedMessage() {
  return {QStringLiteral("Modem did not respond OK from the Escape code"), kCritical,
          QStringLiteral("Escape Code Failed")};
}

ModemMessage ExitEscapeFailedMessage() {
  return {QStringLiteral("Could not hang up: the modem did not respond OK to the Escape code, so the call may "
                         "still be up. Hang up the modem, or switch it off."),
          kCritical, QStringLiteral("Escape Code Failed")};
}

std::optional<ModemMessage> HangerMessage(std::int16_t result, const QString& errorText, bool heldElsewhere) {
  // The mapped result always finds a row, so ErrorMessage sees only results missing from the
  // table.
  const std::int16_t shown = result == hangresult::EscapeAndHangupFailed ? hangresult::HangupFailed : result;
  for (const FixedMessage& m : kHangerMessages)
    if (m.result == shown) return ModemMessage{QString::fromLatin1(m.text), m.icon, QString::fromLatin1(m.title)};
  return ErrorMessage(result, errorText, heldElsewhere, "disconnect");
}

QString DialNumber(const QString& entry) {
  const qsizetype tilde = entry.indexOf(QLatin1Char('~'));
  // Everything from the first '~' on is dropped, so "555~$Site$~" dials "555".
  return tilde < 0 ? entry : entry.left(tilde);
}

bool ReplyHas(const QString& reply, const QString& word) {
  return reply.contains(word, Qt::CaseInsensitive);
}

std::int16_t DialCycleResult(const QString& cycleText) {
  struct Word {
    const char* text;
    std::int16_t result;
  };
  static constexpr std::array<Word, 5> kWords{{{"BUSY", connectresult::Busy},
                                               {"NO DIALTONE", connectresult::NoDialtone},
                                               {"NO CARRIER", connectresult::NoCarrier},
                                               {"NO ANSWER", connectresult::NoAnswer},
                                               {"ERROR", connectresult::DialRefused}}};
  for (const Word& w : kWords)
    if (cycleText.indexOf(QLatin1String(w.text), 1, Qt::CaseInsensitive) >= 1) return w.result;
  return 0;
}

namespace {

// The dial's result code in the number form: the first line of one to three
// digits alone, ended by CR (or LF), other than 0 (OK) and 2 (RING), which
// say nothing of the dial; none when the modem said none.
std::optional<int> DialNumberCode(const QString& sinceDial) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < sinceDial.size(); ++i) {
    const QChar c = sinceDial[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    // A CR LF pair yields an empty line between them, which the next check skips.
    const QStringView line = QStringView(sinceDial).sliced(start, i - start);
    start = i + 1;
    // Text after the last CR or LF is never read, so a code still arriving counts as none.
    if (line.isEmpty() || line.size() > 3) continue;
    const auto digit = [](QChar d) { return d >= QLatin1Char('0') && d <= QLatin1Char('9'); };
    if (!std::all_of(line.begin(), line.end(), digit)) continue;
    // "0" (OK) and "2" (RING) are passed over, and "003" reads as 3.
    if (const int code = line.toInt(); code != 0 && code != 2) return code;
  }
  return std::nullopt;
}

}  // namespace

std::int16_t DialFailure(const QString& sinceDial) {
  // A reply word takes precedence. Otherwise numeric codes 3, 4, 6, 7 and 8 map to failures, and
  // any other code or none gives 0.
  if (const std::int16_t r = DialCycleResult(sinceDial)) return r;
  switch (DialNumberCode(sinceDial).value_or(-1)) {
    case 3: return connectresult::NoCarrier;
    case 4: return connectresult::DialRefused;
    case 6: return connectresult::NoDialtone;
    case 7: return connectresult::Busy;
    case 8: return connectresult::NoAnswer;
    default: return 0;
  }
}

bool DialConnect(const QString& sinceDial) {
  if (ReplyHas(sinceDial, QStringLiteral("CONNECT"))) return true;
  const int code = DialNumberCode(sinceDial).value_or(-1);
  // "CONNECT" anywhere, in any case, wins. Otherwise code 1, 5 or anything from 9 up except 24 and
  // 32 counts, so "10" is a connect and "24" is not.
  return code == 1 || code == 5 || (code >= 9 && code != 24 && code != 32);
}

// Half a second is added to the guard time, so a guard of "1" waits 1500 ms.
std::int64_t GuardWaitMs(const QString& guard) { return SecondsToMs(LeadingNumber(guard)) + 500; }

std::int64_t TimeoutMs(const QString& timeouts) { return SecondsToMs(LeadingNumber(timeouts)); }

QString SecondsText(std::int64_t seconds) {
  // A non-negative value gets a leading blank, so 5 and -5 both take two characters.
  return seconds < 0 ? QString::number(seconds) : QStringLiteral(" ") + QString::number(seconds);
}

}  // namespace zurozi
