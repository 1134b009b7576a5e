// The modem dialogue's waits on the real clock: the wait for the modem's
// answer to the init string, the dial cycles and the hang-up's guard times,
// against the simulated modem. The other modem tests run on a clock that
// stands still while the modem answers; here nothing stands still, so a wait
// that slept past its reply, or ended before it, shows.
#include "modem_fixture.h"

#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
#include "sim/simdevice.h"
#include "support/scripted_prompts.h"

namespace zurozi {
namespace {

using sim::DialOutcome;
using sim::ModemSetup;

class ModemRealClockTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    setMonotonicClock(nullptr);
    comm_ = &window_;
  }
  Comm window_;
};

TEST_F(ModemRealClockTest, DialResultsAndTheHangUp) {
  const std::string attn = "AT &F\r", dial = "ATDT 555-9876   \r";
  ModemSetup busy;
  busy.outcome = DialOutcome::Busy;
  const struct {
    const char* what;
    ModemSetup setup;
    int result;
  } cases[] = {
      {"busy", busy, connectresult::Busy},
      {"connected", ModemSetup{}, connectresult::Connected},
  };
  test::ScriptedPrompts prompts;  // silent: any box fails the test
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startModem(c.setup);
    EXPECT_EQ(window_.Connect(3), c.result);
    modem_->device().waitForRequests(2, 10000);
    const auto sent = written();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], attn);
    EXPECT_EQ(sent[1], dial);
    EXPECT_EQ(link().Connected, c.result == connectresult::Connected);
  }
  ASSERT_TRUE(modem_->carrier());
  EXPECT_EQ(window_.Hanger(-1), hangresult::Disconnected);
  const auto all = written();
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[all.size() - 2], "+++");
  EXPECT_EQ(all.back(), "ATH\r");
  EXPECT_EQ(modem_->escapesTaken(), 1);
  EXPECT_FALSE(modem_->carrier());
  EXPECT_FALSE(link().Connected);
  EXPECT_FALSE(window_.Comctrl().PortOpen());
  EXPECT_EQ(ModemStatusWindow(), nullptr);
}

// An instrument line whose carrier kept its port open after an exchange
// carries no call: Dial closes that port and dials at once on the modem's,
// whether the modem's answers are in before the wait starts or come late in
// the dial's timeout.
TEST_F(ModemRealClockTest, DialFromAPortOnlyACarrierKeptOpen) {
  sim::SimDevice line;  // takes every request, answers none
  line.setResponder([](std::span<const std::uint8_t> pending) { return sim::SimAnswer{pending.size(), {}}; });
  ASSERT_TRUE(line.ok());
  const QString linePath = QString::fromStdString(line.devicePath());
  CommControl::SetTestCarrier(linePath, [] { return true; });
  const struct {
    const char* what;
    int dialDelayMs;
  } cases[] = {{"answers already in", 0}, {"CONNECT two seconds after the dial", 2000}};
  test::ScriptedPrompts prompts;  // silent: any box fails the test
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModemSetup setup;
    setup.dialDelayMs = c.dialDelayMs;
    startModem(setup);
    const QString modemPath = QString::fromStdString(modem_->devicePath());
    qputenv(PortMap::OverrideVariable, "1=" + linePath.toUtf8() + "," + QByteArray::number(test::ModemPort) + "=" +
                                           modemPath.toUtf8());
    link().Port = 1;
    ASSERT_EQ(window_.Initialize(), 0);
    ASSERT_EQ(window_.shutdown(), shutresult::CarrierPresent);
    link().Port = test::ModemPort;
    EXPECT_EQ(window_.Connect(3), connectresult::Connected);
    EXPECT_TRUE(link().Connected);
    EXPECT_EQ(window_.Comctrl().OpenDevice(), modemPath);
    EXPECT_TRUE(line.requests().empty());  // nothing of the dialogue went down the instrument line
    EXPECT_EQ(window_.Hanger(-1), hangresult::Disconnected);
  }
  CommControl::SetTestCarrier(linePath, {});
}

}  // namespace
}  // namespace zurozi
