// The USB instrument scan over sysfs trees of USB-serial devices, with a
// simulated instrument behind each device's port (TORVIK_ZUROZI_PORTS points
// ports 33 up, ttyUSB0 up, at the simulators).
#include "link/ui/comm.h"

#include "core/sensorregistry.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/quietclock.h"
#include "sim/sysfstree.h"
#include "support/test_home.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zurozi {
namespace {

using sim::InstrumentSetup;
using sim::SimInstrument;
using sim::UsbTreeDevice;

InstrumentSetup Instrument(int model, int tag) {
  InstrumentSetup s;
  s.model = std::uint16_t(model);
  s.tag = std::uint16_t(tag);
  s.logger = model >= 60 && model <= 69;
  return s;
}

InstrumentSetup Logger(int tag, int sensorId) {
  InstrumentSetup s = Instrument(60, tag);
  s.status = sim::LoggerReading(1000, 100, 96, std::uint16_t(sensorId));
  return s;
}

class UsbScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv(PortMap::OverrideVariable);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    // The serial line chosen, whatever a test before left: no instrument is
    // kept chosen across the scans.
    CurrentSettings().Comm.HalveneUSBOn = false;
    setMonotonicClock(&clock_);
  }
  void TearDown() override {
    comm_.ClosePort();
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, saved_);
    CurrentSensorRegistry() = DefaultSensorRegistry();
  }
  // Simulators on ttyUSB0 up (ports 33 up) and a tree of the maker's devices.
  void attach(const std::vector<InstrumentSetup>& setups, bool writeTree = true) {
    QByteArray ports;
    std::vector<UsbTreeDevice> tree;
    for (std::size_t i = 0; i < setups.size(); ++i) {
      sims_.push_back(std::make_unique<SimInstrument>(setups[i]));
      ASSERT_TRUE(sims_.back()->ok());
      clock_.watch(&sims_.back()->device());
      ports += (ports.isEmpty() ? "" : ",") + QByteArray::number(33 + int(i)) + "=" +
               QByteArray::fromStdString(sims_.back()->devicePath());
      UsbTreeDevice d;
      d.tty = "ttyUSB" + std::to_string(i);
      d.serial = "HV" + std::to_string(i);
      tree.push_back(d);
    }
    qputenv(PortMap::OverrideVariable, ports);
    if (writeTree) {
      ASSERT_TRUE(sim::WriteUsbSerialTree(root_.path().toStdString(), tree));
    }
    comm_.setSysfsRoot(root_.path());
  }
  QStringList names() const {
    QStringList n;
    for (const USBDevice& d : comm_.USBDevices) n << d.Name;
    return n;
  }

  test::TestHome home_;
  QTemporaryDir root_;
  QByteArray saved_;
  sim::QuietLineClock clock_;  // the tries' clock stands still while a simulator is answering
  std::vector<std::unique_ptr<SimInstrument>> sims_;
  Comm comm_;
};

TEST_F(UsbScanTest, NoDriverBranch) {
  comm_.setSysfsRoot(root_.path());  // no bus/usb-serial in it
  comm_.USBInUseIdx = 7;
  comm_.USBDevices.push_back(USBDevice{"old", 3, 33, {}, {}});
  EXPECT_EQ(comm_.ScanForUSBs(3), 0);
  EXPECT_EQ(comm_.USBDevices, USBDeviceList{USBDevice{}});
  EXPECT_EQ(comm_.USBInUseIdx, 7);
}

// The fixture tree: ttyUSB0 FTDI 0403:6001, ttyUSB1 Halvene 0403:ca91,
// ttyUSB2 a Prolific adapter, ttyUSB40 without a port number.
TEST_F(UsbScanTest, AcceptsTheMakersDevicesOfTheFixtureTree) {
  attach({Instrument(50, 42), Instrument(100, 7), Instrument(10, 1)}, false);
  ASSERT_TRUE(sim::LinkUsbSerialDevices(root_.path().toStdString(), ZUROZI_FIXTURES "/sysfs"));
  EXPECT_EQ(comm_.ScanForUSBs(42), 2);
  EXPECT_EQ(comm_.USBInUseIdx, 2);
  EXPECT_EQ(names(), QStringList({"", "NXH (Tag 0007)", "QORX (Tag 0042)"}));  // not the Prolific one
  EXPECT_EQ(comm_.USBDevices[1].PortNumber, 34);
  EXPECT_EQ(comm_.USBDevices[2].Identity, (InstrumentIdentity{50, 1.21f, 0, 42}));
  EXPECT_FALSE(comm_.Comctrl().PortOpen());
  EXPECT_EQ(sims_[2]->identifyRequests(), 0);

  EXPECT_EQ(comm_.ScanForUSBs(-1), -1);
  EXPECT_EQ(comm_.USBInUseIdx, 1);
}

TEST_F(UsbScanTest, LoggersAreNamedBySiteAndSortedByNameOnTheirPlaces) {
  SensorRegistry& reg = CurrentSensorRegistry();
  AddSensorSite(reg, 65536 + 500);
  reg.sites.back().Name = "Zulu Creek";
  AddSensorSite(reg, 65536 + 900);
  reg.sites.back().Name = "Alpha Weir";
  attach({Logger(5, 500), Instrument(50, 7), Logger(9, 900), Logger(3, 321)});
  EXPECT_EQ(comm_.ScanForUSBs(5), 4);
  EXPECT_EQ(comm_.USBInUseIdx, 4);
  EXPECT_EQ(names(), QStringList({"", "Alpha Weir", "Quillfin SN 65857", "QORX (Tag 0007)", "Zulu Creek"}));
  EXPECT_EQ(sims_[1]->statusRequests(), 0);  // only loggers are asked for their status
}

TEST_F(UsbScanTest, SilentLoggersUnansweredAndBusyPortsAreHandled) {
  InstrumentSetup silent = Instrument(60, 4);
  silent.logger = false;  // identifies, but gives no status
  attach({silent, Instrument(50, 8), Instrument(50, 2)});
  CommControl other;  // the third device is in use by another program
  other.setCommPort(35);
  ASSERT_EQ(other.setPortOpen(true), 0);
  EXPECT_EQ(comm_.ScanForUSBs(99), -1);
  // The held one is listed under its port, as no scan has identified it.
  EXPECT_EQ(names(), QStringList({"", "USB Instrument (COM35)", "Quillfin SN ", "QORX (Tag 0008)"}));
  EXPECT_EQ(comm_.USBDevices[1].Reach, UsbReach::InUse);
  EXPECT_EQ(comm_.USBDevices[2].Reach, UsbReach::Answered);
  // Every status request reaches the logger; its thread may still be taking
  // the last one.
  SimInstrument& silentLogger = *sims_[0];
  silentLogger.device().waitForRequests(std::size_t(silentLogger.identifyRequests()) + 30, 10000);
  EXPECT_EQ(silentLogger.statusRequests(), 30);
}

// A port still open before the scan (a carrier kept it after an exchange)
// is closed before the scan opens a device: the device on it is found, and
// the port is left closed.
TEST_F(UsbScanTest, APortOpenBeforeTheScanIsClosedAndItsDeviceFound) {
  attach({Instrument(50, 8), Instrument(100, 7)});
  for (int port : {33, 34}) {
    comm_.ClosePort();
    ASSERT_EQ(comm_.Comctrl().setCommPort(port), 0);
    ASSERT_EQ(comm_.Comctrl().setPortOpen(true), 0);  // a link open before the scan
    comm_.USBInUseIdx = 3;
    EXPECT_EQ(comm_.ScanForUSBs(8), 2) << port;
    EXPECT_EQ(comm_.USBInUseIdx, 2) << port;
    EXPECT_EQ(names(), QStringList({"", "NXH (Tag 0007)", "QORX (Tag 0008)"})) << port;
    EXPECT_FALSE(comm_.Comctrl().PortOpen()) << port;
  }
}

}  // namespace
}  // namespace zurozi
