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

TEST_F(SimLoggerRetrieveTest, RetrievedLogIsTheLoggersLog) {
  {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  EXPECT_EQ(got.SensorSerial, 66770);

  const sim::LoggerSimState s = logger_.state();
  ASSERT_GE(s.records.size(), 3u * 288 - 1) << "three days of five-minute records";
  sim::DeclaredLoggerLog declared;
  const auto& h = s.header;
  declared.Start = QDateTime(QDate(2000 + h[6], h[5], h[4]), QTime(h[3], h[2], h[1]));
  EXPECT_EQ(declared.Start, QDateTime(now_.date().addDays(-3), QTime(now_.time().hour(), now_.time().minute())));
  declared.IntervalCode = h[8];
  declared.Records = s.records;
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), 66770))];
  const LoggerDecodeResult want = DecodeQuillfinLog(sim::BuildLoggerImage(declared), site, toDayNumber(now_));
  ASSERT_TRUE(want.Log);
  for (std::int16_t pane = 1; pane <= 3; ++pane) {
    const LogPointArray& a = got.Panes[pane].Channels[1].Series[1].PointList;
    const LogPointArray& b = want.Log->Panes[pane].Channels[1].Series[1].PointList;
    ASSERT_EQ(a.Count(), std::int32_t(s.records.size())) << "pane " << pane;
    ASSERT_EQ(a.Count(), b.Count());
    for (std::int32_t i = 1; i <= a.Count(); ++i) {
      ASSERT_DOUBLE_EQ(a[i].Time, b[i].Time) << "pane " << pane << " point " << i;
      ASSERT_FLOAT_EQ(a[i].Value, b[i].Value) << "pane " << pane << " point " << i;
    }
  }
}

}  // namespace
}  // namespace zurozi
