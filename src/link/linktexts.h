#pragma once
// Texts of the link settings: the leading number of a settings or time text,
// and the entries of the toolbar's instrument list.
#include "link/usbdevices.h"

#include <QString>
#include <cstdint>

namespace zurozi {

struct LinkSettings;

// The number a text starts with ("28800,n,8,1" -> 28800, " 60 Sec" -> 60,
// "abc" -> 0): blanks, a sign, digits and one decimal point.
double LeadingNumber(const QString& text);

// ", 28.8Kbs)" for the six standard settings texts; ", 57600.0)" for another
// text with a positive leading number; ")" otherwise.
QString SpeedText(const QString& settings);

// The serial-line entry: connection kind, port and speed.
QString SerialLineEntry(const LinkSettings& link);

inline constexpr const char* ScanEntry = "******    Scan for USB Instruments    ******";

// "--No Torvik USB Instruments detected--"; with an empty brand word
// "-----  No USB Instruments detected  -----".
QString NoDevicesEntry(const QString& brandWord);

// The message that the own USB instrument chosen in the toolbar's list is no
// longer attached and which one is chosen in its place; commandStopped adds
// that the command went no further.
inline constexpr const char* ChosenUsbGoneTitle = "Chosen Instrument Not Attached";
QString ChosenUsbGoneMessage(const QString& lostName, const QString& chosenName, bool commandStopped);

// The message that the own USB instrument chosen in the toolbar's list is
// attached but did not answer, that another program holds its port, or that
// its port does not open in this session (how the scan reached it), and that
// it stays chosen; commandStopped adds that the command went no further.
inline constexpr const char* ChosenUsbSilentTitle = "Chosen Instrument Not Answering";
inline constexpr const char* ChosenUsbInUseTitle = "Chosen Instrument In Use";
inline constexpr const char* ChosenUsbUnopenedTitle = "Chosen Instrument Not Opened";
QString ChosenUsbUnreachedMessage(const QString& name, UsbReach reach, bool commandStopped);
const char* ChosenUsbUnreachedTitle(UsbReach reach);

}  // namespace zurozi

namespace zurozi {

// The result of opening the port for a command when the modem call the link
// used is gone: the command goes no further.
inline constexpr int CallLostResult = -4;

// The message of a port that did not open for a retrieval or the monitor:
// the error and its text, then what to look at. A port that another program
// holds (heldElsewhere) is said to be in use by it; any other "port already
// open" (8005) points at the RS-232/485 adapter setting; a lock file past
// the file-size limit (27) says PortLockFileText. CallLostResult says
// CallLostText alone.
QString PortInitErrorText(int error, const QString& errorMessage, bool heldElsewhere);

// What a port that another program holds asks of the user: a sentence of its
// own, which the messages of a port that did not open end with.
QString PortHeldElsewhereText();

// Why no port opens in a session whose file-size limit is too small for a
// port's lock file (an opening that gave err::FileTooLarge), and what to do:
// a sentence of its own, which the messages of such an opening end with.
QString PortLockFileText();

// The sentence a failed opening ends with, when its cause asks something of
// the user: the port is held by another program (heldElsewhere with 8005),
// or the file-size limit refused its lock file (27). Empty otherwise.
QString PortOpenAdvice(int error, bool heldElsewhere);

// What a command says when the modem call it would use is gone: the far end
// hung up or the line dropped, so the modem lost its carrier. One sentence,
// shared by a retrieval that the loss ends and by a command started on a
// call that has already ended.
QString CallLostText();

}  // namespace zurozi
