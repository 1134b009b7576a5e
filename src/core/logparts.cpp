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
const QString kGapAfter = QStringLiteral(", gap after ");

// A date as the subtitle writes it: "MMM dd yyyy H:mm".
const QString kDate = QStringLiteral(R"([A-Z][a-z]{2} \d{2} \d{4} \d{1,2}:\d{2})");

// The minute a subtitle's date names, on the wall clock.
std::optional<double> minuteOf(const QString& text) {
  const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
  const QDate date = QLocale::c().toDate(text.left(blank), QStringLiteral("MMM dd yyyy"));
  const QTime time = QTime::fromString(text.mid(blank + 1), QStringLiteral("H:mm"));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return toDayNumber(date, time);
}

// The minutes after "gap after" that follow the subtitle's range.
std::vector<double> gapsOf(const QString& subtitle) {
  static const QRegularExpression range(QStringLiteral("^From: ") + kDate + QStringLiteral(" To ") + kDate);
  static const QRegularExpression gap(kGapAfter + QLatin1Char('(') + kDate + QLatin1Char(')'));
  std::vector<double> gaps;
  const QRegularExpressionMatch m = range.match(subtitle);
  if (!m.hasMatch()) return gaps;
  for (qsizetype at = m.capturedEnd(0);;) {
    const QRegularExpressionMatch g =
        gap.match(subtitle, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!g.hasMatch()) break;
    const std::optional<double> minute = minuteOf(g.captured(1));
    if (!minute) break;
    gaps.push_back(*minute);
    at = g.capturedEnd(0);
  }
  return gaps;
}

// The point k dated in `minute` whose step to point k + 1 is the longest: a
// part's last reading, after which at least one record did not come, while
// the readings of a part follow each other at their interval. 0 when no
// point but the last lies in that minute.
std::int32_t partEndIn(std::span<const LogPoint> points, double minute) {
  const auto from = std::lower_bound(points.begin(), points.end(), minute - kSecond,
                                     [](const LogPoint& p, double t) { return p.Time < t; });
  std::int32_t best = 0;
  double longest = 0;
  for (auto p = from; p + 1 < points.end() && p->Time < minute + kMinute + kSecond; ++p) {
    const double step = (p + 1)->Time - p->Time;
    if (step > longest) {
      best = std::int32_t(p - points.begin()) + 1;
      longest = step;
    }
  }
  return best;
}

}  // namespace

QString LogPartsSubtitle(const LogPointArray& points, std::int32_t last, std::span<const std::int32_t> breaks) {
  if (last < 1 || last > points.Count()) return {};
  QString text = LogRangeSubtitle(points[1].Time, points[last].Time);
  std::int32_t after = 0;
  for (const std::int32_t k : breaks) {
    if (k <= after || k >= last) continue;
    // The date alone, as LogRangeSubtitle writes its own.
    text += kGapAfter + LogRangeSubtitle(points[k].Time, points[k].Time).section(QStringLiteral(" To "), 1);
    after = k;
  }
  return text;
}

std::vector<std::int32_t> LogPartBreaks(const DataLog& log) {
  std::vector<std::int32_t> breaks;
  if (!log.LogSubtitle.contains(kGapAfter)) return breaks;
  const LogSeries* series = log.FindSeries(1, 1, 1);
  if (!series) return breaks;
  const std::span<const LogPoint> points = series->PointList.Items();
  for (const double minute : gapsOf(log.LogSubtitle)) {
    const std::int32_t k = partEndIn(points, minute);
    if (k > 0 && (breaks.empty() || k > breaks.back())) breaks.push_back(k);
  }
  return breaks;
}

}  // namespace zurozi
