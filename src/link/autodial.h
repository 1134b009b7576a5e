#pragma once
// The auto-dialer's rules over the phone list: which entries take part and
// under which name, when a run starts, the names under which retrieved logs
// are saved, and the report of a run.
//
// Phone-list marks: "~$" name "$~" takes part under that name; "USB Download"
// (any case) stands for all attached USB instruments; "++now" (any case)
// starts a run at the next tick; "++hh:mm" starts it in that minute.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zurozi {

inline constexpr int AutoDialEntries = 69;  // phone-list entries 0 to 68
inline constexpr int AutoDialTriesPerEntry = 3;
inline constexpr std::int16_t EntryFinished = -1;

// Progress of one run, kept between ticks.
struct AutoDialState {
  std::array<std::int16_t, AutoDialEntries> DialTries{};  // attempts so far; -1 finished
  // Lines 0 to 2: one per attempt; line 3: the entry's result.
  std::array<std::array<QString, 4>, AutoDialEntries> DialReport;
  // Per USB instrument of the last "USB Download" entry (row 1 at index 0):
  // the device line and the result line.
  std::vector<std::array<QString, 2>> USBReport;
  QString AutoDialStartLine;  // empty while no run is in progress

  void Reset();
  // Some entry of the first `count` still has attempts to make (0 to 2).
  bool AnyPending(int count) const;
};

bool TakesPart(const QString& entry);
bool IsUsbDownloadEntry(const QString& entry);
// The text between the first "~$" and the first "$~" after it (blanks kept);
// the rest of the entry when the closing mark is missing.
QString AutoDialEntryName(const QString& entry);
// "++now", or "++" followed by the current hh:mm.
bool StartsAt(const QString& entry, const QTime& now);

// Whether a tick starts or continues a run: an entry has a retry due, starts
// now or at this minute, or a run is in progress.
bool RunDue(const AutoDialState& state, std::span<const QString> phoneList, int count, const QTime& now);

// A name as part of a file name in the log folder: path separators and ".."
// are taken out, so the file cannot leave the folder; the rest is kept.
QString SafeNamePart(const QString& name);

// The file name (without folder and ".Dat") of the log number `saved` (0 up)
// of one download: the safe name, a blank, then month'day'year
// hour'minute'second without leading zeros, and "( n)" from the second log
// on: "dial this site 12'11'2026 17'5'9( 1)".
QString AutoDialLogName(const QString& name, const QDateTime& when, int saved);

// Date and time in the report: the locale's short date and the time.
QString GeneralDateText(const QDateTime& when);

// The report file's text, lines ending in CR LF.
QString AutoDialReportText(const AutoDialState& state, std::span<const QString> phoneList, int count);

// The number of phone-list entries in use, limited to the list.
int EntriesInUse(std::int16_t numdials, std::size_t listSize);

}  // namespace zurozi
