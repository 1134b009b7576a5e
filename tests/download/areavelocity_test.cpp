// Area-velocity decoding: images built from declared sessions are decoded
// and the three panes compared with the declared records.
#include "core/axisrange.h"
#include "core/units.h"
#include "download/decoders/areavelocity.h"
#include "download/decoder_test_support.h"
#include "sim/avimagebuilder.h"

#include <cmath>

namespace zurozi {
namespace {
using sim::AvDeclaredRecord;
using sim::AvDeclaredSession;
using sim::AvImageBuilder;
using test::At;
using test::ExpectPoint;

// Builds the image from every session added so far and decodes it. The firmware number is the only
// info field set, and the default of 300 lies above the 285 threshold tested below.
AreaVelocityResult Decode(AvImageBuilder& b, int firmware = 300) {
  AreaVelocityInfo info;
  info.InfoFirmware = firmware;
  const std::vector<std::uint8_t> image = b.Build();
  return DecodeAreaVelocity(image, info);
}

// Panes, channels and series are all indexed from 1 here. This returns series k of channel 1 of
// the given pane.
const LogSeries& PaneSeries(const DataLog& log, int pane, int k = 1) {
  return log.Panes[std::int16_t(pane)].Channels[1].Series[std::int16_t(k)];
}

AvDeclaredSession WorkedSession(int unitByte) {
  AvDeclaredSession s;
  s.Start = At(2012, 6, 1, 8, 0, 0);
  s.UnitByte = unitByte;
  // Each record holds raw level, velocity and temperature counts. The third record is at full
  // scale (8191, 2047), so its level reads exactly 10. The second record is all zero.
  s.Records = {{1383, 393, 98}, {0, 0, 48}, {8191, 2047, 255}};
  return s;
}

TEST(AreaVelocityDecoder, RecordsBecomeThreePanesEndingWithTheLastPointTwice) {
  struct Case {
    int unitByte;
    float temperature;   // of the worked record
    std::int16_t levelUnit, velocityUnit, temperatureUnit;
  };
  // The same raw temperature of 98 reads 25 under unit byte 0x00 and 77 once bit 0x80 sets
  // temperature unit 1. Unit byte 0x88 also sets velocity unit 8.
  for (const Case& c : {Case{0x00, 25.0f, 0, 0, 0}, Case{0x80, 77.0f, 0, 0, 1}, Case{0x88, 77.0f, 0, 8, 1}}) {
    SCOPED_TRACE(c.unitByte);
    AvImageBuilder b;
    const AvDeclaredSession s = WorkedSession(c.unitByte);
    b.Add(s);
    const AreaVelocityResult r = Decode(b);
    ASSERT_EQ(r.Sessions.size(), 1u);
    EXPECT_EQ(r.ErrorCount, 0);
    const AreaVelocitySession& out = r.Sessions[0];
    ASSERT_TRUE(out.Session.Log);
    EXPECT_TRUE(out.AreaVelocity);
    const DataLog& log = *out.Session.Log;
    ASSERT_EQ(log.PaneCount(), 3);
    EXPECT_EQ(log.SensorSerial, 0);
    const std::int16_t kinds[] = {1, 5, 10};
    const std::int16_t units[] = {c.levelUnit, c.velocityUnit, c.temperatureUnit};
    const char* names[] = {"Level (", "Velocity (", "Temperature ("};
    for (int p = 1; p <= 3; ++p) {
      const LogChannel& ch = log.Panes[std::int16_t(p)].Channels[1];
      EXPECT_EQ(ch.MeasureCode, kinds[p - 1]);
      EXPECT_EQ(ch.UnitCode, units[p - 1]);
      EXPECT_EQ(ch.Title, QString::fromLatin1(names[p - 1]) + UnitLabel(kinds[p - 1], units[p - 1]) + ")");
      EXPECT_EQ(PaneSeries(log, p).Name, "Site 1");
      // Each pane holds three records plus the closing copy of the last one, giving 4 points.
      ASSERT_EQ(PaneSeries(log, p).PointCount(), 4);
    }
    const float velocityFactor = UnitFactor(5, c.velocityUnit);
    ExpectPoint(PaneSeries(log, 1), 1, s.Start, 1383.0f / 8191 * 10);
    // The level maps 1383 of 8191 onto 10, about 1.689. The velocity maps 393 of 2047 onto 20,
    // about 3.84, and is then scaled by the factor for measure 5 in the chosen unit.
    ExpectPoint(PaneSeries(log, 2), 1, s.Start, 393.0f / 2047 * 20 * velocityFactor);
    ExpectPoint(PaneSeries(log, 3), 1, s.Start, c.temperature);
    // Points 3 and 4 share the third record's time and value: the last point written twice.
    ExpectPoint(PaneSeries(log, 1), 3, AvImageBuilder::TimeOf(s, 2), 10.0f);
    ExpectPoint(PaneSeries(log, 1), 4, AvImageBuilder::TimeOf(s, 2), 10.0f);
    // The records lie a minute apart, so three records span 8:00 to 8:02.
    EXPECT_EQ(log.LogSubtitle.toStdString(), "From: Jun 01 2012 8:00 To Jun 01 2012 8:02");
  }
}

// With ChannelSet 0, firmware 285 still reads three-value records into three panes. Firmware 286
// reads plain words into a single pane.
TEST(AreaVelocityDecoder, ChannelSetDecidesOnlyAfterFirmware285) {
  for (int firmware : {285, 286}) {
    SCOPED_TRACE(firmware);
    AvDeclaredSession s;
    s.Start = At(2012, 6, 1, 8, 0, 0);
    s.ChannelSet = 0;
    if (firmware == 285)
      s.Records = {{100, 10, 60}, {200, 20, 62}};
    else
      s.Words = {0, 32768, 65535};
    AvImageBuilder b;
    b.Add(s);
    const AreaVelocityResult r = Decode(b, firmware);
    ASSERT_EQ(r.Sessions.size(), 1u);
    ASSERT_TRUE(r.Sessions[0].Session.Log);
    const DataLog& log = *r.Sessions[0].Session.Log;
    if (firmware == 285) {
      EXPECT_TRUE(r.Sessions[0].AreaVelocity);
      EXPECT_EQ(log.PaneCount(), 3);
      // Two records plus the closing copy.
      EXPECT_EQ(PaneSeries(log, 1).PointCount(), 3);
    } else {
      EXPECT_FALSE(r.Sessions[0].AreaVelocity);
      ASSERT_EQ(log.PaneCount(), 1);
      ASSERT_EQ(PaneSeries(log, 1).PointCount(), 4);
      // A word scales against 65535 onto 10, so 32768 gives about 5.0 and 65535 gives exactly 10.
      ExpectPoint(PaneSeries(log, 1), 2, AvImageBuilder::TimeOf(s, 1), 32768.0f / 65535 * 10);
      ExpectPoint(PaneSeries(log, 1), 3, AvImageBuilder::TimeOf(s, 2), 10.0f);
    }
  }
}

TEST(AreaVelocityDecoder, PowerOffPairsGiveTheSameBoxesInEveryPaneFittedToItsRange) {
  AvDeclaredSession s;
  s.Start = At(2012, 6, 1, 8, 0, 0);
  // level 1.2 .. 3.4 ft with a 10 ft span
  s.Records = {{982, 100, 60}, {1965, 200, 62}, {2785, 300, 64}, {1500, 400, 66}};
  // Both outages fall 100 seconds or more after the second record, with each off and on period
  // lasting 30 seconds. They are attached before record index 2, the third record.
  const QDateTime down1 = AvImageBuilder::TimeOf(s, 1).addSecs(100);
  const QDateTime up1 = down1.addSecs(30);
  const QDateTime down2 = up1.addSecs(30);
  const QDateTime up2 = down2.addSecs(30);
  s.PowerOffBefore[2] = {{down1, up1}, {down2, up2}};
  AvImageBuilder b;
  b.Add(s);
  const AreaVelocityResult r = Decode(b);
  ASSERT_TRUE(r.Sessions.at(0).Session.Log);
  const DataLog& log = *r.Sessions[0].Session.Log;
  for (int p = 1; p <= 3; ++p) {
    const LogSeries& series = PaneSeries(log, p);
    ASSERT_EQ(series.PointCount(), 2 + 19 + 1 + 1);  // two samples, two boxes and a sample, one more, the copy
    // Each box opens with a NoValue point at its power-down time, which breaks the plotted line.
    EXPECT_EQ(series.PointList[3].Value, NoValue);
    EXPECT_EQ(series.PointList[12].Value, NoValue);
    EXPECT_NEAR(series.PointList[3].Time, toDayNumber(down1), 1e-8);
    EXPECT_NEAR(series.PointList[12].Time, toDayNumber(down2), 1e-8);
    // Both boxes begin at the second sample's value and end at the third's.
    EXPECT_EQ(series.PointList[4].Value, series.PointList[2].Value);
    EXPECT_EQ(series.PointList[13].Value, series.PointList[2].Value);
    EXPECT_EQ(series.PointList[9].Value, series.PointList[21].Value);
  }
  // Level values 1.2 .. 3.4 ft: axis range 0.5 .. 4, and so the level boxes.
  const LogSeries& level = PaneSeries(log, 1);
  EXPECT_EQ(level.PointList[5].Value, 4.0f);
  EXPECT_EQ(level.PointList[8].Value, 4.0f);
  EXPECT_EQ(level.PointList[6].Value, 0.5f);
  EXPECT_EQ(level.PointList[7].Value, 0.5f);
}

TEST(AreaVelocityDecoder, RecordDueInTheUnusedAreaIsReadBelow65536) {
  AvDeclaredSession s;
  s.Start = At(2012, 6, 1, 8, 0, 0);
  s.Records = {{10, 1, 50}, {20, 2, 52}, {30, 3, 54}};
  AvImageBuilder b;
  b.Add(s);
  std::vector<std::uint8_t> image = b.Build();
  // Placements are 1-based, so index 1 gives the first session's header and data addresses.
  const sim::AvPlacement& pl = b.Placements()[1];
  // Move the three records to 61420, 65534 (due at 61424) and 65538.
  const std::int64_t at[] = {61420, 65534, 65538};
  // Copies each 4-byte record from where the builder put it to its new address.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k)
      image[std::size_t(at[i] + k)] = image[std::size_t(pl.DataStart + 4 * i + k)];
  // Stores a 16-bit value high byte first.
  auto putWord = [&](std::int64_t a, std::int64_t v) {
    image[std::size_t(a)] = std::uint8_t(v >> 8);
    image[std::size_t(a + 1)] = std::uint8_t(v);
  };
  // The data start and end are stored as word addresses, byte address over 2. The end, 65544
  // bytes, is stored as 32772, so it fits the 16-bit field.
  putWord(pl.Header + 16, 61420 / 2);
  putWord(pl.Header + 18, 65544 / 2);
  putWord(pl.Header + 22 + 4, 61420 / 2);  // the first stamp dates the first record
  AreaVelocityInfo info;
  info.InfoFirmware = 300;
  const AreaVelocityResult r = DecodeAreaVelocity(image, info);
  ASSERT_TRUE(r.Sessions.at(0).Session.Log);
  const LogSeries& temperature = PaneSeries(*r.Sessions[0].Session.Log, 3);
  ASSERT_EQ(temperature.PointCount(), 4);
  EXPECT_EQ(temperature.PointList[1].Value, 1.0f);
  EXPECT_EQ(temperature.PointList[2].Value, 2.0f);
  EXPECT_EQ(temperature.PointList[3].Value, 3.0f);
}

TEST(AreaVelocityDecoder, TruncatedOrDamagedImagesGiveErrorsNotCrashes) {
  AvImageBuilder b;
  b.Add(WorkedSession(0));
  const std::vector<std::uint8_t> image = b.Build();
  AreaVelocityInfo info;
  info.InfoFirmware = 300;
  // Cut inside the channel entries, the header, the data.
  for (std::size_t cut : {std::size_t(100), std::size_t(8360), std::size_t(8480), std::size_t(18950)}) {
    SCOPED_TRACE(cut);
    // Keeps only the first `cut` bytes, as if the rest were never read.
    const std::vector<std::uint8_t> part(image.begin(), image.begin() + std::ptrdiff_t(cut));
    const AreaVelocityResult r = DecodeAreaVelocity(part, info);
    EXPECT_GT(r.ErrorCount, 0);
    EXPECT_TRUE(r.DownloadError.startsWith("Decompiling Error: "));
    for (const AreaVelocitySession& s : r.Sessions)
      if (s.Session.Log) EXPECT_LE(PaneSeries(*s.Session.Log, 1).PointCount(), 4);
  }
  // Every byte of the header area garbled: still no read past the image.
  std::vector<std::uint8_t> garbled = image;
  // Fills 8192 to 8599 with a fixed, varying byte pattern from a * 37 + 11, truncated to 8 bits.
  for (std::size_t a = 8192; a < 8600; ++a) garbled[a] = std::uint8_t(a * 37 + 11);
  const AreaVelocityResult g = DecodeAreaVelocity(garbled, info);
  // However the header decodes, the session count must stay at 10 or fewer.
  EXPECT_LE(int(g.Sessions.size()), 10);
}

}  // namespace
}  // namespace zurozi
