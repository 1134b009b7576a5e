// The port layer and the exchange helper on a line that never falls silent,
// on the real clock, against a simulated device on a pseudo-terminal
// (TORVIK_ZUROZI_PORTS points port 6 at it): a try ends once more bytes came
// than its reply can hold, a wait ends when its caller gives up, and the port
// holds a bounded amount while nobody reads it.
#include "platform/commcontrol.h"

#include "core/waits.h"
#include "platform/exchange.h"
#include "platform/portmap.h"
#include "sim/simdevice.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

constexpr int kPort = 6;
// Far longer than any of these exchanges takes: a try that waited it out
// would show.
constexpr int kLongWaitMs = 20000;

class UnquietPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ok());
    setMonotonicClock(nullptr);
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable, QByteArray::number(kPort) + "=" + QByteArray::fromStdString(sim_.devicePath()));
    // Takes each request; answers nothing.
    sim_.setResponder([](std::span<const std::uint8_t> pending) { return sim::SimAnswer{pending.size(), {}}; });
    port_.setCommPort(kPort);
    ASSERT_EQ(port_.setSettings("115200,n,8,1"), 0);
    ASSERT_EQ(port_.setPortOpen(true), 0);
  }
  void TearDown() override {
    port_.setPortOpen(false);
    qputenv(PortMap::OverrideVariable, saved_);
  }

  sim::SimDevice sim_;
  CommControl port_;
  QByteArray saved_;
};

TEST_F(UnquietPortTest, ATryEndsOnceMoreCameThanAReplyCanHold) {
  sim_.setBabble(115200);
  ExchangeSpec rules;
  rules.receiveThreshold = 9;
  rules.waitMs = kLongWaitMs;
  rules.tries = 3;
  rules.fullWait = true;
  rules.maxReplyLength = 32;
  QElapsedTimer took;
  took.start();
  const ExchangeResult r = RunExchange(port_, QByteArray("$!SS\r"), rules, nullptr);
  EXPECT_LT(took.elapsed(), kLongWaitMs);
  EXPECT_EQ(r.status, ExchangeStatus::BadFrame);
  EXPECT_EQ(r.triesUsed, 3);
  EXPECT_TRUE(r.reply.isEmpty());
  EXPECT_TRUE(port_.PortOpen());
}

// The cap ends only what no reply can be: a reply as long as the cap is
// taken whole, whether it is in at once or arrives late at a slow pace.
TEST_F(UnquietPortTest, AReplyAsLongAsTheCapIsTakenInAtOnceOrLate) {
  const sim::Bytes reply(32, 0x41);
  const struct {
    const char* what;
    int delayMs;
    int bitsPerSecond;
  } cases[] = {{"in at once", 0, 0}, {"late and paced", 400, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.setLineRate(c.bitsPerSecond);
    sim_.setResponder([&](std::span<const std::uint8_t> pending) {
      return sim::SimAnswer{pending.size(), reply, c.delayMs};
    });
    ExchangeSpec rules;
    rules.receiveThreshold = 9;
    rules.waitMs = 3000;
    rules.tries = 1;
    rules.fullWait = true;
    rules.maxReplyLength = 32;
    const ExchangeResult r = RunExchange(port_, QByteArray("$!SS\r"), rules, nullptr);
    EXPECT_EQ(r.status, ExchangeStatus::Accepted);
    EXPECT_EQ(r.reply, QByteArray(32, 'A'));
  }
}

TEST_F(UnquietPortTest, AWaitEndsWhenItsCallerGivesUp) {
  ExchangeSpec rules;
  rules.receiveThreshold = 9;
  rules.waitMs = kLongWaitMs;
  rules.tries = 3;
  bool cancelled = false;
  QTimer::singleShot(100, [&] { cancelled = true; });
  rules.giveUp = [&] { return cancelled; };
  QElapsedTimer took;
  took.start();
  const ExchangeResult r = RunExchange(port_, QByteArray("$!SD\r"), rules, nullptr);
  EXPECT_LT(took.elapsed(), kLongWaitMs);
  EXPECT_EQ(r.status, ExchangeStatus::GivenUp);
  EXPECT_EQ(r.triesUsed, 1);
}

TEST_F(UnquietPortTest, WhileNobodyReadsThePortHoldsABoundedAmount) {
  constexpr std::uint64_t Limit = 64 * 1024;
  sim_.setBabble(2000000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim_.babbled() > 3 * Limit; }, 60000));
  QTest::qWait(50);
  EXPECT_GT(port_.BytesHeld(), 0);
  EXPECT_LE(std::uint64_t(port_.BytesHeld()), Limit);
  // Emptied, it takes in what comes next.
  ASSERT_EQ(port_.setInBufferCount(0), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return port_.BytesHeld() > 0; }, 20000));
  sim_.setBabble(0);
}

}  // namespace
}  // namespace zurozi
