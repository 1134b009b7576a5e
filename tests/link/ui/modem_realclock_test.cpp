// The modem dialogue's waits on the real clock: the wait for the modem's
// answer to the init string, the dial cycles and the hang-up's guard times,
// against the simulated modem. The other modem tests run on a clock that
// stands still while the modem answers; here nothing stands still, so a wait
// that slept past its reply, or ended before it, shows.
#include "modem_fixture.h"

#include "link/modemdialogue.h"
#include "link/ui/frm_modemstatus.h"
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

}  // namespace
}  // namespace zurozi
