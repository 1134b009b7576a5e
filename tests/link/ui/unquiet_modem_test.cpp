// The modem dialogue on a line that never falls silent, on the real clock:
// more text within one wait than a modem's reply can hold is no reply, so an
// "OK" somewhere in it neither starts a dial nor ends a call.
#include "modem_fixture.h"

#include "link/modemdialogue.h"
#include "sim/simdevice.h"
#include "support/scripted_prompts.h"

namespace zurozi {
namespace {

class UnquietModemTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    setMonotonicClock(nullptr);
    comm_ = &window_;
    link().Guard = "0 Sec";
  }
  Comm window_;
};

TEST_F(UnquietModemTest, OkAmongEndlessTextIsNoModemsAnswer) {
  const sim::Bytes okOverAndOver = {'O', 'K', '\r', '\n'};
  test::ScriptedPrompts prompts;  // silent: any box fails the test
  modem_->device().setBabble(115200, okOverAndOver);
  EXPECT_EQ(window_.Connect(3), connectresult::NotOk);
  EXPECT_EQ(written(), std::vector<std::string>{"AT &F\r"}) << "no dial";
  EXPECT_FALSE(link().Connected);
  EXPECT_FALSE(window_.Comctrl().PortOpen());

  // A call is up when the line begins to babble: the hang-up hears "OK" to
  // neither the escape code nor the hang-up command, and says so.
  modem_->device().setBabble(0);
  ASSERT_EQ(window_.Connect(3), connectresult::Connected);
  modem_->device().setBabble(115200, okOverAndOver);
  EXPECT_EQ(window_.Hanger(-1), hangresult::EscapeAndHangupFailed);
  EXPECT_FALSE(window_.Comctrl().PortOpen());
}

}  // namespace
}  // namespace zurozi
