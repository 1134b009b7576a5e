// The instrument port of the communication settings window and the
// identification, against simulated instruments on real pseudo-terminals
// (TORVIK_ZUROZI_PORTS points port 5 at the simulator).
#include "link/ui/comm.h"

#include "core/errors.h"
#include "platform/commerrors.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/quietclock.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace zurozi {
namespace {

using sim::InstrumentSetup;
using sim::SimFault;
using sim::SimInstrument;

constexpr int kPort = 5;

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setMonotonicClock(&clock_);
    saved_ = qgetenv(PortMap::OverrideVariable);
    start(InstrumentSetup{});
    LinkSettings& link = comm_.cfg();
    link = LinkSettings{};
    link.Port = kPort;
    link.baud = 5;
    link.Settings = "28800,n,8,1";
  }
  void TearDown() override {
    comm_.ClosePort();
    comm_.cfg() = LinkSettings{};
    if (sim_) CommControl::SetTestCarrier(QString::fromStdString(sim_->devicePath()), {});
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, saved_);
  }
  void start(const InstrumentSetup& setup) {
    comm_.ClosePort();
    if (sim_) clock_.unwatch(&sim_->device());
    sim_ = std::make_unique<SimInstrument>(setup);
    ASSERT_TRUE(sim_->ok());
    clock_.watch(&sim_->device());
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_->devicePath()));
  }
  QString device() const { return QString::fromStdString(sim_->devicePath()); }

  test::TestHome home_;
  QByteArray saved_;
  sim::QuietLineClock clock_;  // the tries' clock stands still while the simulator is answering
  std::unique_ptr<SimInstrument> sim_;
  Comm comm_;
};

TEST_F(CommTest, OpensTheSerialLineAndIdentifiesBothReplyForms) {
  ASSERT_EQ(comm_.Initialize(), 0);
  EXPECT_TRUE(comm_.Comctrl().PortOpen());
  EXPECT_TRUE(comm_.Enagaged);
  EXPECT_TRUE(comm_.ErrorMessage.isEmpty());
  EXPECT_EQ(comm_.Comctrl().Settings(), "28800,n,8,1");
  EXPECT_EQ(comm_.Comctrl().DevicePath(), device());

  InstrumentIdentity id;
  EXPECT_EQ(comm_.IdentifyInstrument(id, 200), 1);
  EXPECT_EQ(id, (InstrumentIdentity{60, 1.21f, 0, 1}));
  EXPECT_EQ(comm_.SkinName(id.Model), "Quillfin");
  EXPECT_EQ(comm_.CommEvent, comev::Receive);  // recorded by the event handler

  InstrumentSetup typeForm;
  typeForm.typeForm = true;
  typeForm.typeByte = 0x22;  // family 20h, fixed: 70
  typeForm.typeFirmware = 23;
  typeForm.tag = 200;
  sim_->setSetup(typeForm);
  id.Option = 9;
  EXPECT_EQ(comm_.IdentifyInstrument(id, 200), 1);
  EXPECT_EQ(id, (InstrumentIdentity{70, 23.0f, 9, 200}));

  EXPECT_EQ(comm_.shutdown(), 0);
  EXPECT_FALSE(comm_.Comctrl().PortOpen());
  EXPECT_FALSE(comm_.Enagaged);
}

TEST_F(CommTest, IdentificationTriesTenTimesThenFailsWithTheIdentityUnchanged) {
  // A reply that comes after its try has ended serves the next try: every
  // try waits long enough for the simulator's thread to take its request and
  // answer it however loaded the machine is. Late replies are late by whole
  // tries.
  constexpr int kTryMs = 200;
  struct Case {
    const char* what;
    SimFault fault;
    int times;
    int delayMs;
    bool identified;
  };
  const Case cases[] = {
      {"no reply, nine times", SimFault::NoReply, 9, 0, true},
      {"no reply", SimFault::NoReply, 10, 0, false},
      {"bad framing, three times", SimFault::BadFraming, 3, 0, true},
      {"bad framing", SimFault::BadFraming, 10, 0, false},
      {"garbage", SimFault::Garbage, 10, 0, false},
      {"short replies", SimFault::Short, 10, 0, false},
      {"one late reply", SimFault::Late, 1, kTryMs * 3 / 2, true},
      {"every reply after the tries", SimFault::Late, 10, 60000, false},
  };
  for (const Case& c : cases) {
    start(InstrumentSetup{});
    ASSERT_EQ(comm_.Initialize(), 0) << c.what;
    sim_->injectFault(c.fault, c.times, c.delayMs);
    InstrumentIdentity id{33, 2.5f, 4, 77};
    int portError = -1;
    EXPECT_EQ(comm_.IdentifyInstrument(id, kTryMs, &portError), c.identified ? 1 : 0) << c.what;
    EXPECT_EQ(portError, 0) << c.what;
    const InstrumentIdentity expected =
        c.identified ? InstrumentIdentity{60, 1.21f, 0, 1} : InstrumentIdentity{33, 2.5f, 4, 77};
    EXPECT_EQ(id, expected) << c.what;
    if (!c.identified) {
      // The simulator's thread may still be taking the last request.
      sim_->device().waitForRequests(10, 10000);
      EXPECT_EQ(sim_->identifyRequests(), 10) << c.what;
    }
  }
}

TEST_F(CommTest, ALostLineEndsTheIdentificationWithThePortError) {
  ASSERT_EQ(comm_.Initialize(), 0);
  sim_->injectFault(SimFault::DropLine);
  InstrumentIdentity id{33, 2.5f, 4, 77};
  int portError = 0;
  EXPECT_EQ(comm_.IdentifyInstrument(id, 500, &portError), 0);
  EXPECT_NE(portError, 0);
  EXPECT_EQ(id, (InstrumentIdentity{33, 2.5f, 4, 77}));
  EXPECT_EQ(comm_.IdentifyInstrument(id, 10, &portError), 0);  // the port is closed now
  EXPECT_EQ(portError, commerr::PortNotOpen);
}

TEST_F(CommTest, OpeningFailuresGiveTheErrorNumberAndLeaveThePortClosed) {
  struct Case {
    const char* what;
    int port;
    const char* settings;
    int error;
  };
  const Case cases[] = {
      {"no device behind the number", 7, "28800,n,8,1", commerr::InvalidPort},
      {"port number 0", 0, "28800,n,8,1", commerr::InvalidPort},
      {"settings text not valid", kPort, "abc", err::InvalidPropertyValue},
  };
  qputenv(PortMap::OverrideVariable, QByteArray("7=/dev/no-such-device,5=") +
                                         QByteArray::fromStdString(sim_->devicePath()));
  for (const Case& c : cases) {
    comm_.cfg().Port = std::int16_t(c.port);
    comm_.cfg().Settings = c.settings;
    EXPECT_EQ(comm_.Initialize(), c.error) << c.what;
    EXPECT_EQ(comm_.ErrorMessage, commErrorText(c.error)) << c.what;
    EXPECT_FALSE(comm_.Comctrl().PortOpen()) << c.what;
    EXPECT_FALSE(comm_.PortReady(std::int16_t(c.error)));
  }
  comm_.cfg().Port = kPort;
  comm_.cfg().Settings = "28800,n,8,1";
  CommControl other;
  other.setCommPort(kPort);
  ASSERT_EQ(other.setPortOpen(true), 0);
  EXPECT_EQ(comm_.Initialize(), commerr::PortAlreadyOpen);
  EXPECT_EQ(comm_.ErrorMessage, commErrorText(commerr::PortAlreadyOpen));
}

TEST_F(CommTest, OwnUsbInstrumentsOpenAt38400OnTheirPort) {
  LinkSettings& link = comm_.cfg();
  ASSERT_EQ(comm_.Initialize(), 0);  // open before: the -3 closes it
  link.HalveneUSBOn = true;
  link.baud = 1;
  link.Settings = "2400,n,8,1";
  link.Port = 1;
  comm_.USBInUseIdx = -1;
  EXPECT_EQ(comm_.Initialize(), initresult::InvalidUsbDevice);
  EXPECT_EQ(comm_.ErrorMessage, "Invalid USB device in use");
  EXPECT_FALSE(comm_.Comctrl().PortOpen());
  EXPECT_FALSE(comm_.PortReady(initresult::InvalidUsbDevice));

  comm_.USBInUseIdx = 1;  // beyond the list
  EXPECT_EQ(comm_.Initialize(), err::SubscriptOutOfRange);
  EXPECT_EQ(comm_.ErrorMessage, errorText(err::SubscriptOutOfRange));

  USBDevice device;
  device.Name = "Quillfin SN 65537";
  device.Tag = 1;
  device.PortNumber = kPort;
  comm_.USBDevices.push_back(device);
  ASSERT_EQ(comm_.Initialize(), 0);
  EXPECT_EQ(comm_.Comctrl().Settings(), "38400,n,8,1");
  EXPECT_EQ(comm_.Comctrl().CommPort(), kPort);
  EXPECT_TRUE(comm_.PortReady(0));
}

// The pseudo-terminal has no carrier line; the port layer's test seam gives
// the device a carrier here.
TEST_F(CommTest, ModemCallCarrierAndBluetoothKeepThePort) {
  LinkSettings& link = comm_.cfg();
  bool carrier = true;
  CommControl::SetTestCarrier(device(), [&] { return carrier; });
  ASSERT_EQ(comm_.Initialize(), 0);
  link.Connected = true;  // a call up on the open port
  link.Port = kPort + 1;
  EXPECT_EQ(comm_.Initialize(), initresult::ModemConnected);
  EXPECT_EQ(comm_.ErrorMessage, "Comm Port already Connected through a modem");
  EXPECT_EQ(comm_.Comctrl().OpenDevice(), device());  // not touched
  EXPECT_TRUE(comm_.PortReady(initresult::ModemConnected));
  link.Port = kPort;
  // A closed port carries no call, whatever closed it.
  comm_.ClosePort();
  EXPECT_FALSE(link.Connected);
  EXPECT_FALSE(comm_.PortReady(initresult::ModemConnected));

  ASSERT_EQ(comm_.Initialize(), 0);
  link.Connected = true;
  comm_.ErrorMessage.clear();
  EXPECT_EQ(comm_.Initialize(), initresult::ModemConnected);  // the call's port, whatever the settings say
  EXPECT_TRUE(comm_.Comctrl().PortOpen());
  link.Connected = false;

  EXPECT_EQ(comm_.shutdown(), shutresult::CarrierPresent);
  EXPECT_TRUE(comm_.Comctrl().PortOpen());
  link.Connected = true;
  EXPECT_EQ(comm_.shutdown(), shutresult::ModemConnected);
  link.Connected = false;
  link.RS485AdaptorInUse = true;
  EXPECT_EQ(comm_.shutdown(), 0);  // the adapter may hold the carrier line
  EXPECT_FALSE(comm_.Comctrl().PortOpen());

  carrier = false;
  link.RS485AdaptorInUse = false;
  link.BTAdaptorInUse = true;
  link.Settings = "28800,n,8,1";
  ASSERT_EQ(comm_.Initialize(), 0);
  link.Settings = "9600,n,8,1";
  EXPECT_EQ(comm_.Initialize(), 0);  // an open Bluetooth link stays as it is
  EXPECT_EQ(comm_.Comctrl().Settings(), "28800,n,8,1");
  EXPECT_EQ(comm_.shutdown(), 0);
  EXPECT_TRUE(comm_.Comctrl().PortOpen());

  // The line of a call goes away: the call goes with it.
  link.BTAdaptorInUse = false;
  link.Connected = true;
  sim_->device().dropLine();
  QElapsedTimer t;
  t.start();
  while (link.Connected && t.elapsed() < 30000) {
    comm_.Comctrl().Poll(10);
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(link.Connected);
  EXPECT_FALSE(comm_.Comctrl().PortOpen());
  EXPECT_NE(comm_.Initialize(), initresult::ModemConnected);
}

// A carrier (the port layer's test seam gives the pseudo-terminal one) keeps
// the port open after an exchange. The next opening uses it as it is only
// while it is the port the link names: the device of the port number at the
// settings text. Anything else the link names now closes it and opens that.
TEST_F(CommTest, ACarrierKeepsOnlyThePortTheLinkNames) {
  constexpr int kOtherPort = 6;
  SimInstrument other;
  ASSERT_TRUE(other.ok());
  const QString otherDevice = QString::fromStdString(other.devicePath());
  const QByteArray ports = "5=" + QByteArray::fromStdString(sim_->devicePath()) + ",6=" + otherDevice.toLatin1();
  CommControl::SetTestCarrier(device(), [] { return true; });
  struct Case {
    const char* what;
    std::function<void(LinkSettings&)> change;
    bool kept;
    int port;
    const char* settings;
    QString openDevice;
  };
  const Case cases[] = {
      {"nothing changed", [](LinkSettings&) {}, true, kPort, "28800,n,8,1", device()},
      {"the same port through the USB adapter", [](LinkSettings& l) { l.USBAdaptorInUse = true; }, true, kPort,
       "28800,n,8,1", device()},
      {"the rate", [](LinkSettings& l) { l.Settings = "9600,n,8,1"; }, false, kPort, "9600,n,8,1", device()},
      {"the port number", [](LinkSettings& l) { l.Port = kOtherPort; }, false, kOtherPort, "28800,n,8,1",
       otherDevice},
      {"the device behind the number",
       [&](LinkSettings&) { qputenv(PortMap::OverrideVariable, "5=" + otherDevice.toLatin1()); }, false, kPort,
       "28800,n,8,1", otherDevice},
      {"an own USB instrument",
       [this](LinkSettings& l) {
         l.HalveneUSBOn = true;
         comm_.USBDevices.push_back(USBDevice{"QORX (Tag 0001)", 1, kOtherPort, {}, {}});
         comm_.USBInUseIdx = 1;
       },
       false, kOtherPort, "38400,n,8,1", otherDevice},
  };
  for (const Case& c : cases) {
    comm_.ClosePort();
    qputenv(PortMap::OverrideVariable, ports);
    LinkSettings& link = comm_.cfg();
    link.Port = kPort;
    link.Settings = "28800,n,8,1";
    link.HalveneUSBOn = link.USBAdaptorInUse = false;
    comm_.USBDevices = USBDeviceList{USBDevice{}};
    comm_.USBInUseIdx = 0;
    ASSERT_EQ(comm_.Initialize(), 0) << c.what;
    ASSERT_EQ(comm_.shutdown(), shutresult::CarrierPresent) << c.what;
    comm_.ErrorMessage = "earlier";
    c.change(link);
    EXPECT_EQ(comm_.Initialize(), 0) << c.what;
    EXPECT_EQ(comm_.ErrorMessage, c.kept ? "earlier" : "") << c.what;  // an opening clears it
    EXPECT_EQ(comm_.Comctrl().CommPort(), c.port) << c.what;
    EXPECT_EQ(comm_.Comctrl().Settings(), c.settings) << c.what;
    EXPECT_EQ(comm_.Comctrl().OpenDevice(), c.openDevice) << c.what;
    if (!c.kept && c.openDevice != device()) {
      CommControl probe;  // the old port was given up: it opens again
      qputenv(PortMap::OverrideVariable, "9=" + device().toLatin1());
      probe.setCommPort(9);
      EXPECT_EQ(probe.setPortOpen(true), 0) << c.what;
    }
  }
  // An own USB instrument that is not there: the old port is closed all the same.
  comm_.ClosePort();
  qputenv(PortMap::OverrideVariable, ports);
  comm_.cfg().HalveneUSBOn = false;
  ASSERT_EQ(comm_.Initialize(), 0);
  comm_.cfg().HalveneUSBOn = true;
  comm_.USBInUseIdx = 0;
  EXPECT_EQ(comm_.Initialize(), initresult::InvalidUsbDevice);
  EXPECT_FALSE(comm_.Comctrl().PortOpen());
}

TEST_F(CommTest, SetPortBaudRateNeedsAnOpenPort) {
  EXPECT_EQ(SetPortBaudRate(comm_.Comctrl(), 28800), commerr::PortNotOpen);
  ASSERT_EQ(comm_.Initialize(), 0);
  EXPECT_EQ(SetPortBaudRate(comm_.Comctrl(), 28800), 0);
}

}  // namespace
}  // namespace zurozi
