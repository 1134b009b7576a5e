#pragma once
// The choices of the communication settings window as texts: the serial
// settings text and the modem token of each baud choice, the adjustment of
// the modem's command string to a baud choice, the connect time-out box and
// the message shown when no own USB instrument is attached.
#include <QString>
#include <cstdint>
#include <optional>

namespace zurozi {

inline constexpr std::int16_t BaudChoiceCount = 6;

// "2400,n,8,1" (1) to "38400,n,8,1" (6); empty for another choice.
QString BaudSettingsText(std::int16_t baud);

// The modem's speed token of a baud choice: "&N3 " (1) to "&N14 " (5), none
// for 6 (and for any other choice).
QString BaudModemToken(std::int16_t baud);

// The command string adjusted to a baud choice: an empty text becomes
// "AT &D0 " and the token; a text without "&N" (any case) stays; otherwise
// the "&N" up to and including the first blank after it (or to the end) is
// replaced by the token.
QString AdjustAttnForBaud(const QString& attn, std::int16_t baud);

// The time-out box after editing: the leading number of its first three
// characters in plain decimal, then " Sec" ("1500" -> "150 Sec").
QString TimeoutBoxText(const QString& text);

// The port box's number, when the text is a whole number without a sign.
std::optional<std::int16_t> PortBoxNumber(const QString& text);

// "No Torvik USB devices detected. ..." with the brand text.
QString NoOwnUsbDevicesMessage();
inline constexpr const char* NoOwnUsbDevicesTitle = "No Devices Detected";

}  // namespace zurozi
