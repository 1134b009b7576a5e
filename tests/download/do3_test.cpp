// DO3 format and memory-image decoding: sessions built from declared
// records are decoded and compared.
#include "core/errors.h"
#include "core/units.h"
#include "download/decoders/do3format.h"
#include "download/decoders/do3image.h"
#include "download/decoder_test_support.h"
#include "graph/eventbox.h"
#include "sim/do3builder.h"

namespace zurozi {
namespace {
using sim::Do3Builder;
using sim::Do3DeclaredHeader;
using test::At;
using test::ExpectPoint;

std::uint32_t Rec(std::vector<std::uint8_t> b) {
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

TEST(Do3Format, SamplesAndRangeTables) {
  for (const do3::SampleSlot& s : do3::DataSlots(Rec({0, 0, 0, 0}))) EXPECT_EQ(do3::RangeValue(s, 3), 0.0f);
  for (const do3::SampleSlot& s : do3::DataSlots(Rec({0x3F, 0xFF, 0xFF, 0xFF}))) EXPECT_TRUE(s.Unused());
  const auto slots3 = do3::DataSlots(Rec({0x0D, 0x81, 0x01, 0x05}));  // (3,64) (7,0) (1,2)
  EXPECT_EQ(do3::RangeValue(slots3[0], 14), 294.0f);
  EXPECT_EQ(do3::RangeValue(slots3[1], 14), -108.0f);
  EXPECT_EQ(do3::RangeValue(slots3[2], 13), float(2 + 10 * 2.0 / 128));
  EXPECT_EQ(do3::KindOf(0xE0, 2), do3::RecordKind::Time);
  EXPECT_EQ(do3::KindOf(0xE0, 3), do3::RecordKind::End);
  EXPECT_EQ(do3::KindOf(0x60, 3), do3::RecordKind::NoRecord);
  EXPECT_EQ(do3::KindOf(0x9F, 3), do3::RecordKind::PowerDown);
}

TEST(Do3Format, StampCalendar) {
  // Converts a seconds count to a day number by dividing by 86400, then to a date, so every stamp
  // below is checked as a calendar time.
  auto at = [](double seconds) { return fromDayNumber(seconds / 86400); };
  // Builds a single time record with the builder and packs its first four bytes into a record word
  // with Rec.
  auto stamp = [](int y, int m, int d, int s) { return Rec(Do3Builder().Time(y, m, d, s).Bytes()); };
  // The same year-0 stamp reads as 2000 with second argument 2 but as 2020 with 3 and 20, so the
  // year base depends on both arguments.
  EXPECT_EQ(at(do3::StampSeconds(stamp(0, 1, 1, 0), 2, 20, 60)), At(2000, 1, 1, 0, 0, 0));
  EXPECT_EQ(at(do3::StampSeconds(stamp(0, 1, 1, 0), 3, 20, 60)), At(2020, 1, 1, 0, 0, 0));
  // Day numbers past the month's end roll forward: 9-2-31 in non-leap 2009 is 31 - 28 = 3 days
  // into March.
  EXPECT_EQ(at(do3::StampSeconds(stamp(9, 4, 31, 0), 2, 0, 60)), At(2009, 5, 1, 0, 0, 0));
  EXPECT_EQ(at(do3::StampSeconds(stamp(9, 2, 31, 0), 2, 0, 60)), At(2009, 3, 3, 0, 0, 0));
  // With an interval of 600, 899 s is 1.498 intervals and rounds down to 600 s (00:10); 900 s is
  // exactly 1.5 and rounds up to 1200 s (00:20).
  EXPECT_EQ(at(do3::StampSeconds(stamp(9, 1, 1, 899), 2, 0, 600)), At(2009, 1, 1, 0, 10, 0));
  EXPECT_EQ(at(do3::StampSeconds(stamp(9, 1, 1, 900), 2, 0, 600)), At(2009, 1, 1, 0, 20, 0));
  // PowerStamp in place of an interval keeps the exact second: 899 s is 00:14:59, with no
  // rounding.
  EXPECT_EQ(at(do3::StampSeconds(stamp(9, 1, 1, 899), 2, 0, do3::PowerStamp)), At(2009, 1, 1, 0, 14, 59));
  // Runs f and returns the DecodeFault number it throws, or 0 if nothing is thrown, so a missing
  // fault fails the comparison.
  auto fault = [](auto f) {
    try {
      f();
    } catch (const DecodeFault& e) {
      return e.Number;
    }
    return 0;
  };
  EXPECT_EQ(fault([&] { do3::StampSeconds(stamp(10, 1, 1, 0), 3, 250, 60); }), err::Overflow);
  EXPECT_EQ(fault([&] { do3::StampSeconds(stamp(10, 1, 1, 0), 3, 0, -1); }), err::DivisionByZero);
}

TEST(Do3Format, LogFromHeader) {
  Do3DeclaredHeader h;
  h.Type = 0x60;  // NXH at firmware 8..26
  h.ChannelCount = 4;
  h.Kinds = {1, 1, 1, 5};
  h.Units = {0, 0, 0, 1};
  // Declares a byte that gives no interval; the header reads back an interval of 0.
  h.IntervalByte = 13;
  Do3Builder b;
  b.Header(h);
  // Parses the declared header from the builder's bytes at offset 0, with no image address
  // involved.
  const do3::SessionHeader header = do3::ReadHeader(BoundedReader(b.Bytes()), 0);
  EXPECT_EQ(header.IntervalSeconds(), 0);
  const QString model = do3::ModelOf(header);
  EXPECT_EQ(model, "NXH");
  const DataLog log = do3::BuildLog(header, model);
  // Panes, channels and series are indexed from 1, one pane per declared channel.
  ASSERT_EQ(log.PaneCount(), 4);
  const QString ft = UnitLabel(1, 0);
  EXPECT_EQ(log.Panes[1].Channels[1].Title, "A Level (" + ft + ")");
  EXPECT_EQ(log.Panes[2].Channels[1].Title, "B Level (" + ft + ")");
  EXPECT_EQ(log.Panes[3].Channels[1].Title, "Difference (" + ft + ")");
  EXPECT_EQ(log.Panes[4].Channels[1].UnitCode, 0);  // velocity below 2
  EXPECT_EQ(log.Panes[4].Channels[1].Series[1].Name, "Site 3");
  EXPECT_EQ(log.Panes[4].Channels[1].Series[1].IntervalCode, 16);
}

// Image address where every test session starts; the builder's Image places its bytes at this
// offset, so image indices equal memory addresses.
constexpr std::int64_t kStart = 65536;

// Pulls sessions from the decoder until Next returns nothing, then optionally reports the
// bad-marker flag and error count; both are read only after decoding has stopped.
std::vector<Do3Session> DecodeAll(const std::vector<std::uint8_t>& image, std::int64_t end,
                                  bool* badMarker = nullptr, int* errors = nullptr) {
  Do3ImageInfo info;
  info.StartAddress = kStart;
  info.EndAddress = end;
  info.Units = {2, 0, 1};
  Do3ImageDecoder d(image, info);
  std::vector<Do3Session> out;
  while (auto s = d.Next()) out.push_back(std::move(*s));
  if (badMarker) *badMarker = d.BadMarker();
  if (errors) *errors = d.ErrorCount();
  return out;
}

// Points of the first series of a pane's first channel; the pane index is cast to the log's 16-bit
// key type.
const LogPointArray& Pts(const DataLog& log, int pane = 1) { return log.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList; }

TEST(Do3Image, SamplesStampsAndTheClosingPoint) {
  Do3DeclaredHeader h;
  h.Firmware = 12;
  Do3Builder b;
  // Two samples before the first stamp, a stamp at 01:00:29 on 2012-03-04, three samples, then an
  // end record.
  b.Header(h).Data({{0, 64}, {0, 32}}).Time(12, 3, 4, 3600 + 29).Data({{1, 0}, {1, 64}, {0, 0}}).End();
  // The end address lies 8 bytes past the built records, and the image is one byte longer than
  // that.
  const std::int64_t end = kStart + std::int64_t(b.Bytes().size()) + 8;
  const auto sessions = DecodeAll(b.Image(kStart, end + 1), end);
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_TRUE(sessions[0].Log);
  EXPECT_EQ(sessions[0].Model, "RUXK");
  const DataLog& log = *sessions[0].Log;
  // firmware 12 RUXK: the default site's units (time 1 x 8 + level 2)
  EXPECT_EQ(log.Panes[1].Channels[1].UnitCode, 10);
  const float f = UnitFactor(1, 10);
  const LogPointArray& p = Pts(log);
  // Five samples plus a closing point that repeats the time of the last one.
  ASSERT_EQ(p.Count(), 6);
  // Before the first stamp: from the zero date on.
  ExpectPoint(log.Panes[1].Channels[1].Series[1], 1, At(1899, 12, 30, 0, 0, 0), 1.0f / 12 * f);
  ExpectPoint(log.Panes[1].Channels[1].Series[1], 2, At(1899, 12, 30, 0, 1, 0), 0.5f / 12 * f);
  // The stamp's 3629 s is 60.48 minutes, which rounds to 60, so the first point after it falls at
  // 01:00:00.
  ExpectPoint(log.Panes[1].Channels[1].Series[1], 3, At(2012, 3, 4, 1, 0, 0), 2.0f / 12 * f);
  ExpectPoint(log.Panes[1].Channels[1].Series[1], 5, At(2012, 3, 4, 1, 2, 0), 0.0f);
  EXPECT_EQ(p[6].Time, p[5].Time);
  EXPECT_EQ(sessions[0].End, Do3SessionEnd::Complete);
}

TEST(Do3Image, PowerEventsGiveBoxesInEveryPaneAndEarlierStampsOverwrite) {
  Do3DeclaredHeader h;
  h.ChannelCount = 2;
  h.Kinds = {1, 1};
  h.Units = {0, 0};
  h.Firmware = 30;
  h.Type = 0x00;  // RUXK from firmware 27
  Do3Builder b;
  // Sample values come out as raw / 64 / 12, for example 60 / 64 / 12 for the last sample.
  b.Header(h).Time(12, 1, 1, 0).Data({{0, 12}, {0, 24}, {0, 36}})
      .Time(12, 1, 1, 60).Data({{0, 60}})   // back in time: replaces the points after 00:01
      .End();
  // Here the end address is exactly the end of the built records, with no trailing bytes.
  const std::int64_t end = kStart + std::int64_t(b.Bytes().size());
  const auto sessions = DecodeAll(b.Image(kStart, end), end);
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_TRUE(sessions[0].Log);
  const DataLog& log = *sessions[0].Log;
  const LogPointArray& p1 = Pts(log, 1);
  const LogPointArray& p2 = Pts(log, 2);
  // 3 samples; the stamp at 00:01 keeps points 1-2 and writes 3; closing copy.
  ASSERT_EQ(p1.Count(), 4);
  ASSERT_EQ(p2.Count(), 4);
  EXPECT_NEAR(p1[3].Time, toDayNumber(At(2012, 1, 1, 0, 1, 0)), 1e-9);
  EXPECT_NEAR(p1[3].Value, 60.0f / 64 / 12, 1e-6);
  // Two power events, the second without a power-up stamp.
  Do3Builder c;
  // Samples, a power-down at 500 s, a power-up at 600 s, then a second power-down with no power-up
  // after it.
  c.Header(h).Time(12, 1, 1, 0).Data({{0, 12}}).PowerDown(12, 1, 1, 500).PowerUp(12, 1, 1, 600)
      .PowerDown(12, 1, 1, 700).Data({{0, 48}}).End();
  const std::int64_t end2 = kStart + std::int64_t(c.Bytes().size());
  const auto s2 = DecodeAll(c.Image(kStart, end2), end2);
  ASSERT_TRUE(s2.at(0).Log);
  for (int pane = 1; pane <= 2; ++pane) {
    const LogPointArray& p = Pts(*s2[0].Log, pane);
    // Both panes get the same count of points, because power events produce boxes in every pane.
    ASSERT_EQ(p.Count(), 1 + 18 + 1 + 1);
    EXPECT_EQ(p[2].Value, NoValue);
    EXPECT_EQ(p[11].Value, NoValue);
    // The box starts at the power-down time, 500 s = 00:08:20, with NoValue as its value.
    EXPECT_NEAR(p[2].Time, toDayNumber(At(2012, 1, 1, 0, 8, 20)), 1e-9);
    EXPECT_NEAR(p[7].Time, toDayNumber(At(2012, 1, 1, 0, 10, 0)), 1e-9);
    EXPECT_EQ(p[16].Time, 0.0);  // no power-up stamp: the zero date
  }
  const LogPointArray& p = Pts(*s2[0].Log, 1);
  EXPECT_FLOAT_EQ(p[3].Value, 12.0f / 64 / 12);        // before
  EXPECT_FLOAT_EQ(p[8].Value, 48.0f / 64 / 12);        // after
}

TEST(Do3Image, SessionsMarkersAndEmptySessions) {
  Do3Builder b;
  Do3DeclaredHeader h;
  // Three sessions back to back, each opened by its own header.
  b.Header(h).Time(12, 1, 1, 0).Data({{0, 1}}).End();
  b.Header(h).Time(12, 1, 2, 0).Data({{0, 2}, {0, 3}}).End();
  b.Header(h).Time(12, 1, 3, 0).End();  // no samples, last
  const std::int64_t end = kStart + std::int64_t(b.Bytes().size());
  const auto sessions = DecodeAll(b.Image(kStart, end), end);
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_TRUE(sessions[0].Log);
  ASSERT_TRUE(sessions[1].Log);
  EXPECT_EQ(Pts(*sessions[1].Log).Count(), 3);
  // A session with a stamp but no samples yields no log, only a notice that it holds no data.
  EXPECT_FALSE(sessions[2].Log);
  EXPECT_TRUE(sessions[2].NoDataNotice);

  // A bad marker ends decoding with the corrupt message and no log.
  std::vector<std::uint8_t> bad = b.Image(kStart, end);
  // Overwrites the first header byte at the start address; decoding then yields no session at all.
  bad[std::size_t(kStart)] = 12;
  bool badMarker = false;
  EXPECT_TRUE(DecodeAll(bad, end, &badMarker).empty());
  EXPECT_TRUE(badMarker);
}

// A log holds 1 to 6 panes, one per channel: a header of 7 to 255 channels is
// refused like a bad marker, after the sessions before it.
TEST(Do3Image, HeadersOfMoreChannelsThanPanesAreRefused) {
  // Channel counts on each side of the six-pane limit; 255 is the largest value a byte can
  // declare.
  struct Case {
    int channels;
    bool refused;
  } cases[] = {{1, false}, {4, false}, {6, false}, {7, true}, {8, true}, {255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    // A default header comes first, giving a one-pane session that must survive the refusal of the
    // header after it.
    Do3DeclaredHeader good, h;
    h.ChannelCount = c.channels;
    h.Kinds = {1, 1, 1, 1};
    h.Units = {0, 0, 0, 0};
    Do3Builder b;
    b.Header(good).Time(12, 1, 1, 0).Data({{0, 1}}).End();
    b.Header(h).Time(12, 1, 2, 0).Data({{0, 2}, {0, 3}}).End();
    const std::int64_t end = kStart + std::int64_t(b.Bytes().size());
    bool badMarker = false;
    const auto sessions = DecodeAll(b.Image(kStart, end), end, &badMarker);
    EXPECT_EQ(badMarker, c.refused);
    // A refused header stops decoding, so only the session before it is returned.
    ASSERT_EQ(sessions.size(), c.refused ? 1u : 2u);
    ASSERT_TRUE(sessions[0].Log);
    EXPECT_EQ(sessions[0].Log->PaneCount(), 1);
    if (!c.refused) {
      ASSERT_TRUE(sessions[1].Log);
      EXPECT_EQ(sessions[1].Log->PaneCount(), c.channels);
      EXPECT_EQ(Pts(*sessions[1].Log).Count(), 3);
    }
  }
}

TEST(Do3Image, FaultsFollowTheErrorPolicyNeverReadPastTheImage) {
  Do3DeclaredHeader h;
  h.IntervalByte = 13;  // no interval: every time stamp fails
  Do3Builder b;
  b.Header(h);
  // Twelve stamps, each followed by one sample, so faults build up during a single session.
  for (int i = 0; i < 12; ++i) b.Time(12, 1, 1, i).Data({{0, i}});
  b.End();
  const std::int64_t end = kStart + std::int64_t(b.Bytes().size());
  int errors = 0;
  const auto sessions = DecodeAll(b.Image(kStart, end), end, nullptr, &errors);
  EXPECT_EQ(errors, 10);  // the first stamp's twice (tried again), then one a stamp
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions[0].End, Do3SessionEnd::ClosedTooCorrupt);
  // A session closed as too corrupt still keeps the log built up to that point.
  ASSERT_TRUE(sessions[0].Log);

  // An end address past the image: the reads past it fail until the session
  // is closed with its sample; the next header cannot be read either.
  Do3Builder c;
  // A header and one sample with no end record.
  c.Header({}).Data({{0, 1}});
  // The image holds only 36 bytes past the start, while the end address passed below lies 100000
  // past it.
  const std::vector<std::uint8_t> image = c.Image(kStart, kStart + 36);
  const auto cut = DecodeAll(image, kStart + 100000, nullptr, &errors);
  // errors is reused here; DecodeAll overwrites it with this decode's count.
  EXPECT_EQ(errors, 11);
  // The cut session is closed with its sample, and a second entry with no log follows because the
  // next header cannot be read.
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].End, Do3SessionEnd::ClosedTooCorrupt);
  ASSERT_TRUE(cut[0].Log);
  EXPECT_EQ(Pts(*cut[0].Log).Count(), 2);
  EXPECT_FALSE(cut[1].Log);
}

}  // namespace
}  // namespace zurozi
