#pragma once
// A log whose readings came in parts: a transfer that was cut short in the
// older part of a wrapped memory keeps what came of the older part and the
// whole newer part, and the stretch of the run between them never came.
//
// The log keeps these facts beside its words, never in them: where each part
// ends (DataLog::PartEnds) and the mark that it is a part of what was logged
// (DataLog::IncompleteMark). Renaming the subtitle changes the words only, and
// no typed words make a log a part. Wherever the subtitle shows or goes out
// (the chart and its print, the table's report, the delimited export, the
// clipboard, the spreadsheet) it is ShownSubtitle: the words, ", gap after "
// and the date of each part's last reading, then the mark.
//
// The chart draws no line and counts no volume across the stretch after a
// part, and the table totals no interval across it: each channel finds the
// steps between its rows that cross a part end (ChannelPartBreaks). A log
// derived from a part keeps the part ends that fall in its range, as the
// times of its own points on either side, and the mark (CarryParts).
#include "core/datalog.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <span>
#include <vector>

namespace zurozi {

// The part ends of a log whose points 1..last are dated by `points`, from the
// points after which a part ends (ascending; those outside 1..last-1 are
// passed over): each the time of that point and of the first later one.
std::vector<PartEnd> PartEndsAfter(const LogPointArray& points, std::int32_t last,
                                   std::span<const std::int32_t> breaks);

// True when every part end lies before the next (Last < Next) and after the
// one before it (Last at or after the previous Next).
bool PartEndsInOrder(std::span<const PartEnd> ends);

// The series whose dates are a channel's rows: a triple's average, else its
// series 1; nullptr for a channel without series. And how many rows it has.
const LogSeries* ChannelRowSeries(const LogChannel& channel) noexcept;
std::int32_t ChannelRowCount(const LogChannel& channel) noexcept;

// The rows k (1..count-1) of `rows` after which a part ends: row k lies at or
// before a part end's Last and row k + 1 at or after its Next. Ascending.
std::vector<std::int32_t> PartBreakRows(const LogSeries& rows, std::int32_t count, std::span<const PartEnd> ends);
// Whether a part ends after row k, among the ascending rows of PartBreakRows.
inline bool PartEndsAfterRow(std::span<const std::int32_t> breaks, std::int32_t k) {
  return std::binary_search(breaks.begin(), breaks.end(), k);
}
// The same on a channel's rows; the same row numbers break every series of
// the channel (a triple's minima and maxima carry their own read times and
// are never tested on them).
std::vector<std::int32_t> ChannelPartBreaks(const LogChannel& channel, std::span<const PartEnd> ends);
// The breaks of series s of a channel: those of the channel's rows for a
// member of a triple, else those of the series' own points.
std::vector<std::int32_t> SeriesPartBreaks(const LogChannel& channel, std::int16_t s, std::span<const PartEnd> ends);
// The breaks of the log's channel 1 of pane `pane` (empty when it has none).
std::vector<std::int32_t> ChannelPartBreaks(const DataLog& log, std::int16_t pane);
// Those of pane 1.
std::vector<std::int32_t> LogPartBreaks(const DataLog& log);

// The part ends of `derived` that its own rows cross, each as the times of
// its own rows on either side (over all its channels: the latest before, the
// earliest after); those its range leaves out are dropped. In order.
std::vector<PartEnd> OwnPartEnds(const DataLog& derived, std::span<const PartEnd> ends);
// A derived log takes its source's facts: the part ends within its range as
// its own (OwnPartEnds) and the mark.
void CarryParts(const DataLog& source, DataLog& derived);
void CarryParts(std::span<const PartEnd> ends, const QString& mark, DataLog& derived);
// A log that holds either fact.
inline bool IsPart(const DataLog& log) { return !log.PartEnds.empty() || !log.IncompleteMark.isEmpty(); }

// The text of the facts: ", gap after " and the date ("mmm dd yyyy h:mm") of
// each part's last reading, to the whole second as a .Dat file keeps it, then
// the mark.
QString PartsText(std::span<const PartEnd> ends, const QString& mark);
QString PartsText(const DataLog& log);
// What shows and goes out as the log's subtitle: its words and its facts.
QString ShownSubtitle(const DataLog& log);
// The words of a subtitle shown for `log`: without the log's facts text when
// it ends with it, else the text as it stands.
QString WordsOfShown(const DataLog& log, const QString& shown);
// The words of a subtitle the user edited with the facts' text in view: as
// WordsOfShown, and where the edit left the facts' text elsewhere than at the
// end (words typed after it, a piece of it deleted), every piece of it that
// is left - each ", gap after" date and the mark - is taken out.
QString WordsOfEdited(const DataLog& log, const QString& edited);

// The subtitle that the decoders once wrote for a log in parts, the facts in
// it alone: "From: A To B", any number of ", gap after C", and the mark
// " (incomplete: x of y KB retrieved)".
bool IsLegacyPartsSubtitle(const QString& subtitle);
// A log whose subtitle has that form takes its facts from it: the mark, and
// for each date after "gap after" the row of pane 1 dated in that minute
// (within a second, as a .Dat file keeps whole seconds) whose step to the next
// row is the longest; its words keep the range. False (nothing changed) for
// any other subtitle.
bool TakeLegacyParts(DataLog& log);

// The part ends as a .Dat file keeps them: each time to the whole second,
// those the file cannot tell apart from the one before dropped.
std::vector<PartEnd> FilePartEnds(std::span<const PartEnd> ends);

}  // namespace zurozi
