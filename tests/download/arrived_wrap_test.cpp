// Transfers cut short where a log's time is told from elsewhere in memory: a
// wrapped memory (its newer part comes over the link before its older part)
// and a logger's battery mark (its time counts back from the end of the log).
// Whatever is kept must be exactly the whole log's points, same times and
// values.
#include "core/daynumber.h"
#include "core/logparts.h"
#include "download/decoders/areavelocity.h"
#include "download/decoders/kvx.h"
#include "download/decoders/quillfin.h"
#include "download/decoders/sessionlog.h"
#include "download/decoder_test_support.h"
#include "graph/eventbox.h"
#include "sim/avimagebuilder.h"
#include "sim/zurozirecordbuilder.h"

#include <functional>
#include <optional>

namespace zurozi {
namespace {
using sim::DeclaredLoggerLog;
using test::At;

const LogPointArray& Points(const DataLog& log, int pane = 1, int series = 1) {
  return log.Panes[std::int16_t(pane)].Channels[1].Series[std::int16_t(series)].PointList;
}

bool SamePoint(const LogPoint& a, const LogPoint& b) { return a.Time == b.Time && a.Value == b.Value; }

// The points of a series, 1-based, with the tops and bottoms of its event
// boxes taken by their times alone: a box is stretched over the range of
// the log's readings, which a cut log holds fewer of.
std::vector<LogPoint> BoxesByTime(const LogPointArray& p) {
  std::vector<LogPoint> out(1);
  for (std::int32_t i = 1; i <= p.Count(); ++i) out.push_back(p[i]);
  for (std::size_t i = 1; i + EventBoxSamples <= out.size(); ++i) {
    if (out[i].Value != NoValue) continue;
    out[i + 2].Value = out[i + 5].Value = 1;  // the top at its start and end
    out[i + 3].Value = out[i + 4].Value = 2;  // the bottom
    i += EventBoxSamples - 1;
  }
  return out;
}

// Every pane and series of the cut log holds n points, each one of the whole
// log's, in the whole log's order (a point repeated at the end of a series
// may repeat the same point). Its subtitle names its parts: a part ends
// wherever the whole log's points that follow did not come.
void ExpectSubsetOfWhole(const DataLog& cut, const DataLog& whole, std::int32_t n) {
  ASSERT_EQ(cut.PaneCount(), whole.PaneCount());
  std::vector<std::int32_t> passedOver;
  for (int p = 1; p <= cut.PaneCount(); ++p) {
    for (int k = 1; k <= cut.Panes[std::int16_t(p)].Channels[1].SeriesCount(); ++k) {
      ASSERT_EQ(Points(cut, p, k).Count(), n) << "pane " << p << " series " << k;
      const std::vector<LogPoint> c = BoxesByTime(Points(cut, p, k));
      const std::vector<LogPoint> w = BoxesByTime(Points(whole, p, k));
      const auto wholeCount = std::int32_t(w.size()) - 1;
      std::int32_t j = 0;
      for (std::int32_t i = 1; i <= n; ++i) {
        if (i > 1 && SamePoint(c[i], c[i - 1])) {  // a box's end, or the last point again
          if (j < wholeCount && SamePoint(w[j + 1], c[i])) ++j;
          continue;
        }
        const std::int32_t before = j;
        do ++j;
        while (j <= wholeCount && !SamePoint(c[i], w[j]));
        ASSERT_LE(j, wholeCount) << "pane " << p << " series " << k << ": point " << i << " at "
                                << fromDayNumber(c[i].Time).toString(Qt::ISODate).toStdString()
                                << " is not the whole log's";
        if (p == 1 && k == 1 && i > 1 && j > before + 1) passedOver.push_back(i - 1);
      }
    }
  }
  EXPECT_EQ(cut.LogSubtitle.left(5), QStringLiteral("From:"));
  EXPECT_EQ(LogPartBreaks(cut), passedOver) << cut.LogSubtitle.toStdString();
  EXPECT_TRUE(LogPartBreaks(whole).empty()) << whole.LogSubtitle.toStdString();
}

struct Decoded {
  std::optional<DataLog> Whole;
  std::optional<DataLog> Cut;
  bool CutShort = false;
};

// ---- Wrapped sessions --------------------------------------------------------

constexpr std::int64_t kDataStart = 18944;

// A wrapped ring of sample words: 8046 samples past a full ring, a stamp every
// 1000 samples, a 6:30 transfer at one minute (8 samples next to the wrap
// address left out). The newer part holds the 8046 newest samples.
Decoded WrappedSessionCut(std::int64_t arrivedEnd) {
  const int capacity = int(sim::SessionImageBuilder::DataAreaWords());
  sim::DeclaredSession s = test::SampleSession(capacity + 8046, At(2017, 1, 9, 1, 0, 30), 5,
                                               [](int i) { return std::uint16_t(i * 7 % 65536); });
  s.ResyncEvery = 1000;
  s.Wrapped = true;
  sim::SessionImageBuilder b;
  b.Add(s);
  const std::vector<std::uint8_t> image = b.Build();
  SessionLogInfo info;
  info.TransferSeconds = 390;
  Decoded d;
  const SessionLogResult whole = DecodeSessionLog(image, info);
  if (whole.Sessions.size() == 1) d.Whole = whole.Sessions[0].Log;
  info.ArrivedEnd = arrivedEnd < 0 ? b.Placements()[1].WrapAddress - arrivedEnd : arrivedEnd;
  const SessionLogResult cut = DecodeSessionLog(image, info);
  if (cut.Sessions.size() == 1) {
    d.Cut = cut.Sessions[0].Log;
    d.CutShort = cut.Sessions[0].End == SessionEnd::CutShort && cut.Issues.empty();
  }
  return d;
}

// A wrapped ring of area-velocity records (25976 slots) 2000 records past
// full, a stamp every 500 records; one record next to the wrap left out.
Decoded WrappedAreaVelocityCut(std::int64_t arrivedEnd) {
  sim::AvDeclaredSession s;
  s.Start = At(2012, 6, 1, 8, 0, 0);
  for (int i = 0; i < 25976 + 2000; ++i) s.Records.push_back({i % 8000, i % 2000, 60 + i % 50});
  s.ResyncEvery = 500;
  s.Wrapped = true;
  sim::AvImageBuilder b;
  b.Add(s);
  const std::vector<std::uint8_t> image = b.Build();
  EXPECT_EQ(b.Placements()[1].RingCapacity, 25976);
  AreaVelocityInfo info;
  info.InfoFirmware = 300;
  Decoded d;
  const AreaVelocityResult whole = DecodeAreaVelocity(image, info);
  if (whole.Sessions.size() == 1) d.Whole = whole.Sessions[0].Session.Log;
  info.ArrivedEnd = arrivedEnd < 0 ? b.Placements()[1].WrapAddress - arrivedEnd : arrivedEnd;
  const AreaVelocityResult cut = DecodeAreaVelocity(image, info);
  if (cut.Sessions.size() == 1) {
    d.Cut = cut.Sessions[0].Session.Log;
    d.CutShort = cut.Sessions[0].Session.End == SessionEnd::CutShort && cut.Issues.empty();
  }
  return d;
}

// ---- Loggers -----------------------------------------------------------------

SensorSite LoggerSite() {
  SensorSite s;
  s.Name = QStringLiteral("Creek");
  return s;
}

// Twenty records at one minute with a battery mark at record 10, whose time
// (counted back from the download) lies about 4.5 hours after the time the
// forward clock reaches it with.
DeclaredLoggerLog MarkedLog(std::int16_t mode) {
  DeclaredLoggerLog log;
  log.Mode = mode;
  log.Start = At(2012, 5, 6, 7, 8, 9);
  log.IntervalCode = 6;
  log.DownloadTime = At(2012, 5, 6, 12, 0, 0);
  for (int i = 0; i < 20; ++i)
    log.Records.push_back(mode == logmode::KvxLogger ? sim::KvxSample(1000 + i, 2000 + i)
                                                     : sim::QuillfinSample(1000 + i, 100 + i, 90));
  log.BatteryMark = std::int32_t(sim::LoggerRecordAddress(log, 10));
  return log;
}

// A full one-unit ring at one minute whose oldest record lies at 400, with a
// battery mark at 200 in the newer part (0 to 396, the first to come over the
// link) or at another address. The ring's 16384 minutes end 20 days before
// the download: the logger paused at its mark.
DeclaredLoggerLog MarkedRing(std::int16_t mode, int firmware, std::int32_t mark = 200) {
  DeclaredLoggerLog log = sim::WrappedQuillfinRing(At(2011, 1, 1, 0, 0, 0));
  log.Mode = mode;
  log.Firmware = firmware;
  log.DownloadTime = At(2011, 2, 1, 0, 0, 0);
  log.BatteryMark = mark;
  if (mode == logmode::KvxLogger)
    for (int i = 0; i < int(log.Records.size()); ++i)
      log.Records[std::size_t(i)] = sim::KvxSample(i % 4000, 8000 + i % 4000);
  return log;
}

// The ring without its mark or pause: it logged until the download, whose
// header came half a minute after its newest record.
DeclaredLoggerLog Unmarked(DeclaredLoggerLog log) {
  log.BatteryMark.reset();
  log.DownloadTime = sim::DeclaredNewestRingTime(log).addSecs(30);
  return log;
}

Decoded LoggerCut(const DeclaredLoggerLog& log, std::int32_t arrivedEnd) {
  MemoryImage image = sim::BuildLoggerImage(log);
  const double now = toDayNumber(At(2020, 1, 1, 0, 0, 0));
  auto decode = [&] {
    return log.Mode == logmode::KvxLogger ? DecodeKvxLog(image, LoggerSite(), now)
                                          : DecodeQuillfinLog(image, LoggerSite(), now);
  };
  Decoded d;
  d.Whole = decode().Log;
  image.ArrivedEnd = arrivedEnd;
  const LoggerDecodeResult cut = decode();
  d.Cut = cut.Log;
  d.CutShort = cut.End == LoggerLogEnd::CutShort && cut.Issues.empty();
  return d;
}

// MarkedLog cut when `records` records and half the next one had come.
Decoded MarkedLogCut(std::int16_t mode, int records) {
  const DeclaredLoggerLog log = MarkedLog(mode);
  return LoggerCut(log, std::int32_t(sim::LoggerRecordAddress(log, records) + 2));
}

// Whether the whole log drew its low-battery gap.
bool HasLowBatteryBox(const DataLog& log) {
  const LogPointArray& p = Points(log);
  for (std::int32_t i = 1; i + 2 <= p.Count(); ++i)
    if (p[i].Value == NoValue && EventBoxClass(p[i + 2].Value) == EventClass::LowBattery) return true;
  return false;
}

TEST(ArrivedImage, CutLogsKeepOnlyTheWholeLogsPoints) {
  const std::int16_t quillfin = logmode::QuillfinLogger, kvx = logmode::KvxLogger;
  struct Case {
    const char* name;
    std::function<Decoded()> run;
    std::int32_t points;  // of each series of the cut log; 0: no log
    bool mark;            // the whole log has a low-battery gap
    bool cutMark = false;  // and so has the cut log
  };
  // Wrapped sessions: the whole session log holds the ring less 8 samples,
  // 8046 of them newer; the area-velocity log 23975 older and 2000 newer
  // records and its last point twice. A negative cut counts bytes past the
  // wrap address.
  const std::int32_t sessionOlder = std::int32_t(sim::SessionImageBuilder::DataAreaWords()) - 8 - 8046;
  const Case cases[] = {
      {"session: cut before the wrap", [] { return WrappedSessionCut(kDataStart + 2 * 1000); }, 1000, false},
      {"session: cut just past the wrap", [] { return WrappedSessionCut(-2 * 3); }, 8046, false},
      {"session: cut in the older part", [] { return WrappedSessionCut(100000); },
       sessionOlder - (126962 - 100000) / 2 + 8046, false},
      {"area-velocity: cut before the wrap", [] { return WrappedAreaVelocityCut(kDataStart + 4 * 700 + 3); }, 701,
       false},
      {"area-velocity: cut just past the wrap", [] { return WrappedAreaVelocityCut(-4); }, 2001, false},
      {"area-velocity: cut in the older part", [] { return WrappedAreaVelocityCut(100002); },
       23975 - (126958 - 100002) / 4 + 2000 + 1, false},
      // The mark's time counts back over records that did not come, each one
      // interval, as the whole log counts them: the logger paused there 4.5
      // hours, and the records from it on follow its box.
      {"Quillfin: cut after the battery mark", [=] { return MarkedLogCut(quillfin, 12); }, 12 + 9, true, true},
      {"KVX: cut after the battery mark", [=] { return MarkedLogCut(kvx, 12); }, 2 * 12 + 9, true, true},
      {"Quillfin: cut before the battery mark", [=] { return MarkedLogCut(quillfin, 8); }, 8, true},
      // The newer part is dated as the whole ring dates it, after what came
      // of the older part: at its place in the run, or counted back from the
      // download where that is later (a marker in what did not come).
      {"Quillfin ring: cut past the wrap, the newer part follows the older",
       [=] { return LoggerCut(Unmarked(MarkedRing(quillfin, 121)), 400 + 4 * 50 + 3); }, 50 + 100, false},
      {"KVX ring: cut past the wrap, the newer part follows the older",
       [=] { return LoggerCut(Unmarked(MarkedRing(kvx, 121)), 400 + 4 * 50 + 3); }, 2 * (50 + 100), false},
      {"Quillfin ring: cut before the wrap, what came of the newer part",
       [=] { return LoggerCut(Unmarked(MarkedRing(quillfin, 121)), 300); }, 75, false},
      // Counted back from the download: the write position tells how many
      // records lie between each record that came and the newest, each that
      // did not come counted as one interval, as the whole ring counts it.
      {"Quillfin ring counted back: what came of the older part, then the newer part",
       [=] { return LoggerCut(Unmarked(MarkedRing(quillfin, 108)), 400 + 4 * 50 + 3); }, 50 + 100, false},
      {"Quillfin ring counted back: cut before the wrap, what came of the newer part",
       [=] { return LoggerCut(Unmarked(MarkedRing(quillfin, 108)), 300); }, 75, false},
      {"Quillfin ring counted back: cut at the first record", [=] { return LoggerCut(Unmarked(MarkedRing(quillfin, 108)), 0); },
       0, false},
      // A battery mark in the newer part, whose time counts back over
      // records that did not come: the records before it are dated on from
      // the older part, which did not come, each of its records one
      // interval; those from it on from the mark's time.
      {"Quillfin ring: cut before the wrap, the newer part with its mark",
       [=] { return LoggerCut(MarkedRing(quillfin, 121), 300); }, 75 + 9, true, true},
      // A battery mark in the older part (at its 200th record) stands for a
      // pause: the whole ring dates the records after it, the newer part
      // among them, from the mark's time; the newer part, which came whole,
      // is counted back from the download as the whole ring counts it.
      {"Quillfin ring: paused at a mark in the older part that did not come",
       [=] { return LoggerCut(MarkedRing(quillfin, 121, 400 + 4 * 200), 400 + 4 * 50 + 3); }, 50 + 100, true},
      // What came of the older part from the mark on is dated by the mark's
      // time, counted back over records that did not come.
      {"Quillfin ring: paused at a mark in the older part that came",
       [=] { return LoggerCut(MarkedRing(quillfin, 121, 400 + 4 * 200), 400 + 4 * 300 + 3); }, 300 + 100 + 9, true,
       true},
      {"KVX ring: paused at a mark in the older part that did not come",
       [=] { return LoggerCut(MarkedRing(kvx, 121, 400 + 4 * 200), 400 + 4 * 50 + 3); }, 2 * (50 + 100), true},
      {"KVX ring: paused at a mark in the older part that came",
       [=] { return LoggerCut(MarkedRing(kvx, 121, 400 + 4 * 200), 400 + 4 * 300 + 3); }, 2 * (300 + 100) + 9, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = c.run();
    ASSERT_TRUE(d.Whole);
    EXPECT_EQ(HasLowBatteryBox(*d.Whole), c.mark);
    if (c.points == 0) {
      EXPECT_FALSE(d.Cut);
      continue;
    }
    ASSERT_TRUE(d.Cut);
    EXPECT_TRUE(d.CutShort);
    EXPECT_EQ(HasLowBatteryBox(*d.Cut), c.cutMark);
    ExpectSubsetOfWhole(*d.Cut, *d.Whole, c.points);
  }
}

// The stamp that starts the newer part brings a power-off pair: the value
// before its box is the older part's last one, which a cut older part does not
// hold, so the box begins at the newer part's first value.
TEST(ArrivedImage, BoxBeforeTheNewerPartOfACutRingBeginsAtItsFirstValue) {
  const int capacity = int(sim::SessionImageBuilder::DataAreaWords());
  sim::DeclaredSession s = test::SampleSession(capacity + 100, At(2017, 1, 9, 1, 0, 30), 5,
                                               [](int i) { return std::uint16_t(i * 7 % 65536); });
  const QDateTime newer = s.Start.addSecs(std::int64_t(capacity) * 60);
  s.Stamps = {{0, s.Start, {}, 0}, {capacity, newer, {{newer.addSecs(-1800), newer.addSecs(-600)}}, 0}};
  s.ResyncEvery = 1000;
  s.Wrapped = true;
  sim::SessionImageBuilder b;
  b.Add(s);
  std::vector<std::uint8_t> image = b.Build();
  // The newer part starts at the pair's first stamp, so the pair is read there.
  const std::int64_t pair = b.Placements()[1].WrapStamp - 12;
  image[8342] = std::uint8_t(pair >> 8);
  image[8343] = std::uint8_t(pair);
  SessionLogInfo info;
  const SessionLogResult whole = DecodeSessionLog(image, info);
  info.ArrivedEnd = 100000;
  const SessionLogResult cut = DecodeSessionLog(image, info);
  ASSERT_EQ(whole.Logs().size(), 1u);
  ASSERT_EQ(cut.Logs().size(), 1u);
  auto box = [](const DataLog& log) {
    const LogPointArray& p = Points(log);
    std::int32_t i = 1;
    while (i <= p.Count() && p[i].Value != NoValue) ++i;
    return i;
  };
  const float last = sim::SessionImageBuilder::Value(s, std::uint16_t((capacity - 1) * 7 % 65536));
  const float first = sim::SessionImageBuilder::Value(s, std::uint16_t(capacity * 7 % 65536));
  const LogPointArray& w = Points(*whole.Logs()[0]);
  const LogPointArray& c = Points(*cut.Logs()[0]);
  const std::int32_t wb = box(*whole.Logs()[0]), cb = box(*cut.Logs()[0]);
  ASSERT_LE(wb + 9, w.Count());
  ASSERT_LE(cb + 9, c.Count());
  EXPECT_EQ(w[wb + 1].Value, last);
  EXPECT_EQ(c[cb + 1].Value, first);
  for (const int k : {1, 6, 9}) EXPECT_EQ(c[cb + k].Time, w[wb + k].Time) << k;  // the box's ends, the sample after it
  EXPECT_EQ(c[cb + 6].Value, first);
  EXPECT_EQ(c[cb + 9].Value, first);
  EXPECT_EQ(c.Count() - cb, w.Count() - wb);  // the whole newer part follows
}

}  // namespace
}  // namespace zurozi
