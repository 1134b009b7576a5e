/*
 * Holds the auto-dialer's rules over the phone list. It tests entries for their marks, decides
 * whether a tick starts or continues a run, names the saved logs and builds the run's report. One
 * AutoDialState carries a run across ticks. DialTries, DialReport, USBReport and AutoDialStartLine
 * are written elsewhere and read here by AnyPending, RunDue and AutoDialReportText. Reset clears
 * the state for the next run, and EntriesInUse gives a count of entries no larger than the list or
 * AutoDialEntries.
 */
#include "link/autodial.h"

#include <QLocale>
#include <algorithm>

namespace zurozi {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// Clearing AutoDialStartLine is what RunDue reads as no run in progress, and tries back at 0 make
// every entry pending again for AnyPending.
void AutoDialState::Reset() {
  DialTries.fill(0);
  for (auto& lines : DialReport) lines.fill(QString());
  USBReport.clear();
  AutoDialStartLine.clear();
}

bool AutoDialState::AnyPending(int count) const {
  // Pending means 0 to 2 tries. Both EntryFinished (-1) and 3 or more count as done, so tries {-1,
  // 3, 1} with count 3 give true from the third entry.
  for (int i = 0; i < std::min(count, AutoDialEntries); ++i)
    if (DialTries[std::size_t(i)] >= 0 && DialTries[std::size_t(i)] < AutoDialTriesPerEntry) return true;
  return false;
}

bool TakesPart(const QString& entry) { return entry.contains(QLatin1String("~$")); }

bool IsUsbDownloadEntry(const QString& entry) {
  return entry.contains(QLatin1String("USB Download"), Qt::CaseInsensitive);
}

QString AutoDialEntryName(const QString& entry) {
  const qsizetype open = entry.indexOf(QLatin1String("~$"));
  if (open < 0) return {};
  // Skips the two characters of "~$", and the close is searched only after them. "555~$Site
  // A$~++now" gives "Site A".
  const qsizetype start = open + 2;
  const qsizetype close = entry.indexOf(QLatin1String("$~"), start);
  return close < 0 ? entry.mid(start) : entry.mid(start, close - start);
}

bool StartsAt(const QString& entry, const QTime& now) {
  if (entry.contains(QLatin1String("++now"), Qt::CaseInsensitive)) return true;
  const qsizetype at = entry.indexOf(QLatin1String("++"));
  if (at < 0) return false;
  // Only the five characters after the first "++" are compared with the zero-padded clock.
  // "++7:05" never matches 07:05, because "7:05" differs from "07:05".
  return entry.mid(at + 2, 5) == now.toString(QStringLiteral("HH:mm"));
}

int EntriesInUse(std::int16_t numdials, std::size_t listSize) {
  // A negative numdials gives 0, and 80 with a list of 100 entries gives 69.
  return std::clamp(int(numdials), 0, int(std::min<std::size_t>(listSize, AutoDialEntries)));
}

bool RunDue(const AutoDialState& state, std::span<const QString> phoneList, int count, const QTime& now) {
  // A run in progress keeps every tick busy, whatever the entries say.
  if (!state.AutoDialStartLine.isEmpty()) return true;
  for (int i = 0; i < std::min<int>(count, int(phoneList.size())); ++i) {
    // A positive count is an entry that has tried but not finished, so a retry is due.
    // EntryFinished (-1) does not count.
    if (state.DialTries[std::size_t(i)] > 0) return true;
    if (StartsAt(phoneList[std::size_t(i)], now)) return true;
  }
  return false;
}

QString SafeNamePart(const QString& name) {
  QString safe = name;
  safe.remove(QLatin1Char('/'));
  safe.remove(QLatin1Char('\\'));
  while (safe.contains(QLatin1String(".."))) safe.replace(QLatin1String(".."), QString());
  return safe;
}

QString AutoDialLogName(const QString& name, const QDateTime& when, int saved) {
  const QDate d = when.date();
  const QTime t = when.time();
  const QChar q(QLatin1Char('\''));
  // The year is padded to four digits (999 gives "0999"), while month, day and time fields are
  // not.
  QString text = SafeNamePart(name) + QLatin1Char(' ') + QString::number(d.month()) + q + QString::number(d.day()) +
                 q + QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char(' ') +
                 QString::number(t.hour()) + q + QString::number(t.minute()) + q + QString::number(t.second());
  // Log 0 adds nothing and log 2 adds "( 2)", with the blank inside the parenthesis.
  if (saved != 0) text += QStringLiteral("( ") + QString::number(saved) + QLatin1Char(')');
  return text;
}

QString GeneralDateText(const QDateTime& when) {
  // The date part follows the machine's locale, while the time is always 24-hour with leading
  // zeros.
  return QLocale::system().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString AutoDialReportText(const AutoDialState& state, std::span<const QString> phoneList, int count) {
  // The start line is followed by one blank line, then a block for each entry.
  QString text = state.AutoDialStartLine + kCrLf + kCrLf;
  for (int i = 0; i < std::min<int>(count, int(phoneList.size())); ++i) {
    // A "USB Download" entry writes every USBReport row as device line, result line and blank line
    // instead of its own DialReport lines, and a second such entry writes the same rows again.
    if (IsUsbDownloadEntry(phoneList[std::size_t(i)])) {
      for (const auto& row : state.USBReport) text += row[0] + kCrLf + row[1] + kCrLf + kCrLf;
      continue;
    }
    bool written = false;
    for (const QString& line : state.DialReport[std::size_t(i)]) {
      if (line.isEmpty()) continue;
      text += line + kCrLf;
      written = true;
    }
    // The separating blank line follows only an entry that wrote something, so entries that never
    // dialed leave no gap.
    if (written) text += kCrLf;
  }
  return text;
}

}  // namespace zurozi
