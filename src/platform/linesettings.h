#pragma once
// The serial port's settings text: "rate,parity,data bits,stop bits", such as
// "28800,n,8,1". Parity is n, e, o, m or s (any case); data bits 5 to 8; stop
// bits 1, 1.5 or 2. Any positive rate is allowed (28800 is not a standard one).
#include <QString>
#include <optional>

namespace zurozi {

struct LineSettings {
  qint32 rate = 9600;
  char parity = 'n';  // lower case
  int dataBits = 8;
  int stopBitsTimesTwo = 2;  // 2 one, 3 one and a half, 4 two

  bool operator==(const LineSettings&) const = default;
};

// The settings of a settings text; nothing when the text is not valid.
std::optional<LineSettings> ParseLineSettings(const QString& text);

// The settings text of settings, "28800,n,8,1".
QString FormatLineSettings(const LineSettings& s);

}  // namespace zurozi
