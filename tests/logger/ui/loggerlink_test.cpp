// The logger status query and the extra-bytes request through the
// communication settings window's port, against a simulated logger on a
// pseudo-terminal (TORVIK_ZUROZI_PORTS points port 5 at it).
#include "logger/ui/loggerlink.h"

#include "link/ui/comm.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/quietclock.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

using sim::SimFault;

class LoggerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ok());
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_.devicePath()));
    comm_.cfg() = LinkSettings{};
    comm_.cfg().Port = 5;
    comm_.cfg().Settings = "28800,n,8,1";
    ASSERT_EQ(comm_.Initialize(), 0);
    LoggerStateByte = 0x11;
    quiet_.watch(&sim_.device());
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    comm_.ClosePort();
    comm_.cfg() = LinkSettings{};
    qputenv(PortMap::OverrideVariable, saved_);
  }
  // Values a failed query must leave alone.
  static LoggerStatusValues Earlier() { return {1, 2, 3, 4, 5, 6, 7}; }
  static void ExpectKeptButSensor(const LoggerStatusValues& v) {
    EXPECT_EQ(v.level, 1);
    EXPECT_EQ(v.velocity, 2);
    EXPECT_EQ(v.temperature, 3);
    EXPECT_EQ(v.sensorId, 0);
    EXPECT_EQ(v.batteryA, 5);
    EXPECT_EQ(v.batteryB, 6);
    EXPECT_EQ(v.logUsed, 7);
  }

  test::TestHome home_;
  sim::SimInstrument sim_{sim::InstrumentSetup{}};
  // The tries run on the real clock unless a test counts on every reply
  // coming within its try: this clock stands still while the logger answers.
  sim::QuietLineClock quiet_;
  QByteArray saved_;
  Comm comm_;
};

TEST_F(LoggerLinkTest, ReadsAStatusAfterMissedRepliesAndSetsTheStateByte) {
  setMonotonicClock(&quiet_);  // each reply within its try: four tries exactly
  sim_.setStatus(sim::LoggerReading(5204, 825, 98, 1));
  sim_.injectFault(SimFault::NoReply, 2);
  sim_.injectFault(SimFault::BadFraming, 1);
  comm_.Comctrl().setInputMode(InputModes::Text);
  LoggerStatusValues v;
  EXPECT_EQ(ReadLoggerStatus(comm_, v, false, 121), 0);
  EXPECT_EQ(sim_.statusRequests(), 4);
  EXPECT_EQ(comm_.Comctrl().InputMode(), InputModes::Binary);
  EXPECT_EQ(v.level, 5204);
  EXPECT_EQ(v.velocity, 825);
  EXPECT_EQ(v.temperature, 98);
  EXPECT_EQ(v.sensorId, 65537);
  EXPECT_EQ(v.batteryA, 200);
  EXPECT_EQ(v.batteryB, 180);
  EXPECT_EQ(v.logUsed, 4096);
  EXPECT_EQ(LoggerStateByte, 0xE0);

  EXPECT_EQ(ReadLoggerStatus(comm_, v, false, 119), 0);
  EXPECT_EQ(v.sensorId, 1);
}

TEST_F(LoggerLinkTest, EventCodesAreReportedWithTheirMessage) {
  sim::LoggerStatusFrame f = sim::LoggerReading(0, 0, 0, 7);
  f.flags = 0x80 | 61;
  f.levelLow = 0;
  f.velocityLow = 1;
  f.temperature = 2;
  sim_.setStatus(f);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Sensor is not connected to the Quillfin");
  LoggerStatusValues v;
  EXPECT_EQ(ReadLoggerStatus(comm_, v, true, 121), 61);
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].title, "No Sensor Response");
  EXPECT_EQ(v.velocity, 1);
  EXPECT_EQ(v.temperature, 2);

  f.state = 0x21;  // memory full with low battery: a state code, no message
  sim_.setStatus(f);
  EXPECT_EQ(ReadLoggerStatus(comm_, v, true, 121), 91);
  EXPECT_EQ(v.level, 255);
  EXPECT_EQ(LoggerStateByte, 0x21);
}

TEST_F(LoggerLinkTest, NoReplyAfterThirtyTries) {
  sim_.injectFault(SimFault::NoReply, 30);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "The Quillfin is not responding");
  LoggerStatusValues v = Earlier();
  EXPECT_EQ(ReadLoggerStatus(comm_, v, true, 121), -1);
  sim_.device().waitForRequests(30, 10000);  // the simulator's thread may still be taking the last one
  EXPECT_EQ(sim_.statusRequests(), 30);
  EXPECT_EQ(prompts.shown().at(0).title, "No Quillfin Response");
  ExpectKeptButSensor(v);
  EXPECT_EQ(LoggerStateByte, 0x11);
}

TEST_F(LoggerLinkTest, BadlyFramedAndTooShortReplies) {
  setMonotonicClock(&quiet_);  // the last try's reply within it: a bad frame, not none
  sim_.injectFault(SimFault::Garbage, 30);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Bad Data Received from the Quillfin");
  LoggerStatusValues v = Earlier();
  EXPECT_EQ(ReadLoggerStatus(comm_, v, true, 121), -2);
  ExpectKeptButSensor(v);

  // Well framed but too short for the fixed offsets: below the receive
  // threshold it is no reply, and it is never read past its end.
  sim_.setRawStatusReply({0xA5, 0x00, 0x5A});
  v = Earlier();
  EXPECT_EQ(ReadLoggerStatus(comm_, v, false, 121), -1);
  ExpectKeptButSensor(v);
  EXPECT_EQ(LoggerStateByte, 0x11);
}

TEST_F(LoggerLinkTest, ALostLineOrAClosedPortCountsAsNoResponse) {
  LoggerStatusValues v = Earlier();
  comm_.ClosePort();
  EXPECT_EQ(ReadLoggerStatus(comm_, v, false, 121), -1);
  ExpectKeptButSensor(v);
  ASSERT_EQ(comm_.Initialize(), 0);
  sim_.injectFault(SimFault::DropLine);
  v = Earlier();
  EXPECT_EQ(ReadLoggerStatus(comm_, v, false, 121), -1);
  ExpectKeptButSensor(v);
}

TEST_F(LoggerLinkTest, ExtraBytesWholeOrOneZeroByte) {
  const QByteArray reply = ReadLoggerExtraBytes(comm_);
  ASSERT_EQ(reply.size(), 16);
  EXPECT_EQ(quint8(reply.front()), 0xA5);
  EXPECT_EQ(quint8(reply[1]), 0x10);
  EXPECT_EQ(quint8(reply.back()), 0x5A);

  sim_.injectFault(SimFault::BadFraming, 12);
  EXPECT_EQ(ReadLoggerExtraBytes(comm_), QByteArray(1, '\0'));
}

}  // namespace
}  // namespace zurozi
