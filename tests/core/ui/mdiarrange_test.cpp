// The geometry rules of the MDI children: where a new one goes, the cascade,
// and a window pulled inside the workspace.
#include "core/ui/mdiarrange.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

TEST(MdiArrange, CascadeSizesAndPlaces) {
  const QSize ws(900, 600);
  const struct {
    const char* name;
    std::vector<CascadeSlot> windows;
    std::vector<QRect> expected;
  } cases[] = {
      {"one window fills the workspace", {{true, {10, 10}}}, {QRect(0, 0, 900, 600)}},
      {"three one step apart",
       {{true, {100, 20}}, {true, {100, 20}}, {true, {100, 20}}},
       {QRect(0, 0, 840, 540), QRect(30, 30, 840, 540), QRect(60, 60, 840, 540)}},
      {"a fixed window keeps its size",
       {{true, {100, 20}}, {false, {300, 200}}},
       {QRect(0, 0, 870, 570), QRect(30, 30, 300, 200)}},
  };
  for (const auto& c : cases) EXPECT_EQ(CascadeLayout(c.windows, ws, 30), c.expected) << c.name;

  // A child whose least size is larger than the cascade's common size gets
  // its least size.
  EXPECT_EQ(CascadeLayout({{true, {100, 20}}, {true, {100, 20}, {880, 590}}}, ws, 30),
            (std::vector<QRect>{QRect(0, 0, 870, 570), QRect(30, 30, 880, 590)}));

  // Ten windows: the cascade goes on down while each keeps two thirds of the
  // workspace, past its edge, and no window covers the title bar of one
  // under it.
  const std::vector<QRect> ten = CascadeLayout(std::vector<CascadeSlot>(10, {true, {50, 50}}), ws, 30);
  ASSERT_EQ(ten.size(), 10u);
  for (std::size_t i = 0; i < ten.size(); ++i) {
    EXPECT_EQ(ten[i].topLeft(), QPoint(30, 30) * int(i));
    EXPECT_GE(ten[i].width(), 600);
    EXPECT_GE(ten[i].height(), 400);
    const QRect titleBar(ten[i].topLeft(), QSize(ten[i].width(), 30));
    for (std::size_t j = i + 1; j < ten.size(); ++j) EXPECT_FALSE(ten[j].intersects(titleBar)) << i << " under " << j;
  }
}

// Tile keeps children in one line while each gets its least size there, and
// otherwise takes as few further lines as give every child its least size,
// the children of a line sharing its whole length; with no room for that
// anywhere, the cells keep the least size and run on past the workspace.
TEST(MdiArrange, TileLinesAndGrids) {
  const QSize ws(1600, 900);
  struct Case {
    const char* name;
    std::vector<QSize> minimums;
    Qt::Orientation orientation;
    std::vector<QRect> expected;
  };
  const Case cases[] = {
      {"one above the other", {{100, 200}, {100, 200}, {100, 200}}, Qt::Vertical,
       {{0, 0, 1600, 300}, {0, 300, 1600, 300}, {0, 600, 1600, 300}}},
      {"side by side", {{400, 100}, {400, 100}}, Qt::Horizontal, {{0, 0, 800, 900}, {800, 0, 800, 900}}},
      {"too low for one column", {{700, 400}, {700, 400}, {700, 400}, {700, 400}}, Qt::Vertical,
       {{0, 0, 800, 450}, {0, 450, 800, 450}, {800, 0, 800, 450}, {800, 450, 800, 450}}},
      {"too wide for one row: the single child of the second row takes its whole width",
       {{700, 400}, {700, 400}, {700, 400}}, Qt::Horizontal,
       {{0, 0, 800, 450}, {800, 0, 800, 450}, {0, 450, 1600, 450}}},
      {"five in two columns of three and two", std::vector<QSize>(5, {500, 250}), Qt::Vertical,
       {{0, 0, 800, 300}, {0, 300, 800, 300}, {0, 600, 800, 300}, {800, 0, 800, 450}, {800, 450, 800, 450}}},
      {"no room anywhere: the nearest lines, each cell at the least size, side by side",
       {{1000, 600}, {1000, 600}}, Qt::Vertical, {{0, 0, 1000, 900}, {1000, 0, 1000, 900}}},
      {"a child larger than the workspace: every line runs on to its length", {{1800, 1000}, {100, 100}}, Qt::Horizontal,
       {{0, 0, 1800, 1000}, {0, 1000, 1800, 450}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TileLayout(c.minimums, ws, c.orientation), c.expected) << c.name;
  EXPECT_TRUE(TileLayout({}, ws, Qt::Vertical).empty());
}

TEST(MdiArrange, NewChildPlaceAndInsideWorkspace) {
  const QSize ws(800, 500);
  EXPECT_EQ(NewChildPlace({40, 40}, {600, 400}, ws), QRect(40, 40, 600, 400));
  EXPECT_EQ(NewChildPlace({240, 240}, {600, 400}, ws), QRect(0, 0, 600, 400));  // would leave the workspace
  EXPECT_EQ(InsideWorkspace(QRect(700, 450, 300, 200), ws, true), QRect(500, 300, 300, 200));
  EXPECT_EQ(InsideWorkspace(QRect(-50, 10, 1371, 666), ws, true), QRect(0, 0, 800, 500));
  EXPECT_EQ(InsideWorkspace(QRect(100, 100, 900, 100), ws, false), QRect(0, 100, 900, 100));
}

}  // namespace
}  // namespace zurozi
