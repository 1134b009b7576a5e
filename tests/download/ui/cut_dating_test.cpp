// Retrievals from the simulated logger over a pseudo-terminal on the real
// clock, of loggers whose clocks lag, lead or drift, that count their log
// back from the download, or that stopped logging for a while among the
// records that did not come: every record that came is shown once, with its
// readings, each within one interval of the time the logger took it (as its
// whole ring is dated), or within a hidden stop where nothing read can place
// it, whether the line drops in the ring's newer part or in its older part,
// the user cancels, or the whole ring comes. Where some reading's time counts
// over records that did not come, and the logger's own count does not show
// that no stop hides there, the box that ends the retrieval says so;
// otherwise it does not.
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

enum class CutIn { NewerPart, OlderPart, Cancel, Whole };

// Where a stop in logging (a marker record) lies in the ring: among the older
// records that did not come (the line dropped in the older part), in the
// older part that did not come before the newer part that came (dropped in
// the newer part), or in the newer part between the cut and the newest.
enum class StopAt { None, AmongTheOlderNotCome, InTheOlderPart, AfterTheCut };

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
  double rings = 0;             // logged so many rings instead of `days`
  int units = 1;                // the ring's size in 64 KiB
  StopAt stopAt = StopAt::None;
  double stopSeconds = 0;       // how long the logger took no sample there
  // Seconds a reading before the stop and one after it may lie from its time
  // (negative: `within` intervals).
  double beforeWithin = -1, afterWithin = -1;
  bool counts = true;           // the logger answers with its own interval count
};

std::ostream& operator<<(std::ostream& o, const CutDatingRow& r) { return o << r.name; }

class CutDatingTest : public CutRetrievalTest, public ::testing::WithParamInterface<CutDatingRow> {
 protected:
  // The logger has logged into its ring, the newest record about half a
  // minute before now, with a stop where the row puts it; returns the
  // records it has taken and sets stopAt_ to the stop's record (or -1).
  std::int64_t Logged(const CutDatingRow& row) {
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, row.firmware, 1234, now_);
    capacity_ = Capacity * row.units;
    s.header[7] = 0xFF;
    s.header[8] = std::uint8_t(row.code);
    s.header[13] = std::uint8_t(row.units);
    s.loggingMode = row.mode;
    if (row.mode == logmode::KvxLogger) s.sample = KvxOwn;
    s.clockRate = 1 + row.ppm * 1e-6;
    s.clockAheadMs = row.aheadMs;
    s.answersExtraBytes = row.counts;
    const int per = sim::SamplesPerRecord(s);
    const double interval = HeaderIntervalSeconds(s.header);
    const auto logged = row.rings > 0 ? std::int64_t(row.rings * double(capacity_))
                                      : std::int64_t(row.days * 86400 / (interval * per) * s.clockRate);
    stopAt_ = StopRecord(row.stopAt, logged);
    if (stopAt_ >= 0) sim::SetMarker(s, stopAt_, std::int32_t(std::lround(row.stopSeconds / interval)) + per);
    sim::StartSoThatLogged(s, now_, logged);
    logger_.setState(s);
    return logged;
  }

  // The blocks that come before the line drops.
  int BlocksBeforeTheCut(CutIn cut, std::int64_t logged) const {
    const std::int64_t write = logged % capacity_ * 4;  // the ring's write position
    const int newerBlocks = int(write / BlockBytes);
    if (cut == CutIn::NewerPart || cut == CutIn::Cancel) return newerBlocks / 2;
    return newerBlocks + int((capacity_ * 4 - write) / BlockBytes / 2);
  }

  // The record that stops the logger: halfway through the stretch the row names.
  std::int64_t StopRecord(StopAt at, std::int64_t logged) const {
    const std::int64_t write = logged % capacity_, oldest = logged - capacity_;
    const std::int64_t recordsPerBlock = BlockBytes / 4;
    switch (at) {
      case StopAt::None: return -1;
      case StopAt::AmongTheOlderNotCome: {
        const std::int64_t cut = BlocksBeforeTheCut(CutIn::OlderPart, logged) * recordsPerBlock;  // slot
        return oldest + (cut - write) + (capacity_ - cut) / 2;
      }
      case StopAt::InTheOlderPart: return oldest + (capacity_ - write) / 2;
      case StopAt::AfterTheCut: {
        const std::int64_t cut = BlocksBeforeTheCut(CutIn::NewerPart, logged) * recordsPerBlock;
        return logged - write + cut + (write - cut) / 2;
      }
    }
    return -1;
  }

  std::int64_t stopAt_ = -1;
  std::int64_t capacity_ = Capacity;  // records the ring holds
};

TEST_P(CutDatingTest, EveryRecordThatCameWithinAnIntervalOfItsTime) {
  const CutDatingRow& row = GetParam();
  const std::int64_t logged = Logged(row);
  // A 512 KiB ring comes at a faster line, well within the retrieval's minute.
  logger_.device().setLineRate(row.units > 1 ? 460800 : 115200);
  const std::int64_t write = logged % capacity_ * 4;  // the ring's write position
  const int cutAfter = BlocksBeforeTheCut(row.cut, logged);
  if (row.cut == CutIn::NewerPart || row.cut == CutIn::OlderPart) DropAfterBlocks(cutAfter);
  const QString why = row.cut == CutIn::Cancel ? QStringLiteral("The download was cancelled after")
                                               : QStringLiteral("The instrument stopped answering");
  test::ScriptedPrompts prompts;
  if (row.cut != CutIn::Whole) prompts.answer(mb::Ok, why);
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (row.cut == CutIn::Cancel && !clicked && int(logger_.blockAddresses().size()) >= cutAfter) {
      clicked = true;
      test::CancelRetrieval(w, test::CancelBy::Button);
    }
  });
  ASSERT_EQ(prompts.shown().size(), row.cut == CutIn::Whole ? 0u : 1u);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  const std::int64_t arrived = std::min<std::int64_t>(LastRetrievedImage()->ArrivedEnd, capacity_ * 4);
  if (row.cut == CutIn::Whole) {
    ASSERT_EQ(arrived, capacity_ * 4) << "the whole ring came";
  } else {
    ASSERT_EQ(arrived < write, row.cut != CutIn::OlderPart) << "cut in the part the row names";
    const QString text = prompts.shown()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral(" The log shows only the part that came and is marked as incomplete.")))
        << text.toStdString();
    EXPECT_EQ(text.endsWith(CountedOverWords), row.countedOver) << text.toStdString();
  }

  // Every record that came, once, in order, with its readings, within the
  // row's bounds of the time the logger took it, none after the download.
  ASSERT_EQ(DataLogCount(), 1);
  const sim::LoggerSimState s = logger_.state();
  const std::vector<std::int64_t> came = RecordsThatCame(arrived, capacity_);
  if (stopAt_ >= 0)
    ASSERT_EQ(std::find(came.begin(), came.end(), stopAt_), came.end()) << "the stop lies where nothing came";
  const int perRecord = sim::SamplesPerRecord(s);
  const bool kvx = row.mode == logmode::KvxLogger;
  const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), cuttest::Serial))];
  const double interval = HeaderIntervalSeconds(s.header);
  const double before = row.beforeWithin >= 0 ? row.beforeWithin : row.within * interval;
  const double after = row.afterWithin >= 0 ? row.afterWithin : row.within * interval;
  const double headerCame = toDayNumber(logger_.headerReplyTime());
  const LogPointArray& points = DataLogs()[1].Panes[kvx ? 1 : 2].Channels[1].Series[1].PointList;
  std::size_t n = 0;
  double worst[2] = {0, 0};  // before the stop and after it
  const std::vector<sim::ServedRecord> served = logger_.served();
  const auto velocityOf = [&](std::size_t at) {
    const LoggerRecord record = RecordThatCame(served, came[at / std::size_t(perRecord)], capacity_);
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
    const bool afterTheStop = stopAt_ >= 0 && k > stopAt_;
    ASSERT_LE(std::abs(off), (afterTheStop ? after : before) + 1.0)
        << "record " << k << " sample " << j << (afterTheStop ? " after" : " before") << " the stop: seconds off";
    ASSERT_LE(points[i].Time, headerCame) << "record " << k << " dated after the download";
    double& w = worst[afterTheStop ? 1 : 0];
    if (std::abs(off) > std::abs(w)) w = off;
  }
  EXPECT_EQ(n, came.size() * std::size_t(perRecord)) << "every record that came";
  RecordProperty("WorstSecondsOffBeforeTheStop", std::to_string(worst[0]));
  RecordProperty("WorstSecondsOffAfterTheStop", std::to_string(worst[1]));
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

CutDatingRow Rings(CutDatingRow r) {
  r.rings = 1.3;
  return r;
}

// A year logged, the ring full many times over, or 1.3 rings. A Quillfin
// ring whose logger's clock disagrees with the computer's by more than an
// interval and a few seconds is dated back from the download at its places,
// the logger's own count telling that no stop hides among the records that
// did not come: no sentence. A KVX ring keeps its logger's timing; cut in
// its newer part, the count back from the download over it tells a clock
// that lags, and the box says readings are counted over what did not come.
// Firmware 1.08 counts its ring back from the download, over the records
// that did not come (its whole ring lies within two intervals when its
// crystal is off).
INSTANTIATE_TEST_SUITE_P(
    Rows, CutDatingTest,
    ::testing::Values(
        Row("Behind2MinAt1MinNewerPart", CutIn::NewerPart, OneMinute, -TwoMinutesMs, 0, false),
        Row("Behind2MinAt1MinOlderPart", CutIn::OlderPart, OneMinute, -TwoMinutesMs, 0, false),
        Row("Behind2MinAt1MinWhole", CutIn::Whole, OneMinute, -TwoMinutesMs, 0, false),
        Row("Ahead2MinAt1MinNewerPart", CutIn::NewerPart, OneMinute, TwoMinutesMs, 0, false),
        Row("Ahead2MinAt1MinOlderPart", CutIn::OlderPart, OneMinute, TwoMinutesMs, 0, false),
        Row("Ahead2MinAt1MinWhole", CutIn::Whole, OneMinute, TwoMinutesMs, 0, false),
        Row("Behind2MinAt5MinNewerPart", CutIn::NewerPart, FiveMinutes, -TwoMinutesMs, 0, false),
        Row("Ahead2MinAt5MinOlderPart", CutIn::OlderPart, FiveMinutes, TwoMinutesMs, 0, false),
        Row("Ahead2MinAt5MinWhole", CutIn::Whole, FiveMinutes, TwoMinutesMs, 0, false),
        Rings(Row("Behind2MinAt1MinNewerPart13Rings", CutIn::NewerPart, OneMinute, -TwoMinutesMs, 0, false)),
        Rings(Row("Behind2MinAt1MinOlderPart13Rings", CutIn::OlderPart, OneMinute, -TwoMinutesMs, 0, false)),
        Rings(Row("Behind2MinAt1MinWhole13Rings", CutIn::Whole, OneMinute, -TwoMinutesMs, 0, false)),
        Rings(Row("Ahead2MinAt1MinNewerPart13Rings", CutIn::NewerPart, OneMinute, TwoMinutesMs, 0, false)),
        Rings(Row("Ahead2MinAt1MinOlderPart13Rings", CutIn::OlderPart, OneMinute, TwoMinutesMs, 0, false)),
        Rings(Row("Ahead2MinAt1MinWhole13Rings", CutIn::Whole, OneMinute, TwoMinutesMs, 0, false)),
        Rings(Row("Behind2MinAt5MinNewerPart13Rings", CutIn::NewerPart, FiveMinutes, -TwoMinutesMs, 0, false)),
        Rings(Row("Behind2MinAt5MinWhole13Rings", CutIn::Whole, FiveMinutes, -TwoMinutesMs, 0, false)),
        Rings(Row("Ahead2MinAt5MinOlderPart13Rings", CutIn::OlderPart, FiveMinutes, TwoMinutesMs, 0, false)),
        Rings(Row("Ahead2MinAt5MinWhole13Rings", CutIn::Whole, FiveMinutes, TwoMinutesMs, 0, false)),
        Row("Fast20PpmNewerPart", CutIn::NewerPart, FiveMinutes, 0, 20, false),
        Row("Slow20PpmOlderPart", CutIn::OlderPart, FiveMinutes, 0, -20, false),
        Row("Fast20PpmWhole", CutIn::Whole, FiveMinutes, 0, 20, false),
        Row("Fast100PpmOlderPart", CutIn::OlderPart, FiveMinutes, 0, 100, false),
        Row("Slow100PpmNewerPart", CutIn::NewerPart, FiveMinutes, 0, -100, false),
        Row("Slow100PpmCancelled", CutIn::Cancel, FiveMinutes, 0, -100, false),
        Row("Slow100PpmWhole", CutIn::Whole, FiveMinutes, 0, -100, false),
        Row("ClockRightNewerPart", CutIn::NewerPart, FiveMinutes, 0, 0, false),
        Row("ClockRightOlderPart", CutIn::OlderPart, FiveMinutes, 0, 0, false),
        Row("KvxBehind2MinAt10sNewerPart", CutIn::NewerPart, TenSeconds, -TwoMinutesMs, 0, true, 121,
            logmode::KvxLogger),
        Row("KvxBehind2MinAt5MinNewerPart", CutIn::NewerPart, FiveMinutes, -TwoMinutesMs, 0, true, 121,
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

// A stop in logging hidden among the records that did not come, 1.3 rings
// logged. The readings before the records that did not come lie within an
// interval of their times, and so does a part that came after the stop; none
// lies further off than the stop (and an interval). A newer part cut short is
// counted back from the download over its records that did not come: nothing
// read tells a stop among those from one among the older records (the many),
// so its readings lie late by a stop between the cut and the newest. The
// Quillfin's own interval count sizes the stop, so that it is not read as a
// drifting clock. Firmware 1.08 counts its ring back from the download over
// the records that did not come, so the readings before the stop lie late by
// it. The box says so wherever a reading is counted over records that did
// not come and no count shows that no stop hides there.
CutDatingRow Stop(const char* name, StopAt at, double stopSeconds, int code, std::uint16_t firmware,
                  std::int16_t mode = logmode::QuillfinLogger) {
  const double interval = code == 122 ? 3600 : code == 121 && mode == logmode::QuillfinLogger ? 1800 : code * 10.0;
  CutDatingRow r{name, at == StopAt::AmongTheOlderNotCome ? CutIn::OlderPart : CutIn::NewerPart, code};
  r.rings = 1.3;
  r.firmware = firmware;
  r.mode = mode;
  r.stopAt = at;
  r.stopSeconds = stopSeconds;
  const bool kvx = mode == logmode::KvxLogger, countedBack = !kvx && firmware <= 108;
  r.countedOver = countedBack || at != StopAt::AmongTheOlderNotCome;
  if (at == StopAt::AfterTheCut || (at == StopAt::AmongTheOlderNotCome && countedBack))
    r.beforeWithin = stopSeconds + interval;
  return r;
}

// A logger that gives no count of its intervals: a stop so short that a
// crystal's rate could explain it is read as one, its length spread over the
// readings, none off by more than the stop (the box says so); a longer one
// leaves the logger's timing, the readings after it early by its length
// unless they came whole.
CutDatingRow NoCount(CutDatingRow r, bool spread) {
  r.counts = false;
  r.countedOver = r.countedOver || spread;
  const double upToTheStop = r.stopSeconds + 300;
  if (spread) r.beforeWithin = upToTheStop;
  r.afterWithin = upToTheStop;
  return r;
}

// A 512 KiB ring.
CutDatingRow Large(CutDatingRow r) {
  r.units = 8;
  return r;
}

constexpr double Hour = 3600, Day = 86400;
constexpr int SixtyMinutes = 122;

INSTANTIATE_TEST_SUITE_P(
    Stops, CutDatingTest,
    ::testing::Values(
        Stop("ThreeIntervalsAmongTheOlder", StopAt::AmongTheOlderNotCome, 900, FiveMinutes, 121),
        Stop("ThreeIntervalsInTheOlderPart", StopAt::InTheOlderPart, 900, FiveMinutes, 121),
        Stop("ThreeIntervalsAfterTheCut", StopAt::AfterTheCut, 900, FiveMinutes, 121),
        Stop("HourAmongTheOlder", StopAt::AmongTheOlderNotCome, Hour, FiveMinutes, 121),
        Stop("HourInTheOlderPart", StopAt::InTheOlderPart, Hour, FiveMinutes, 121),
        Stop("HourAfterTheCut", StopAt::AfterTheCut, Hour, FiveMinutes, 121),
        Stop("TwoHoursAmongTheOlder", StopAt::AmongTheOlderNotCome, 2 * Hour, FiveMinutes, 121),
        Stop("TwoHoursInTheOlderPart", StopAt::InTheOlderPart, 2 * Hour, FiveMinutes, 121),
        Stop("TwoHoursAfterTheCut", StopAt::AfterTheCut, 2 * Hour, FiveMinutes, 121),
        Stop("DayAmongTheOlder", StopAt::AmongTheOlderNotCome, Day, FiveMinutes, 121),
        Stop("DayInTheOlderPart", StopAt::InTheOlderPart, Day, FiveMinutes, 121),
        Stop("DayAfterTheCut", StopAt::AfterTheCut, Day, FiveMinutes, 121),
        Stop("ThreeIntervalsAmongTheOlderAt1Min", StopAt::AmongTheOlderNotCome, 180, OneMinute, 121),
        Stop("TwoHoursInTheOlderPartAt1Min", StopAt::InTheOlderPart, 2 * Hour, OneMinute, 121),
        Stop("TwoHoursAfterTheCutAt1Min", StopAt::AfterTheCut, 2 * Hour, OneMinute, 121),
        Stop("ThreeIntervalsInTheOlderPartAt60Min", StopAt::InTheOlderPart, 3 * Hour, SixtyMinutes, 121),
        Stop("DayAmongTheOlderAt60Min", StopAt::AmongTheOlderNotCome, Day, SixtyMinutes, 121),
        Stop("IntervalAmongTheOlderAt60Min", StopAt::AmongTheOlderNotCome, Hour, SixtyMinutes, 121),
        Stop("TwoHoursAfterTheCutAt60Min", StopAt::AfterTheCut, 2 * Hour, SixtyMinutes, 121),
        Stop("CountedBackThreeIntervalsAmongTheOlder", StopAt::AmongTheOlderNotCome, 900, FiveMinutes, 108),
        Stop("CountedBackTwoHoursInTheOlderPart", StopAt::InTheOlderPart, 2 * Hour, FiveMinutes, 108),
        Stop("CountedBackHourAfterTheCut", StopAt::AfterTheCut, Hour, FiveMinutes, 108),
        Stop("CountedBackDayAmongTheOlder", StopAt::AmongTheOlderNotCome, Day, FiveMinutes, 108),
        Stop("KvxThreeIntervalsAmongTheOlder", StopAt::AmongTheOlderNotCome, 900, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxThreeIntervalsAfterTheCut", StopAt::AfterTheCut, 900, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxHourInTheOlderPart", StopAt::InTheOlderPart, Hour, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxTwoHoursAmongTheOlder", StopAt::AmongTheOlderNotCome, 2 * Hour, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxTwoHoursInTheOlderPart", StopAt::InTheOlderPart, 2 * Hour, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxTwoHoursAfterTheCut", StopAt::AfterTheCut, 2 * Hour, FiveMinutes, 121, logmode::KvxLogger),
        Stop("KvxDayAfterTheCutAt1Min", StopAt::AfterTheCut, Day, OneMinute, 121, logmode::KvxLogger),
        Stop("KvxThreeIntervalsInTheOlderPartAt1Min", StopAt::InTheOlderPart, 180, OneMinute, 121,
             logmode::KvxLogger),
        NoCount(Stop("NoCountThreeIntervalsAmongTheOlder", StopAt::AmongTheOlderNotCome, 900, FiveMinutes, 121), true),
        NoCount(Stop("NoCountTwoHoursAmongTheOlder", StopAt::AmongTheOlderNotCome, 2 * Hour, FiveMinutes, 121), false),
        NoCount(Stop("NoCountTwoHoursInTheOlderPart", StopAt::InTheOlderPart, 2 * Hour, FiveMinutes, 121), false),
        Large(Stop("TwoHoursInTheOlderPartOf512KiB", StopAt::InTheOlderPart, 2 * Hour, FiveMinutes, 121)),
        Large(Stop("ThreeIntervalsAfterTheCutOf512KiB", StopAt::AfterTheCut, 900, FiveMinutes, 121)),
        Large(Stop("KvxHourAmongTheOlderOf512KiB", StopAt::AmongTheOlderNotCome, Hour, FiveMinutes, 121,
                   logmode::KvxLogger))),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
