#pragma once
// Reading the replies of a cellular modem to AT commands (3GPP TS 27.005 /
// 27.007). Replies start with CR LF (echo is switched off) and are tested by
// word without regard to case, or at fixed character positions.
#include <QString>

#include <cstdint>
#include <optional>

namespace zurozi {

// The word occurs in the reply, case ignored.
bool AtReplyHas(const QString& reply, const QString& word);

// The result code that ends a modem's reply: its last non-empty line, once
// that line has ended. Lines before it (a stored message's text, whatever it
// says) are not judged. A reply still arriving, or one that ends in anything
// else, has none yet. "+CMS ERROR: 321" and "+CME ERROR: 21" (invalid memory
// index, also in their verbose forms) are told apart from other errors: many
// modems answer an empty message slot so.
enum class ModemResult { None, Ok, Error, InvalidIndex };
ModemResult FinalResult(const QString& reply);

// Whether the reply is nothing but a result code whose line has ended with a
// line feed (blank lines around it): the whole answer to a command that
// gives no text, such as "AT+CMGR" for an empty slot. A reply with any other
// line before its result, such as a stored message, is not.
bool IsBareResult(const QString& reply);

// The number of slots of the message store that "AT+CMGR" and "AT+CMGD" work
// on, from the reply to "AT+CPMS?": +CPMS: "SM",used,total,... (the memory
// name may be missing). Empty when the reply holds no such count.
std::optional<int> MessageStoreSize(const QString& reply);

// The number after "ERROR: " in a reply such as "+CMS ERROR: 310": the whole
// number that starts seven characters after the first "Error" (blanks and line
// ends before it skipped); 0 when no number can be read there or no "Error".
int ModemErrorNumber(const QString& reply);

// The signal value of a "+CSQ: rssi,ber" reply: the number between the first
// blank and the next comma. No blank, or characters there that are no number:
// empty (the check fails). A blank without a comma after it: -1.
std::optional<int> SignalValue(const QString& reply);

// The registration state of a "+CREG: n,s" reply: its 12th character
// (0 when the reply is shorter).
QChar RegistrationState(const QString& reply);

// Signal bars 0..4 of a signal value when registered at home ("1") or
// roaming ("5"); 0 otherwise.
std::int16_t SignalBars(int signalValue, QChar registration);

// A band code 0..3 from the digit at 1-based position `pos`; 0 for anything else.
std::int16_t BandCodeAt(const QString& reply, int pos);

// The IMSI of a "+CIMI" reply: 15 characters from the 3rd.
QString ImsiOf(const QString& reply);

// One stored message as "AT+CMGR=n" returns it:
//   CR LF +CMGR: "REC READ","+15551234567",,"09/03/14,08:30:00-20" CR LF
//   A5 ... 5A CR LF CR LF OK CR LF
struct StoredMessage {
  bool HasMarkers = false;  // both the header marker '"' CR LF "A5" and "5A" CR LF CR LF "OK"
  QString Sender;           // the number field without its first character
  QString ReportText;       // between "A5" and "5A"
  std::optional<double> ReceiptDay;  // time stamp (yy/MM/dd,hh:mm:ss), time zone ignored
};
StoredMessage ParseStoredMessage(const QString& reply);

// "yy/MM/dd" (00-29 are 2000-2029, 30-99 1930-1999) and "hh:mm:ss" as a day
// number; the time of day is midnight when `time` does not read.
std::optional<double> ModemTimeStamp(const QString& date, const QString& time);

}  // namespace zurozi
