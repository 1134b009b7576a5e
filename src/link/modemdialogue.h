#pragma once
// The Hayes modem dialogue's fixed parts: result codes, the texts of the
// outcome messages, the dialled number of a phone-list entry, the tests of
// the modem's replies and the waits read from the guard and time-out texts.
#include <QString>
#include <cstdint>
#include <optional>

namespace zurozi {

// Results of Connect besides the error numbers.
namespace connectresult {
inline constexpr std::int16_t Connected = 0;
inline constexpr std::int16_t PortOpen = -1;       // the port was already open
inline constexpr std::int16_t NoNumber = -2;       // empty entry, or the list dialog cancelled
inline constexpr std::int16_t NotOk = -3;          // no "OK" to the initialisation string
inline constexpr std::int16_t AttnError = -4;      // "ERROR" to the initialisation string
inline constexpr std::int16_t Busy = -5;
inline constexpr std::int16_t NoDialtone = -6;
inline constexpr std::int16_t NoCarrier = -7;
inline constexpr std::int16_t Timeout = -8;
inline constexpr std::int16_t Cancelled = -9;      // the port was closed during the dial
inline constexpr std::int16_t OwnUsbType = -10;    // the own USB instruments are the connection type
inline constexpr std::int16_t NoAnswer = -11;      // "NO ANSWER" while dialling: the remote modem did not answer
inline constexpr std::int16_t DialRefused = -12;   // "ERROR" to the dial command
inline constexpr std::int16_t NoCarrierDetect = -13;  // CONNECT, but the carrier-detect line stayed off
inline constexpr std::int16_t AlreadyConnected = -999;  // a carrier was there before dialling
}  // namespace connectresult

// Results of Hanger besides the error numbers.
namespace hangresult {
inline constexpr std::int16_t Disconnected = 0;
inline constexpr std::int16_t EscapeAndHangupFailed = -1;
inline constexpr std::int16_t HangupFailed = -2;
inline constexpr std::int16_t NotConnected = -999;
}  // namespace hangresult

// Results of Quickhangup besides the error numbers.
namespace quickresult {
inline constexpr std::int16_t Cancelled = 0;
inline constexpr std::int16_t NotConfirmed = -1;
}  // namespace quickresult

// A message box: text, icon (mb:: value) and title.
struct ModemMessage {
  QString text;
  int icon = 0;
  QString title;
};

// The message of a Connect result; none for 0's absence of a box (-2, -9).
// errorText is the text of an error number's result; a port that did not
// open because another program holds it (heldElsewhere with 8005) is said to
// be in use by that program; one whose lock file the file-size limit refused
// (27) says PortLockFileText.
std::optional<ModemMessage> ConnectMessage(std::int16_t result, const QString& errorText = {},
                                           bool heldElsewhere = false);
// The message of a Hanger result (-1 shows EscapeFailedMessage first).
std::optional<ModemMessage> HangerMessage(std::int16_t result, const QString& errorText = {},
                                          bool heldElsewhere = false);
ModemMessage EscapeFailedMessage();
// The hang-up as the program ends found the modem deaf to the escape code:
// it may still be on line with the call up, and the program no longer
// holds the port.
ModemMessage ExitEscapeFailedMessage();

// The number dialled for a phone-list entry: the text before its first "~"
// (blanks kept; the whole entry when it has none).
QString DialNumber(const QString& entry);

// A modem reply holds the word (case ignored).
bool ReplyHas(const QString& reply, const QString& word);

// What one second of dialling brought: Busy, NoDialtone, NoCarrier, NoAnswer
// or DialRefused ("ERROR") when the word occurs at the text's second
// character or later (tested in that order), else 0. Each is a final result
// of the dial command: the modem has given up the call.
std::int16_t DialCycleResult(const QString& cycleText);

// The dial's outcome as the modem said it, read from everything it sent
// since the dial command (so a result code split between two reads is
// whole): a modem says its result codes as words (CONNECT 28800, BUSY) or,
// set to numbers (ATV0), as a number alone on a line ending in CR, after the
// echo of the command (0, OK, and 2, RING, say nothing of the dial).
// Digits within the echo, or a line not yet ended, are no result code.
// DialFailure: the words as DialCycleResult reads them, else the numbers 7
// (BUSY), 6 (NO DIALTONE), 3 (NO CARRIER), 8 (NO ANSWER) and 4 (ERROR); 0
// while the modem has given up nothing. DialConnect: the word CONNECT, or a
// connect number: 1, 5, and from 9 up (CONNECT at a rate; past 19 the
// makers' tables differ, and number the reports on the way to a connection
// too), except 24 and 32 (DELAYED and BLACKLISTED: the modem refused the
// dial).
std::int16_t DialFailure(const QString& sinceDial);
bool DialConnect(const QString& sinceDial);

// Milliseconds of a guard wait: the guard text's leading number in seconds,
// plus half a second.
std::int64_t GuardWaitMs(const QString& guard);
// Milliseconds of the connect time-out text.
std::int64_t TimeoutMs(const QString& timeouts);

// The seconds left as the status window shows them: a leading blank for 0 and
// up, the sign for negative numbers (" 59", "-1").
QString SecondsText(std::int64_t seconds);

}  // namespace zurozi
