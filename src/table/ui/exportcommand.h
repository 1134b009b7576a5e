#pragma once
// File > "Export Data...": the series under the active log's chart cursor to
// a delimited text file.
#include <cstdint>
#include <functional>

namespace zurozi {

void mnu_fExportFull_Click();

// Asks for the delimiter (the "Export Delimiters" dialog unless replaced);
// returns the character code, -1 when cancelled.
extern std::function<std::int16_t()> AskExportDelimiter;

}  // namespace zurozi
