#pragma once
// The regions of a log's chart that rename something when clicked: the
// title, the subtitle, the series labels of the legend row and the Y-axis
// labels of panes 1 to 4. Positions are shares of the chart's width and height.
#include <cstdint>

namespace zurozi {

namespace hot {
inline constexpr std::int16_t None = 0;
inline constexpr std::int16_t Series1 = 1;  // 1, 2, 3: series label 1 to 3
inline constexpr std::int16_t Title = 10;
inline constexpr std::int16_t Subtitle = 15;
inline constexpr std::int16_t Axis1 = 20;   // 20 to 23: Y-axis label of pane 1 to 4
}  // namespace hot

// A rectangle of the chart as shares of its width and height.
struct HotArea {
  double Left = 0, Right = 0, Top = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

struct HotRegionLayout {
  int PaneCount = 1;
  bool Triple = false;          // a minimum/average/maximum triple
  bool Flow = false;            // pane 1's channel measures flow
  int LegendLineCount = 0;      // event lines in the legend
  // Where the chart draws its title and subtitle, when it tells: their rows
  // move down with a larger font. Empty: the fixed bands.
  HotArea TitleDrawn, SubtitleDrawn;
};

// The region at x = X / width, y = Y / height (all bounds exclusive); None
// for a miss.
std::int16_t HotRegionAt(double x, double y, const HotRegionLayout& layout);

}  // namespace zurozi
