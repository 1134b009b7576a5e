// The serial control and the exchange helper against a simulated device on a
// real pseudo-terminal; TORVIK_ZUROZI_PORTS points port 5 at it.
#include "platform/commcontrol.h"

#include "core/errors.h"
#include "core/waits.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/portmap.h"
#include "sim/quietclock.h"
#include "sim/simdevice.h"
#include "support/file_size_limit.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using sim::Bytes;
using sim::SimDevice;
using sim::SimFault;

constexpr int kPort = 5;

QByteArray ToQ(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

bool IdentifyFrame(std::span<const std::uint8_t> r) { return FramedBy(r, {0xAA, 0x55}, {0x55, 0xAA}); }

// A try long enough for the simulator's thread to take the request and answer
// on a loaded machine: a reply that comes after its try has ended serves the
// next try, so a try too short for it would shift every fault that follows
// by one try.
constexpr int kTryMs = 300;

// The identification exchange: 9-byte threshold, send threshold 5.
ExchangeSpec IdentifySpec(int tries, int waitMs) {
  ExchangeSpec s;
  s.receiveThreshold = 9;
  s.sendThreshold = 5;
  s.waitMs = waitMs;
  s.tries = tries;
  s.minReplyLength = 9;
  s.onEmptyRead = EmptyReadAction::Stop;
  return s;
}

class CommControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.ok());
    clock_.watch(&sim_);
    setMonotonicClock(&clock_);
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_.devicePath()));
    sim_.addRule(sim::IdentifyRequest(), reply_);
    port_.setCommPort(kPort);
  }
  void TearDown() override {
    port_.setPortOpen(false);
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, saved_);
  }
  void Open() {
    ASSERT_EQ(port_.setSettings("28800,n,8,1"), 0);
    ASSERT_EQ(port_.setPortOpen(true), 0);
  }
  ExchangeResult Identify(int tries, int waitMs) {
    return RunExchange(port_, ToQ(sim::IdentifyRequest()), IdentifySpec(tries, waitMs), IdentifyFrame);
  }

  SimDevice sim_;
  sim::QuietLineClock clock_;  // the tries' clock stands still while the simulator is answering
  CommControl port_;
  QByteArray saved_;
  const Bytes reply_ = sim::IdentifyReplyModelForm(60, 121, 3, 42);
};

TEST_F(CommControlTest, OpensByNumberAndRefusesASecondOpening) {
  EXPECT_FALSE(port_.CDHolding());
  EXPECT_EQ(port_.CommID(), -1);
  Open();
  EXPECT_TRUE(port_.PortOpen());
  EXPECT_EQ(port_.DevicePath().toStdString(), sim_.devicePath());
  EXPECT_GE(port_.CommID(), 0);
  EXPECT_FALSE(port_.CDHolding());  // a pseudo-terminal cannot tell: no carrier
  port_.setDTREnable(true);         // refused by the pseudo-terminal, no error
  port_.setRTSEnable(true);
  EXPECT_EQ(port_.SetBaudRate(28800), 0);

  EXPECT_EQ(port_.setPortOpen(true), commerr::PortAlreadyOpen);
  EXPECT_EQ(port_.setCommPort(6), commerr::PortAlreadyOpen);
  CommControl other;
  other.setCommPort(kPort);
  EXPECT_EQ(other.setPortOpen(true), commerr::PortAlreadyOpen);  // opened exclusively
  EXPECT_FALSE(other.PortOpen());

  EXPECT_EQ(port_.setPortOpen(false), 0);
  EXPECT_FALSE(port_.PortOpen());
  EXPECT_EQ(port_.CommID(), -1);
  EXPECT_EQ(other.setPortOpen(true), 0);  // free again
}

// Another program holding the line, in a process of its own: it locks the
// device (as every copy of this program does) or opens it exclusively, and
// lets go when the test closes its pipe.
class LineHolder {
 public:
  LineHolder(const std::string& device, bool exclusive) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const bool held = fd >= 0 && (exclusive ? ::ioctl(fd, TIOCEXCL) == 0 : ::flock(fd, LOCK_EX | LOCK_NB) == 0);
      const char c = held ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      char b;
      while (::read(hold[0], &b, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    release_ = hold[1];
    char c = 0;
    held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~LineHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST_F(CommControlTest, APortAnotherProgramHoldsIsInUseUntilItLetsGo) {
  struct Case {
    const char* what;
    bool exclusive;
  } cases[] = {{"locked", false}, {"opened exclusively", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.exclusive && ::geteuid() == 0) continue;  // the exclusive opening does not bar root
    {
      LineHolder other(sim_.devicePath(), c.exclusive);
      ASSERT_TRUE(other.held());
      EXPECT_EQ(port_.setPortOpen(true), commerr::PortAlreadyOpen);
      EXPECT_TRUE(port_.HeldElsewhere());
      EXPECT_FALSE(port_.PortOpen());
    }
    EXPECT_EQ(port_.setPortOpen(true), 0) << "free once the other program let go";
    EXPECT_FALSE(port_.HeldElsewhere());
    // While this program has it, another finds it locked.
    LineHolder later(sim_.devicePath(), false);
    EXPECT_FALSE(later.held());
    port_.setPortOpen(false);
  }
  qputenv(PortMap::OverrideVariable, "5=/dev/no-such-device-here");
  EXPECT_EQ(port_.setPortOpen(true), commerr::InvalidPort);
  EXPECT_FALSE(port_.HeldElsewhere());
}

// The port object writes a lock file for the device as it opens it. Under a
// file-size limit too small for it (ulimit -f 0) the opening fails for that,
// not because another program holds the port; a port that another program
// holds (its lock, or a lock file of its own) is still said to be in use.
TEST_F(CommControlTest, AnOpeningPastTheFileSizeLimitIsNoPortInUse) {
  struct Case {
    const char* what;
    int holder;  // 0 none, 1 another program's lock, 2 a port object's lock file
    int error;
  } cases[] = {
      {"a free port", 0, err::FileTooLarge},
      {"locked by another program", 1, commerr::PortAlreadyOpen},
      {"in a port object's lock file", 2, commerr::PortAlreadyOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LineHolder> other;
    QSerialPort lockFileHolder(QString::fromStdString(sim_.devicePath()));
    if (c.holder == 1) {
      other.emplace(sim_.devicePath(), false);
      ASSERT_TRUE(other->held());
    } else if (c.holder == 2) {
      ASSERT_TRUE(lockFileHolder.open(QIODevice::ReadWrite));
    }
    int opened = -1;
    ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] { opened = port_.setPortOpen(true); }));
    EXPECT_EQ(opened, c.error);
    EXPECT_EQ(port_.HeldElsewhere(), c.holder != 0);
    EXPECT_FALSE(port_.PortOpen());
  }
  // Nothing was left behind that holds the port: without the limit it opens.
  EXPECT_EQ(port_.setPortOpen(true), 0);
  EXPECT_FALSE(port_.HeldElsewhere());
}

TEST_F(CommControlTest, ErrorsOfAClosedOrMissingPort) {
  qputenv(PortMap::OverrideVariable, "5=/dev/no-such-device-here");
  EXPECT_EQ(port_.setPortOpen(true), commerr::InvalidPort);
  EXPECT_EQ(port_.setCommPort(0), commerr::InvalidPort);
  EXPECT_EQ(port_.setCommPort(300), 0);  // no device behind it: the opening fails
  EXPECT_EQ(port_.setPortOpen(true), commerr::InvalidPort);

  int error = 0;
  EXPECT_TRUE(port_.Input(&error).isEmpty());
  EXPECT_EQ(error, commerr::PortNotOpen);
  EXPECT_EQ(port_.Output(QByteArray("x")), commerr::PortNotOpen);
  EXPECT_EQ(port_.setInBufferCount(0), commerr::PortNotOpen);
  EXPECT_EQ(port_.setOutBufferCount(0), commerr::PortNotOpen);
  EXPECT_EQ(port_.SetBaudRate(9600), commerr::PortNotOpen);
  EXPECT_EQ(port_.InBufferCount(), 0);
  EXPECT_FALSE(port_.CDHolding());

  EXPECT_EQ(commErrorText(err::FileNotFound), "File not found");  // not a port number: its run-time text
}

// Every number of the port layer has its own text, whichever message shows it
// (the run-time error text serves the download and radio messages too).
TEST(CommErrorTexts, EveryPortNumberHasItsOwnText) {
  const std::pair<int, const char*> cases[] = {
      {8002, "Invalid port number"},
      {8005, "Port already open"},
      {8010, "Hardware not available (locked by another device)"},
      {8012, "The device is not open"},
      {8015, "Could not set port to specified baud rate"},
      {8018, "Operation valid only when the port is open"},
      {8019, "Device busy"},
      {8021, "Could not read current state of the port"},
  };
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(errorText(number), text) << number;
    EXPECT_EQ(commErrorText(number), text) << number;
  }
  EXPECT_EQ(errorText(8099), "Application-defined or object-defined error");
}

TEST(LineSettingsTest, ParsesSettingsTexts) {
  struct Case { const char* text; const char* formatted; };  // nullptr: not valid
  const Case cases[] = {
      {"28800,n,8,1", "28800,n,8,1"}, {"2400,N,8,1", "2400,n,8,1"},  {"38400,n,8,1", "38400,n,8,1"},
      {"9600,E,7,2", "9600,e,7,2"},   {" 4800 ,o, 5 ,1.5", "4800,o,5,1.5"}, {"1200,m,8,1", "1200,m,8,1"},
      {"", nullptr},                  {"28800,n,8", nullptr},           {"abc,n,8,1", nullptr},
      {"0,n,8,1", nullptr},           {"-9600,n,8,1", nullptr},         {"9600,x,8,1", nullptr},
      {"9600,n,9,1", nullptr},        {"9600,n,4,1", nullptr},          {"9600,n,8,3", nullptr},
      {"9600,n,8,1,", nullptr},       {"99999999999,n,8,1", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseLineSettings(QString::fromLatin1(c.text));
    ASSERT_EQ(parsed.has_value(), c.formatted != nullptr) << c.text;
    if (parsed) {
      EXPECT_EQ(FormatLineSettings(*parsed), c.formatted) << c.text;
    }
  }
  EXPECT_EQ(ParseLineSettings("28800,n,8,1")->rate, 28800);
  CommControl port;
  EXPECT_EQ(port.Settings(), "9600,n,8,1");
  EXPECT_EQ(port.setSettings("9600,n,8"), err::InvalidPropertyValue);
  EXPECT_EQ(port.Settings(), "9600,n,8,1");
}

TEST_F(CommControlTest, ExchangeRaisesSendThenReceiveAndReadsTheReply) {
  Open();
  std::vector<int> events;
  QObject::connect(&port_, &CommControl::OnComm, [&] { events.push_back(port_.CommEvent()); });
  const ExchangeResult r = Identify(3, kTryMs);
  ASSERT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_EQ(r.triesUsed, 1);
  EXPECT_EQ(r.reply, ToQ(reply_));
  EXPECT_TRUE(r.receiveSeen);
  EXPECT_EQ(r.lastEvent, comev::Receive);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), comev::Send);
  EXPECT_EQ(events.back(), comev::Receive);
  EXPECT_EQ(port_.RThreshold(), 9);  // left as the exchange set them
  EXPECT_EQ(port_.SThreshold(), 5);
  EXPECT_TRUE(port_.PortOpen());
  EXPECT_EQ(sim_.requests().size(), 1u);
}

// Emptying the output buffer discards only bytes not yet sent: a request
// already handed to the line reaches the device however soon after it the
// buffer is emptied, as each try of an exchange empties it before its own
// request. The exchange runs on the real clock.
TEST_F(CommControlTest, EmptyingTheOutputBufferKeepsRequestsAlreadySent) {
  const Bytes request = {0xA5, 0x01, 0x5A};
  sim_.addRule(request, {});  // taken, never answered
  Open();
  constexpr std::size_t kWritten = 300;
  for (std::size_t i = 0; i < kWritten; ++i) {
    ASSERT_EQ(port_.Output(ToQ(request)), 0);
    ASSERT_EQ(port_.setOutBufferCount(0), 0);
  }
  EXPECT_TRUE(sim_.waitForRequests(kWritten, 20000));
  EXPECT_EQ(sim_.requests().size(), kWritten);

  setMonotonicClock(nullptr);
  constexpr int kTries = 20;
  const ExchangeResult r = RunExchange(port_, ToQ(request), IdentifySpec(kTries, 5), IdentifyFrame);
  EXPECT_EQ(r.status, ExchangeStatus::NoReply);
  EXPECT_EQ(r.triesUsed, kTries);
  EXPECT_TRUE(sim_.waitForRequests(kWritten + kTries, 20000));
  EXPECT_EQ(sim_.requests().size(), kWritten + kTries);
}

// Emptying the receive buffer on the real clock: a reply already in is
// thrown away, one arriving after the emptying is kept whole for the next
// read; looking at what came takes nothing.
TEST_F(CommControlTest, EmptyingTheReceiveBufferDropsWhatCameAndKeepsWhatComesLater) {
  setMonotonicClock(nullptr);
  const Bytes early = {0xB1}, late = {0xB2};
  const Bytes earlyReply = {1, 2, 3, 4, 5, 6, 7, 8}, lateReply = {9, 10, 11, 12};
  sim_.addRule(early, earlyReply);
  sim_.addRule(late, lateReply, 300);
  Open();
  ASSERT_EQ(port_.Output(ToQ(early)), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port_.InBufferCount() >= int(earlyReply.size()); }, 20000));
  EXPECT_EQ(port_.Peek(), ToQ(earlyReply));
  EXPECT_EQ(port_.InBufferCount(), int(earlyReply.size())) << "looking takes nothing";
  ASSERT_EQ(port_.Output(ToQ(late)), 0);
  ASSERT_EQ(port_.setInBufferCount(0), 0);
  EXPECT_EQ(port_.InBufferCount(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port_.InBufferCount() >= int(lateReply.size()); }, 20000));
  EXPECT_EQ(port_.Input(), ToQ(lateReply));
}

TEST_F(CommControlTest, FaultsFailTheTryAndTheDeviceRecovers) {
  struct Case { SimFault fault; int threshold; ExchangeStatus status; };
  const Case cases[] = {
      {SimFault::NoReply, 9, ExchangeStatus::NoReply},
      {SimFault::BadFraming, 9, ExchangeStatus::BadFrame},
      {SimFault::Garbage, 9, ExchangeStatus::BadFrame},
      {SimFault::Short, 9, ExchangeStatus::NoReply},   // below the threshold: no receive event
      {SimFault::Short, 1, ExchangeStatus::BadFrame},  // a receive event, but too short
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fault) * 100 + c.threshold);
    sim_.injectFault(c.fault);
    ExchangeSpec rules = IdentifySpec(1, kTryMs);
    rules.receiveThreshold = c.threshold;
    bool checkedShort = false;
    const ExchangeResult r = RunExchange(port_, ToQ(sim::IdentifyRequest()), rules,
                                         [&](std::span<const std::uint8_t> reply) {
                                           checkedShort = checkedShort || reply.size() < 9;
                                           return IdentifyFrame(reply);
                                         });
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(checkedShort);  // a short reply never reaches the check
    EXPECT_EQ(Identify(2, kTryMs).status, ExchangeStatus::Accepted);
  }
}

TEST_F(CommControlTest, FaultyTriesThenAnAcceptedReply) {
  Open();
  sim_.injectFault(SimFault::NoReply, 2);
  sim_.injectFault(SimFault::BadFraming);
  const ExchangeResult r = Identify(5, kTryMs);
  EXPECT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_EQ(r.triesUsed, 4);
  EXPECT_EQ(r.reply, ToQ(reply_));

  sim_.injectFault(SimFault::NoReply, 3);
  const ExchangeResult none = Identify(3, kTryMs);
  EXPECT_EQ(none.status, ExchangeStatus::NoReply);
  EXPECT_EQ(none.triesUsed, 3);
  EXPECT_FALSE(none.receiveSeen);
}

TEST_F(CommControlTest, LateReplyMissesItsTryButServesALaterOne) {
  Open();
  sim_.injectFault(SimFault::Late, 1, kTryMs * 2);
  EXPECT_EQ(Identify(1, kTryMs).status, ExchangeStatus::NoReply);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port_.InBufferCount() >= int(reply_.size()); }, 20000));  // it came after all

  sim_.injectFault(SimFault::Late, 1, kTryMs * 3 / 2);
  sim_.injectFault(SimFault::NoReply, 20);  // only the late reply ever comes
  const ExchangeResult r = Identify(20, kTryMs);
  EXPECT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_GT(r.triesUsed, 1);
}

TEST_F(CommControlTest, AnOldReceiveEventIsNoReply) {
  Open();
  ASSERT_TRUE(Identify(1, kTryMs).ok());
  ASSERT_EQ(port_.CommEvent(), comev::Receive);
  // A request shorter than the send threshold raises no send event, so the
  // last event stays the old receive until the exchange resets it.
  sim_.addRule({0xA5, 0x01, 0x5A}, {});
  ExchangeSpec rules = IdentifySpec(1, kTryMs);
  rules.receiveThreshold = 16;
  const ExchangeResult r = RunExchange(port_, QByteArray("\xA5\x01\x5A", 3), rules, IdentifyFrame);
  EXPECT_EQ(r.status, ExchangeStatus::NoReply);
  EXPECT_EQ(r.lastEvent, comev::None);
}

TEST_F(CommControlTest, ReplySeenInsideANestedWait) {
  setMonotonicClock(nullptr);  // real time: a wait that slept past its reply would show
  Open();
  ExchangeSpec rules = IdentifySpec(1, 120000);
  rules.fullWait = false;  // leave as soon as the reply is in
  ExchangeResult r;
  bool nested = false;
  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(0, [&] {
    nested = InYield();  // the outer SafeYield delivers no more events to us
    r = RunExchange(port_, ToQ(sim::IdentifyRequest()), rules, IdentifyFrame);
  });
  for (int i = 0; i < 50 && !nested; ++i) SafeYield();
  ASSERT_TRUE(nested);
  EXPECT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_LT(clock.elapsed(), 60000);  // it did not sit out the whole wait
}

TEST_F(CommControlTest, AwaitedByteCountWithoutAReceiveEvent) {
  setMonotonicClock(nullptr);  // real time: a wait that slept past its reply would show
  Open();
  ExchangeSpec rules = IdentifySpec(1, 30000);
  rules.receiveThreshold = 0;  // no receive events at all
  rules.awaitBytes = 11;
  rules.fullWait = false;
  QElapsedTimer clock;
  clock.start();
  const ExchangeResult r = RunExchange(port_, ToQ(sim::IdentifyRequest()), rules, IdentifyFrame);
  EXPECT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_FALSE(r.receiveSeen);
  EXPECT_LT(clock.elapsed(), 15000);  // it ended with the reply, not at the deadline
}

TEST_F(CommControlTest, PacedLongReplyArrivesWhole) {
  setMonotonicClock(nullptr);  // real time: a wait that slept past its reply would show
  Bytes big(3000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
  big.front() = 0xA5;
  big.back() = 0x5A;
  sim_.addRule({0xA5, 0x01, 0x5A}, big);
  sim_.setLineRate(230400);
  Open();
  ExchangeSpec rules;
  rules.receiveThreshold = 16;
  rules.waitMs = 30000;
  rules.awaitBytes = int(big.size());
  rules.fullWait = false;
  QElapsedTimer clock;
  clock.start();
  const ExchangeResult r = RunExchange(port_, QByteArray("\xA5\x01\x5A", 3), rules,
                                       [](auto reply) { return FramedBy(reply, {0xA5}, {0x5A}); });
  ASSERT_EQ(r.status, ExchangeStatus::Accepted);
  EXPECT_EQ(r.reply, ToQ(big));
  EXPECT_LT(clock.elapsed(), 15000);  // it ended with the reply's last byte, not at the deadline
}

// A listener on the real clock, the reply paced slowly (2400 bit/s): the
// bytes it says it waits for wake a wait held back for a whole reply (the
// wait gives up once it has heard some, long before the 255 bytes the
// threshold alone would hold back for), and it hears every byte once, in
// order, whether the bytes are read whole, read a few at a time, looked at,
// thrown away by an emptied buffer or by the closing port.
TEST_F(CommControlTest, AListenerHearsEachByteOnceAndItsBytesWakeAWait) {
  setMonotonicClock(nullptr);
  Bytes reply(600);
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = std::uint8_t(i * 13 + i / 256);
  sim_.addRule({0xA5, 0x02, 0x5A}, reply);
  sim_.setLineRate(2400);
  Open();
  QByteArray heard;
  port_.setHeard([&](const QByteArray& bytes) {
    heard += bytes;
    return 5;
  });
  ExchangeSpec rules;
  rules.waitMs = 20000;
  rules.awaitBytes = int(reply.size());
  rules.fullWait = false;
  rules.giveUp = [&] { return !heard.isEmpty(); };
  const ExchangeResult r = RunExchange(port_, QByteArray("\xA5\x02\x5A", 3), rules, nullptr);
  EXPECT_EQ(r.status, ExchangeStatus::GivenUp);
  EXPECT_LT(heard.size(), 255) << "woken by the listener's bytes, not the threshold";

  QByteArray read = port_.Input();
  ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() + port_.InBufferCount() >= 300; }, 20000));
  port_.setInputLen(7);
  read += port_.Input();
  port_.setInputLen(0);
  // Bytes go on arriving meanwhile: a second look holds the first.
  const QByteArray looked = port_.Peek();
  EXPECT_TRUE(port_.Peek().startsWith(looked)) << "looking takes nothing away";
  read += port_.Input();
  ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() + port_.InBufferCount() >= 450; }, 20000));
  ASSERT_EQ(port_.setInBufferCount(0), 0);  // thrown away unread
  ASSERT_TRUE(QTest::qWaitFor([&] { return port_.InBufferCount() > 0; }, 20000));
  QTest::qWait(100);
  port_.setPortOpen(false);  // what comes later stays unheard in the line
  EXPECT_GE(heard.size(), 450);
  EXPECT_EQ(heard, ToQ(reply).first(heard.size())) << "each byte once, in order";
  EXPECT_EQ(heard.first(read.size()), read);
  port_.setHeard({});
}

// A wait held back for a whole reply, woken by all but its closing bytes,
// which come 50 ms later: the threshold set for the wait is lifted before
// anything looks at the line again, so a look that waits (as the look at a
// call does) is woken by those bytes, fewer than the wait held back for, and
// a look taken once they came takes them in.
TEST_F(CommControlTest, ALookAfterAWaitSeesFewerBytesThanTheWaitHeldBackFor) {
  setMonotonicClock(nullptr);
  const Bytes request{0xA5, 0x03, 0x5A};
  sim_.setResponder([request](std::span<const std::uint8_t> pending) {
    if (pending.size() < request.size()) return sim::SimAnswer{};
    sim::SimAnswer a{request.size(), Bytes(10, 0x41)};
    a.late = Bytes(3, 0x5A);
    a.lateMs = 50;
    return a;
  });
  Open();
  for (const bool waits : {true, false}) {
    SCOPED_TRACE(waits ? "a look that waits" : "a look once the bytes came");
    ASSERT_EQ(port_.setInBufferCount(0), 0);
    ASSERT_EQ(port_.Output(ToQ(request)), 0);
    port_.setWakeThreshold(10);
    port_.AwaitWake(5000);
    ASSERT_EQ(port_.BytesHeld(), 10);
    QElapsedTimer looked;
    looked.start();
    if (!waits) QTest::qSleep(300);
    port_.Poll(waits ? 2000 : 0);
    EXPECT_EQ(port_.BytesHeld(), 13);
    EXPECT_LT(looked.elapsed(), 1000) << "woken by the closing bytes";
  }
}

TEST_F(CommControlTest, DroppedLineClosesThePort) {
  Open();
  int lost = 0;
  QObject::connect(&port_, &CommControl::LineLost, [&] { ++lost; });
  sim_.injectFault(SimFault::DropLine);
  const ExchangeResult r = Identify(5, 3000);  // the try ends when the line drops
  EXPECT_EQ(r.status, ExchangeStatus::PortError);
  EXPECT_EQ(r.error, commerr::PortNotOpen);
  EXPECT_LE(r.triesUsed, 2);
  EXPECT_FALSE(port_.PortOpen());
  EXPECT_FALSE(port_.CDHolding());
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(port_.Output(QByteArray("x")), commerr::PortNotOpen);
}

TEST_F(CommControlTest, TestCarrierSeam) {
  bool carrier = true;
  CommControl::SetTestCarrier(QString::fromStdString(sim_.devicePath()), [&] { return carrier; });
  EXPECT_FALSE(port_.CDHolding());  // closed
  Open();
  EXPECT_TRUE(port_.CDHolding());
  carrier = false;
  EXPECT_FALSE(port_.CDHolding());
  CommControl::SetTestCarrier(QString::fromStdString(sim_.devicePath()), {});
}

}  // namespace
}  // namespace zurozi
