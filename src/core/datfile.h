#pragma once
// The data-log file (".Dat"): one log as line values (core/linecodec.h), one
// item a line, in this order:
//
//   interval text, title, subtitle          text
//   pane count                              integer, 1 to 6
//   logger serial (only when 3 panes)       integer
//   per pane:    channel count              integer, must be 1
//   per channel: axis title                 text
//                measure code, unit code    integer
//                series count               integer, 1 to 6
//   per series:  name                       text
//                series kind, interval code integer
//                point count                integer, 0 or more
//   per point:   time                       date
//                value                      single (-9999 = no value)
//
// A log that is a part of what was logged (core/logparts.h) has its subtitle
// item written as it shows (its words, then its facts) and, after the last
// point, a section of its facts:
//
//   "Log parts"                             text
//   number of part ends                     integer, 0 or more
//   per part end: last reading, next one    date, date
//   the mark                                text ("" for none)
//
// A reader that knows no section reads the items above and passes over the
// rest. This reader takes the words from the subtitle item less the facts'
// text. A file without the section whose subtitle carries the facts alone
// (IsLegacyPartsSubtitle) opens with them; a whole log whose words read so is
// written with an empty section. Every other log is written without one.
//
// Any other value is taken as it stands. A point whose time is 0 is invalid
// and is left out on reading; the file itself is never changed by reading it.
// A series whose every point has time 0 is refused (321), and so is a
// minimum/average/maximum triple (a channel holding a series of kind 3) whose
// first three series hold different point counts in the file or lose points
// at different places: its rows would pair readings of different intervals.
// The file writer refuses such a log in the same terms, so that every file it
// writes opens again. A series without points is written with point count 0
// and read back empty.
//
// Errors: 321 for a value outside its limits or a line that is not the item
// it stands for (a damaged file; part ends out of order too), 62 for a file
// that ends, or stops inside a line, before its last item (an incomplete
// file), 53 and the other open errors for a file that cannot be read.
#include "core/datalog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zurozi {

class LineReader;
class LineWriter;

struct DatReadResult {
  int Error = 0;               // 0, or the run-time error number (321, 62, 53, ...)
  int Line = 0;                // the line where reading stopped on an error
  bool DroppedPoints = false;  // points with time 0 were left out
  std::int64_t DroppedCount = 0;  // how many
  explicit operator bool() const noexcept { return Error == 0; }
};

// Reads a whole log. On success the log's IntervalText, LogTitle,
// LogSubtitle, SensorSerial (0 unless the file has 3 panes), pane tree,
// PartEnds and IncompleteMark are replaced by the file's; on an error the log
// is left as it was. Its other fields (InUse, Window, FilePath, Modified,
// CellSiteIndex, SeriesId) are never touched.
DatReadResult ReadDatFile(const QString& path, DataLog& log);
DatReadResult ReadDatBytes(const QByteArray& bytes, DataLog& log);

// Writes every item of the log, the counts as the record holds them.
void WriteDat(LineWriter& w, const DataLog& log);
// 321 when the file of this log would be refused on reading (counts outside
// their limits, a series whose every point lacks a time, a triple whose
// series are unequal or lose points at different places), else 0.
int DatWriteRefusal(const DataLog& log);
// Writes the log to path through a temporary file that replaces the target
// only when complete: 0, or the error number (321 for a log the reader would
// refuse, which is not written at all; 61 for a full disk); on an error the
// previous file stays whole.
int WriteDatFile(const QString& path, const DataLog& log);
// The file's bytes, refused or not.
QByteArray DatBytes(const DataLog& log);

// The characters of a log's texts (interval text, title, subtitle, axis
// titles, series names) that the file's code page cannot hold, which the file
// gets as "?": each character once, in the order met, and the texts holding
// them ("the title", "the series name \"Flow\"", ...), each once.
struct UnstorableText {
  QString characters;
  QStringList places;
  bool empty() const { return characters.isEmpty(); }
};
UnstorableText UnstorableCharacters(const DataLog& log);

}  // namespace zurozi
