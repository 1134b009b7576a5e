// Retrieve Log from the simulated logger that zurozi-sim runs for a logger
// model: the log it has been logging since three days ago is transferred
// over the pseudo-terminal and decodes to the same points as a decode of an
// image built from the logger's own records.
#include "core/daynumber.h"
#include "download/decoders/quillfin.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/loggersim.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The logger's records as a declared log, oldest first, read from its state.
sim::DeclaredLoggerLog Declared(const sim::LoggerSimState& s) {
  sim::DeclaredLoggerLog declared;
  const auto& h = s.header;
  declared.Start = QDateTime(QDate(2000 + h[6], h[5], h[4]), QTime(h[3], h[2], h[1]));
  declared.IntervalCode = h[8];
  declared.MemoryUnits = h[13];
  declared.Records = s.records;
  const std::int64_t capacity = std::int64_t(h[13]) * 65536 / 4;
  if (s.logged > capacity) {  // a ring: its oldest record at the write position
    declared.Wrapped = true;
    declared.WrapCounter = h[7];
    declared.WritePosition = std::int32_t(s.logged % capacity * 4);
    std::rotate(declared.Records.begin(), declared.Records.begin() + s.logged % capacity, declared.Records.end());
  }
  return declared;
}

// Retrieves the log unattended; it decodes to the points of the logger's own
// records, `points` in each pane (-1: one for each record the logger holds).
void ExpectTheLoggersLog(const sim::SimLogger& logger, const QDateTime& now, std::int32_t points) {
  {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  EXPECT_EQ(got.SensorSerial, 66770);
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), 66770))];
  const LoggerDecodeResult want = DecodeQuillfinLog(sim::BuildLoggerImage(Declared(logger.state())), site, toDayNumber(now));
  ASSERT_TRUE(want.Log);
  if (points < 0) points = std::int32_t(logger.state().records.size());
  for (std::int16_t pane = 1; pane <= 3; ++pane) {
    const LogPointArray& a = got.Panes[pane].Channels[1].Series[1].PointList;
    const LogPointArray& b = want.Log->Panes[pane].Channels[1].Series[1].PointList;
    ASSERT_EQ(a.Count(), points) << "pane " << pane;
    ASSERT_EQ(a.Count(), b.Count());
    for (std::int32_t i = 1; i <= a.Count(); ++i) {
      ASSERT_DOUBLE_EQ(a[i].Time, b[i].Time) << "pane " << pane << " point " << i;
      ASSERT_FLOAT_EQ(a[i].Value, b[i].Value) << "pane " << pane << " point " << i;
    }
  }
}

TEST_F(SimLoggerRetrieveTest, RetrievedLogIsTheLoggersLog) {
  ExpectTheLoggersLog(logger_, now_, -1);
  const sim::LoggerSimState s = logger_.state();
  EXPECT_GE(s.records.size(), 3u * 288 - 1) << "three days of five-minute records";
  EXPECT_EQ(Declared(s).Start, QDateTime(now_.date().addDays(-3), QTime(now_.time().hour(), now_.time().minute())));
}

// A logger whose memory (64 KiB here) has wrapped: the whole ring holds
// readings and all come back, but for the memory's last record, which the
// decoder leaves out.
TEST_F(SimLoggerRetrieveTest, AFullWrappedMemoryGivesItsReadings) {
  sim::LoggerSimState state = sim::DemoLoggerState(60, 1, 121, 1234, now_);
  const QDateTime start = QDateTime(now_.date(), QTime(now_.time().hour(), now_.time().minute())).addDays(-60);
  state.header[4] = std::uint8_t(start.date().day());
  state.header[5] = std::uint8_t(start.date().month());
  state.header[6] = std::uint8_t(start.date().year() - 2000);
  state.header[7] = 0xFF;  // wrap-around on
  state.header[13] = 1;
  logger_.setState(state);
  ExpectTheLoggersLog(logger_, now_, 16384 - 1);
  const sim::LoggerSimState s = logger_.state();
  EXPECT_EQ(s.header[7], 254) << "wrapped once";
  EXPECT_GT(s.logged, 16384);
}

}  // namespace
}  // namespace zurozi
