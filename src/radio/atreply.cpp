/*
 * Parses a modem's replies to AT commands. FinalResult and IsBareResult judge whole lines. The
 * field readers find a value by searching for a marker or by a fixed character index, which counts
 * the reply's leading CR LF. No function keeps state: each takes the reply as received and reads
 * only from it.
 */
#include "radio/atreply.h"

#include "core/daynumber.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace zurozi {

bool AtReplyHas(const QString& reply, const QString& word) { return reply.contains(word, Qt::CaseInsensitive); }

namespace {

// The whole number at the start of text, blanks and line ends skipped before
// it; empty when there is none.
std::optional<long> LeadingNumber(QStringView text) {
  // Only ASCII digits count. Digits stop adding once the value reaches 100000000, so it cannot
  // overflow: "1234567890" gives 123456789, and the last digit is dropped.
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long value = 0;
  qsizetype digits = 0;
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i, ++digits) {
    if (value < 100000000) value = value * 10 + (text[i].unicode() - '0');
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

namespace {

ModemResult ErrorLine(QStringView line) {
  // The code is the text after the first colon. In "+CMS ERROR: 321" that is "321", which gives
  // InvalidIndex; "+CME ERROR: 21" and the verbose forms do the same, and any other code gives
  // Error.
  const qsizetype colon = line.indexOf(u':');
  const QStringView code = line.mid(colon + 1).trimmed();
  const bool cms = line.startsWith(u"+CMS", Qt::CaseInsensitive);
  if (code == (cms ? u"321" : u"21") ||
      code.compare(cms ? u"invalid memory index" : u"invalid index", Qt::CaseInsensitive) == 0)
    return ModemResult::InvalidIndex;
  return ModemResult::Error;
}

}  // namespace

ModemResult FinalResult(const QString& reply) {
  // A reply that does not end in CR or LF is still arriving, so its last line may be partial and
  // is not judged.
  if (reply.isEmpty() || (!reply.endsWith(u'\n') && !reply.endsWith(u'\r'))) return ModemResult::None;
  QStringView last;
  // Lines are split on LF and trimmed, so a CR before each LF and blank lines make no difference;
  // only the last non-empty line is compared.
  for (const QStringView line : QStringView(reply).split(u'\n')) {
    const QStringView t = line.trimmed();
    if (!t.isEmpty()) last = t;
  }
  if (last.compare(u"OK", Qt::CaseInsensitive) == 0) return ModemResult::Ok;
  if (last.compare(u"ERROR", Qt::CaseInsensitive) == 0) return ModemResult::Error;
  if (last.startsWith(u"+CMS ERROR:", Qt::CaseInsensitive) || last.startsWith(u"+CME ERROR:", Qt::CaseInsensitive))
    return ErrorLine(last);
  return ModemResult::None;
}

bool IsBareResult(const QString& reply) {
  // The reply must end in LF itself; a lone trailing CR, which FinalResult accepts, is not enough
  // here.
  if (!reply.endsWith(u'\n') || FinalResult(reply) == ModemResult::None) return false;
  int lines = 0;
  for (const QStringView line : QStringView(reply).split(u'\n'))
    if (!line.trimmed().isEmpty()) ++lines;
  return lines == 1;
}

std::optional<int> MessageStoreSize(const QString& reply) {
  const qsizetype at = reply.indexOf(QStringLiteral("+CPMS:"), 0, Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  QStringView rest = QStringView(reply).mid(at + 6);
  // The line ends in CR LF, or in a line feed alone.
  for (const char16_t end : {u'\r', u'\n'}) {
    const qsizetype eol = rest.indexOf(end);
    if (eol >= 0) rest = rest.left(eol);
  }
  // For example, ' "SM",3,20,"SM",3,20' loses its quoted memory name, leaving 3 and 20, and 20 is
  // the total. Without a name, the second field is already the total. A total below 1 counts as no
  // count.
  QList<QStringView> fields = rest.split(u',');
  if (!fields.isEmpty() && fields.front().trimmed().startsWith(u'"')) fields.removeFirst();
  if (fields.size() < 2) return std::nullopt;
  bool ok = false;
  const int total = fields[1].trimmed().toInt(&ok);
  if (!ok || total < 1) return std::nullopt;
  return total;
}

int ModemErrorNumber(const QString& reply) {
  const qsizetype at = reply.indexOf(QStringLiteral("error"), 0, Qt::CaseInsensitive);
  // Seven characters skip "error" and the ": " after it, so in "+CMS ERROR: 310" the number read
  // is 310.
  if (at < 0 || at + 7 > reply.size()) return 0;
  return int(LeadingNumber(QStringView(reply).mid(at + 7)).value_or(0));
}

std::optional<int> SignalValue(const QString& reply) {
  // For example, in "+CSQ: 17,99" the field between the first blank and the comma is " 17", which
  // gives 17.
  const qsizetype b = reply.indexOf(u' ');
  if (b < 0) return std::nullopt;
  const qsizetype c = reply.indexOf(u',', b);
  if (c < 0) return -1;
  const QStringView field = QStringView(reply).mid(b, c - b);
  bool ok = false;
  const int v = field.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Index 11 counts the leading CR LF: in CR LF "+CREG: 0,1" the 12th character is the state "1".
QChar RegistrationState(const QString& reply) { return reply.size() >= 12 ? reply[11] : QChar(); }

std::int16_t SignalBars(int signalValue, QChar registration) {
  if (registration != u'1' && registration != u'5') return 0;
  // The value is (v - 2) / 5 rounded to nearest, then clamped to 0..4. 17 gives 3, 31 gives 5.8,
  // which rounds to 6 and clamps to 4, and anything below 5 gives 0.
  const double bars = std::nearbyint((signalValue - 2) / 5.0);
  return std::int16_t(std::clamp(bars, 0.0, 4.0));
}

std::int16_t BandCodeAt(const QString& reply, int pos) {
  if (pos < 1 || pos > reply.size()) return 0;
  const QChar c = reply[pos - 1];
  if (c >= u'0' && c <= u'3') return std::int16_t(c.unicode() - '0');
  return 0;
}

// Starting at position 2 skips the leading CR LF.
QString ImsiOf(const QString& reply) { return reply.mid(2, 15); }

std::optional<double> ModemTimeStamp(const QString& date, const QString& time) {
  if (date.size() != 8 || date[2] != u'/' || date[5] != u'/') return std::nullopt;
  bool okY = false, okM = false, okD = false;
  const int yy = date.mid(0, 2).toInt(&okY), mm = date.mid(3, 2).toInt(&okM), dd = date.mid(6, 2).toInt(&okD);
  if (!okY || !okM || !okD) return std::nullopt;
  // Two-digit years below 30 are read as 2000s and the rest as 1900s. QDate rejects an impossible
  // day such as "09/02/30".
  const QDate d(yy < 30 ? 2000 + yy : 1900 + yy, mm, dd);
  if (!d.isValid()) return std::nullopt;
  QTime t = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
  if (!t.isValid()) t = QTime(0, 0);
  return toDayNumber(d, t);
}

StoredMessage ParseStoredMessage(const QString& reply) {
  StoredMessage m;
  // The header marker is the closing quote of the +CMGR line, its CR LF and the text's leading
  // "A5". The end marker must come after it, and the text runs from after "A5" up to the end
  // marker's "5A".
  const QString headerMarker = QStringLiteral("\"\r\nA5");
  const QString endMarker = QStringLiteral("5A\r\n\r\nOK");
  const qsizetype head = reply.indexOf(headerMarker, 0, Qt::CaseInsensitive);
  const qsizetype end = head < 0 ? -1 : reply.indexOf(endMarker, head + headerMarker.size(), Qt::CaseInsensitive);
  if (head < 0 || end < 0) return m;
  m.HasMarkers = true;
  const qsizetype textFrom = head + headerMarker.size();
  m.ReportText = reply.mid(textFrom, end - textFrom);

  // The separator "," before the number must lie before the header marker. The number starts 4
  // characters on, past the separator and the number's first character: "+15551234567" gives
  // "15551234567". If there is no closing quote before the header, the sender stays empty.
  const qsizetype field = reply.indexOf(QStringLiteral("\",\""));
  if (field < 0 || field > head) return m;
  const qsizetype numberFrom = field + 4;
  qsizetype numberEnd = reply.indexOf(QStringLiteral("\","), numberFrom);
  if (numberEnd < 0 || numberEnd > head) numberEnd = numberFrom;
  m.Sender = reply.mid(numberFrom, numberEnd - numberFrom);

  // The time stamp: the first ',"' after the number whose next 8 characters
  // read as a date; each search starts 2 characters further on.
  for (qsizetype from = numberEnd; from < 50;) {
    const qsizetype at = reply.indexOf(QStringLiteral(",\""), from);
    if (at < 0 || at > head) break;
    const QString date = reply.mid(at + 2, 8);
    // In the example header, the first separator found is the second comma before "09/03/14". The
    // time is read 11 characters after it, past the date and its comma, which gives 2009-03-14
    // 08:30:00.
    if (auto day = ModemTimeStamp(date, reply.mid(at + 11, 8))) {
      m.ReceiptDay = day;
      break;
    }
    from = at + 2;
  }
  return m;
}

}  // namespace zurozi
