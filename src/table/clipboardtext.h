#pragma once
// The text of a whole table (or of the selected range) for the clipboard: the
// log's title and subtitle, an empty line, the header row and the rows of the
// row model, cells separated by TAB and lines ended by CR LF; a flow triple
// ends with a total line without line end.
#include <QString>

#include <cstdint>

#include "table/rowmodel.h"

namespace zurozi {

// The copy stops after the pass in which the text grew past this length.
inline constexpr qsizetype ClipboardCopyLimit = 65400;

struct ClipboardCopy {
  QString text;
  int error = 0;                   // the run-time error that ended the rows (0: none)
  bool limitReached = false;       // the copy stopped at the length limit
  std::int32_t pointsCopied = 0;   // points passed when the limit was reached
  double firstNotCopied = 0;       // the date of the first point not copied
};

// One row of the copy: its cells up to the last one written, TAB between
// them; a flow total as its plain number, a starred one followed by the field
// " *".
QString ClipboardRowText(const TableRow& row);

// Rows from `start` (aligned first) while the current point is below `end`;
// at least one row.
ClipboardCopy BuildClipboardText(const RowModel& model, std::int32_t start, std::int32_t end);

// The range of a copy or transfer: the complete double-click selection when
// there is one, else the whole series; either ends after the last reading of
// series 1 of channel 1 of pane 1 at the latest.
struct PointRange {
  std::int32_t start = 1;
  std::int32_t end = 0;  // exclusive
};
PointRange SelectedOrWholeRange(const DataLog& log, bool selectTop, std::int32_t topSelection,
                                std::int32_t bottomSelection);

// The text of a cell as the grid and the clipboard show it.
QString CellText(const TableCell& cell);

}  // namespace zurozi
