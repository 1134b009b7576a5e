// Session headers, time stamps and extreme times as the instruments store them.
#include "download/decoders/sessiontime.h"
#include "download/decoders/eventboxes.h"
#include "download/decoder_test_support.h"

#include <array>

namespace zurozi {
namespace {
using test::At;

// StartSeconds and StampSeconds are in seconds, so expected dates are day numbers times
// SecondsPerDay.
double Seconds(const QDateTime& t) { return toDayNumber(t) * SecondsPerDay; }

TEST(SessionLayout, WorkedHeader) {
  std::vector<std::uint8_t> image(100, 0);
  const std::uint8_t header[] = {0x05, 0x01, 0x02, 0x05, 0x12, 0x34, 0x56, 0x78, 0x00, 0x82, 0x02,
                                 0x0F, 0x61, 0x0D, 0x1E, 0x00, 0x20, 0x00, 0x2F, 0xFF, 0x00, 0x00};
  // The header sits at offset 10, so its fields must be read relative to the given offset, not to
  // the image start.
  std::copy(std::begin(header), std::end(header), image.begin() + 10);
  const SessionHeader h = ReadSessionHeader(BoundedReader(image), 10);
  EXPECT_EQ(h.Site, 5);
  EXPECT_EQ(h.MeasureKind, 1);
  EXPECT_EQ(h.UnitCode, 2);
  EXPECT_EQ(h.IntervalCode, 5);
  // The span bytes 12 34 56 78 are BCD digits, read here as 12.345678.
  EXPECT_FLOAT_EQ(h.Span, 12.345678f);
  EXPECT_DOUBLE_EQ(h.StartSeconds, Seconds(At(1997, 3, 15, 13, 30, 0)));
  EXPECT_EQ(h.DataStart, 16384);
  // The stored word address 0x2FFF is doubled into a byte address.
  EXPECT_EQ(h.DataEnd, 2 * 0x2FFF);
  EXPECT_EQ(h.WrapAddress, 0);
  // a header cut short is a failure, not a read past the end
  EXPECT_THROW(ReadSessionHeader(BoundedReader(std::span(image).first(25)), 10), DecodeFault);
}

TEST(SessionLayout, WorkedStampAndYearCodes) {
  struct Case {
    std::uint8_t first;  // first byte of the stamp
    std::uint32_t secondsOfMonth;
    int firmware;
    QDateTime expected;
  };
  const Case cases[] = {
      {0x10, 0x0E83B0, 240, At(1998, 1, 11, 0, 13, 36)},  // year code 1: +1 from firmware 240
      {0x10, 0x0E83B0, 239, At(2000, 1, 11, 0, 13, 36)},  // older firmware: code 1 is +3
      {0x30, 0x0E83B0, 100, At(1998, 1, 11, 0, 13, 36)},  // older firmware: code 3 is +1
      {0x02, 0, 300, At(1997, 2, 28, 0, 0, 0)},           // day 0: last day of the month before
      {0x02, 32 * 86400, 300, At(1997, 4, 1, 0, 0, 0)},   // day 32 of March runs into April
      {0x8B, 86400 + 3600, 300, At(1997, 12, 1, 1, 0, 0)},  // the power-off bit is no part of the date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toString(Qt::ISODate).toStdString());
    // A stamp is six bytes: the coded first byte, then the seconds of the month in three
    // big-endian bytes.
    const std::uint8_t stamp[6] = {c.first, std::uint8_t(c.secondsOfMonth >> 16), std::uint8_t(c.secondsOfMonth >> 8),
                                   std::uint8_t(c.secondsOfMonth), 0x20, 0x00};
    EXPECT_DOUBLE_EQ(StampSeconds(BoundedReader(stamp), 0, 1997, c.firmware), Seconds(c.expected));
  }
  std::vector<std::uint8_t> big(40000, 0);
  // The limit comes from the offset, not the image: 40000 bytes would hold a stamp at 32765, yet
  // it is refused while one at 32764 is read.
  EXPECT_THROW(StampSeconds(BoundedReader(big), 32765, 1997, 300), DecodeFault);
  EXPECT_NO_THROW(StampSeconds(BoundedReader(big), 32764, 1997, 300));
}

TEST(SessionLayout, SpanDigitsAndExtremeTimes) {
  const std::array<std::pair<std::uint8_t, int>, 5> bcd = {{{0x12, 12}, {0x1A, 1}, {0xA1, 0}, {0x0A, 0}, {0x99, 99}}};
  // A low nibble above 9 leaves the tens alone (0x1A gives 1); a high nibble above 9 gives 0.
  for (auto [b, v] : bcd) EXPECT_EQ(BcdByteValue(b), v) << int(b);
  const std::uint8_t words[] = {0x00, 0x00, 0xA8, 0xBF, 0xFF, 0xFF};
  // Each word w gives (2w + 1) mod 86400 seconds: 0 gives 1, and 0xFFFF gives 131071 wrapped into
  // one day.
  EXPECT_EQ(ExtremeTimeOfDay(BoundedReader(words), 0), 1);
  EXPECT_EQ(ExtremeTimeOfDay(BoundedReader(words), 2), 86399);       // 2 x 43199 + 1
  EXPECT_EQ(ExtremeTimeOfDay(BoundedReader(words), 4), 131071 % 86400);
  for (int s : {1, 2, 3, 10, 86400, 43200}) EXPECT_EQ(IntervalStepSeconds(s), s);
}

TEST(EventBoxWriter, BoxesFollowOneAnotherAndTopsAreSetPastEachBox) {
  LogPointArray points;
  points.Resize(100);
  std::int32_t count = 100;
  // Each box appends nine points after count, so two boxes take it from 100 to 118. The first
  // point and the last two of each box are NoValue, and the second holds the value before.
  DrawPObox(points, count, 1.0, 2.0, 5, 0, 7, 6);
  DrawPObox(points, count, 3.0, 4.0, 6, 0, 7, 8);
  ASSERT_EQ(count, 118);
  ASSERT_EQ(points.Count(), 118);
  EXPECT_EQ(points[101].Value, NoValue);
  EXPECT_EQ(points[102].Value, 5);
  EXPECT_EQ(points[108].Value, NoValue);
  EXPECT_EQ(points[109].Value, NoValue);
  EXPECT_EQ(points[110].Value, NoValue);
  EXPECT_EQ(points[110].Time, 3.0);
  // SetBoxTops sets the third and sixth point of each box (103, 106, 112 and 115); the zero floors
  // between them stay.
  SetBoxTops(points, count, 9);
  for (int k : {103, 106, 112, 115}) EXPECT_EQ(points[k].Value, 9) << k;
  EXPECT_EQ(points[104].Value, 0);
}

}  // namespace
}  // namespace zurozi
