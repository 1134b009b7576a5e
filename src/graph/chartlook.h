#pragma once
// Colours (palette numbers), line types and point symbols of a log's chart.
#include <cstdint>

namespace zurozi {

// Colour of pane 1..6. High contrast uses darker colours; every one of them
// stands out against the white plotting area (dark yellow and dark cyan for
// panes 5 and 6, where plain yellow and white would vanish).
int PaneColour(int pane, bool highContrast);

// Colour of subset 0, 1, 2 of a minimum/average/maximum triple.
int TripleColour(int subset, bool highContrast);

// Line type of every series: medium solid in high contrast, else thin solid.
inline int SeriesLineType(bool highContrast) { return highContrast ? 5 : 0; }

// Point symbol of pane 1..n of an n-pane chart: an up-triangle for a single
// pane; else a dot for pane 1, a square for pane 2, dots from pane 3 on.
int PanePointType(int pane, int paneCount);

}  // namespace zurozi
