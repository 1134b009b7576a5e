// Session-log decoding: images built from declared sessions are decoded and
// the points compared with the declared ones.
#include "download/decoders/decodedlog.h"
#include "download/decoders/sessionlog.h"
#include "download/decoder_test_support.h"
#include "graph/eventbox.h"

#include <cmath>

namespace zurozi {
namespace {
using sim::DeclaredSession;
using sim::SessionImageBuilder;
using test::At;
using test::ExpectDeclaredSamples;
using test::ExpectPoint;
using test::SampleSession;
using test::SeriesOf;

// Firmware 300 is filled in when the caller leaves it 0, so the stamps use the year codes of
// firmware 240 and later.
SessionLogResult Decode(SessionImageBuilder& b, SessionLogInfo info = {}) {
  if (info.InfoFirmware == 0) info.InfoFirmware = 300;
  const std::vector<std::uint8_t> image = b.Build();
  return DecodeSessionLog(image, info);
}

TEST(SessionLogDecoder, OneSessionGivesOneLogWithTheDeclaredPoints) {
  DeclaredSession s = SampleSession(100, At(2010, 3, 15, 10, 0, 0), 5, [](int i) { return std::uint16_t(i * 600); });
  s.Site = 7;
  s.Kind = 1;
  s.Unit = 2;
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);

  ASSERT_EQ(r.Sessions.size(), 1u);
  EXPECT_EQ(r.ErrorCount, 0);
  EXPECT_TRUE(r.DownloadError.isEmpty());
  ASSERT_TRUE(r.Sessions[0].Log);
  EXPECT_EQ(r.Sessions[0].End, SessionEnd::Complete);
  // 100 samples at two bytes each are 200 bytes.
  EXPECT_EQ(r.Sessions[0].BytesDecoded, 200);
  const DataLog& log = *r.Sessions[0].Log;
  EXPECT_EQ(log.PaneCount(), 1);
  EXPECT_EQ(log.Panes[1].ChannelCount(), 1);
  const LogChannel& ch = log.Panes[1].Channels[1];
  // The title, codes and series name come from the header's site, kind and unit.
  EXPECT_EQ(ch.Title, "Level (m)");
  EXPECT_EQ(ch.MeasureCode, 1);
  EXPECT_EQ(ch.UnitCode, 2);
  ASSERT_EQ(ch.SeriesCount(), 1);
  const LogSeries& series = SeriesOf(log);
  EXPECT_EQ(series.Name, "Site 7");
  EXPECT_EQ(series.SeriesKind, 1);
  EXPECT_EQ(series.IntervalCode, 5);
  ASSERT_EQ(series.PointCount(), 100);
  ExpectDeclaredSamples(series, 1, s, 0, 100);
  // Interval code 5 steps 60 s, so the hundredth sample lies 99 minutes after 10:00, at 11:39.
  EXPECT_EQ(log.LogSubtitle, "From: Mar 15 2010 10:00 To Mar 15 2010 11:39");
  // IntervalText is the first sample's offset from the header start in seconds; here the stamp and
  // the header agree, giving 0.
  EXPECT_EQ(log.IntervalText, "0");
  EXPECT_EQ(log.Modified, VbTrue);

  // Into a slot: the slot's title and working name.
  DataLogList list;
  // TakeSlot reserves a slot; PlaceDecodedLog then moves the decoded log into it and names it by
  // slot number under the given folder.
  const SlotTaken t = list.TakeSlot();
  DataLog decoded = *r.Sessions[0].Log;
  ASSERT_TRUE(PlaceDecodedLog(list, t.Slot, std::move(decoded), "/logs"));
  EXPECT_EQ(list[t.Slot].LogTitle, "Torvik Data Log 1");
  EXPECT_EQ(list[t.Slot].FilePath, "/logs/Data1.Dat");
  EXPECT_TRUE(list[t.Slot].HasWorkingFilePath());
  EXPECT_EQ(SeriesOf(list[t.Slot]).PointCount(), 100);
}

TEST(SessionLogDecoder, SeveralSessionsEachBecomeALogAndReportModeAddsEntryZero) {
  SessionImageBuilder b;
  DeclaredSession report = SampleSession(24, At(2011, 1, 2, 0, 30, 0), 5, [](int i) { return std::uint16_t(100 * i); });
  report.Site = 0;
  // The report session is held apart from the numbered ones and is decoded only in report mode.
  b.SetReportSession(report);
  std::vector<DeclaredSession> declared;
  for (int k = 0; k < 3; ++k) {
    DeclaredSession s = SampleSession(50 + 10 * k, At(2011, 2, 1 + k, 8, 0, 0), 3 + k,
                                      [k](int i) { return std::uint16_t(1000 * k + i); });
    s.Site = 10 + k;
    s.Span = 100 + k;
    // the first sample is dated 90 s after the header's start
    s.Stamps = {{0, s.Start.addSecs(90), {}, 0}};
    declared.push_back(s);
    b.Add(s);
  }
  // The copy holds the same sessions, so they can be decoded a second time with report mode on.
  SessionImageBuilder copy = b;
  const SessionLogResult plain = Decode(b);
  ASSERT_EQ(plain.Logs().size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const DataLog& log = *plain.Logs()[std::size_t(k)];
    EXPECT_EQ(SeriesOf(log).Name, QString("Site %1").arg(10 + k));
    EXPECT_EQ(SeriesOf(log).IntervalCode, 3 + k);
    // Each first sample is dated by its stamp, 90 s after the header start, and IntervalText gives
    // that offset.
    EXPECT_EQ(log.IntervalText, "90");
    ASSERT_EQ(SeriesOf(log).PointCount(), 50 + 10 * k);
    ExpectDeclaredSamples(SeriesOf(log), 1, declared[std::size_t(k)], 0, 50 + 10 * k);
  }

  SessionLogInfo info;
  info.ReportMode = true;
  const SessionLogResult withReport = Decode(copy, info);
  ASSERT_EQ(withReport.Logs().size(), 4u);
  // In report mode the report session comes first, as table entry 0, ahead of entries 1 to 3.
  EXPECT_EQ(withReport.Sessions[0].TableEntry, 0);
  EXPECT_EQ(SeriesOf(*withReport.Logs()[0]).Name, "Site 0");
  ExpectDeclaredSamples(SeriesOf(*withReport.Logs()[0]), 1, report, 0, 24);
}

TEST(SessionLogDecoder, SessionCountAboveTenCountsAsTenAndEmptySessionsLeaveNothing) {
  SessionImageBuilder b;
  b.Add(SampleSession(5, At(2012, 5, 1, 9, 0, 0), 5, [](int i) { return std::uint16_t(i); }));
  b.Add(SampleSession(0, At(2012, 5, 2, 9, 0, 0), 5, [](int) { return std::uint16_t(0); }));
  // The stored count of 12 is read as 10, so eight entries past the two declared ones are walked
  // as well; only the first session yields a log.
  b.OverrideSessionCount(12);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Sessions.size(), 10u);
  EXPECT_EQ(r.Logs().size(), 1u);
  EXPECT_EQ(r.Sessions[1].End, SessionEnd::NoPoints);
  EXPECT_FALSE(r.Sessions[1].Log);

  SessionImageBuilder none;
  // An image with no sessions decodes to nothing and no errors, unlike an image too short to hold
  // the count.
  const SessionLogResult empty = Decode(none);
  EXPECT_TRUE(empty.Sessions.empty());
  EXPECT_EQ(empty.ErrorCount, 0);
}

TEST(SessionLogDecoder, SampleOnMidnightMovesOnBySecondUntilNextStamp) {
  // Samples 60 s apart from 23:58, with a stamp at sample 5 dated 00:03.
  DeclaredSession s = SampleSession(6, At(2012, 7, 1, 23, 58, 0), 5, [](int i) { return std::uint16_t(10 * i); });
  s.Stamps = {{0, s.Start, {}, 0}, {5, At(2012, 7, 2, 0, 3, 0), {}, 0}};
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Logs().size(), 1u);
  const LogSeries& series = SeriesOf(*r.Logs()[0]);
  ASSERT_EQ(series.PointCount(), 6);
  const float v = SessionImageBuilder::Value(s, 10);
  ExpectPoint(series, 2, At(2012, 7, 1, 23, 59, 0), v);
  // The sample due at midnight is put at 00:00:01, and each later sample keeps that extra second.
  ExpectPoint(series, 3, At(2012, 7, 2, 0, 0, 1), 2 * v);
  ExpectPoint(series, 4, At(2012, 7, 2, 0, 1, 1), 3 * v);
  ExpectPoint(series, 5, At(2012, 7, 2, 0, 2, 1), 4 * v);
  ExpectPoint(series, 6, At(2012, 7, 2, 0, 3, 0), 5 * v);  // the stamp resets the clock
}

// A power-off pair before sample 50: a nine-point box between the samples.
TEST(SessionLogDecoder, PowerOffGapBecomesAnEventBoxScaledToTheLog) {
  struct Case {
    const char* name;
    std::uint16_t peak;  // word of sample 10
    float top;           // expected box top
  };
  const Case cases[] = {
      // largest value 40000/65535 x 12.5 = 7.6295: 110 % is 8.39, rounded 8
      {"below span", 40000, 8.0f},
      // the data reached the span: tops stay at span / 6 rounded (2)
      {"at span", 65535, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeclaredSession s = SampleSession(80, At(2013, 4, 10, 10, 0, 0), 5,
                                      [&](int i) { return std::uint16_t(i == 10 ? c.peak : 300 * i); });
    // Power went off 30 s after sample 49 (10:49:00) and came back 50 s before the 12:01 stamp of
    // sample 50.
    const QDateTime down = At(2013, 4, 10, 10, 49, 30);
    const QDateTime up = At(2013, 4, 10, 12, 0, 10);
    s.Stamps = {{0, s.Start, {}, 0}, {50, At(2013, 4, 10, 12, 1, 0), {{down, up}}, 0}};
    SessionImageBuilder b;
    b.Add(s);
    const SessionLogResult r = Decode(b);
    ASSERT_EQ(r.Logs().size(), 1u);
    EXPECT_EQ(r.ErrorCount, 0);
    const LogSeries& series = SeriesOf(*r.Logs()[0]);
    // 80 samples plus one nine-point box.
    ASSERT_EQ(series.PointCount(), 89);
    ExpectDeclaredSamples(series, 1, s, 0, 50);
    const float before = SessionImageBuilder::Value(s, s.Samples[49]);
    const float after = SessionImageBuilder::Value(s, s.Samples[50]);
    // The box's first four points sit at the power-off time and its last five at the power-on
    // time; its tops rise to c.top and its floor is zero.
    const QDateTime t[9] = {down, down, down, down, up, up, up, up, up};
    const float v[9] = {NoValue, before, c.top, 0, 0, c.top, after, NoValue, NoValue};
    for (int k = 0; k < 9; ++k) ExpectPoint(series, 51 + k, t[k], v[k]);
    // EventBoxClass maps the box top at point 53 back to a power-out event.
    EXPECT_EQ(EventBoxClass(series.PointList[53].Value), EventClass::PowerOut);
    // Samples 50 onward follow the box from point 60.
    ExpectDeclaredSamples(series, 60, s, 50, 80);
  }
}

TEST(SessionLogDecoder, PowerOffBeforeTheFirstSampleTakesTheFirstValueOnBothSides) {
  DeclaredSession s = SampleSession(10, At(2013, 4, 10, 10, 0, 0), 5, [](int i) { return std::uint16_t(1000 + i); });
  const QDateTime down = At(2013, 4, 10, 9, 0, 0);
  // Power went off an hour before the first sample and came back half an hour before it.
  const QDateTime up = At(2013, 4, 10, 9, 30, 0);
  s.Stamps = {{0, s.Start, {{down, up}}, 0}};
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Logs().size(), 1u);
  const LogSeries& series = SeriesOf(*r.Logs()[0]);
  // Ten samples plus the nine-point box that comes before them.
  ASSERT_EQ(series.PointCount(), 19);
  const float first = SessionImageBuilder::Value(s, 1000);
  ExpectPoint(series, 1, down, NoValue);
  ExpectPoint(series, 2, down, first);
  // Both sides of the box take the first sample's value, as no earlier sample exists.
  ExpectPoint(series, 7, up, first);
  ExpectDeclaredSamples(series, 10, s, 0, 10);
  // The subtitle starts at the power-off time, not at the first sample.
  EXPECT_EQ(r.Logs()[0]->LogSubtitle, "From: Apr 10 2013 9:00 To Apr 10 2013 10:09");
}

// The next stamp tells how far the instrument's clock ran from the decoder's:
// an error of two whole intervals or more, at most 5 % of an interval per
// sample, is spread over the samples before that stamp.
TEST(SessionLogDecoder, ClockDriftIsSpreadOverTheSamplesBeforeTheNextStamp) {
  struct Case {
    const char* name;
    int samples;            // samples before the next stamp
    int stampOffsetSeconds;  // next stamp minus the decoder's clock
    double driftPerSample;   // seconds
  };
  // Interval code 5 steps 60 s.
  const int iv = 60;
  // Worked cases: 180 s over 100 samples is 1.8 s each, 3 % of 60 s and within the 5 % cap; over
  // 50 samples it would be 6 %, so no correction is made. 90 s early counts as two intervals, 120
  // s over 40 samples, 3 s each, exactly 5 %.
  const Case cases[] = {
      {"1.5 intervals late: none", 100, 90, 0},
      {"3 intervals late over 100: 3 %", 100, 180, 1.8},
      {"3 intervals late over 50: 6 %, none", 50, 180, 0},
      {"1.5 intervals early counts as 2: 5 %", 40, -90, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QDateTime start = At(2014, 3, 3, 8, 0, 0);
    DeclaredSession s = SampleSession(c.samples + 5, start, 5, [](int i) { return std::uint16_t(50 * i); });
    // After c.samples intervals the next stamp differs from the decoder's clock by
    // stampOffsetSeconds.
    const QDateTime next = start.addSecs(std::int64_t(c.samples) * iv + c.stampOffsetSeconds);
    s.Stamps = {{0, start, {}, 0}, {c.samples, next, {}, 0}};
    SessionImageBuilder b;
    b.Add(s);
    const SessionLogResult r = Decode(b);
    ASSERT_EQ(r.Logs().size(), 1u);
    const LogSeries& series = SeriesOf(*r.Logs()[0]);
    ASSERT_EQ(series.PointCount(), c.samples + 5);
    for (int i = 0; i < c.samples; ++i) {
      // every step carries the correction, the one to the stamp's own sample too
      const double seconds = i * iv + (i + 1) * c.driftPerSample;
      const QDateTime t = start.addMSecs(std::llround(seconds * 1000));
      ExpectPoint(series, i + 1, t, SessionImageBuilder::Value(s, s.Samples[std::size_t(i)]));
    }
    // The stamp's own sample lands exactly on the stamp time, whatever correction came before it.
    ExpectPoint(series, c.samples + 1, next, SessionImageBuilder::Value(s, s.Samples[std::size_t(c.samples)]));
  }
}

TEST(SessionLogDecoder, MinAvgMaxSessionGivesATripleWithExtremesAtTheirTimes) {
  // One-hour records; record 0 is dated 00:30, so its interval began 23:30
  // the day before.
  DeclaredSession s;
  s.Site = 3;
  // Interval code 10 gives one-hour records.
  s.IntervalCode = 10;
  s.Span = 50;
  s.Start = At(2015, 6, 2, 0, 30, 0);
  // Times of the maxima in seconds of the day.
  const int maxTimes[] = {601, 23 * 3600 + 3001, 23 * 3600 + 601, 3600 + 601};
  for (int k = 0; k < 4; ++k)
    s.Records.push_back({std::uint16_t(20000 + k), std::uint16_t(30000 + k), std::uint16_t(10000 + k), maxTimes[k],
                         1201});
  // records 1..3 get their own stamps at 00:30 of the next days
  for (int k = 1; k < 4; ++k) s.Stamps.push_back({k, s.Start.addDays(k), {}, 0});
  // Stamp 0 goes to the front so the stamps stay in record order.
  s.Stamps.insert(s.Stamps.begin(), {0, s.Start, {}, 0});
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Logs().size(), 1u);
  const DataLog& log = *r.Logs()[0];
  const LogChannel& ch = log.Panes[1].Channels[1];
  // Min/avg/max records become three series in one channel, in that order.
  ASSERT_EQ(ch.SeriesCount(), 3);
  const char* names[] = {"Site 3 (Min)", "Site 3 (Ave)", "Site 3 (Max)"};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(SeriesOf(log, k).Name, names[k - 1]);
    EXPECT_EQ(SeriesOf(log, k).SeriesKind, 3);
    EXPECT_EQ(SeriesOf(log, k).IntervalCode, 10);
    ASSERT_EQ(SeriesOf(log, k).PointCount(), 4);
  }
  auto value = [&](int w) { return SessionImageBuilder::Value(s, std::uint16_t(w)); };
  const QDateTime day0 = At(2015, 6, 2, 0, 0, 0);
  // maximum at 00:10:01 same day; 23:50:01 the day before; 23:10:01 and
  // 01:10:01 lie outside the interval and are held at its start (23:30).
  const QDateTime expectedMax[] = {day0.addSecs(601), day0.addDays(1).addSecs(-599), day0.addDays(2).addSecs(-1800),
                                   day0.addDays(3).addSecs(-1800)};
  for (int k = 0; k < 4; ++k) {
    const QDateTime recordTime = s.Start.addDays(k);
    // Maxima are dated by their time of day within the record's interval; the average keeps the
    // record time.
    ExpectPoint(SeriesOf(log, 3), k + 1, expectedMax[k], value(30000 + k));
    ExpectPoint(SeriesOf(log, 2), k + 1, recordTime, value(20000 + k));
    // minimum at 00:20:01 lies before 00:30 on the record's day
    ExpectPoint(SeriesOf(log, 1), k + 1, recordTime.addSecs(-600 + 1), value(10000 + k));
  }
}

TEST(SessionLogDecoder, PowerOffInARecordSessionBoxesEverySeries) {
  DeclaredSession s;
  s.IntervalCode = 10;
  s.Span = 20;
  s.Start = At(2016, 9, 5, 10, 0, 0);  // records at 10:00, 11:00, 12:00, 13:00, 14:00
  for (int k = 0; k < 5; ++k) {
    const int hour = 9 + k;  // the record at h:00 covers h-1:00 .. h:00
    // Maxima fall at h-1:10:01 and minima at h-1:50:01; for the 13:00 record those are 12:10:01
    // and 12:50:01, on either side of the outage.
    s.Records.push_back({std::uint16_t(3000 + k), std::uint16_t(5000 + k), std::uint16_t(1000 + k),
                         hour * 3600 + 601, hour * 3600 + 3001});
  }
  const QDateTime down = At(2016, 9, 5, 12, 20, 0);
  const QDateTime up = At(2016, 9, 5, 12, 40, 0);
  // The outage stamp belongs to record 3, the one at 13:00.
  s.Stamps = {{0, s.Start, {}, 0}, {3, At(2016, 9, 5, 13, 0, 0), {{down, up}}, 0}};
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Logs().size(), 1u);
  const DataLog& log = *r.Logs()[0];
  // Five records plus one nine-point box in each series.
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(SeriesOf(log, k).PointCount(), 3 + 9 + 1 + 1);
  auto value = [&](int w) { return SessionImageBuilder::Value(s, std::uint16_t(w)); };
  // the box tops: 110 % of the largest maximum (5004 / 65535 x 20 = 1.527), rounded: 2
  const float top = 2;
  // Maximum 12:10:01 came before the outage: point, then the box, whose far
  // side already shows the next record's maximum.
  const LogSeries& max = SeriesOf(log, 3);
  ExpectPoint(max, 4, At(2016, 9, 5, 12, 10, 1), value(5003));
  ExpectPoint(max, 5, down, NoValue);
  ExpectPoint(max, 6, down, value(5003));
  ExpectPoint(max, 7, down, top);
  ExpectPoint(max, 11, up, value(5004));
  ExpectPoint(max, 14, At(2016, 9, 5, 13, 10, 1), value(5004));
  // Average: the box, then the record's point.
  const LogSeries& avg = SeriesOf(log, 2);
  ExpectPoint(avg, 5, down, value(3002));
  ExpectPoint(avg, 9, up, top);
  ExpectPoint(avg, 10, up, value(3003));
  ExpectPoint(avg, 11, up, NoValue);
  // In the average series the record's own point comes after the box.
  ExpectPoint(avg, 13, At(2016, 9, 5, 13, 0, 0), value(3003));
  // Minimum 12:50:01 came after the outage: the box, then the point.
  const LogSeries& min = SeriesOf(log, 1);
  ExpectPoint(min, 5, down, value(1002));
  ExpectPoint(min, 10, up, value(1003));
  // The minimum's time falls after the outage, so the record's point follows the box.
  ExpectPoint(min, 13, At(2016, 9, 5, 12, 50, 1), value(1003));
}

// A ring memory that has wrapped: the older part (above the wrap address) and
// then the newer part; the points next to the wrap address that the transfer
// time could have overwritten are left out.
TEST(SessionLogDecoder, WrappedMemoryDecodesOlderPartThenNewerPart) {
  struct Case {
    const char* name;
    int intervalCode;
    double transferSeconds;
    int lost;
  };
  const Case cases[] = {
      {"1 s interval, no transfer time", 0, 0, 1},
      {"60 s interval, 6:30 transfer", 5, 390, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int capacity = int(SessionImageBuilder::DataAreaWords());
    // The session has 8046 samples more than the ring holds, so the ring wrapped over samples 0 to
    // 8045.
    const int n = capacity + 8046;
    DeclaredSession s = SampleSession(n, At(2017, 1, 9, 1, 0, 30), c.intervalCode,
                                      [](int i) { return std::uint16_t(i % 65536); });
    // A stamp every 1000 samples puts one in the older part above the wrap, which is needed to
    // date that part.
    s.ResyncEvery = 1000;
    s.Wrapped = true;
    SessionImageBuilder b;
    b.Add(s);
    SessionLogInfo info;
    info.TransferSeconds = c.transferSeconds;
    const SessionLogResult r = Decode(b, info);
    // Placements are indexed by table entry, so the only session is at [1].
    ASSERT_EQ(b.Placements()[1].RingCapacity, capacity);
    EXPECT_EQ(r.ErrorCount, 0);
    ASSERT_EQ(r.Logs().size(), 1u);
    const LogSeries& series = SeriesOf(*r.Logs()[0]);
    const int wrapIndex = n - capacity;  // first sample still held above the wrap address
    // The lost points are those just past the wrap index: 8046 + 8 for the 60 s case with a 6:30
    // transfer.
    const int first = wrapIndex + c.lost;
    ASSERT_EQ(series.PointCount(), n - first);
    ExpectDeclaredSamples(series, 1, s, first, n);
  }
}

TEST(SessionLogDecoder, WrappedWithoutAStampAboveTheWrapDecodesOnlyTheNewerPart) {
  const int capacity = int(SessionImageBuilder::DataAreaWords());
  const int n = capacity + 500;
  // No ResyncEvery here, so no stamp lies above the wrap and the older part cannot be dated.
  DeclaredSession s = SampleSession(n, At(2017, 1, 9, 1, 0, 30), 0, [](int i) { return std::uint16_t(i % 65536); });
  s.Wrapped = true;
  SessionImageBuilder b;
  b.Add(s);
  const SessionLogResult r = Decode(b);
  ASSERT_EQ(r.Logs().size(), 1u);
  const LogSeries& series = SeriesOf(*r.Logs()[0]);
  ASSERT_EQ(series.PointCount(), 500);
  // Only the samples from index capacity on, the ones written after the wrap, remain.
  ExpectDeclaredSamples(series, 1, s, capacity, n);
}

TEST(SessionLogDecoder, OneSessionAtATimeKeepsTheErrorCountOfTheRun) {
  SessionImageBuilder b;
  for (int k = 0; k < 3; ++k) b.Add(SampleSession(20, At(2018, 2, 1 + k, 6, 0, 0), 5, [](int i) { return std::uint16_t(i); }));
  const std::vector<std::uint8_t> image = b.Build();
  // The decoder reads the session count when it is built and then decodes one session per Next
  // call.
  SessionLogDecoder decoder(image, {});
  EXPECT_EQ(decoder.SessionCount(), 3);
  int entries = 0;
  // Next returns an empty value once the last entry is done.
  while (auto session = decoder.Next()) {
    ++entries;
    // Table entries count from 1.
    EXPECT_EQ(session->TableEntry, entries);
    ASSERT_TRUE(session->Log);
  }
  EXPECT_EQ(entries, 3);
  EXPECT_TRUE(decoder.Finished());
  // Calling Next again after the run has finished still returns empty.
  EXPECT_FALSE(decoder.Next());
}

}  // namespace
}  // namespace zurozi
