#pragma once
// Delimited text export of one series of a data log: the title line, the
// subtitle line, a header line and one line per sample point or event row,
// fields separated by one delimiter character, in Windows-1252 with CR LF
// line ends. Every field is followed by the delimiter (the title and subtitle
// lines excepted), except the last field of the header and sample lines of a
// log of several panes. Fields are not quoted: the delimiter is the user's
// choice and readers of these files split on it alone.
//
// The rows run from point 1 to the series' last reading (a closing copy of
// that reading is not written again), without start alignment. A flow
// triple's sample lines end with the interval total and a mark field ("**"
// for a total over a logged interval or after event rows; "NA" with an empty
// mark when no earlier sample is known).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "core/datalog.h"

namespace zurozi {

// Appends the export text of the series at (pane, channel, series) of `log`
// to `out`; `flush` (when set) is called whenever `out` has grown past a
// chunk and may take its bytes. 0, or the run-time error that ended the
// rows (the lines before it are in `out`).
int AppendDelimitedExport(QByteArray& out, const DataLog& log, std::int16_t pane, std::int16_t channel,
                          std::int16_t series, std::uint8_t delimiter,
                          const std::function<bool(QByteArray&)>& flush = {});

// Writes the export to `path` through a temporary file beside it that takes
// the file's place only when the whole export was written: a failure leaves
// an existing file as it was. 0, or the run-time error number.
int WriteDelimitedExport(const QString& path, const DataLog& log, std::int16_t pane, std::int16_t channel,
                         std::int16_t series, std::uint8_t delimiter);

}  // namespace zurozi
