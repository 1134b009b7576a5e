/*
 * Maps the settings window's baud choice (1 to 6) through one table to a serial settings text and
 * a modem speed token. It rewrites the token in the modem command string and formats the time-out
 * and port boxes. ChoiceOf is the single range check, so both lookups give an empty text for any
 * other choice.
 */
#include "link/commoptions.h"

#include "core/types.h"
#include "link/linktexts.h"

#include <array>
#include <limits>

namespace zurozi {
namespace {

struct BaudChoice {
  const char* settings;
  const char* token;
};

// Ordered by choice number, so choice n sits at index n-1. Choice 6 has no token, so adjusting to
// it deletes the "&N" part.
constexpr std::array<BaudChoice, BaudChoiceCount> kBaudChoices{{
    {"2400,n,8,1", "&N3 "},
    {"4800,n,8,1", "&N4 "},
    {"9600,n,8,1", "&N6 "},
    {"19200,n,8,1", "&N10 "},
    {"28800,n,8,1", "&N14 "},
    {"38400,n,8,1", ""},
}};

const BaudChoice* ChoiceOf(std::int16_t baud) {
  if (baud < 1 || baud > BaudChoiceCount) return nullptr;
  return &kBaudChoices[std::size_t(baud - 1)];
}

}  // namespace

QString BaudSettingsText(std::int16_t baud) {
  const BaudChoice* c = ChoiceOf(baud);
  return c ? QString::fromLatin1(c->settings) : QString();
}

QString BaudModemToken(std::int16_t baud) {
  const BaudChoice* c = ChoiceOf(baud);
  return c ? QString::fromLatin1(c->token) : QString();
}

QString AdjustAttnForBaud(const QString& attn, std::int16_t baud) {
  const QString token = BaudModemToken(baud);
  // An empty command gets the default prefix, so choice 6 or an unknown choice yields "AT &D0 "
  // alone.
  if (attn.isEmpty()) return QStringLiteral("AT &D0 ") + token;
  const qsizetype at = attn.indexOf(QLatin1String("&N"), 0, Qt::CaseInsensitive);
  if (at < 0) return attn;
  const qsizetype blank = attn.indexOf(QLatin1Char(' '), at);
  // The blank is included because each token carries its own. With choice 1, "AT &N6 X" becomes
  // "AT &N3 X", and "AT&N6" with no blank becomes "AT&N3 ".
  const qsizetype end = blank < 0 ? attn.size() : blank + 1;
  return attn.left(at) + token + attn.mid(end);
}

QString TimeoutBoxText(const QString& text) {
  // Only the first three characters count: "60 Sec" gives "60 Sec", "abc" gives "0 Sec", and 'g'
  // with 15 digits prints 1.5 as "1.5".
  const double value = LeadingNumber(text.left(3));
  return QString::number(value, 'g', 15) + QStringLiteral(" Sec");
}

std::optional<std::int16_t> PortBoxNumber(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // Any non-digit rejects the text before toInt, so "+5", "-1" and " 5" give no number.
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const int n = text.toInt(&ok);
  // Values above 32767, such as "40000", give no number, and so does a text too long for an int,
  // through ok.
  if (!ok || n > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return std::int16_t(n);
}

QString NoOwnUsbDevicesMessage() {
  return QStringLiteral("No ") + QString::fromLatin1(BrandWord) +
         QStringLiteral("USB devices detected. Make sure the instrument is properly connected to the USB port ") +
         QStringLiteral("and the drivers provided on the Zurozi CD have been properly installed");
}

}  // namespace zurozi
