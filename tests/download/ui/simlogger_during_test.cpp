// Retrieve Log from a simulated logger that logs on while it is retrieved,
// over the pseudo-terminal at a real line's pace on the real clock. The
// logger logs every 10 seconds into 64 KiB, which the line takes some 20 s
// to carry: it writes records during the transfer, over the oldest records
// of its ring (or past the end of its log) before or after the program has
// read them, and while the user names a new logger. Every reading is
// compared with the simulator's own record: its time and its values, the
// records written over before they were read left out, none shown a ring
// early, none written during the transfer shown. A logger that answers where
// it writes only before the header loses what it may have written, whatever
// its clock says.
#include "download/ui/retrieval_fixture.h"
#include "download/ui/serialretrievalhost.h"
#include "download/ui/simlogger_expect.h"
#include "sim/loggersim.h"
#include "support/scripted_prompts.h"

#include <QThread>

#include <cmath>

#include <gtest/gtest.h>

namespace zurozi {
namespace {

constexpr std::int64_t Ring = 16384;  // records in 64 KiB

struct DuringRow {
  const char* name;
  std::int16_t mode;          // 127 Quillfin, 113 KVX
  std::uint16_t firmware;
  bool wraps;
  std::int64_t logged;        // records taken when the retrieval starts
  // The logger writes its next record this long after the header's request.
  std::int64_t nextMs = -1;
  // A new logger: the user takes this long to name it, while it logs on.
  std::int64_t namingMs = 0;
  double withinSeconds = 0;   // a log counted back from the download, or the logger's clock ahead
  int code = 1;               // the interval in 10 s
  // The logging-information request is answered only before the header.
  bool answersOnce = false;
  std::int64_t aheadMs = 0;   // the logger's clock ahead of the computer's
  double ppm = 0;             // the logger's clock fast
};

std::ostream& operator<<(std::ostream& o, const DuringRow& r) { return o << r.name; }

// Each record has readings of its own: record k and the one written over it
// a ring later differ.
sim::LoggerRecordBytes QuillfinOwn(std::int64_t k, std::int32_t) {
  return sim::QuillfinSample(1000 + int(k % 7000), int(k % 1024), int(k / 1024 % 256));
}
sim::LoggerRecordBytes KvxOwn(std::int64_t k, std::int32_t) {
  return sim::KvxSample(int(k % 16000), int((k / 16000 + 100 + k % 97) % 16384));
}

class SimLoggerDuringTransferTest : public test::PtyRetrievalTest, public ::testing::WithParamInterface<DuringRow> {
 protected:
  SimLoggerDuringTransferTest() : PtyRetrievalTest(42) {}
  void SetUp() override {
    PtyRetrievalTest::SetUp();
    ASSERT_TRUE(logger_.ok());
    qputenv(PortMap::OverrideVariable, QByteArray("42=") + QByteArray::fromStdString(logger_.devicePath()));
    savedUnits_ = DownloadUnitsDialog;
    DownloadUnitsDialog = [](SensorSite&) {};  // the units as they are
  }
  void TearDown() override {
    DownloadUnitsDialog = savedUnits_;
    PtyRetrievalTest::TearDown();
  }

  static sim::LoggerSimState State(const DuringRow& row) {
    const QDateTime now = QDateTime::currentDateTime();
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, row.firmware, 1234, now);
    s.loggingMode = row.mode;
    s.header[7] = row.wraps ? 0xFF : 0x00;
    s.header[8] = std::uint8_t(row.code);
    s.header[13] = 1;  // 64 KiB
    s.sample = row.mode == logmode::KvxLogger ? KvxOwn : QuillfinOwn;
    s.clockAheadMs = row.aheadMs;
    s.clockRate = 1 + row.ppm * 1e-6;
    // The newest a second ago: at 10 s the next is 9 s (the KVX: 19 s) away.
    sim::StartSoThatNewestAt(s, now.addSecs(-1), row.logged);
    if (row.nextMs >= 0) s.nextAfterHeaderMs = row.nextMs;
    if (row.answersOnce) s.infoRequestsAnswered = 1;
    return s;
  }

  sim::SimLogger logger_;
  std::function<void(SensorSite&)> savedUnits_;
};

TEST_P(SimLoggerDuringTransferTest, NoRecordWrittenDuringTheTransferStandsForAnOlderOne) {
  const DuringRow& row = GetParam();
  logger_.setState(State(row));
  logger_.device().setLineRate(38400);
  const std::int32_t serial = row.firmware >= 120 ? 1234 + 65536 : 1234;  // the sensor ID, from firmware 1.20 on + 65536
  if (row.namingMs > 0) {  // a logger the program has not yet named
    SensorSite site = CurrentSensorRegistry().sites[0];
    site.Name = QStringLiteral("New Quillfin");
    site.Serial = serial;
    CurrentSensorRegistry().sites.push_back(site);
    test::ScriptedPrompts prompts;
    prompts.input(QStringLiteral("Culvert"), QStringLiteral("site name")).whileShown([&] {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < row.namingMs) QApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    Retrieve(false);
  } else {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  const std::int16_t siteIndex = FindSensorSite(CurrentSensorRegistry(), serial);
  ASSERT_GT(siteIndex, 0);
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(siteIndex)];
  const sim::LoggerSimState s = logger_.state();
  ASSERT_GT(s.logged, logger_.loggedAtInfo().front()) << "the logger took no record during the retrieval";
  const std::int64_t first = test::ExpectTheLoggersRecords(logger_, got, site, row.withinSeconds);
  RecordProperty("RecordsLeftOut", std::to_string(first - std::max<std::int64_t>(0, test::ExpectedRecords(logger_).End - Ring)));
}

// The logger writes its next record some 2 s after the header's request,
// into the oldest record's slot, which the line reaches some 7 s later; the
// one after it lands after its slot was read.
constexpr std::int64_t WritePositionAtAThird = Ring + 5800;
constexpr std::int64_t SoonAfterTheHeader = 2500;
constexpr int FiveMinutes = 30;

DuringRow Unasked(const char* name, bool answersOnce, std::int64_t aheadMs, double ppm) {
  // A year of five-minute records, the write position a third into the ring.
  const std::int64_t logged = ppm > 0 ? 6 * Ring + 5800 : WritePositionAtAThird;
  const double ahead = double(aheadMs) / 1000 + double(logged) * 300 * ppm * 1e-6;
  return {name, logmode::QuillfinLogger, 121, true, logged, 5000, 0, std::ceil(ahead) + 1, FiveMinutes,
          answersOnce, aheadMs, ppm};
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SimLoggerDuringTransferTest,
    ::testing::Values(
        DuringRow{"QuillfinRing", logmode::QuillfinLogger, 121, true, WritePositionAtAThird, SoonAfterTheHeader},
        DuringRow{"KvxRing", logmode::KvxLogger, 121, true, WritePositionAtAThird, SoonAfterTheHeader},
        DuringRow{"QuillfinRingCountedBack", logmode::QuillfinLogger, 108, true, WritePositionAtAThird,
                  SoonAfterTheHeader, 0, 10},
        // The KVX decodes the record at its log's end address, which the
        // logger writes soon after the header, long before the line reaches it.
        DuringRow{"KvxLogPastItsEnd", logmode::KvxLogger, 121, false, 10000, SoonAfterTheHeader},
        // The write position at the memory's last record: while the user
        // names the logger, it writes it and goes on at the start of a new pass.
        DuringRow{"RingPastTheMemoryEndWhileNamed", logmode::QuillfinLogger, 121, true, 2 * Ring - 1, -1, 12000},
        // Named over four records: they come at their own times, and its
        // sample count, read before the naming, moves no reading: the clock
        // correction that count asks for would date the newest after the
        // download.
        DuringRow{"LogNamedWhileItLogs", logmode::QuillfinLogger, 121, false, 3000, -1, 40000},
        // Every five minutes, a record written 5 s after the header into the
        // oldest slot, which the line reaches some 7 s later, by a logger
        // whose clock is 2 min ahead or has run 5 ppm fast for a year (some
        // 157 s ahead): asked or not during the transfer, that record never
        // stands in the oldest record's place.
        Unasked("QuillfinRingClock2MinAheadAnswersOnlyBeforeTheHeader", true, 120000, 0),
        Unasked("QuillfinRingClock2MinAheadAnswers", false, 120000, 0),
        Unasked("QuillfinRing5PpmFastAYearAnswersOnlyBeforeTheHeader", true, 0, 5),
        Unasked("QuillfinRing5PpmFastAYearAnswers", false, 0, 5),
        // A KVX writes a record every other interval: unasked, it may have
        // written one every 20 s, not every 10 s. Its write position some
        // 13 s into the line's time.
        DuringRow{"KvxRingAnswersOnlyBeforeTheHeader", logmode::KvxLogger, 121, true, Ring + 11000,
                  SoonAfterTheHeader, 0, 0, 1, true}),
    [](const ::testing::TestParamInfo<DuringRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
