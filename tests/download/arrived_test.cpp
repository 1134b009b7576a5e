// Images that came over the link only in part (a transfer cut short): each
// decoder ends at the last record that arrived, so a cut log is the whole
// log's beginning, never the memory that was not sent.
#include "core/daynumber.h"
#include "download/decoders/areavelocity.h"
#include "download/decoders/do3image.h"
#include "download/decoders/kvx.h"
#include "download/decoders/quillfin.h"
#include "download/decoders/sessionlog.h"
#include "download/decoder_test_support.h"
#include "sim/avimagebuilder.h"
#include "sim/do3builder.h"
#include "sim/zurozirecordbuilder.h"

namespace zurozi {
namespace {
using sim::DeclaredLoggerLog;
using sim::DeclaredSession;
using sim::SessionImageBuilder;
using test::At;
using test::SampleSession;

const LogPointArray& Points(const DataLog& log, int pane = 1, int series = 1) {
  return log.Panes[std::int16_t(pane)].Channels[1].Series[std::int16_t(series)].PointList;
}

// The cut log holds n points in every pane and series, the first `same` of
// them those of the whole log, and its subtitle spans them.
void ExpectPrefix(const DataLog& cut, const DataLog& whole, std::int32_t n, std::int32_t same) {
  ASSERT_EQ(cut.PaneCount(), whole.PaneCount());
  for (int p = 1; p <= cut.PaneCount(); ++p) {
    const LogChannel& channel = cut.Panes[std::int16_t(p)].Channels[1];
    for (int k = 1; k <= channel.SeriesCount(); ++k) {
      const LogPointArray& c = Points(cut, p, k);
      const LogPointArray& w = Points(whole, p, k);
      ASSERT_EQ(c.Count(), n) << "pane " << p << " series " << k;
      ASSERT_GE(w.Count(), same) << "pane " << p << " series " << k;
      for (std::int32_t i = 1; i <= same; ++i) {
        EXPECT_EQ(c[i].Time, w[i].Time) << "pane " << p << " point " << i;
        EXPECT_EQ(c[i].Value, w[i].Value) << "pane " << p << " point " << i;
      }
    }
  }
  EXPECT_EQ(cut.LogSubtitle, LogRangeSubtitle(Points(cut)[1].Time, Points(cut)[n].Time));
}

TEST(ArrivedImage, SessionLogEndsAtTheLastRecordThatCame) {
  const DeclaredSession samples =
      SampleSession(300, At(2021, 3, 1, 8, 0, 0), 3, [](int i) { return std::uint16_t(7 * i + 11); });
  DeclaredSession records;
  records.IntervalCode = 10;
  records.Start = At(2021, 3, 10, 1, 0, 0);
  for (int i = 0; i < 40; ++i)
    records.Records.push_back({std::uint16_t(2000 + i), std::uint16_t(3000 + i), std::uint16_t(1000 + i), 601, 1201});
  SessionImageBuilder b;
  b.Add(samples);
  b.Add(records);
  const std::vector<std::uint8_t> image = b.Build();
  const std::int64_t first = b.Placements()[1].DataStart, second = b.Placements()[2].DataStart;
  const SessionLogResult whole = DecodeSessionLog(image, {});
  ASSERT_EQ(whole.Logs().size(), 2u);

  struct Case {
    const char* name;
    std::int64_t arrived;
    std::vector<std::int32_t> points;  // of each log left
  };
  const Case cases[] = {
      {"mid-sample (half a word came)", first + 2 * 120 + 1, {120}},
      {"no sample of the first session", first + 1, {}},
      {"the session table itself", 8192, {}},
      {"mid-record of the second session", second + 10 * 7 + 6, {300, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionLogInfo info;
    info.ArrivedEnd = c.arrived;
    const SessionLogResult r = DecodeSessionLog(image, info);
    EXPECT_TRUE(r.Issues.empty());
    const std::vector<const DataLog*> logs = r.Logs();
    ASSERT_EQ(logs.size(), c.points.size());
    for (std::size_t k = 0; k < logs.size(); ++k)
      ExpectPrefix(*logs[k], *whole.Logs()[k], c.points[k], c.points[k]);
  }
}

// Area-velocity records end with their last point twice, as a whole session does.
TEST(ArrivedImage, AreaVelocitySessionEndsAtTheLastRecordThatCame) {
  sim::AvImageBuilder b;
  sim::AvDeclaredSession av;
  av.Start = At(2012, 6, 1, 8, 0, 0);
  for (int i = 0; i < 30; ++i) av.Records.push_back({1000 + i, 300 + i, 90 + i % 3});
  sim::AvDeclaredSession words;
  words.Start = At(2012, 6, 2, 8, 0, 0);
  for (int i = 0; i < 20; ++i) words.Words.push_back(std::uint16_t(500 + i));
  b.Add(av);
  b.Add(words);
  const std::vector<std::uint8_t> image = b.Build();
  AreaVelocityInfo info;
  info.InfoFirmware = 300;
  const AreaVelocityResult whole = DecodeAreaVelocity(image, info);
  ASSERT_EQ(whole.Sessions.size(), 2u);
  ASSERT_TRUE(whole.Sessions[0].Session.Log);

  info.ArrivedEnd = b.Placements()[1].DataStart + 4 * 12 + 3;
  const AreaVelocityResult cut = DecodeAreaVelocity(image, info);
  EXPECT_TRUE(cut.Issues.empty());
  ASSERT_EQ(cut.Sessions.size(), 2u);
  EXPECT_FALSE(cut.Sessions[1].Session.Log);  // none of its words came
  ASSERT_TRUE(cut.Sessions[0].Session.Log);
  EXPECT_EQ(cut.Sessions[0].Session.End, SessionEnd::CutShort);
  const DataLog& log = *cut.Sessions[0].Session.Log;
  for (int p = 1; p <= 3; ++p) {
    const LogPointArray& c = Points(log, p);
    const LogPointArray& w = Points(*whole.Sessions[0].Session.Log, p);
    ASSERT_EQ(c.Count(), 13) << "pane " << p;
    for (std::int32_t i = 1; i <= 12; ++i) {
      EXPECT_EQ(c[i].Time, w[i].Time) << "pane " << p << " point " << i;
      EXPECT_EQ(c[i].Value, w[i].Value) << "pane " << p << " point " << i;
    }
    EXPECT_EQ(c[13].Time, c[12].Time);
    EXPECT_EQ(c[13].Value, c[12].Value);
  }
  EXPECT_EQ(log.LogSubtitle, LogRangeSubtitle(Points(log)[1].Time, Points(log)[12].Time));
}

constexpr std::int64_t kDo3Start = 65536;

std::vector<Do3Session> DecodeDo3(const std::vector<std::uint8_t>& image, std::int64_t end, std::int64_t arrived) {
  Do3ImageInfo info;
  info.StartAddress = kDo3Start;
  info.EndAddress = end;
  info.ArrivedEnd = arrived;
  Do3ImageDecoder d(image, info);
  std::vector<Do3Session> out;
  while (auto s = d.Next()) out.push_back(std::move(*s));
  EXPECT_FALSE(d.BadMarker());
  return out;
}

TEST(ArrivedImage, Do3SessionEndsAtTheLastRecordThatCame) {
  sim::Do3DeclaredHeader h;
  sim::Do3Builder b;
  b.Header(h).Time(12, 1, 1, 0);
  for (int k = 1; k <= 8; ++k) b.Data({{0, k}});
  b.PowerDown(12, 1, 1, 900).PowerUp(12, 1, 1, 1200).Data({{0, 9}}).End();
  b.Header(h).Time(12, 1, 2, 0).Data({{0, 10}}).End();
  const std::int64_t end = kDo3Start + std::int64_t(b.Bytes().size());
  const std::vector<std::uint8_t> image = b.Image(kDo3Start, end);
  const std::int64_t records = kDo3Start + std::int64_t(sim::Do3Builder().Header(h).Bytes().size()) + 4;
  const std::vector<Do3Session> whole = DecodeDo3(image, end, INT64_MAX);
  ASSERT_EQ(whole.size(), 2u);
  ASSERT_TRUE(whole[0].Log);

  struct Case {
    const char* name;
    std::int64_t arrived;
    std::int32_t samples;  // of the first session; 0: no log
  };
  const Case cases[] = {
      {"mid-record", records + 4 * 3 + 2, 3},
      {"a power-down whose power-up did not come", records + 4 * 8 + 4, 8},
      {"only the header", records, 0},
      {"not even the header", kDo3Start + 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Do3Session> cut = DecodeDo3(image, end, c.arrived);
    if (c.samples < 0) {
      EXPECT_TRUE(cut.empty());
      continue;
    }
    ASSERT_EQ(cut.size(), 1u);  // the second session never came
    EXPECT_TRUE(cut[0].Issues.empty());
    EXPECT_FALSE(cut[0].NoDataNotice);  // what was logged did not come: no "Data Not Ready"
    if (c.samples == 0) {
      EXPECT_FALSE(cut[0].Log);
      continue;
    }
    ASSERT_TRUE(cut[0].Log);
    EXPECT_EQ(cut[0].End, Do3SessionEnd::CutShort);
    const LogPointArray& p = Points(*cut[0].Log);
    ASSERT_EQ(p.Count(), c.samples + 1);  // and the closing point
    EXPECT_EQ(p[c.samples + 1].Time, p[c.samples].Time);
    for (std::int32_t i = 1; i <= c.samples; ++i) EXPECT_EQ(p[i].Value, Points(*whole[0].Log)[i].Value) << i;
  }
}

SensorSite LoggerSite() {
  SensorSite s;
  s.Name = QStringLiteral("Creek");
  return s;
}

TEST(ArrivedImage, LoggersEndAtTheLastRecordThatCame) {
  struct Case {
    const char* name;
    std::int16_t mode;
    int arrivedRecords;       // records of the memory that came whole
    std::int32_t points;      // points of each pane
    std::int32_t same;        // of them those of the whole log
    std::optional<int> markAt;    // a battery mark at this record
    std::optional<int> markerAt;  // a gap marker at this record
    bool loggedToTheDownload = false;  // the header came half a minute after the newest record
  };
  const Case cases[] = {
      {"Quillfin", logmode::QuillfinLogger, 8, 8, 8, {}, {}},
      {"KVX: two samples a record", logmode::KvxLogger, 5, 10, 10, {}, {}},
      {"a marker whose next record did not come", logmode::QuillfinLogger, 6, 5, 5, {}, 5},
      // Its time is counted back over records that did not come, each one
      // interval, as the whole log counts them: its box and the records
      // after it follow, whether the logger paused there (4.5 hours) or
      // logged until the download.
      {"a battery mark that came, the logger paused there", logmode::QuillfinLogger, 12, 10 + 9 + 2, 10 + 9 + 2, 10,
       {}},
      {"a battery mark that came", logmode::QuillfinLogger, 12, 10 + 9 + 2, 10 + 9 + 2, 10, {}, true},
      {"nothing", logmode::QuillfinLogger, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeclaredLoggerLog log;
    log.Mode = c.mode;
    log.Start = At(2012, 5, 6, 7, 8, 9);
    log.IntervalCode = 6;
    log.DownloadTime = At(2012, 5, 6, 12, 0, 0);
    for (int i = 0; i < 20; ++i)
      log.Records.push_back(c.markerAt == i ? sim::LoggerMarker(3, 4)
                            : c.mode == logmode::KvxLogger ? sim::KvxSample(1000 + i, 2000 + i)
                                                           : sim::QuillfinSample(1000 + i, 100 + i, 90));
    if (c.markAt) log.BatteryMark = std::int32_t(sim::LoggerRecordAddress(log, *c.markAt));
    if (c.loggedToTheDownload) log.DownloadTime = sim::DeclaredSampleTime(log, 19).addSecs(30);
    MemoryImage image = sim::BuildLoggerImage(log);
    const double now = toDayNumber(At(2020, 1, 1, 0, 0, 0));
    auto decode = [&](const MemoryImage& im) {
      return c.mode == logmode::KvxLogger ? DecodeKvxLog(im, LoggerSite(), now) : DecodeQuillfinLog(im, LoggerSite(), now);
    };
    const LoggerDecodeResult whole = decode(image);
    ASSERT_TRUE(whole.Log);
    image.ArrivedEnd = std::int32_t(sim::LoggerRecordAddress(log, c.arrivedRecords) + 2);
    const LoggerDecodeResult cut = decode(image);
    EXPECT_TRUE(cut.Issues.empty());
    if (c.points == 0) {
      EXPECT_FALSE(cut.Log);
      continue;
    }
    ASSERT_TRUE(cut.Log);
    EXPECT_EQ(cut.End, LoggerLogEnd::CutShort);
    ExpectPrefix(*cut.Log, *whole.Log, c.points, c.same);
  }
}

// A wrapped memory is read from its oldest record, the last to come over the
// link: what came of the older part is decoded, then the newer part (the
// whole ring's last records), which came first, each at the whole ring's
// times. Counted back from the download (firmware 1.08), what came of the
// older part is counted over the records that did not come, each as one
// interval, as the whole ring counts them.
TEST(ArrivedImage, WrappedLoggerKeepsWhatCameOfBothParts) {
  DeclaredLoggerLog log = sim::WrappedQuillfinRing(At(2011, 1, 1, 0, 0, 0));
  // It logged until the download, whose header came half a minute after its newest record.
  log.DownloadTime = sim::DeclaredNewestRingTime(log).addSecs(30);
  constexpr std::int32_t Newer = 100;  // records below the write position, 400
  for (const int firmware : {121, 108}) {
    SCOPED_TRACE(firmware);
    log.Firmware = firmware;
    MemoryImage image = sim::BuildLoggerImage(log);
    const LoggerDecodeResult whole = DecodeQuillfinLog(image, LoggerSite(), 0);
    ASSERT_TRUE(whole.Log);
    image.ArrivedEnd = 400 + 4 * 50 + 3;
    const LoggerDecodeResult cut = DecodeQuillfinLog(image, LoggerSite(), 0);
    EXPECT_TRUE(cut.Issues.empty());
    ASSERT_TRUE(cut.Log);
    EXPECT_EQ(cut.End, LoggerLogEnd::CutShort);
    for (int p = 1; p <= 3; ++p) {
      const LogPointArray& c = Points(*cut.Log, p, 1);
      const LogPointArray& w = Points(*whole.Log, p, 1);
      const std::int32_t older = 50;
      ASSERT_EQ(c.Count(), older + Newer);
      for (std::int32_t i = 1; i <= c.Count(); ++i) {
        const std::int32_t j = i <= older ? i : w.Count() - (older + Newer) + i;
        ASSERT_EQ(c[i].Time, w[j].Time) << "pane " << p << " point " << i;
        ASSERT_EQ(c[i].Value, w[j].Value) << "pane " << p << " point " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zurozi
