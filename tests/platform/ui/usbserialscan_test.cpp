/*
 * Checks UsbSerialScan against a tree of sysfs-like links built in a temporary directory. The scan
 * reports each device's key, maker, port name, port number and tty. It also reports whether the
 * usb-serial driver branch exists at all. The scan reports a branch with no devices differently
 * from no branch.
 */
#include "platform/usbserialscan.h"

#include "platform/portmap.h"
#include "sim/sysfstree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

TEST(UsbSerialScanTest, ReadsTheDevicesOfTheFixtureTree) {
  const QByteArray savedPorts = qgetenv(PortMap::OverrideVariable);
  qputenv(PortMap::OverrideVariable, "34=/dev/pts/7");  // the scan reports numbers, not overrides
  QTemporaryDir root;
  ASSERT_TRUE(sim::LinkUsbSerialDevices(root.path().toStdString(), ZUROZI_FIXTURES "/sysfs"));

  const UsbSerialScanResult scan = UsbSerialScan(root.path());
  // The override is restored right after the scan, so a failing assert below cannot leave it set.
  qputenv(PortMap::OverrideVariable, savedPorts);
  ASSERT_TRUE(scan.driverBranch);
  ASSERT_EQ(scan.entries.size(), 4);  // the device without a readable vendor id is left out

  struct Expected { const char* key; const char* mfg; const char* port; int number; const char* tty; };
  const Expected expected[] = {
      {"VID_0403+PID_6001+A6008isZ", "FTDI", "COM33", 33, "ttyUSB0"},
      {"VID_0403+PID_CA90+HV000099", "Halvene", "", 0, "ttyUSB40"},
      {"VID_0403+PID_CA91+HV000042", "Halvene Instruments", "COM34", 34, "ttyUSB1"},
      {"VID_067B+PID_2303+ttyUSB2", "Prolific Technology Inc.", "COM35", 35, "ttyUSB2"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scan.entries[i].key, expected[i].key);
    EXPECT_EQ(scan.entries[i].mfg, expected[i].mfg);
    EXPECT_EQ(scan.entries[i].portName, expected[i].port);
    EXPECT_EQ(scan.entries[i].portNumber, expected[i].number);
    EXPECT_EQ(scan.entries[i].tty, expected[i].tty);
  }
}

TEST(UsbSerialScanTest, NoUsbSerialBranch) {
  QTemporaryDir root;  // a system without USB-serial devices has no bus/usb-serial
  // Both an empty root and a path that does not exist report no branch.
  for (const QString& r : {root.path(), root.path() + "/missing"}) {
    const UsbSerialScanResult scan = UsbSerialScan(r);
    EXPECT_FALSE(scan.driverBranch);
    EXPECT_TRUE(scan.entries.isEmpty());
  }
  QTemporaryDir empty;
  // Linking from a fixture folder that does not exist creates the branch with nothing in it.
  ASSERT_TRUE(sim::LinkUsbSerialDevices(empty.path().toStdString(), empty.path().toStdString() + "/none"));
  const UsbSerialScanResult scan = UsbSerialScan(empty.path());
  EXPECT_TRUE(scan.driverBranch);  // the branch is there, with no device in it
  EXPECT_TRUE(scan.entries.isEmpty());
}

}  // namespace
}  // namespace zurozi
