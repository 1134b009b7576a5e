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

// Length of an axis in pixels as last laid out; 0 before the first layout.
double lengthOf(const QCPAxis* axis) {
  if (!axis || !axis->axisRect()) return 0.0;
  return axis->orientation() == Qt::Horizontal ? axis->axisRect()->width() : axis->axisRect()->height();
}

// Pixels a step takes on an axis of `length` pixels showing `range`.
double pixelsOf(double step, const QCPRange& range, double length) { return step / range.size() * length; }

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

// The smallest step that gives at most about the tick count's ticks and,
// once the axis has a length, room for each label and a gap of a line's
// height beside it.
double DayNumberTicker::stepFor(const QCPRange& range, double length) const {
  const double wanted = range.size() / std::max(1, tickCount());
  const QFontMetrics fm(axis_ ? axis_->tickLabelFont() : QFont());
  for (double s : kSteps) {
    if (s < wanted * 0.999) continue;
    if (!axis_ || length <= 0.0) return s;
    int width = 0;
    for (const QString& line : LabelFor(range.center(), s).split(QLatin1Char('\n')))
      width = std::max(width, fm.horizontalAdvance(line));
    if (pixelsOf(s, range, length) >= width + fm.height()) return s;
  }
  return kSteps.back();
}

double DayNumberTicker::getTickStep(const QCPRange& range) {
  range_ = range;
  step_ = stepFor(range, lengthOf(axis_));
  return step_;
}

bool DayNumberTicker::stale() const {
  return axis_ && range_.size() > 0 && stepFor(range_, lengthOf(axis_)) != step_;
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

// The readable step nearest to the range over the tick count, raised to the
// next readable step while labels would come closer than 1.5 line heights.
double ValueTicker::stepFor(const QCPRange& range, double length) const {
  double step = cleanMantissa(range.size() / std::max(1, tickCount()));
  if (length <= 0.0 || !(step > 0.0) || !std::isfinite(step)) return step;
  const double least = 1.5 * QFontMetrics(axis_->tickLabelFont()).height();
  for (int guard = 0; guard < 64 && pixelsOf(step, range, length) < least; ++guard) {
    double magnitude = 1.0;
    const double mantissa = getMantissa(step, &magnitude);
    // 1 -> 2 -> 2.5 -> 5 -> 10
    const double next = mantissa < 1.5 ? 2.0 : mantissa < 2.25 ? 2.5 : mantissa < 3.75 ? 5.0 : 10.0;
    step = next * magnitude;
  }
  return step;
}

double ValueTicker::getTickStep(const QCPRange& range) {
  range_ = range;
  step_ = stepFor(range, lengthOf(axis_));
  return step_;
}

bool ValueTicker::stale() const { return range_.size() > 0 && stepFor(range_, lengthOf(axis_)) != step_; }

}  // namespace zurozi
