/*
 * Parses and formats the serial settings text: ParseLineSettings needs exactly four
 * comma-separated fields and refuses the whole text when any field is bad, and FormatLineSettings
 * writes the fields back in the same order.
 */
#include "platform/linesettings.h"

#include <QStringList>

namespace zurozi {

std::optional<LineSettings> ParseLineSettings(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4) return std::nullopt;
  LineSettings s;
  bool ok = false;
  const qlonglong rate = parts[0].trimmed().toLongLong(&ok);
  // The upper bound keeps the rate inside qint32 for the cast below; a zero or negative rate is
  // refused.
  if (!ok || rate <= 0 || rate > 0x7fffffff) return std::nullopt;
  s.rate = static_cast<qint32>(rate);

  const QString parity = parts[1].trimmed().toLower();
  if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity)) return std::nullopt;
  s.parity = parity[0].toLatin1();

  s.dataBits = parts[2].trimmed().toInt(&ok);
  if (!ok || s.dataBits < 5 || s.dataBits > 8) return std::nullopt;

  const QString stop = parts[3].trimmed();
  // Stop bits are kept doubled so that 1.5 stays an integer: "1.5" gives 3, while spellings such
  // as "1.0" are refused.
  if (stop == QLatin1String("1")) s.stopBitsTimesTwo = 2;
  else if (stop == QLatin1String("1.5")) s.stopBitsTimesTwo = 3;
  else if (stop == QLatin1String("2")) s.stopBitsTimesTwo = 4;
  else return std::nullopt;
  return s;
}

QString FormatLineSettings(const LineSettings& s) {
  // Any value other than 3 or 4 is written as "1".
  const char* stop = s.stopBitsTimesTwo == 3 ? "1.5" : s.stopBitsTimesTwo == 4 ? "2" : "1";
  return QStringLiteral("%1,%2,%3,%4")
      .arg(s.rate)
      .arg(QLatin1Char(s.parity))
      .arg(s.dataBits)
      .arg(QLatin1String(stop));
}

}  // namespace zurozi
