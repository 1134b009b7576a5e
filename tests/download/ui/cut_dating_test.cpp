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
// the newer part), in the newer part between the cut and the newest, or
// written over before the oldest record; or at a record by its place: the
// last three of either pass (the older part ends at the memory's last slot,
// the newer part at the newest record), the oldest, the first of the newer
// pass, and the last record that came before the cut and the first after it.
enum class StopAt {
  None, AmongTheOlderNotCome, InTheOlderPart, AfterTheCut, BeforeTheOldest,
  Newest, SecondNewest, ThirdNewest, LastOfTheOlder, SecondLastOfTheOlder, ThirdLastOfTheOlder,
  Oldest, FirstOfTheNewer, LastBeforeTheCut, FirstAfterTheCut
};

// The box's words where the logger's own count shows a stop that no record
// that came places: the readings it would move had it lain elsewhere (the
// older ones that came, or the newer ones), and which way.
enum class StopWords { None, OlderEarlier, OlderLater, NewerLater };

// A stop that the row puts in a stretch where nothing comes.
bool HiddenStretch(StopAt at) {
  return at == StopAt::AmongTheOlderNotCome || at == StopAt::InTheOlderPart || at == StopAt::AfterTheCut ||
         at == StopAt::BeforeTheOldest;
}

QString StopGuessWords(StopWords w, const QString& length) {
  const QString head =
      QStringLiteral(" The logger's own count shows that it stopped logging for %1, but no record that came shows when.");
  switch (w) {
    case StopWords::None: return {};
    case StopWords::OlderEarlier:
      return head.arg(length) +
             QStringLiteral(" The readings are dated as if it stopped among the records that did not come; had it "
                            "stopped before the oldest record that came, the readings before the gap are shown up "
                            "to %1 earlier than they were taken.")
                 .arg(length);
    case StopWords::OlderLater:
      return head.arg(length) +
             QStringLiteral(" The readings are dated as if it stopped before the oldest record that came; had it "
                            "stopped among the records that did not come, the readings before the gap are shown up "
                            "to %1 later than they were taken.")
                 .arg(length);
    case StopWords::NewerLater:
      return head.arg(length) +
             QStringLiteral(" The readings are dated as if it stopped before the records that came; had it stopped "
                            "among the newest records, which did not come, the readings are shown up to %1 later "
                            "than they were taken.")
                 .arg(length);
  }
  return {};
}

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
  StopWords stopWords = StopWords::None;
  const char* stopLength = "";  // the stop's length in the box's words
  // The logger takes a record after its information reply (the places),
  // before its extra-bytes reply (the count) or after it.
  enum class Record { None, BeforeTheCount, AfterTheCount } recordAfterThePlaces = Record::None;
  // The logger takes a record between its n-th answer of the retrieval's
  // questions and the next (sim::LoggerSimState::recordAfterAnswer); 0: none.
  int recordAfterAnswer = 0;
  std::int64_t headerAfterNewestMs = -1;  // the header comes so long after the newest record
  bool box = false;             // the marker came and is drawn as a gap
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
    s.recordBeforeExtraBytes = row.recordAfterThePlaces == CutDatingRow::Record::BeforeTheCount;
    s.recordAfterExtraBytes = row.recordAfterThePlaces == CutDatingRow::Record::AfterTheCount;
    s.recordAfterAnswer = row.recordAfterAnswer;
    if (row.headerAfterNewestMs >= 0) s.headerAfterNewestMs = row.headerAfterNewestMs;
    const int per = sim::SamplesPerRecord(s);
    const double interval = HeaderIntervalSeconds(s.header);
    const auto logged = row.rings > 0 ? std::int64_t(row.rings * double(capacity_))
                                      : std::int64_t(row.days * 86400 / (interval * per) * s.clockRate);
    stopAt_ = StopRecord(row.stopAt, row.cut, logged);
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

  // The record that stops the logger: halfway through the stretch the row
  // names, or the record at the place it names.
  std::int64_t StopRecord(StopAt at, CutIn cut, std::int64_t logged) const {
    const std::int64_t write = logged % capacity_, oldest = logged - capacity_;
    const std::int64_t recordsPerBlock = BlockBytes / 4;
    // The record in a slot: the older part from the write position on, the
    // newer part below it.
    const auto inSlot = [&](std::int64_t slot) { return slot >= write ? oldest + slot - write : logged - write + slot; };
    // The first slot that does not come.
    const std::int64_t cutSlot = BlocksBeforeTheCut(cut, logged) * recordsPerBlock;
    switch (at) {
      case StopAt::None: return -1;
      case StopAt::AmongTheOlderNotCome: {
        const std::int64_t older = BlocksBeforeTheCut(CutIn::OlderPart, logged) * recordsPerBlock;
        return oldest + (older - write) + (capacity_ - older) / 2;
      }
      case StopAt::InTheOlderPart: return oldest + (capacity_ - write) / 2;
      case StopAt::AfterTheCut: {
        const std::int64_t newer = BlocksBeforeTheCut(CutIn::NewerPart, logged) * recordsPerBlock;
        return logged - write + newer + (write - newer) / 2;
      }
      case StopAt::BeforeTheOldest: return oldest / 2;
      case StopAt::Newest: return logged - 1;
      case StopAt::SecondNewest: return logged - 2;
      case StopAt::ThirdNewest: return logged - 3;
      case StopAt::LastOfTheOlder: return inSlot(capacity_ - 1);
      case StopAt::SecondLastOfTheOlder: return inSlot(capacity_ - 2);
      case StopAt::ThirdLastOfTheOlder: return inSlot(capacity_ - 3);
      case StopAt::Oldest: return oldest;
      case StopAt::FirstOfTheNewer: return logged - write;
      case StopAt::LastBeforeTheCut: return inSlot(cutSlot - 1);
      case StopAt::FirstAfterTheCut: return inSlot(cutSlot);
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
  ASSERT_FALSE(logger_.recordAfterAnswerMissed()) << "the record fell due in the gap the row names";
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
    const QString stopWords = StopGuessWords(row.stopWords, QString::fromLatin1(row.stopLength));
    if (row.stopWords == StopWords::None)
      EXPECT_FALSE(text.contains(QStringLiteral("The logger's own count"))) << text.toStdString();
    else
      EXPECT_TRUE(text.endsWith(stopWords)) << text.toStdString();
  }

  // Every record that came, once, in order, with its readings, within the
  // row's bounds of the time the logger took it, none after the download.
  ASSERT_EQ(DataLogCount(), 1);
  const sim::LoggerSimState s = logger_.state();
  std::vector<std::int64_t> came = RecordsThatCame(arrived, capacity_);
  if (stopAt_ >= 0 && HiddenStretch(row.stopAt))
    ASSERT_EQ(std::find(came.begin(), came.end(), stopAt_), came.end()) << "the stop lies where nothing came";
  // A marker that came holds no reading.
  std::erase(came, stopAt_);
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
  int boxes = 0;
  for (std::int32_t i = 1; i <= points.Count(); ++i) {
    if (points[i].Value == NoValue) {  // a marker's box: nine points
      ++boxes;
      i += EventBoxSamples - 1;
      continue;
    }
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
        << "record " << k << " sample " << j << (afterTheStop ? " after" : " before") << " the stop: " << off << " s off";
    ASSERT_LE(points[i].Time, headerCame) << "record " << k << " dated after the download";
    double& w = worst[afterTheStop ? 1 : 0];
    if (std::abs(off) > std::abs(w)) w = off;
  }
  EXPECT_EQ(n, came.size() * std::size_t(perRecord)) << "every record that came";
  EXPECT_EQ(boxes, row.box ? 1 : 0) << "the box of a marker that came and is drawn";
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

// A clock set two minutes off reads as a crystal's rate, which is spread
// over the run: with 1.3 rings at one minute the oldest record lies 0.77 of
// those two minutes off, an interval and a half.
CutDatingRow SetOff(CutDatingRow r) {
  if (r.code == 6) r.within = 1.6;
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
        SetOff(Rings(Row("Behind2MinAt1MinNewerPart13Rings", CutIn::NewerPart, OneMinute, -TwoMinutesMs, 0, false))),
        SetOff(Rings(Row("Behind2MinAt1MinOlderPart13Rings", CutIn::OlderPart, OneMinute, -TwoMinutesMs, 0, false))),
        SetOff(Rings(Row("Behind2MinAt1MinWhole13Rings", CutIn::Whole, OneMinute, -TwoMinutesMs, 0, false))),
        SetOff(Rings(Row("Ahead2MinAt1MinNewerPart13Rings", CutIn::NewerPart, OneMinute, TwoMinutesMs, 0, false))),
        SetOff(Rings(Row("Ahead2MinAt1MinOlderPart13Rings", CutIn::OlderPart, OneMinute, TwoMinutesMs, 0, false))),
        SetOff(Rings(Row("Ahead2MinAt1MinWhole13Rings", CutIn::Whole, OneMinute, TwoMinutesMs, 0, false))),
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

// The lengths of the rows' stops in the box's words.
const char* LengthWords(double seconds) {
  const std::pair<double, const char*> words[] = {{180, "3 minutes"}, {900, "15 minutes"}, {3600, "1 hour"},
                                                  {7200, "2 hours"},  {10800, "3 hours"},  {86400, "1 day"}};
  for (const auto& [s, w] : words)
    if (s == seconds) return w;
  ADD_FAILURE() << "no words for " << seconds << " s";
  return "";
}

// A stop in logging hidden among the records that did not come, 1.3 rings
// logged. The readings before the records that did not come lie within an
// interval of their times, and so does a part that came after the stop; none
// lies further off than the stop (and an interval). The Quillfin's own
// interval count sizes the stop, so that it is not read as a drifting clock,
// and the stop is put where the logger spent the most of its run: among the
// older records that did not come rather than before the oldest (0.3 rings),
// and before the newer part rather than between its cut and the newest, so
// that a stop there puts its readings late by the stop. The box says which
// readings a stop elsewhere would move, and which way. Firmware 1.08 counts
// its ring back from the download over the records that did not come, so
// the readings before the stop lie late by it; it and the KVX have no count,
// and the box says so wherever a reading is counted over records that did
// not come.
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
  if (kvx || countedBack) {
    r.countedOver = countedBack || at != StopAt::AmongTheOlderNotCome;
  } else {
    r.stopWords = at == StopAt::AmongTheOlderNotCome ? StopWords::OlderEarlier : StopWords::NewerLater;
    r.stopLength = LengthWords(stopSeconds);
  }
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
  r.stopWords = StopWords::None;
  r.countedOver = r.stopAt != StopAt::AmongTheOlderNotCome;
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

// Real crystals: the rate measured over the logger's own count dates each
// reading within an interval, whole and cut, wherever the two clocks part.
CutDatingRow Crystal(const char* name, CutIn cut, int code, double ppm, double rings, int units = 1) {
  CutDatingRow r = Row(name, cut, code, 0, ppm, false);
  r.rings = rings;
  r.units = units;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Crystals, CutDatingTest,
    ::testing::Values(Crystal("Fast200PpmAt1MinWhole", CutIn::Whole, OneMinute, 200, 1.3),
                      Crystal("Slow200PpmAt1MinOlderPart", CutIn::OlderPart, OneMinute, -200, 1.3),
                      Crystal("Fast150PpmAt1MinNewerPart", CutIn::NewerPart, OneMinute, 150, 1.3),
                      Crystal("Slow150PpmAt1MinWhole", CutIn::Whole, OneMinute, -150, 1.3),
                      Crystal("Fast25PpmAt1MinWholeOf512KiB", CutIn::Whole, OneMinute, 25, 1.3, 8),
                      Crystal("Slow28PpmAt1MinOlderPartOf512KiB", CutIn::OlderPart, OneMinute, -28, 1.3, 8),
                      Crystal("Fast20PpmAt1MinNewerPartOf512KiB", CutIn::NewerPart, OneMinute, 20, 1.3, 8),
                      [] {
                        CutDatingRow r = Crystal("Slow200PpmAt5MinYearOlderPart", CutIn::OlderPart, FiveMinutes,
                                                 -200, 0);
                        r.days = 365;
                        return r;
                      }(),
                      // The header half a second after the newest record: a
                      // crystal 65 s behind at it is measured, not kept.
                      [] {
                        CutDatingRow r = Crystal("Slow50PpmAt1MinHeaderJustAfterTheNewest", CutIn::Whole, OneMinute,
                                                 -50, 1.3);
                        r.headerAfterNewestMs = 500;
                        return r;
                      }()),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

// A stop written over before the oldest record, which only the logger's own
// count shows. Whole, every reading lies after it. Cut short, it is put where
// the logger spent the most of its run: with a year logged, before the
// oldest record (the history is many rings long), so that every reading is
// where it was taken; with 1.3 rings, among the older records that did not
// come (more than the 0.3 rings of history), so that the older readings are
// early by the stop. The box says which readings a stop elsewhere would
// move, and which way.
CutDatingRow History(const char* name, CutIn cut, double stopSeconds, int code, double rings, StopWords words) {
  CutDatingRow r{name, cut, code};
  r.rings = rings;
  r.stopAt = StopAt::BeforeTheOldest;
  r.stopSeconds = stopSeconds;
  r.stopWords = words;
  if (words != StopWords::None) r.stopLength = LengthWords(stopSeconds);
  const double interval = code == SixtyMinutes ? 3600 : code * 10.0;
  if (words == StopWords::OlderEarlier) r.afterWithin = stopSeconds + interval;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    History, CutDatingTest,
    ::testing::Values(History("TwoHoursYearWhole", CutIn::Whole, 2 * Hour, FiveMinutes, 0, StopWords::None),
                      History("TwoHoursYearOlderPart", CutIn::OlderPart, 2 * Hour, FiveMinutes, 0,
                              StopWords::OlderLater),
                      History("TwoHoursYearNewerPart", CutIn::NewerPart, 2 * Hour, FiveMinutes, 0,
                              StopWords::NewerLater),
                      History("TwoHours13RingsWhole", CutIn::Whole, 2 * Hour, FiveMinutes, 1.3, StopWords::None),
                      History("TwoHours13RingsOlderPart", CutIn::OlderPart, 2 * Hour, FiveMinutes, 1.3,
                              StopWords::OlderEarlier),
                      History("DayYearOlderPartAt1Min", CutIn::OlderPart, Day, OneMinute, 0, StopWords::OlderLater),
                      History("ThreeIntervals13RingsNewerPartAt60Min", CutIn::NewerPart, 3 * Hour, SixtyMinutes, 1.3,
                              StopWords::NewerLater)),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

// A marker of two hours at the end of either pass (not drawn, but the clock
// passes over its stop as the logger's count holds it), at the oldest
// record, at the first of the newer pass and beside a cut, 1.3 rings at five
// minutes: every reading within an interval of its time. Only a marker that
// did not come is a stop the count shows and nothing places: among the older
// records that did not come it is put there; after the cut of the newer
// part, it puts the readings before it late by the stop.
CutDatingRow MarkerAt(const char* name, CutIn cut, StopAt at, StopWords words = StopWords::None) {
  CutDatingRow r{name, cut, FiveMinutes};
  // Drawn where it is not among the last records of its pass and the record
  // after it came.
  r.box = at == StopAt::ThirdNewest || at == StopAt::SecondLastOfTheOlder || at == StopAt::Oldest ||
          at == StopAt::FirstOfTheNewer;
  r.rings = 1.3;
  r.stopAt = at;
  r.stopSeconds = 2 * Hour;
  r.stopWords = words;
  if (words != StopWords::None) r.stopLength = LengthWords(r.stopSeconds);
  if (words == StopWords::NewerLater) r.beforeWithin = r.stopSeconds + 300;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Markers, CutDatingTest,
    ::testing::Values(MarkerAt("NewestWhole", CutIn::Whole, StopAt::Newest),
                      MarkerAt("SecondNewestWhole", CutIn::Whole, StopAt::SecondNewest),
                      MarkerAt("ThirdNewestWhole", CutIn::Whole, StopAt::ThirdNewest),
                      MarkerAt("LastOfTheOlderWhole", CutIn::Whole, StopAt::LastOfTheOlder),
                      MarkerAt("SecondLastOfTheOlderWhole", CutIn::Whole, StopAt::SecondLastOfTheOlder),
                      MarkerAt("OldestWhole", CutIn::Whole, StopAt::Oldest),
                      MarkerAt("FirstOfTheNewerWhole", CutIn::Whole, StopAt::FirstOfTheNewer),
                      MarkerAt("SecondNewestOlderPart", CutIn::OlderPart, StopAt::SecondNewest),
                      MarkerAt("LastBeforeTheCutOlderPart", CutIn::OlderPart, StopAt::LastBeforeTheCut),
                      MarkerAt("FirstAfterTheCutOlderPart", CutIn::OlderPart, StopAt::FirstAfterTheCut,
                               StopWords::OlderEarlier),
                      MarkerAt("LastBeforeTheCutNewerPart", CutIn::NewerPart, StopAt::LastBeforeTheCut),
                      MarkerAt("FirstAfterTheCutNewerPart", CutIn::NewerPart, StopAt::FirstAfterTheCut,
                               StopWords::NewerLater)),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

// The logger takes a record after its logging-information reply (the
// places): before its extra-bytes reply (the count), which then holds it, or
// after it, before the header. No stop, and every reading exactly where it
// was taken; where the logger stopped before its oldest record, the stop
// whole, neither more nor less.
CutDatingRow RecordAfterThePlaces(const char* name, CutIn cut, int code, CutDatingRow::Record when) {
  CutDatingRow r{name, cut, code};
  r.rings = 1.3;
  r.recordAfterThePlaces = when;
  r.within = 0;
  return r;
}

CutDatingRow AndAStopBeforeTheOldest(CutDatingRow r, StopWords words) {
  r.stopAt = StopAt::BeforeTheOldest;
  r.stopSeconds = 2 * Hour;
  r.stopWords = words;
  if (words != StopWords::None) r.stopLength = LengthWords(r.stopSeconds);
  // Cut in the older part with 1.3 rings, the stop is put among the older
  // records that did not come: the older readings are early by it.
  if (words == StopWords::OlderEarlier) r.afterWithin = r.stopSeconds;
  // Cut in the newer part, the stop is put before the records that came,
  // which are counted back from the download: within an interval of it.
  if (words == StopWords::NewerLater) r.within = 1;
  return r;
}

constexpr auto BeforeTheCount = CutDatingRow::Record::BeforeTheCount;
constexpr auto AfterTheCount = CutDatingRow::Record::AfterTheCount;

INSTANTIATE_TEST_SUITE_P(
    Replies, CutDatingTest,
    ::testing::Values(
        RecordAfterThePlaces("Whole", CutIn::Whole, FiveMinutes, BeforeTheCount),
        RecordAfterThePlaces("NewerPart", CutIn::NewerPart, FiveMinutes, BeforeTheCount),
        RecordAfterThePlaces("OlderPart", CutIn::OlderPart, FiveMinutes, BeforeTheCount),
        RecordAfterThePlaces("WholeAt1Min", CutIn::Whole, OneMinute, BeforeTheCount),
        RecordAfterThePlaces("WholeAt60Min", CutIn::Whole, SixtyMinutes, BeforeTheCount),
        RecordAfterThePlaces("OlderPartAt60Min", CutIn::OlderPart, SixtyMinutes, BeforeTheCount),
        RecordAfterThePlaces("AfterTheCountWhole", CutIn::Whole, FiveMinutes, AfterTheCount),
        RecordAfterThePlaces("AfterTheCountNewerPart", CutIn::NewerPart, FiveMinutes, AfterTheCount),
        RecordAfterThePlaces("AfterTheCountOlderPartAt1Min", CutIn::OlderPart, OneMinute, AfterTheCount),
        AndAStopBeforeTheOldest(RecordAfterThePlaces("AfterTheCountStopWhole", CutIn::Whole, FiveMinutes,
                                                     AfterTheCount),
                                StopWords::None),
        AndAStopBeforeTheOldest(RecordAfterThePlaces("AfterTheCountStopOlderPart", CutIn::OlderPart, FiveMinutes,
                                                     AfterTheCount),
                                StopWords::OlderEarlier),
        AndAStopBeforeTheOldest(RecordAfterThePlaces("BeforeTheCountStopWhole", CutIn::Whole, OneMinute,
                                                     BeforeTheCount),
                                StopWords::None),
        AndAStopBeforeTheOldest(RecordAfterThePlaces("BeforeTheCountStopNewerPart", CutIn::NewerPart, FiveMinutes,
                                                     BeforeTheCount),
                                StopWords::NewerLater)),
    [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

// The logger takes a record between two of the retrieval's questions, in
// the order they are asked: the logging information (the places) and the
// count, the count and the header, the header's two halves, the header and
// the write position asked after it, that write position and the count read
// beside it, and that count and the first memory block. Whatever the pair,
// at 1, 5 and 60 minutes, whole and cut in either part, no stop is announced
// and every reading lies where it was taken; with a stop before the oldest
// record it is sized whole, neither more nor less.
const char* const QuestionPairs[] = {"InfoAndCount",         "CountAndHeader",        "HeaderHalves",
                                     "HeaderAndWritePosition", "WritePositionAndCount", "CountAndFirstBlock"};

std::vector<CutDatingRow> BetweenQuestions() {
  static std::vector<std::string> names;  // the rows keep pointers into these
  std::vector<CutDatingRow> rows;
  const std::pair<int, const char*> intervals[] = {{OneMinute, "1Min"}, {FiveMinutes, "5Min"}, {SixtyMinutes, "60Min"}};
  const std::pair<CutIn, const char*> cuts[] = {
      {CutIn::Whole, "Whole"}, {CutIn::NewerPart, "NewerPart"}, {CutIn::OlderPart, "OlderPart"}};
  names.reserve(std::size(QuestionPairs) * (std::size(intervals) + 1) * std::size(cuts));
  for (std::size_t pair = 0; pair < std::size(QuestionPairs); ++pair)
    for (const bool stop : {false, true})
      for (const auto& [code, every] : intervals) {
        // The stop at 5 minutes; without, every interval.
        if (stop && code != FiveMinutes) continue;
        for (const auto& [cut, where] : cuts) {
          names.push_back(std::string(QuestionPairs[pair]) + every + where + (stop ? "StopBeforeTheOldest" : ""));
          CutDatingRow r = RecordAfterThePlaces(names.back().c_str(), cut, code, CutDatingRow::Record::None);
          r.recordAfterAnswer = int(pair) + 1;
          if (stop)
            r = AndAStopBeforeTheOldest(r, cut == CutIn::Whole       ? StopWords::None
                                           : cut == CutIn::OlderPart ? StopWords::OlderEarlier
                                                                     : StopWords::NewerLater);
          rows.push_back(r);
        }
      }
  return rows;
}

// The ring passes its end between the header's halves or between the header
// and the write position asked after it: the header's wrap counter is still
// the old pass's, so the information's places stand (no re-basing).
std::vector<CutDatingRow> RingEndAfterTheHeader() {
  static std::vector<std::string> names;
  std::vector<CutDatingRow> rows;
  names.reserve(8);
  for (const int n : {3, 4})
    for (const auto& [cut, where] : {std::pair{CutIn::Whole, "Whole"}, std::pair{CutIn::NewerPart, "NewerPart"}}) {
      names.push_back(std::string("RingEnd") + QuestionPairs[n - 1] + where);
      CutDatingRow r = RecordAfterThePlaces(names.back().c_str(), cut, FiveMinutes, CutDatingRow::Record::None);
      r.rings = 3.0 - 1.0 / 16384;  // the write position at the memory's last slot
      r.recordAfterAnswer = n;
      rows.push_back(r);
    }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(RingEnd, CutDatingTest, ::testing::ValuesIn(RingEndAfterTheHeader()),
                         [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Questions, CutDatingTest, ::testing::ValuesIn(BetweenQuestions()),
                         [](const ::testing::TestParamInfo<CutDatingRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zurozi
