/*
 * Reads and writes the event class carried in the last two digits of a box's top value, and
 * colours each class; EventBoxTop rewrites a value until EventBoxClass, reading through
 * EventValueText, returns the wanted class.
 */
#include "graph/eventbox.h"

#include <algorithm>
#include <cmath>

namespace zurozi {

QString EventValueText(float value) {
  if (value == 0.0f) return QStringLiteral("0");
  return QString::number(double(value), 'G', 7);
}

EventClass EventBoxClass(float topValue) {
  // Whole numbers, NaN and infinities are power gaps before any text is read.
  if (!std::isfinite(topValue) || std::trunc(topValue) == topValue) return EventClass::PowerOut;
  const QString text = EventValueText(topValue);
  if (text.size() < 2) return EventClass::PowerOut;
  bool ok = false;
  // For example, 12.31 gives "12.31", whose last two characters "31" read as Download; "1.5E+08"
  // ends in "08", which matches no class.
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

int EventClassCode(EventClass c) {
  switch (c) {
    case EventClass::Download: return 31;
    case EventClass::NoSensorResponse: return 61;
    case EventClass::LowBattery: return 91;
    case EventClass::DeadBatteries: return 92;
    case EventClass::PowerOut: return 0;
  }
  return 0;
}

namespace {

float parsed(const QString& text, float fallback) {
  bool ok = false;
  const float v = text.toFloat(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

}  // namespace

float EventBoxTop(float value, EventClass c) {
  if (!std::isfinite(value)) return value;
  if (c == EventClass::PowerOut) {
    if (EventBoxClass(value) == EventClass::PowerOut) return value;
    QString t = EventValueText(value);
    // For example, 12.31 becomes "12.30", read back as 12.3, whose text "12.3" ends in ".3", which
    // fails to parse as a number and so is a power gap; a value still claiming a class is
    // truncated, and whole numbers always read as power gaps.
    t.chop(1);
    t += QLatin1Char('0');
    const float v = parsed(t, value);
    return EventBoxClass(v) == EventClass::PowerOut ? v : std::trunc(value);
  }
  const QString code = QString::number(EventClassCode(c));
  const double a = std::min(std::fabs(double(value)), 99999.0);
  int whole = 1;  // digits before the point
  while (whole < 5 && a >= std::pow(10.0, whole)) ++whole;
  // For example, 12.3 with LowBattery has two whole digits, so it starts at five decimals:
  // "12.30000" loses two digits and becomes "12.30091"; fewer decimals are tried while the float
  // does not read back as the class.
  for (int decimals = 7 - whole; decimals >= 2; --decimals) {
    QString t = QString::number(a, 'f', decimals);
    t.chop(2);
    t += code;
    if (value < 0) t.prepend(QLatin1Char('-'));
    const float v = parsed(t, value);
    if (EventBoxClass(v) == c) return v;
  }
  return value;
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
