/*
 * Turns logger state bytes, header bytes and poll results into the texts, colours and layout
 * choices shown by the monitor and its setup panel. Both LoggingStateBanner and SetupStatusLine
 * choose their text from the top three bits of the state byte. The setup line also reads the
 * header's battery-profile bytes when asked to. Durations are built from three run-count bytes and
 * an interval in seconds. The interval list and the end-of-memory estimate depend on the firmware
 * version and the header's memory size.
 */
#include "logger/loggermonitor.h"

#include "core/errors.h"
#include "core/units.h"
#include "logger/loggerstatus.h"

#include <cmath>

namespace zurozi {
namespace {

// Only bits 5-7 carry the logging state and the lower bits are ignored, so a state byte of E3h
// still reads as Logging OK.
constexpr std::uint8_t kStateMask = 0xE0;
constexpr std::uint8_t kStateFull = 0x20, kStateDeadBatteries = 0x40, kStateOk = 0xE0, kStateNone = 0x00;

// The plural s is added unless n is exactly 1, so 0 gives "0 Minutes" and 1 gives "1 Minute".
QString Count(std::int64_t n, const char* unit) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(unit) + (n == 1 ? "" : "s");
}

}  // namespace

// The remaining top-bit patterns (60h, 80h, A0h, C0h) fall to the default "Unrecognized" banner.
ColouredText LoggingStateBanner(std::uint8_t state) {
  switch (state & kStateMask) {
    case kStateFull: return {QStringLiteral("Log File Full"), 2, 15};
    case kStateDeadBatteries:
      return {QStringLiteral("Logging has been shutdown") + BannerBreak + QStringLiteral("due to dead batteries"), 12, 0};
    case kStateOk: return {QStringLiteral("Logging OK"), 10, 0};
    case kStateNone: return {QStringLiteral("Check Serial Connection/Connection Setup"), 0, 15};
    default: return {QStringLiteral("Unrecognized logging state reported"), 1, 15};
  }
}

// Every state except E0h returns early with the banner's text on one line. Only E0h reaches the
// profile texts, and only when profileTexts is set.
ColouredText SetupStatusLine(std::uint8_t state, bool profileTexts, const HeaderBlock& h, const QString& current) {
  switch (state & kStateMask) {
    case kStateFull: return {QStringLiteral("Log File Full"), 2, 15};
    case kStateDeadBatteries: return {QStringLiteral("Logging has been shutdown due to dead batteries"), 12, 0};
    case kStateNone: return {QStringLiteral("Check Serial Connection/Connection Setup"), 0, 15};
    case kStateOk: break;
    default:
      return {QStringLiteral("Unrecognized logging state (") + QString::number(state & kStateMask) +
                  QStringLiteral(") reported"),
              1, 15};
  }
  ColouredText t{QStringLiteral("Logging OK"), 10, 0};
  if (!profileTexts) return t;
  switch (h[hdr::ProfileState]) {
    case 255: t.text = QStringLiteral("Logging OK. Creating new Battery Profile"); break;
    case 128:
      t.text = QStringLiteral("Logging OK. Updating Battery Profile (") + QString::number(h[hdr::ProfileUpdate]) +
               QStringLiteral(")");
      break;
    case 1:
      t.text = h[hdr::ProfileLength] != 0 ? QStringLiteral("Logging OK. Battery Profile in use")
                                          : QStringLiteral("Logging OK. Battery Profile not avaliable");
      break;
    case 0: t.text = QStringLiteral("Logging OK. Battery Profile has been erased"); break;
    // An unlisted byte 17 keeps the caller's current text but still takes the OK colours 10 and 0.
    default: t.text = current; break;
  }
  return t;
}

// The run count is high*65536 + middle*256 + low. When all three bytes are 255 the duration is
// unknown and nothing is multiplied.
QString EventDurationText(std::int32_t interval, std::int32_t high, std::int32_t middle, std::int32_t low) {
  if (high == 255 && middle == 255 && low == 255) return QStringLiteral("an unknown amount of time");
  // 64 bits: long runs of long intervals stay exact.
  const std::int64_t d = std::int64_t(interval) * (std::int64_t(high) * 65536 + middle * 256 + low);
  // The limits are inclusive. With interval 10, a count of 360 gives d = 3600, shown as "60
  // Minutes 0 Seconds". A d of 3610 gives "1 Hour 0 Minutes".
  if (d <= 3600) return Count(d / 60, "Minute") + QLatin1Char(' ') + Count(d % 60, "Second");
  if (d <= 86400) return Count(d / 3600, "Hour") + QLatin1Char(' ') + Count((d % 3600) / 60, "Minute");
  // Past a day the minutes are dropped, so d = 90061 gives "1 Day 1 Hour".
  return Count(d / 86400, "Day") + QLatin1Char(' ') + Count((d % 86400) / 3600, "Hour");
}

QString LostLineBanner() {
  return QStringLiteral("Communication error ") + QString::number(commerr::PortNotOpen) + BannerBreak +
         QStringLiteral("The connection to the Quillfin was lost.") + BannerBreak +
         QStringLiteral("Close the monitor and start it again.");
}

QString LostCallBanner() {
  return QStringLiteral("The telephone connection to the Quillfin was lost.") + BannerBreak +
         QStringLiteral("Close the monitor, dial the site again") + BannerBreak +
         QStringLiteral("and start the monitor again.");
}

QString InternalErrorText(int code) {
  return QStringLiteral("Internal Error ") + QString::number(code) + QStringLiteral(" was reported by the Quillfin");
}

PollBanner PollFailureBanner(std::int16_t result, int noResponseCount, const QString& duration) {
  PollBanner b;
  switch (result) {
    case loggerstatus::NoResponse:
      // A no-response result sets a text only once noResponseCount reaches 2. Before that the
      // banner is left as it is.
      if (noResponseCount >= 2) b.text = QStringLiteral("Quillfin not responding");
      return b;
    case loggerstatus::BadResponse: b.text = QStringLiteral("Unknown communication error"); return b;
    case loggerstatus::Download:
      b.text = QStringLiteral("Data log has been downloading for ") + BannerBreak + duration;
      return b;
    case loggerstatus::NoSensor:
      b.text = QStringLiteral("Sensor has been disconnected for ") + BannerBreak + duration;
      return b;
    case loggerstatus::LowBattery:
      b.text = QStringLiteral("Quillfin battery has been low for ") + BannerBreak + duration;
      b.zeroBatteries = true;
      return b;
    default: break;
  }
  // A result of -3 or below is shown without its sign, so -5 gives "Communication error 5". Any
  // other unlisted value, 0 included, sets only the internal-error flag.
  if (result < -2) b.text = QStringLiteral("Communication error ") + QString::number(-result);
  else b.showInternalError = true;
  return b;
}

// Model 61 puts velocity in the main view at width 3 and shows only the velocity chart. Every
// other model puts level in the main view at width 2, shows all three charts, and measures Range
// when the range sensor is attached.
MonitorLayout LayoutForModel(std::int16_t skin, std::int16_t sensorType) {
  if (skin == 61)
    return {ChartRole::Velocity, ChartRole::Level, measure::Velocity, measure::Level, false, true, false, 3, false};
  const std::int16_t main = sensorType == RangeSensorType ? measure::Range : measure::Level;
  return {ChartRole::Level, ChartRole::Velocity, main, measure::Velocity, true, true, true, 2, true};
}

ChartColours MonitorColours(bool highContrast) { return highContrast ? ChartColours{1, 2, 4} : ChartColours{11, 10, 12}; }

// Firmware up to 1.08 adds 20 minutes (code 120). Later firmware adds 15, 30 and 60 minutes, where
// codes 121 and 122 are the ones LoggerIntervalSeconds maps to 1800 and 3600 s.
std::vector<IntervalItem> IntervalItems(float version) {
  std::vector<IntervalItem> items = {{QStringLiteral("10 Seconds"), 1}, {QStringLiteral("30 Seconds"), 3},
                                     {QStringLiteral("1 Minute"), 6},   {QStringLiteral("2 Minutes"), 12},
                                     {QStringLiteral("5 Minutes"), 30}, {QStringLiteral("10 Minutes"), 60}};
  if (double(version) <= 1.08) {
    items.push_back({QStringLiteral("20 Minutes"), 120});
  } else {
    items.push_back({QStringLiteral("15 Minutes"), 90});
    items.push_back({QStringLiteral("30 Minutes"), 121});
    items.push_back({QStringLiteral("60 Minutes"), 122});
  }
  return items;
}

// Matching uses the byte with bit 7 cleared. An unknown code selects index 0, the 10-second entry.
int IntervalItemFor(const std::vector<IntervalItem>& items, std::uint8_t intervalByte) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].code == (intervalByte & 0x7F)) return int(i);
  return 0;
}

// Each record counts as 4 bytes. For example, 8 x 65536 bytes on model 60 with code 6 (60 s) gives
// 131072 records x 60 / 86400 ≈ 91.0 days, and any other model gets about 182 days. The code is
// not masked here.
double EstimatedEndDay(double startDay, const HeaderBlock& h, std::int16_t skin, std::uint8_t code) {
  double bytes = double(HeaderMemoryBytes(h));
  if (skin != 60) bytes *= 2.0;
  return startDay + bytes / 4.0 * LoggerIntervalSeconds(code) / 86400.0;
}

QString LoggerIdText(float version, std::int32_t serial) {
  return QStringLiteral("v") + QString::number(double(version), 'f', 2) + QStringLiteral("  ") + QString::number(serial);
}

QString LoggerIdText(std::optional<float> version, std::optional<std::int32_t> serial) {
  if (version && serial) return LoggerIdText(*version, *serial);
  if (version) return QStringLiteral("v") + QString::number(double(*version), 'f', 2);
  return serial ? QString::number(*serial) : QString();
}

// The version is widened to double before scaling, so the float 1.21 becomes 121.0000038 and
// rounds to 121.
std::int16_t FirmwareOf(float version) { return std::int16_t(std::nearbyint(double(version) * 100.0)); }

}  // namespace zurozi
