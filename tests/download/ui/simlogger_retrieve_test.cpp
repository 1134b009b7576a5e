// Retrieve Log from the simulated logger that zurozi-sim runs for a logger
// model: the log it has been logging since three days ago is transferred
// over the pseudo-terminal and decodes to the logger's own records, each at
// the time the logger took it.
#include "core/daynumber.h"
#include "download/decoders/quillfin.h"
#include "logger/loggerstatus.h"
#include "download/ui/retrieval_fixture.h"
#include "download/ui/simlogger_expect.h"
#include "sim/loggersim.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>


namespace zurozi {
namespace {

class SimLoggerRetrieveTest : public test::PtyRetrievalTest {
 protected:
  SimLoggerRetrieveTest() : PtyRetrievalTest(42) {}
  void SetUp() override {
    PtyRetrievalTest::SetUp();
    ASSERT_TRUE(logger_.ok());
    qputenv(PortMap::OverrideVariable, QByteArray("42=") + QByteArray::fromStdString(logger_.devicePath()));
  }
  const QDateTime now_ = QDateTime::currentDateTime();
  sim::SimLogger logger_{sim::DemoLoggerState(60, 1, 121, 1234, now_)};
};

// Retrieves the log unattended: it holds every record the logger's memory
// held when its header was read, oldest first, each at the time the logger
// took it, with the readings of its raw fields (the logger logs on during the
// transfer: simlogger_expect.h); the newest was taken before the download.
void ExpectTheLoggersLog(const sim::SimLogger& logger) {
  {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
  const QDateTime downloaded = QDateTime::currentDateTime();
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  EXPECT_EQ(got.SensorSerial, 66770);
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), 66770))];
  const std::int32_t points = got.Panes[1].Channels[1].Series[1].PointList.Count();
  for (std::int16_t pane = 2; pane <= 3; ++pane) ASSERT_EQ(got.Panes[pane].Channels[1].Series[1].PointList.Count(), points);
  test::ExpectTheLoggersRecords(logger, got, site);
  ::testing::Test::RecordProperty("RecordsTakenDuringTheTransfer",
                                  std::to_string(logger.state().logged - logger.loggedAtHeader()));
  EXPECT_LE(sim::LoggerRecordTime(logger.state(), test::ExpectedRecords(logger).End - 1), downloaded);
}

// A logger with its start `days` ago, wrap-around on or off, `units` x 64 KiB
// of memory, logging at interval code `code`.
sim::LoggerSimState LoggerState(const QDateTime& now, int days, bool wraps, int units, int code = 30) {
  sim::LoggerSimState state = sim::DemoLoggerState(60, 1, 121, 1234, now);
  const QDateTime start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addDays(-days);
  state.header[4] = std::uint8_t(start.date().day());
  state.header[5] = std::uint8_t(start.date().month());
  state.header[6] = std::uint8_t(start.date().year() - 2000);
  state.header[7] = wraps ? 0xFF : 0x00;
  state.header[8] = std::uint8_t(code);
  state.header[13] = std::uint8_t(units);
  return state;
}

TEST_F(SimLoggerRetrieveTest, RetrievedLogIsTheLoggersLog) {
  ExpectTheLoggersLog(logger_);
  const sim::LoggerSimState s = logger_.state();
  EXPECT_GE(s.records.size(), 3u * 288);
  // Its newest record within the last interval before the header was
  // answered (not before now: decoding and showing the log take their time).
  EXPECT_GT(sim::LoggerRecordTime(s, std::int64_t(s.records.size()) - 1), logger_.headerReplyTime().addSecs(-300));
}

// Memories (64 KiB here) that filled: with wrap-around on, the whole ring,
// wrapped once or several times, at five minutes or an hour; with it off,
// the records logged until it filled, long before the download, and no
// reading made up from the logger's count, which stopped with it.
class SimLoggerFullMemoryTest : public SimLoggerRetrieveTest {
 protected:
  void Expect(int days, bool wraps, int code, int wrapCounter) {
    logger_.setState(LoggerState(now_, days, wraps, 1, code));
    ExpectTheLoggersLog(logger_);
    const sim::LoggerSimState s = logger_.state();
    EXPECT_EQ(s.records.size(), 16384u);
    EXPECT_EQ(s.header[7], wrapCounter);
  }
};

// A logger with wrap-around into 64 KiB at five minutes whose newest record
// (record logged - 1) was taken about 30 s ago: the next is minutes away.
sim::LoggerSimState LoggedUntilNow(const QDateTime& now, std::int64_t logged) {
  sim::LoggerSimState state = sim::DemoLoggerState(60, 1, 121, 1234, now);
  state.header[7] = 0xFF;
  state.header[8] = 30;
  state.header[13] = 1;
  sim::StartSoThatLogged(state, now, logged);
  return state;
}

// A ring that has just been filled, once or twice over: the logger's write
// position is back at address 0, and the whole memory is its log.
class SimLoggerJustFilledTest : public SimLoggerRetrieveTest {
 protected:
  void Expect(int passes) {
    logger_.setState(LoggedUntilNow(now_, passes * 16384));
    ExpectTheLoggersLog(logger_);
    const sim::LoggerSimState s = logger_.state();
    EXPECT_EQ(s.logged, passes * 16384);
    EXPECT_EQ(s.header[7], 255 - passes);
    EXPECT_EQ(sim::OldestHeldRecord(s), (passes - 1) * 16384);
  }
};

TEST_F(SimLoggerJustFilledTest, Once) { Expect(1); }
TEST_F(SimLoggerJustFilledTest, Twice) { Expect(2); }

TEST_F(SimLoggerFullMemoryTest, WrappedOnceAtFiveMinutes) { Expect(60, true, 30, 254); }
TEST_F(SimLoggerFullMemoryTest, WrappedThreeTimesAtFiveMinutes) { Expect(200, true, 30, 252); }
TEST_F(SimLoggerFullMemoryTest, WrappedTwiceAtAnHour) { Expect(1500, true, 122, 253); }
TEST_F(SimLoggerFullMemoryTest, FullAndStoppedLongAgo) { Expect(80, false, 30, 0); }

}  // namespace
}  // namespace zurozi
