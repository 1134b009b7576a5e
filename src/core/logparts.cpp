/*
 * Keeps a log's part ends (the time of the last reading before a gap and of the first after it)
 * and its incomplete mark apart from the subtitle words, and turns them into row breaks and
 * subtitle text. Ends come from break rows (PartEndsAfter), from a source log re-expressed in a
 * derived log's own row times (OwnPartEnds, CarryParts), or from the older subtitle form parsed
 * back by regular expression (TakeLegacyParts). crossingRow maps ends onto row numbers for the
 * break functions, and PartsText and the WordsOf functions build and strip the facts' text. Times
 * are day numbers.
 */
#include "core/logparts.h"

#include "core/daynumber.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace zurozi {
namespace {

// Times are fractions of a day, so a minute is 1/1440 and a second 1/86400.
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;
const QString kGapAfter = QStringLiteral(", gap after ");

// A date as the subtitle writes it: "MMM dd yyyy H:mm".
const QString kDate = QStringLiteral(R"([A-Z][a-z]{2} \d{2} \d{4} \d{1,2}:\d{2})");
const QString kDateFormat = QStringLiteral("MMM dd yyyy H:mm");

QString subtitleDate(double day) { return QLocale::c().toString(fromDayNumber(day), kDateFormat); }

// The minute a subtitle's date names, on the wall clock.
std::optional<double> minuteOf(const QString& text) {
  // The split is at the last blank, so the date part keeps its inner blanks and the time is what
  // follows.
  const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
  const QDate date = QLocale::c().toDate(text.left(blank), QStringLiteral("MMM dd yyyy"));
  const QTime time = QTime::fromString(text.mid(blank + 1), QStringLiteral("H:mm"));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return toDayNumber(date, time);
}

// The point k dated in `minute` whose step to point k + 1 is the longest: a
// part's last reading, after which at least one record did not come, while
// the readings of a part follow each other at their interval. 0 when no
// point but the last lies in that minute.
std::int32_t partEndIn(std::span<const LogPoint> points, double minute) {
  // The search runs from one second before the minute up to, but not at, one second after its end,
  // so a reading a second off either edge still counts.
  const auto from = std::lower_bound(points.begin(), points.end(), minute - kSecond,
                                     [](const LogPoint& p, double t) { return p.Time < t; });
  std::int32_t best = 0;
  double longest = 0;
  for (std::size_t i = std::size_t(from - points.begin()); i + 1 < points.size(); ++i) {
    if (!(points[i].Time < minute + kMinute + kSecond)) break;
    const double step = points[i + 1].Time - points[i].Time;
    // Strictly longer only, so on equal steps the earlier point wins. best is 1-based (span index
    // i is point i + 1). Example: points at 10:05:00, 10:05:30 and 10:20:00 in minute 10:05 give
    // steps of 30 s and 14.5 min, so the second point is chosen.
    if (step > longest) {
      best = std::int32_t(i) + 1;
      longest = step;
    }
  }
  return best;
}

// The row k (1..count-1) whose step to row k + 1 crosses the part end, or 0.
// Rows never go back in time and Last < Next, so at most one step crosses.
std::int32_t crossingRow(std::span<const LogPoint> rows, const PartEnd& e) {
  if (!(e.Last < e.Next)) return 0;
  const auto after = std::upper_bound(rows.begin(), rows.end(), e.Last,
                                      [](double t, const LogPoint& p) { return t < p.Time; });
  // k counts the rows at or before Last, so it is the 1-based number of the last of them. Example:
  // rows at 1:00, 2:00, 5:00, 6:00 and the end {2:00, 5:00} give k = 2, and row 3 is not before
  // Next, so the break falls after row 2.
  const std::int32_t k = std::int32_t(after - rows.begin());
  // No row at or before Last, none after it, or a row inside the gap means these rows do not cross
  // the end.
  if (k < 1 || after == rows.end() || after->Time < e.Next) return 0;
  return k;
}

std::span<const LogPoint> rowsOf(const LogSeries& rows, std::int32_t count) {
  const std::span<const LogPoint> all = rows.PointList.Items();
  // The count is clamped to 0..size, so a negative or too large count never reads past the points.
  return all.first(std::size_t(std::clamp<std::int32_t>(count, 0, std::int32_t(all.size()))));
}

// The part ends that keep their order (each before the next, after the one
// before it), from ends sorted by Last; the others are dropped.
std::vector<PartEnd> inOrder(std::span<const PartEnd> ends) {
  std::vector<PartEnd> kept;
  // Greedy on the sorted input: an end overlapping the last kept one is dropped, never the kept
  // one.
  for (const PartEnd& e : ends)
    if (e.Last < e.Next && (kept.empty() || e.Last >= kept.back().Next)) kept.push_back(e);
  return kept;
}

// The mark a transfer that ended short gives its log.
const QString kMark = QStringLiteral(R"( \(incomplete: \d+\.\d(?: of \d+\.\d)? KB retrieved\))");

const QRegularExpression& legacyForm() {
  // Built once. Capture 1 is the From/To range, capture 2 every gap date together, capture 3 the
  // mark; the anchors let nothing stand before or after.
  static const QRegularExpression form(QStringLiteral("^(From: ") + kDate + QStringLiteral(" To ") + kDate +
                                       QStringLiteral(")((?:") + kGapAfter + kDate + QStringLiteral(")*)(") + kMark +
                                       QStringLiteral(")$"));
  return form;
}

}  // namespace

std::vector<PartEnd> PartEndsAfter(const LogPointArray& points, std::int32_t last,
                                   std::span<const std::int32_t> breaks) {
  std::vector<PartEnd> ends;
  last = std::min(last, points.Count());
  std::int32_t after = 0;
  for (const std::int32_t k : breaks) {
    // k <= after drops duplicates and breaks out of ascending order; after moves only when an end
    // is kept.
    if (k <= after || k < 1 || k >= last) continue;
    // The next point is the first strictly later one, passing over points sharing point k's time,
    // so each end has Last < Next; with none later up to last, no end is made.
    std::int32_t next = k + 1;
    while (next <= last && !(points[next].Time > points[k].Time)) ++next;
    if (next > last) continue;
    ends.push_back({points[k].Time, points[next].Time});
    after = k;
  }
  return ends;
}

bool PartEndsInOrder(std::span<const PartEnd> ends) {
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (!(ends[i].Last < ends[i].Next)) return false;
    if (i > 0 && !(ends[i].Last >= ends[i - 1].Next)) return false;
  }
  return true;
}

const LogSeries* ChannelRowSeries(const LogChannel& channel) noexcept {
  return IsTriple(channel) ? TripleRowSeries(channel) : channel.Series.Find(1);
}

std::int32_t ChannelRowCount(const LogChannel& channel) noexcept {
  if (IsTriple(channel)) return TripleRowCount(channel);
  const LogSeries* s = channel.Series.Find(1);
  return s ? s->PointCount() : 0;
}

std::vector<std::int32_t> PartBreakRows(const LogSeries& rows, std::int32_t count, std::span<const PartEnd> ends) {
  std::vector<std::int32_t> breaks;
  const std::span<const LogPoint> r = rowsOf(rows, count);
  for (const PartEnd& e : ends) {
    const std::int32_t k = crossingRow(r, e);
    // Only rows above the previous break are kept, so the result stays ascending for the binary
    // search in PartEndsAfterRow even when two ends fall in one row step.
    if (k > 0 && (breaks.empty() || k > breaks.back())) breaks.push_back(k);
  }
  return breaks;
}

std::vector<std::int32_t> ChannelPartBreaks(const LogChannel& channel, std::span<const PartEnd> ends) {
  if (ends.empty()) return {};
  const LogSeries* rows = ChannelRowSeries(channel);
  return rows ? PartBreakRows(*rows, ChannelRowCount(channel), ends) : std::vector<std::int32_t>{};
}

std::vector<std::int32_t> SeriesPartBreaks(const LogChannel& channel, std::int16_t s, std::span<const PartEnd> ends) {
  if (ends.empty()) return {};
  // Members 1..TripleSeriesCount of a triple share the channel's row numbering; other series use
  // their own points and full count.
  if (IsTriple(channel) && s <= TripleSeriesCount) return ChannelPartBreaks(channel, ends);
  const LogSeries* series = channel.Series.Find(s);
  return series ? PartBreakRows(*series, series->PointCount(), ends) : std::vector<std::int32_t>{};
}

std::vector<std::int32_t> ChannelPartBreaks(const DataLog& log, std::int16_t pane) {
  const LogPane* p = log.Panes.Find(pane);
  const LogChannel* channel = p ? p->Channels.Find(1) : nullptr;
  return channel ? ChannelPartBreaks(*channel, log.PartEnds) : std::vector<std::int32_t>{};
}

std::vector<std::int32_t> LogPartBreaks(const DataLog& log) { return ChannelPartBreaks(log, 1); }

std::vector<PartEnd> OwnPartEnds(const DataLog& derived, std::span<const PartEnd> ends) {
  std::vector<PartEnd> own;
  for (const PartEnd& e : ends) {
    // Starts at the widest gap so max and min narrow it to the latest row before and earliest row
    // after over all channels. Each crossing row is at or before e.Last and its next at or after
    // e.Next, so Last < Next holds. Example: crossings {2:00, 5:00} and {2:30, 4:50} give {2:30,
    // 4:50}.
    PartEnd o{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    bool crossed = false;
    for (const LogPane& pane : derived.Panes)
      for (const LogChannel& channel : pane.Channels) {
        const LogSeries* rows = ChannelRowSeries(channel);
        if (!rows) continue;
        const std::span<const LogPoint> r = rowsOf(*rows, ChannelRowCount(channel));
        const std::int32_t k = crossingRow(r, e);
        if (k == 0) continue;
        o.Last = std::max(o.Last, r[std::size_t(k - 1)].Time);
        o.Next = std::min(o.Next, r[std::size_t(k)].Time);
        crossed = true;
      }
    // An end no channel crosses lies outside the derived log's range and is dropped.
    if (crossed) own.push_back(o);
  }
  // Sorted by Last, then Next, as inOrder needs.
  std::sort(own.begin(), own.end(), [](const PartEnd& a, const PartEnd& b) {
    return a.Last < b.Last || (a.Last == b.Last && a.Next < b.Next);
  });
  return inOrder(own);
}

void CarryParts(const DataLog& source, DataLog& derived) {
  CarryParts(source.PartEnds, source.IncompleteMark, derived);
}

void CarryParts(std::span<const PartEnd> ends, const QString& mark, DataLog& derived) {
  // The ends are read from derived's own rows, so derived must hold its points before this runs.
  derived.PartEnds = OwnPartEnds(derived, ends);
  derived.IncompleteMark = mark;
}

QString PartsText(std::span<const PartEnd> ends, const QString& mark) {
  QString text;
  // Only Last is shown, formatted to the minute; when FileDayNumber yields nothing the raw time is
  // used. No ends and an empty mark give an empty string.
  for (const PartEnd& e : ends) text += kGapAfter + subtitleDate(FileDayNumber(e.Last).value_or(e.Last));
  return text + mark;
}

QString PartsText(const DataLog& log) { return PartsText(log.PartEnds, log.IncompleteMark); }

QString ShownSubtitle(const DataLog& log) { return log.LogSubtitle + PartsText(log); }

QString WordsOfShown(const DataLog& log, const QString& shown) {
  const QString facts = PartsText(log);
  return !facts.isEmpty() && shown.endsWith(facts) ? shown.chopped(facts.size()) : shown;
}

QString WordsOfEdited(const DataLog& log, const QString& edited) {
  const QString facts = PartsText(log);
  // Facts still whole at the end are stripped as in WordsOfShown; only a broken or moved facts
  // text is taken apart below.
  if (facts.isEmpty() || edited.endsWith(facts)) return WordsOfShown(log, edited);
  QString words = edited;
  const auto takeOut = [&words](const QString& piece) {
    // An empty piece removes nothing; each call takes out the last occurrence only.
    const qsizetype at = piece.isEmpty() ? -1 : words.lastIndexOf(piece);
    if (at >= 0) words.remove(at, piece.size());
  };
  takeOut(log.IncompleteMark);
  // The mark first, then each end's gap text from the last end back, each taking its rightmost
  // remaining copy, so two ends in the same minute remove one copy each.
  for (auto e = log.PartEnds.rbegin(); e != log.PartEnds.rend(); ++e) takeOut(PartsText(std::span(&*e, 1), QString()));
  return words;
}

bool IsLegacyPartsSubtitle(const QString& subtitle) {
  return subtitle.contains(QStringLiteral(" (incomplete: ")) && legacyForm().match(subtitle).hasMatch();
}

bool TakeLegacyParts(DataLog& log) {
  if (!log.LogSubtitle.contains(QStringLiteral(" (incomplete: "))) return false;
  const QRegularExpressionMatch m = legacyForm().match(log.LogSubtitle);
  if (!m.hasMatch()) return false;
  std::vector<PartEnd> ends;
  const LogPane* pane = log.Panes.Find(1);
  const LogChannel* channel = pane ? pane->Channels.Find(1) : nullptr;
  const LogSeries* rows = channel ? ChannelRowSeries(*channel) : nullptr;
  // Without rows in pane 1 channel 1 no ends are found, yet the mark and range are still taken and
  // true is returned.
  if (rows) {
    const std::span<const LogPoint> points = rowsOf(*rows, ChannelRowCount(*channel));
    static const QRegularExpression gap(kGapAfter + QLatin1Char('(') + kDate + QLatin1Char(')'));
    const QString gaps = m.captured(2);
    std::int32_t after = 0;
    for (QRegularExpressionMatchIterator it = gap.globalMatch(gaps); it.hasNext();) {
      const std::optional<double> minute = minuteOf(it.next().captured(1));
      if (!minute) continue;
      const std::int32_t k = partEndIn(points, *minute);
      // k = 0 (no point in that minute) and any row not after the previous one are skipped,
      // keeping the ends ascending.
      if (k <= after) continue;
      // k is 1-based, so points[k - 1] is row k and points[k] the row after it.
      ends.push_back({points[std::size_t(k - 1)].Time, points[std::size_t(k)].Time});
      after = k;
    }
  }
  log.IncompleteMark = m.captured(3);
  // The words keep only the From/To range; the gap dates now live in PartEnds.
  log.LogSubtitle = m.captured(1);
  log.PartEnds = std::move(ends);
  return true;
}

std::vector<PartEnd> FilePartEnds(std::span<const PartEnd> ends) {
  std::vector<PartEnd> whole;
  for (const PartEnd& e : ends) {
    const std::optional<double> last = FileDayNumber(e.Last), next = FileDayNumber(e.Next);
    // An end either of whose times FileDayNumber cannot give is dropped; inOrder then drops any
    // that collapse or overlap after conversion.
    if (last && next) whole.push_back({*last, *next});
  }
  return inOrder(whole);
}

}  // namespace zurozi
