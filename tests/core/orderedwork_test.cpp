// Pieces made on helper threads reach the taker in order, whole, and a taker
// that stops ends the work with nothing taken after it.
#include "core/orderedwork.h"

#include <gtest/gtest.h>

#include <vector>

namespace zurozi {
namespace {

// Piece i: i + 1 copies of the byte 'a' + i % 26, made unevenly slowly.
void MakePiece(int i, QByteArray& out) {
  ASSERT_TRUE(out.isEmpty());
  volatile int spin = 0;
  for (int k = 0; k < (i % 7) * 20000; ++k) spin = spin + 1;
  out.append(i + 1, char('a' + i % 26));
}

TEST(OrderedWork, PiecesAreTakenInOrderAndWhole) {
  for (const int count : {0, 1, 2, 5, 200}) {
    std::vector<int> order;
    const bool all = MakeInOrder(count, MakePiece, [&](int i, QByteArray& out) {
      EXPECT_EQ(out, QByteArray(i + 1, char('a' + i % 26)));
      order.push_back(i);
      return true;
    });
    EXPECT_TRUE(all);
    ASSERT_EQ(int(order.size()), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(order[std::size_t(i)], i);
  }
}

TEST(OrderedWork, ATakerThatStopsEndsTheWork) {
  std::vector<int> order;
  const bool all = MakeInOrder(500, MakePiece, [&](int i, QByteArray&) {
    order.push_back(i);
    return i < 20;
  });
  EXPECT_FALSE(all);
  ASSERT_EQ(order.size(), 21u);
  EXPECT_EQ(order.back(), 20);
}

}  // namespace
}  // namespace zurozi
