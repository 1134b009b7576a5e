#include "platform/chartticker.h"

#include <array>
#include <cmath>

#include "core/daynumber.h"

namespace zurozi {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;
constexpr double kMonth = 30.4375;  // steps from here on fall on month starts

constexpr std::array<double, 28> kSteps{
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour,
    1.0, 2.0, 7.0, 14.0,
    kMonth, 2 * kMonth, 3 * kMonth, 6 * kMonth, 12 * kMonth, 24 * kMonth, 60 * kMonth};

int monthsOf(double step) { return int(std::lround(step / kMonth)); }

}  // namespace

QString DayNumberTicker::LabelFor(double day, double step) {
  const QDateTime dt = fromDayNumber(day);
  const QLocale loc;
  if (step >= 12 * kMonth - 1) return dt.toString(QStringLiteral("yyyy"));
  if (step >= kMonth - 1) return loc.toString(dt.date(), QStringLiteral("MMM yyyy"));
  const QString date = loc.toString(dt.date(), QLocale::ShortFormat);
  if (step >= 1.0 - kSecond) return date;
  const QString time = dt.toString(step < kMinute - kSecond / 2 ? QStringLiteral("hh:mm:ss")
                                                                : QStringLiteral("hh:mm"));
  return date + QLatin1Char('\n') + time;
}

double DayNumberTicker::getTickStep(const QCPRange& range) {
  const double wanted = range.size() / std::max(1, tickCount());
  step_ = kSteps.back();
  for (double s : kSteps) {
    if (s >= wanted * 0.999) {
      step_ = s;
      break;
    }
  }
  return step_;
}

int DayNumberTicker::getSubTickCount(double) { return 0; }

QString DayNumberTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  return LabelFor(tick, step_);
}

QVector<double> DayNumberTicker::createTickVector(double tickStep, const QCPRange& range) {
  QVector<double> ticks;
  if (tickStep < kMonth - 1) {
    const double firstStep = std::floor(range.lower / tickStep);
    const double lastStep = std::ceil(range.upper / tickStep);
    if (lastStep - firstStep > 1000) return ticks;
    for (double k = firstStep; k <= lastStep; k += 1.0) {
      // Round to the millisecond so that labels do not show 12:59:59.
      ticks.append(std::round(k * tickStep * 86400000.0) / 86400000.0);
    }
    return ticks;
  }
  const int months = std::max(1, monthsOf(tickStep));
  QDate d = fromDayNumber(range.lower).date();
  d = QDate(d.year(), 1, 1);
  const QDate end = fromDayNumber(range.upper).date().addMonths(months);
  for (int guard = 0; d <= end && guard < 1000; ++guard, d = d.addMonths(months))
    ticks.append(toDayNumber(d));
  return ticks;
}

}  // namespace zurozi
