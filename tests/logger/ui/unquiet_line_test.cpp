// The logger's exchanges (identification, status, extra bytes, header block,
// setup write) on a line that never falls silent, on the real clock: each
// try ends once more bytes came than its reply can hold, none of them takes
// such a run for a reply, and once the line is quiet again the same port
// answers as before. The simulated logger sits on a pseudo-terminal
// (TORVIK_ZUROZI_PORTS points port 5 at it) and keeps answering in between.
#include "link/identify.h"
#include "link/ui/comm.h"
#include "logger/ui/loggerlink.h"
#include "logger/ui/loggerservicelink.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "support/test_home.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

constexpr int kBabbleRate = 115200;

class UnquietLoggerLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ok());
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_.devicePath()));
    comm_.cfg() = LinkSettings{};
    comm_.cfg().Port = 5;
    comm_.cfg().Settings = "38400,n,8,1";
    ASSERT_EQ(comm_.Initialize(), 0);
  }
  void TearDown() override {
    comm_.ClosePort();
    comm_.cfg() = LinkSettings{};
    qputenv(PortMap::OverrideVariable, saved_);
  }

  test::TestHome home_;
  sim::SimInstrument sim_{sim::InstrumentSetup{}};
  QByteArray saved_;
  Comm comm_;
};

TEST_F(UnquietLoggerLineTest, NoExchangeTakesTheRunForAReply) {
  sim_.device().setBabble(kBabbleRate);
  InstrumentIdentity identity;
  identity.Model = 7;
  EXPECT_EQ(comm_.IdentifyInstrument(identity, 200), 0);
  EXPECT_EQ(identity.Model, 7);
  LoggerStatusValues values;
  values.level = 11;
  EXPECT_EQ(ReadLoggerStatus(comm_, values, false, 121), loggerstatus::BadResponse);
  EXPECT_EQ(values.level, 11);
  EXPECT_EQ(ReadLoggerExtraBytes(comm_), QByteArray(1, '\0'));
  HeaderBlock header{};
  bool valid = true;
  EXPECT_EQ(ReadHeaderBlock(comm_, header, valid).outcome, HeaderReadOutcome::Defaults);
  EXPECT_FALSE(valid);

  // A far end printing "OK" over and over acknowledges nothing.
  sim_.device().setBabble(kBabbleRate, {'O', 'K'});
  const ServiceResult written = RunServiceExchange(
      comm_, [] { return WriteSetupCommand(QDateTime::currentDateTime(), true, 5, false); }, SetupWriteExchange);
  EXPECT_FALSE(written.acknowledged);
  EXPECT_EQ(written.portError, 0);

  // Quiet again: the port and the logger answer as before.
  sim_.device().setBabble(0);
  EXPECT_EQ(comm_.IdentifyInstrument(identity, 200), 1);
  EXPECT_EQ(identity.Model, 60);
  EXPECT_EQ(ReadLoggerStatus(comm_, values, false, 121), 0);
  EXPECT_EQ(values.sensorId, 1234 + 65536);
}

}  // namespace
}  // namespace zurozi
