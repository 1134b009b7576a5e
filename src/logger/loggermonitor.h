#pragma once
// What the real-time monitor and its setup panel show: the logging-state
// banner, the poll's failure and event texts with their durations, the chart
// roles of the two logger models, and the setup panel's interval list,
// status line and end-of-memory estimate.
#include "logger/loggerheader.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zurozi {

// Line breaks inside the banner texts.
inline constexpr char BannerBreak = '\n';

// A text with palette colours (0-15) for its background and its letters.
struct ColouredText {
  QString text;
  int back = 0;
  int fore = 15;
};

// The status window's banner for a logging-state byte (top three bits).
ColouredText LoggingStateBanner(std::uint8_t stateByte);
// The setup panel's status line for a logging-state byte. profileTexts: the
// battery-profile texts replace "Logging OK" (header bytes 17, 19, 20).
ColouredText SetupStatusLine(std::uint8_t stateByte, bool profileTexts, const HeaderBlock& header,
                             const QString& current);

// "an unknown amount of time" when the three run-count bytes are each 255;
// otherwise the run count times the interval as "n Minutes m Seconds",
// "n Hours m Minutes" or "n Days m Hours" (1 takes the singular).
QString EventDurationText(std::int32_t intervalSeconds, std::int32_t high, std::int32_t middle,
                          std::int32_t low);

// What a failed or event poll does to the banner.
struct PollBanner {
  std::optional<QString> text;  // empty: the banner text stays
  bool showInternalError = false;  // an unknown event code: a message box
  bool zeroBatteries = false;
};
// result: the status query's result (not 0); noResponseCount: after this
// poll's count was raised.
PollBanner PollFailureBanner(std::int16_t result, int noResponseCount, const QString& duration);
// The banner once the monitor's port has closed under it (the line was lost):
// the port's error, and in words that the connection is gone for good and
// what to do, since nothing opens the port again while the monitor runs.
QString LostLineBanner();
// The banner once the telephone call the monitor ran over is gone: in words,
// and what to do, since nothing more is sent over it.
QString LostCallBanner();
// "Internal Error n was reported by the Quillfin".
QString InternalErrorText(int code);

// Chart roles of a logger model: which chart is the main view, which the small
// one, and which are shown.
enum class ChartRole { Level, Velocity, Temperature };
struct MonitorLayout {
  ChartRole mainView;
  ChartRole smallView;
  std::int16_t mainMeasure;
  std::int16_t smallMeasure;
  bool showLevel, showVelocity, showTemperature;
  int mainWidthBases;  // the main view's width in base widths
  bool mainBesideStatus;  // model 60: to the right of the small views
};
MonitorLayout LayoutForModel(std::int16_t skin, std::int16_t sensorType);

// Line colours (palette) of the level, velocity and temperature charts.
struct ChartColours {
  int level, velocity, temperature;
};
ChartColours MonitorColours(bool highContrast);

// One entry of the setup panel's interval list.
struct IntervalItem {
  QString caption;
  std::uint8_t code;
};
// The list for a firmware version (the single-precision version widened to
// double: a version held as the single nearest 1.08 counts as above 1.08).
std::vector<IntervalItem> IntervalItems(float version);
// The item whose code is header byte 8 without its top bit; 0 when none.
int IntervalItemFor(const std::vector<IntervalItem>& items, std::uint8_t intervalByte);

// The estimated end of the log memory: start + memory records x seconds per
// record, memory doubled for a model other than 60.
double EstimatedEndDay(double startDay, const HeaderBlock& header, std::int16_t skin, std::uint8_t code);

// "v1.21  12345".
QString LoggerIdText(float version, std::int32_t serial);
// The same with only the parts that are known: "v1.21", "12345" or empty.
QString LoggerIdText(std::optional<float> version, std::optional<std::int32_t> serial);

// The firmware of a version: version x 100, rounded halves to even.
std::int16_t FirmwareOf(float version);

}  // namespace zurozi
