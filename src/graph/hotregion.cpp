#include "graph/hotregion.h"

namespace zurozi {
namespace {

struct Band {
  double from, to;
};

bool inside(double v, double from, double to) { return from < v && v < to; }

// Series labels of the legend row: the bands of x for series 1, 2, 3.
std::int16_t seriesLabelAt(double x, const HotRegionLayout& l) {
  if (l.Triple) {
    static constexpr Band both[] = {{0.11, 0.25}, {0.27, 0.42}, {0.44, 0.60}};
    static constexpr Band one[] = {{0.11, 0.29}, {0.31, 0.50}, {0.52, 0.73}};
    static constexpr Band neither[] = {{0.11, 0.35}, {0.38, 0.65}, {0.68, 0.90}};
    const bool oneLine = l.LegendLineCount == 1;
    const Band* bands = oneLine && l.Flow ? both : (oneLine != l.Flow ? one : neither);
    for (int k = 0; k < 3; ++k)
      if (inside(x, bands[k].from, bands[k].to)) return std::int16_t(hot::Series1 + k);
    return hot::None;
  }
  if (l.PaneCount != 1) return hot::None;
  const bool wide = (l.Flow && l.LegendLineCount == 1) || (!l.Flow && l.LegendLineCount == 0);
  const Band b = wide ? Band{0.12, 0.35} : Band{0.20, 0.42};
  return inside(x, b.from, b.to) ? hot::Series1 : hot::None;
}

std::int16_t axisLabelAt(double y, int panes) {
  int pane = 1;
  if (panes == 2) pane = y < 0.51 ? 1 : 2;
  else if (panes == 3) pane = y < 0.36 ? 1 : (y > 0.64 ? 3 : 2);
  else if (panes >= 4) pane = y < 0.26 ? 1 : y < 0.51 ? 2 : y < 0.76 ? 3 : 4;
  return std::int16_t(hot::Axis1 + pane - 1);
}

// A title row: the middle half of the width, or wider where its text is
// drawn wider, over the height of the row it is drawn in (else the band).
bool inTitleRow(double x, double y, const HotArea& drawn, Band band) {
  if (drawn.Empty()) return inside(x, 0.25, 0.75) && inside(y, band.from, band.to);
  return (inside(x, 0.25, 0.75) || inside(x, drawn.Left, drawn.Right)) && inside(y, drawn.Top, drawn.Bottom);
}

}  // namespace

std::int16_t HotRegionAt(double x, double y, const HotRegionLayout& l) {
  if (inTitleRow(x, y, l.TitleDrawn, {0.0, 0.03})) return hot::Title;
  if (inTitleRow(x, y, l.SubtitleDrawn, {0.04, 0.065})) return hot::Subtitle;
  if (inside(x, 0.11, 0.9) && inside(y, 0.075, 0.125)) return seriesLabelAt(x, l);
  if (inside(x, 0.0, 0.03) && inside(y, 0.09, 0.9)) return axisLabelAt(y, l.PaneCount);
  return hot::None;
}

}  // namespace zurozi
