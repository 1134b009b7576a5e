/*
 * Checks how PortMap turns port numbers into device paths and back: the built-in table both ways,
 * what falls outside it, single numbers overridden through an environment variable, and the names
 * shown. The fixture saves and clears that variable before each test and puts the saved value back
 * after, so each test starts from the table alone.
 */
#include "platform/portmap.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

class PortMapTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = qgetenv(PortMap::OverrideVariable); qunsetenv(PortMap::OverrideVariable); }
  void TearDown() override { qputenv(PortMap::OverrideVariable, saved_); }
  QByteArray saved_;
};

TEST_F(PortMapTest, DefaultTableBothWays) {
  struct Case { int number; const char* device; };
  // Each device family takes 32 numbers in turn: 64 is the last of the second block,
  // /dev/ttyUSB31.
  const Case cases[] = {
      {1, "/dev/ttyS0"},    {32, "/dev/ttyS31"},    {33, "/dev/ttyUSB0"}, {64, "/dev/ttyUSB31"},
      {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"},  {97, "/dev/rfcomm0"}, {128, "/dev/rfcomm31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortMap::DevicePath(c.number), QString::fromLatin1(c.device)) << c.number;
    EXPECT_EQ(PortMap::PortNumber(QString::fromLatin1(c.device)), c.number) << c.device;
  }
  for (int number : {0, -1, 129, 32767}) EXPECT_TRUE(PortMap::DevicePath(number).isEmpty()) << number;
  for (const char* device : {"/dev/ttyS32", "/dev/ttyUSB", "/dev/ttyUSB01", "/dev/ttyUSBx", "/dev/pts/3", ""})
    EXPECT_EQ(PortMap::PortNumber(QString::fromLatin1(device)), 0) << device;
}

TEST_F(PortMapTest, EnvironmentOverridesSingleNumbers) {
  // Comma-separated number=path pairs with spaces trimmed; entries lacking either side are
  // skipped, and numbers past the table can be mapped.
  qputenv(PortMap::OverrideVariable, " 5=/dev/pts/3, 33=/dev/ttyUSB1,junk,=x,7=,200=/dev/pts/9");
  EXPECT_EQ(PortMap::DevicePath(5), "/dev/pts/3");
  EXPECT_EQ(PortMap::DevicePath(33), "/dev/ttyUSB1");
  EXPECT_EQ(PortMap::DevicePath(200), "/dev/pts/9");
  EXPECT_EQ(PortMap::DevicePath(7), "/dev/ttyS6");  // a malformed pair changes nothing
  EXPECT_EQ(PortMap::DevicePath(34), "/dev/ttyUSB1");
  EXPECT_EQ(PortMap::PortNumber("/dev/pts/3"), 5);
  EXPECT_EQ(PortMap::PortNumber("/dev/ttyUSB1"), 33);  // the override before the table
  EXPECT_EQ(PortMap::PortNumber("/dev/ttyUSB0"), 33);  // a device keeps its own number
}

TEST_F(PortMapTest, DisplayNameShowsTheDevice) {
  EXPECT_EQ(PortMap::DisplayName(5), "COM5 (/dev/ttyS4)");
  // A number with no device shows as the bare COM name.
  EXPECT_EQ(PortMap::DisplayName(300), "COM300");
  qputenv(PortMap::OverrideVariable, "300=/dev/pts/1");
  EXPECT_EQ(PortMap::DisplayName(300), "COM300 (/dev/pts/1)");
}

}  // namespace
}  // namespace zurozi
