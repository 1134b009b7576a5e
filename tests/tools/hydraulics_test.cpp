// Flow through weirs, flumes, pipes and channel shapes, and the user channel
// area tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "core/errors.h"
#include "tools/hydraulics.h"

namespace zurozi {
namespace {

// Only the channel type and its parameter list are set, so each case below depends on those two
// alone and on default values for everything else.
SensorSite Site(std::int16_t type, std::vector<float> params) {
  SensorSite s;
  s.ChannelType = type;
  s.ChannelParams = std::move(params);
  return s;
}

TEST(WeirFlumeFlow, PowerLawsAndWeirs) {
  struct Case {
    std::int16_t type;
    std::vector<float> params;
    float head;
    double flow;
  } cases[] = {
      {10, {4, 0, 0}, 1.0f, 2.5},            // 90 degree V notch
      {10, {7, 0, 0}, 1.7f, 1.7},            // no such size: the head itself
      {10, {0, 0, 0}, 2.0f, 0.497 * std::pow(2.0, 2.5)},
      {11, {5, 0, 0}, 1.0f, 4.0},            // 12-inch Parshall
      {12, {9, 0, 0}, 0.5f, 7.03 * std::pow(0.5, 1.9)},
      {13, {7, 0, 0}, 1.0f, 6.8576},
      {17, {2, 0, 0}, 1.0f, 1.4781098},
      {14, {2, 0, 0}, 1.0f, 6.66},
      {15, {2, 0, 0}, 1.5f, 6.0},            // head limited to half the crest
      {16, {1, 0, 0}, 3.0f, -1},             // checked against 2.5 ft below
      {18, {0.5f, 2, 0}, 3.0f, 4.5},
      {18, {0.5f, 2, 0}, -3.0f, 0},          // negative head: 0
      {10, {4, 0, 0}, -1.0f, 0},
      {25, {1, 1, 0}, 1.0f, 0},              // no structure
      {3, {1, 1, 0}, 1.0f, 0},
      {101, {1, 1, 0}, 1.0f, 0},
  };
  for (const Case& c : cases) {
    const float q = WeirFlumeFlow(Site(c.type, c.params), c.head);
    // An expected flow of -1 marks a case the loop skips; the type 16 case at head 3 is checked by
    // the comparisons after the loop instead.
    if (c.flow >= 0) {
      // The tolerance is relative above a flow of 1 and absolute below it: an expected 4.0 allows
      // 4e-4, and an expected 0 allows 1e-4.
      EXPECT_NEAR(q, c.flow, 1e-4 * std::max(1.0, c.flow)) << c.type << " at " << c.head;
    }
  }
  // At head 3, type 16 gives exactly its flow at 2.5, so the head is capped there, while the next
  // check shows the flow still rises below the cap.
  EXPECT_FLOAT_EQ(WeirFlumeFlow(Site(16, {1, 0, 0}), 3.0f), WeirFlumeFlow(Site(16, {1, 0, 0}), 2.5f));
  EXPECT_GT(WeirFlumeFlow(Site(16, {1, 0, 0}), 2.5f), WeirFlumeFlow(Site(16, {1, 0, 0}), 2.0f));
}

TEST(AreaVelocityFlow, ShapesAndTables) {
  const std::vector<float> none;
  // Width 2 times depth 1.5 times velocity 2 gives 6.
  EXPECT_FLOAT_EQ(AreaVelocityFlow(Site(0, {2, 0, 0}), 1.5f, 2, none), 6.0f);
  EXPECT_FLOAT_EQ(AreaVelocityFlow(Site(2, {2, 0.5f, 0}), 1, 1, none), 4.0f);
  // round pipe of 2 ft: half depth gives about 0.49994 of the circle; full and over-full the whole
  const double circle = 3.14159276;
  EXPECT_NEAR(AreaVelocityFlow(Site(1, {2, 0, 0}), 1, 1, none) / circle, 0.49994, 5e-5);
  // Depths at or above the 2 ft diameter give the full circle of radius 1, about pi.
  EXPECT_NEAR(AreaVelocityFlow(Site(1, {2, 0, 0}), 2, 1, none), circle, 1e-5);
  EXPECT_NEAR(AreaVelocityFlow(Site(1, {2, 0, 0}), 3, 1, none), circle, 1e-5);
  // egg of height 1: above its height a fixed fraction, below the polynomial's value at 1
  EXPECT_NEAR(AreaVelocityFlow(Site(3, {1, 0, 0}), 1.5f, 1, none), 65535.0 / 128449.0, 1e-6);
  EXPECT_NEAR(AreaVelocityFlow(Site(3, {1, 0, 0}), 1.0f, 1, none), 0.51095, 1e-4);
  EXPECT_FLOAT_EQ(AreaVelocityFlow(Site(3, {1, 0, 0}), 0.0f, 1, none), 0.0f);
  // user channel of height 2 with a table of N = 4
  const std::vector<float> table{0.1f, 0.2f, 0.45f, 0.7f, 1.0f};
  // The result is 4 times the table entry: depth 0 takes the first entry, and depth 0.75 lies
  // halfway between the entries at 0.5 and 1.0, so it interpolates 0.2 and 0.45 evenly.
  EXPECT_NEAR(AreaVelocityFlow(Site(101, {2, 0, 0}), 0.0f, 1, table), 4 * 0.1, 1e-6);
  EXPECT_NEAR(AreaVelocityFlow(Site(101, {2, 0, 0}), 0.75f, 1, table), 4 * (0.5 * 0.2 + 0.5 * 0.45), 1e-6);
  // A depth above the height of 2 takes the last entry.
  EXPECT_NEAR(AreaVelocityFlow(Site(101, {2, 0, 0}), 2.5f, 1, table), 4.0, 1e-6);
  // These types give 0 even with nonzero dimensions.
  for (std::int16_t type : {4, 9, 10, 19, 100}) EXPECT_EQ(AreaVelocityFlow(Site(type, {1, 1, 0}), 1, 1, none), 0);
  // a zero dimension gives no flow rather than a division by zero
  EXPECT_EQ(AreaVelocityFlow(Site(1, {0, 0, 0}), 1, 1, none), 0);
  // An empty parameter list also gives 0.
  EXPECT_EQ(AreaVelocityFlow(Site(1, {}), 1, 1, none), 0);
}

TEST(ChannelDefLookup, FirstExactMatch) {
  ChannelDefs defs;
  defs.defs.resize(4);
  defs.defs[1].Name = QStringLiteral("Culvert");
  defs.defs[2].Name = QStringLiteral("Box");
  defs.defs[3].Name = QStringLiteral("Box");
  // Only the first of the duplicate names is returned, and the match is case-sensitive.
  EXPECT_EQ(FindChannelDef(defs, QStringLiteral("Box")), 2);
  EXPECT_EQ(FindChannelDef(defs, QStringLiteral("box")), -1);
  // An empty name gives -1 even though entry 0 is left unnamed.
  EXPECT_EQ(FindChannelDef(defs, QString()), -1);
}

// Each load overwrites the shared ChannelTable(), so every check below reads the result of the
// call just before it. A failure leaves exactly three zeros in place of the earlier table.
TEST(ChannelTableFile, LoadsAndFailsToThreeZeros) {
  const QString folder = QStringLiteral(ZUROZI_FIXTURES "/chnl");
  ChannelDefs defs;
  defs.defs.resize(6);
  defs.defs[1].Name = QStringLiteral("Culvert");
  defs.defs[2].Name = QStringLiteral("Short");
  defs.defs[3].Name = QStringLiteral("Missing");
  defs.defs[4].Name = QStringLiteral("../chnl/Culvert");
  defs.defs[5].Name = QStringLiteral("NotANumber");
  EXPECT_EQ(LoadChannelTable(defs, 1, folder), 0);
  EXPECT_EQ(ChannelTable(), (std::vector<float>{0, 0.2f, 0.45f, 0.7f, 1}));
  struct Case {
    std::int16_t n;
    int error;
  } cases[] = {{2, err::InputPastEnd}, {3, err::FileNotFound}, {4, err::BadFileName},
               {5, err::TypeMismatch}, {9, err::SubscriptOutOfRange}};
  for (const Case& c : cases) {
    EXPECT_EQ(LoadChannelTable(defs, c.n, folder), c.error) << c.n;
    EXPECT_EQ(ChannelTable(), (std::vector<float>{0, 0, 0}));
  }
  // A name with ".." or a backslash gives an empty path; other names become a .chnl file inside
  // the folder.
  EXPECT_TRUE(ChannelTablePath(folder, QStringLiteral("..")).isEmpty());
  EXPECT_TRUE(ChannelTablePath(folder, QStringLiteral("a\\b")).isEmpty());
  EXPECT_EQ(ChannelTablePath(folder, QStringLiteral("Box")), QDir(folder).filePath(QStringLiteral("Box.chnl")));
  const QString text = ChannelLoadErrorText(53, QStringLiteral("Box"));
  // Only the fixed start and end of the text are checked, so the part in the parentheses can
  // change without breaking this test.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Error #53 (")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(") occurred while loading the data for the Box Channel. Flow values cannot be calculated")));
}

// The third line is the count. A count of 0 leaves a single entry and is refused as
// InvalidFileFormat, while a count of 30000 runs past the file's data and gives InputPastEnd.
TEST(ChannelTableFile, RefusesATableOfOneEntry) {
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("One.chnl")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("1\r\n2\r\n0\r\n.5\r\n");
  f.close();
  EXPECT_EQ(ReadChannelTable(f.fileName()).error, err::InvalidFileFormat);
  QFile g(dir.filePath(QStringLiteral("Huge.chnl")));
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("1\r\n2\r\n30000\r\n.5\r\n");  // a count larger than the file holds
  g.close();
  EXPECT_EQ(ReadChannelTable(g.fileName()).error, err::InputPastEnd);
}

}  // namespace
}  // namespace zurozi
