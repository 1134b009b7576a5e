#include "core/logparts.h"

#include "core/daynumber.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace zurozi {
namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;

// "A To B" of LogRangeSubtitle, without its "From: ".
QString rangeText(double firstDay, double lastDay) {
  return LogRangeSubtitle(firstDay, lastDay).mid(QStringLiteral("From: ").size());
}

// The minute a subtitle's date ("MMM dd yyyy H:mm") names, on the wall clock.
std::optional<double> minuteOf(const QString& text) {
  const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
  const QDate date = QLocale::c().toDate(text.left(blank), QStringLiteral("MMM dd yyyy"));
  const QTime time = QTime::fromString(text.mid(blank + 1), QStringLiteral("H:mm"));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return toDayNumber(date, time);
}

struct Part {
  double First = 0, Last = 0;  // minutes of its first and last reading
};

// The parts a subtitle names, from its start: "From: A To B" and any
// ", C To D" that follow.
std::vector<Part> partsOf(const QString& subtitle) {
  static const QRegularExpression part(QStringLiteral(
      R"((?:From: |, )([A-Z][a-z]{2} \d{2} \d{4} \d{1,2}:\d{2}) To ([A-Z][a-z]{2} \d{2} \d{4} \d{1,2}:\d{2}))"));
  std::vector<Part> parts;
  qsizetype at = 0;
  for (;;) {
    const QRegularExpressionMatch m =
        part.match(subtitle, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch() || (parts.empty() && !m.captured(0).startsWith(QLatin1String("From: ")))) break;
    const std::optional<double> first = minuteOf(m.captured(1)), last = minuteOf(m.captured(2));
    if (!first || !last) break;
    parts.push_back({*first, *last});
    at = m.capturedEnd(0);
  }
  return parts;
}

// The point k of `points` after which the stretch between two parts lies:
// point k dated in the minute `last`, point k + 1 in the minute `first`; 0
// when there is none.
std::int32_t breakBetween(std::span<const LogPoint> points, double last, double first) {
  auto in = [](double t, double minute) { return t >= minute - kSecond && t < minute + kMinute + kSecond; };
  const auto from = std::lower_bound(points.begin(), points.end(), last - kSecond,
                                     [](const LogPoint& p, double t) { return p.Time < t; });
  std::int32_t best = 0;
  double longest = 0;
  for (auto p = from; p + 1 < points.end() && in(p->Time, last); ++p) {
    const double step = (p + 1)->Time - p->Time;
    if (in((p + 1)->Time, first) && step > longest) {
      best = std::int32_t(p - points.begin()) + 1;
      longest = step;
    }
  }
  return best;
}

}  // namespace

QString LogPartsSubtitle(const LogPointArray& points, std::int32_t last, std::span<const std::int32_t> breaks) {
  if (last < 1 || last > points.Count()) return {};
  QString text = QStringLiteral("From: ");
  std::int32_t first = 1;
  for (const std::int32_t k : breaks) {
    if (k < first || k >= last) continue;
    text += rangeText(points[first].Time, points[k].Time) + QStringLiteral(", ");
    first = k + 1;
  }
  return text + rangeText(points[first].Time, points[last].Time);
}

std::vector<std::int32_t> LogPartBreaks(const DataLog& log) {
  std::vector<std::int32_t> breaks;
  if (!log.LogSubtitle.startsWith(QLatin1String("From: "))) return breaks;
  const std::vector<Part> parts = partsOf(log.LogSubtitle);
  const LogSeries* series = log.FindSeries(1, 1, 1);
  if (parts.size() < 2 || !series) return breaks;
  const std::span<const LogPoint> points = series->PointList.Items();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::int32_t k = breakBetween(points, parts[i].Last, parts[i + 1].First);
    if (k > 0 && (breaks.empty() || k > breaks.back())) breaks.push_back(k);
  }
  return breaks;
}

}  // namespace zurozi
