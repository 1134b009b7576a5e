#include "graph/eventbox.h"

#include <cmath>

namespace zurozi {

QString EventValueText(float value) {
  if (value == 0.0f) return QStringLiteral("0");
  return QString::number(double(value), 'G', 7);
}

EventClass EventBoxClass(float topValue) {
  if (!std::isfinite(topValue) || std::trunc(topValue) == topValue) return EventClass::PowerOut;
  const QString text = EventValueText(topValue);
  if (text.size() < 2) return EventClass::PowerOut;
  bool ok = false;
  const int code = QStringView(text).right(2).toInt(&ok);
  if (!ok) return EventClass::PowerOut;
  switch (code) {
    case 31: return EventClass::Download;
    case 61: return EventClass::NoSensorResponse;
    case 91: return EventClass::LowBattery;
    case 92: return EventClass::DeadBatteries;
    default: return EventClass::PowerOut;
  }
}

int EventClassColour(EventClass c) {
  switch (c) {
    case EventClass::Download: return 8;
    case EventClass::NoSensorResponse:
    case EventClass::DeadBatteries: return 0;
    case EventClass::LowBattery:
    case EventClass::PowerOut: return 5;
  }
  return 5;
}

}  // namespace zurozi
