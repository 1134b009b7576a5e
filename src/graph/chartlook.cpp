/*
 * Maps pane numbers, triple subsets and pane counts to palette and point-symbol numbers through
 * fixed tables, picking the high-contrast or normal table by flag.
 */
#include "graph/chartlook.h"

#include <array>

namespace zurozi {
namespace {
//                                           pane 1  2  3   4  5   6
constexpr std::array<int, 6> kNormalPanes{9, 2, 12, 3, 13, 11};
constexpr std::array<int, 6> kHighContrastPanes{1, 2, 4, 0, 6, 3};
constexpr std::array<int, 3> kNormalTriple{12, 9, 2};
constexpr std::array<int, 3> kHighContrastTriple{4, 1, 2};
constexpr int kSolidUpTriangle = 9, kSolidSquare = 5, kSolidDot = 3;
}  // namespace

int PaneColour(int pane, bool highContrast) {
  // A pane outside 1..6 gets 9 in normal mode and 0 in high contrast.
  if (pane < 1 || pane > 6) return highContrast ? 0 : 9;
  return (highContrast ? kHighContrastPanes : kNormalPanes)[std::size_t(pane - 1)];
}

int TripleColour(int subset, bool highContrast) {
  if (subset < 0 || subset > 2) return 0;
  return (highContrast ? kHighContrastTriple : kNormalTriple)[std::size_t(subset)];
}

int PanePointType(int pane, int paneCount) {
  // Only a single-pane chart gets the up-triangle; pane 1 of several gets a dot.
  if (pane == 1) return paneCount == 1 ? kSolidUpTriangle : kSolidDot;
  return pane == 2 ? kSolidSquare : kSolidDot;
}

}  // namespace zurozi
