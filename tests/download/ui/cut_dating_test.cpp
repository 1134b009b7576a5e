// Cut retrievals from the simulated logger over a pseudo-terminal on the real
// clock, of loggers whose clocks lag, lead or drift, or that count their log
// back from the download: every record that came is shown once, with its
// readings, each within one interval of the time the logger took it (as its
// whole ring is dated), whether the line drops in the ring's newer part or
// in its older part, or the user cancels. Where some reading's time counts
// back over records that did not come, the box that ends the retrieval says
// so; otherwise it does not.
#include "download/ui/cut_retrieval_fixture.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

using cuttest::BlockBytes;
using cuttest::Capacity;
using cuttest::CountedOverWords;
using cuttest::CutRetrievalTest;

constexpr int OneMinute = 6, FiveMinutes = 30, TenSeconds = 1;
constexpr std::int64_t TwoMinutesMs = 2 * 60 * 1000;

enum class CutIn { NewerPart, OlderPart, Cancel };

struct CutDatingRow {
  const char* name;
  CutIn cut;
  int code = FiveMinutes;       // interval code
  double days = 365;            // logged so long
  std::int64_t aheadMs = 0;     // the logger's clock ahead of the computer's
  double ppm = 0;               // its crystal fast (negative: slow)
  std::uint16_t firmware = 121;
  std::int16_t mode = logmode::QuillfinLogger;
  bool countedOver = false;     // the box says readings are counted over records that did not come
  double within = 1;            // intervals a reading may lie from its time
  // A slow clock's correction may show a record's readings once more, an
  // interval later.
  bool repeats = false;
};

std::ostream& operator<<(std::ostream& o, const CutDatingRow& r) { return o << r.name; }

class CutDatingTest : public CutRetrievalTest, public ::testing::WithParamInterface<CutDatingRow> {
 protected:
  // The logger has logged `row.days` into its 64 KiB ring, the newest record
  // about half a minute before now; returns the records it has taken.
  std::int64_t Logged(const CutDatingRow& row) {
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, row.firmware, 1234, now_);
    s.header[7] = 0xFF;
    s.header[8] = std::uint8_t(row.code);
    s.header[13] = 1;
    s.loggingMode = row.mode;
    if (row.mode == logmode::KvxLogger) s.sample = KvxOwn;
    s.clockRate = 1 + row.ppm * 1e-6;
    s.clockAheadMs = row.aheadMs;
    const double record = double(HeaderIntervalSeconds(s.header)) * sim::SamplesPerRecord(s);
    const auto logged = std::int64_t(row.days * 86400 / record * s.clockRate);
    sim::StartSoThatLogged(s, now_, logged);
    logger_.setState(s);
    return logged;
  }
};

TEST_P(CutDatingTest, EveryRecordThatCameWithinAnIntervalOfItsTime) {
  const CutDatingRow& row = GetParam();
  const std::int64_t logged = Logged(row);
  logger_.device().setLineRate(115200);
  const std::int64_t write = logged % Capacity * 4;  // the ring's write position
  const int newerBlocks = int(write / BlockBytes);
  if (row.cut == CutIn::NewerPart) DropAfterBlocks(newerBlocks / 2);
  if (row.cut == CutIn::OlderPart) DropAfterBlocks(newerBlocks + int((Capacity * 4 - write) / BlockBytes / 2));
  const QString why = row.cut == CutIn::Cancel ? QStringLiteral("The download was cancelled after")
                                               : QStringLiteral("The instrument stopped answering");
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, why);
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (row.cut == CutIn::Cancel && !clicked && int(logger_.blockAddresses().size()) >= newerBlocks / 2) {
      clicked = true;
      test::CancelRetrieval(w, test::CancelBy::Button);
    }
  });
  ASSERT_EQ(prompts.shown().size(), 1u);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
  ASSERT_EQ(arrived < write, row.cut != CutIn::OlderPart) << "cut in the part the row names";
  const QString text = prompts.shown()[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral(" The log shows only the part that came and is marked as incomplete.")))
      << text.toStdString();
  EXPECT_EQ(text.endsWith(CountedOverWords), row.countedOver) << text.toStdString();

  // Every record that came, once, in order, with its readings, within the
  // row's intervals of the time the logger took it, none after the download.
  ASSERT_EQ(DataLogCount(), 1);
  const sim::LoggerSimState s = logger_.state();
  const std::vector<std::int64_t> came = RecordsThatCame(arrived);
  const int perRecord = sim::SamplesPerRecord(s);
  const bool kvx = row.mode == logmode::KvxLogger;
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), cuttest::Serial))];
  const double interval = HeaderIntervalSeconds(s.header);
  const double headerCame = toDayNumber(logger_.headerReplyTime());
  const LogPointArray& points = DataLogs()[1].Panes[kvx ? 1 : 2].Channels[1].Series[1].PointList;
  std::size_t n = 0;
  double worst = 0;
  const std::vector<sim::ServedRecord> served = logger_.served();
  const auto velocityOf = [&](std::size_t at) {
    const LoggerRecord record = RecordThatCame(served, came[at / std::size_t(perRecord)]);
    const int j = int(at % std::size_t(perRecord));
    double level = 0, velocity = kvx ? record.KvxVelocityRaw(j + 1) : record.QuillfinVelocityRaw(), temperature = 0;
    ScaleLoggerReadings(site, level, velocity, temperature, s.header[16], s.firmware100);
    return float(velocity);
  };
  std::size_t repeated = 0;
  for (std::int32_t i = 1; i <= points.Count(); ++i) {
    ASSERT_NE(points[i].Value, NoValue) << "no box: no mark, no marker";
    const bool more = n < came.size() * std::size_t(perRecord);
    if (row.repeats && n > 0 && points[i].Value == points[i - 1].Value &&
        (!more || points[i].Value != velocityOf(n))) {
      ASSERT_GT(points[i].Time, points[i - 1].Time) << "a repeat lies after what it repeats";
      ++repeated;
      --n;  // dated against the record it repeats
    } else {
      ASSERT_TRUE(more) << "more points than records that came";
      ASSERT_FLOAT_EQ(points[i].Value, velocityOf(n)) << "record " << came[n / std::size_t(perRecord)];
    }
    const std::int64_t k = came[n / std::size_t(perRecord)];
    const int j = int(n % std::size_t(perRecord));
    ++n;
    const double off = (points[i].Time - toDayNumber(sim::LoggerRecordTime(s, k * perRecord + j))) * 86400.0;
    ASSERT_LE(std::abs(off), row.within * interval + 1.0) << "record " << k << " sample " << j << ": seconds off";
    ASSERT_LE(points[i].Time, headerCame) << "record " << k << " dated after the download";
    if (std::abs(off) > std::abs(worst)) worst = off;
  }
  EXPECT_EQ(n, came.size() * std::size_t(perRecord)) << "every record that came";
  RecordProperty("WorstSecondsOff", std::to_string(worst));
  RecordProperty("Repeated", std::to_string(repeated));
}

CutDatingRow Row(const char* name, CutIn cut, int code, std::int64_t aheadMs, double ppm, bool countedOver,
                 std::uint16_t firmware = 121, std::int16_t mode = logmode::QuillfinLogger) {
  CutDatingRow r{name, cut, code};
  r.aheadMs = aheadMs;
  r.ppm = ppm;
  r.countedOver = countedOver;
  r.firmware = firmware;
  r.mode = mode;
  return r;
}

// A year logged, the ring full many times over. A Quillfin ring whose
// logger's clock disagrees with the computer's by more than an interval and
// a few seconds is dated by its intervals
// measured from the start to the download, each record that did not come
// counted as one sample: the box says so. A KVX ring keeps its logger's
// timing; cut in its newer part, the count back from the download over it
// tells a clock that lags. Firmware 1.08 counts its ring back from the
// download, over the records that did not come (its whole ring lies within
// two intervals when its crystal is off).
INSTANTIATE_TEST_SUITE_P(
    Rows, CutDatingTest,
    ::testing::Values(
        Row("Behind2MinAt1MinNewerPart", CutIn::NewerPart, OneMinute, -TwoMinutesMs, 0, true),
        Row("Behind2MinAt1MinOlderPart", CutIn::OlderPart, OneMinute, -TwoMinutesMs, 0, true),
        Row("Ahead2MinAt1MinNewerPart", CutIn::NewerPart, OneMinute, TwoMinutesMs, 0, true),
        Row("Ahead2MinAt1MinOlderPart", CutIn::OlderPart, OneMinute, TwoMinutesMs, 0, true),
        Row("Behind2MinAt5MinNewerPart", CutIn::NewerPart, FiveMinutes, -TwoMinutesMs, 0, false),
        Row("Ahead2MinAt5MinOlderPart", CutIn::OlderPart, FiveMinutes, TwoMinutesMs, 0, true),
        Row("Fast20PpmNewerPart", CutIn::NewerPart, FiveMinutes, 0, 20, true),
        Row("Slow20PpmOlderPart", CutIn::OlderPart, FiveMinutes, 0, -20, true),
        Row("Fast100PpmOlderPart", CutIn::OlderPart, FiveMinutes, 0, 100, true),
        Row("Slow100PpmNewerPart", CutIn::NewerPart, FiveMinutes, 0, -100, true),
        Row("Slow100PpmCancelled", CutIn::Cancel, FiveMinutes, 0, -100, true),
        Row("ClockRightNewerPart", CutIn::NewerPart, FiveMinutes, 0, 0, false),
        Row("ClockRightOlderPart", CutIn::OlderPart, FiveMinutes, 0, 0, false),
        Row("KvxBehind2MinAt10sNewerPart", CutIn::NewerPart, TenSeconds, -TwoMinutesMs, 0, true, 121,
            logmode::KvxLogger),
        Row("KvxBehind2MinAt5MinNewerPart", CutIn::NewerPart, FiveMinutes, -TwoMinutesMs, 0, false, 121,
            logmode::KvxLogger),
        Row("KvxClockRightOlderPart", CutIn::OlderPart, FiveMinutes, 0, 0, false, 121, logmode::KvxLogger),
        Row("CountedBackNewerPart", CutIn::NewerPart, FiveMinutes, 0, 0, true, 108),
        Row("CountedBackOlderPart", CutIn::OlderPart, FiveMinutes, 0, 0, true, 108),
        Row("CountedBackCancelled", CutIn::Cancel, FiveMinutes, 0, 0, true, 108),
        [] {
          CutDatingRow r = Row("CountedBackFast100PpmOlderPart", CutIn::OlderPart, FiveMinutes, 0, 100, true, 108);
          r.within = 2;
          return r;
        }(),
        [] {
          CutDatingRow r = Row("CountedBackSlow100PpmNewerPart", CutIn::NewerPart, FiveMinutes, 0, -100, true, 108);
          r.within = 2;
          r.repeats = true;
          return r;
        }()),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
