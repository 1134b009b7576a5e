// Decoding of "*.Lg2" files built in the test: session headers of both
// layouts, A1h time records, A2h four-byte samples, session ends and damage.
#include "core/datarout.h"
#include "core/errors.h"
#include "core/units.h"
#include "download/decoder_test_support.h"
#include "download/decoders/lg2.h"
#include "graph/eventbox.h"

#include <bit>
#include <functional>
#include <random>

namespace zurozi {
namespace {
using test::At;
using test::ExpectPoint;

// Builds "*.Lg2" bytes. One session is a header, then A1h time records and A2h data records, ended
// by AA AA. Several sessions can follow one another in one file.
class Lg2File {
 public:
  // A 32-byte header with marker A0h at byte 0. Variant 60 selects the six-channel layout: kinds
  // in bytes 7–12, units in 13–18 and the OEM code in 19. Any other variant uses four kinds in
  // 7–10, units in 11–14 and the OEM code in 15. Byte 6 is kinds.size() without a cap.
  Lg2File& Header(std::vector<std::uint8_t> kinds, std::vector<std::uint8_t> units, std::uint8_t intervalCode = 7,
                  std::uint8_t variant = 59, std::uint8_t type = 0x00, std::uint8_t firmware = 9,
                  std::uint8_t oem = 0, std::uint8_t site = 3) {
    std::vector<std::uint8_t> h(32, 0);
    const bool six = variant == 60;
    h[0] = 0xA0;
    h[1] = type;
    h[2] = site;
    h[3] = firmware;
    h[4] = variant;
    h[5] = intervalCode;
    h[6] = std::uint8_t(kinds.size());
    for (std::size_t k = 0; k < kinds.size() && k < (six ? 6u : 4u); ++k) h[7 + k] = kinds[k];
    for (std::size_t k = 0; k < units.size() && k < (six ? 6u : 4u); ++k) h[(six ? 13 : 11) + k] = units[k];
    h[six ? 19 : 15] = oem;
    return Raw(h);
  }
  // An 8-byte A1h record: the kind byte, then two-digit year, month, day, hour, minute and second.
  Lg2File& Time(std::uint8_t kind, int y, int mo, int d, int h, int mi, int s) {
    return Raw({0xA1, kind, std::uint8_t(y), std::uint8_t(mo), std::uint8_t(d), std::uint8_t(h), std::uint8_t(mi),
                std::uint8_t(s)});
  }
  // Kind AAh is a plain time stamp; the power test below uses 0Ah for power down and 00h for power
  // up.
  Lg2File& Stamp(int y, int mo, int d, int h, int mi, int s) { return Time(0xAA, y, mo, d, h, mi, s); }
  // A2h, then all four bytes of each float, low first, so 1.0f is 00 00 80 3F and a record is 1 +
  // 4·N bytes.
  Lg2File& Data(std::vector<float> values) {
    bytes_.push_back(0xA2);
    for (float v : values) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
      for (int k = 0; k < 4; ++k) bytes_.push_back(std::uint8_t(bits >> (8 * k)));
    }
    return *this;
  }
  // Two AAh bytes end a session.
  Lg2File& End() { return Raw({0xAA, 0xAA}); }
  Lg2File& Raw(std::vector<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct Outcome {
  std::vector<DataLog> Logs;
  // The step count at the moment each log arrived, used to show that sessions finish in separate
  // steps.
  std::vector<int> LogSteps;  // the step that brought each log
  std::vector<QString> Models;
  std::vector<DecoderIssue> Issues;
  int NoData = 0, NotLogFile = 0, Asked = 0, Steps = 0;
  std::int64_t LargestStep = 0;
  LogFileCheckCounts Counts;
};

const LogFileClock kClock = LogFileClockAt(toDayNumber(At(2024, 6, 1, 12, 0, 0)));

// Runs the same step loop as the instrument test, but builds its decoder from bytes.
Outcome Decode(const std::vector<std::uint8_t>& bytes, const std::function<bool()>& answer = [] { return false; }) {
  auto d = NewLg2LogDecoder(bytes, kClock);
  Outcome o;
  for (int guard = 0; guard < 100000; ++guard) {
    LogFileStep s = d->Step();
    ++o.Steps;
    o.Issues.insert(o.Issues.end(), s.Issues.begin(), s.Issues.end());
    if (s.Log) {
      o.Logs.push_back(std::move(*s.Log));
      o.LogSteps.push_back(o.Steps);
      o.Models.push_back(s.Model);
    }
    o.NoData += s.NoDataNotice;
    o.NotLogFile += s.NotLogFileNotice;
    o.LargestStep = std::max(o.LargestStep, s.DataBytes);
    if (s.AskContinue) {
      ++o.Asked;
      d->AnswerContinue(answer());
    }
    if (s.Finished) break;
  }
  o.Counts = d->Counts();
  return o;
}

const LogSeries& Pane(const DataLog& log, int p) { return log.Panes[std::int16_t(p)].Channels[1].Series[1]; }

TEST(Lg2Log, SessionsOneAfterTheOther) {
  Lg2File f;
  // Session 1 gives a log with two samples plus the closing copy. Session 2 gives only a NoData
  // notice, and session 3 still decodes.
  f.Header({1}, {0}, 7, 59, 0, 9, 0, 1).Data({1}).Data({2}).End();
  f.Header({1}, {0}, 7, 59, 0, 9, 0, 2).End();  // no data record: no log, decoding goes on
  f.Header({4, 1}, {0, 0}, 5, 59, 0, 9, 0, 3).Data({3, 4}).End();
  const Outcome o = Decode(f.Bytes());
  ASSERT_EQ(o.Logs.size(), 2u);
  EXPECT_EQ(o.NoData, 1);
  EXPECT_EQ(o.NotLogFile, 0);  // the file ends right after AA AA: no message
  EXPECT_TRUE(o.Issues.empty());
  EXPECT_EQ(Pane(o.Logs[0], 1).Name, "Site 1");
  EXPECT_EQ(Pane(o.Logs[0], 1).PointCount(), 3);
  EXPECT_EQ(Pane(o.Logs[1], 1).Name, "Site 3");
  EXPECT_EQ(Pane(o.Logs[1], 2).IntervalCode, 5);  // the header's code, unchanged
  EXPECT_GT(o.LogSteps[1], o.LogSteps[0] + 1);    // each session in steps of its own

  // A session cut off by the end of the file ends with what it holds.
  Lg2File open;
  open.Header({1}, {0}).Data({1});
  EXPECT_EQ(Decode(open.Bytes()).Logs.size(), 1u);
}

TEST(Lg2Log, HeaderWithoutItsMarker) {
  Lg2File f;
  // A first byte of 11 instead of A0h makes this no log file.
  f.Raw({11, 0, 0, 9}).Data({1});
  const Outcome o = Decode(f.Bytes());
  EXPECT_EQ(o.NotLogFile, 1);
  EXPECT_TRUE(o.Logs.empty());
  // After a session: decoding ends at the header, the first log is kept.
  Lg2File g;
  // After one whole session, a header byte other than A0h stops decoding with one NotLogFile
  // notice; the finished log stays.
  g.Header({1}, {0}).Data({1}).End().Raw({0x55, 0, 0});
  const Outcome second = Decode(g.Bytes());
  EXPECT_EQ(second.Logs.size(), 1u);
  EXPECT_EQ(second.NotLogFile, 1);
  // An empty file ends without a word.
  const Outcome empty = Decode({});
  EXPECT_EQ(empty.NotLogFile + empty.NoData, 0);
}

TEST(Lg2Log, HeaderLayoutsByFormatVariant) {
  Lg2File six;
  // Variant 60 with six channels and OEM code 7. Each pane's first value is p times its kind's
  // unit factor.
  six.Header({1, 4, 5, 5, 1, 0}, {0, 9, 0, 2, 1, 0}, 7, 60, 0x00, 9, 7).Data({1, 2, 3, 4, 5, 6});
  const Outcome o6 = Decode(six.Bytes());
  ASSERT_EQ(o6.Logs.size(), 1u);
  const DataLog& log = o6.Logs[0];
  ASSERT_EQ(log.PaneCount(), 6);
  const int kinds[] = {1, 4, 5, 5, 1, 0};
  const int units[] = {0, 9, 0, 2, 1, 0};
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(log.Panes[std::int16_t(p)].Channels[1].MeasureCode, kinds[p - 1]) << p;
    EXPECT_EQ(log.Panes[std::int16_t(p)].Channels[1].UnitCode, units[p - 1]) << p;
    EXPECT_FLOAT_EQ(Pane(log, p).PointList[1].Value, float(p) * UnitFactor(std::int16_t(kinds[p - 1]),
                                                                           std::int16_t(units[p - 1])));
  }
  EXPECT_EQ(log.Panes[3].Channels[1].Title, "B Velocity (" + UnitLabel(5, 0) + ")");
  EXPECT_EQ(log.Panes[4].Channels[1].Title, "C Velocity (" + UnitLabel(5, 2) + ")");
  EXPECT_EQ(log.Panes[5].Channels[1].Title, "Level (" + UnitLabel(1, 1) + ")");

  // The same bytes with variant 59: four kinds, four units, the OEM code from byte 15.
  std::vector<std::uint8_t> bytes(six.Bytes().begin(), six.Bytes().begin() + 32);
  bytes[4] = 59;
  bytes[6] = 4;
  const lg2::SessionHeader h = lg2::ReadHeader(BoundedReader(bytes), 0);
  EXPECT_EQ(h.Kinds[3], 5);
  EXPECT_EQ(h.Units[0], 1);  // byte 11
  EXPECT_EQ(h.Units[3], 9);  // byte 14
  EXPECT_EQ(h.Oem, 0);       // byte 15, not the six-channel layout's byte 19
  bytes[15] = 2;
  EXPECT_EQ(lg2::ReadHeader(BoundedReader(bytes), 0).Oem, 2);
  // The model follows type, firmware and the OEM code read from the header.
  EXPECT_EQ(lg2::ModelOf(lg2::ReadHeader(BoundedReader(bytes), 0)), ModelNameFromType(0x00, 9, 2).name);
  EXPECT_EQ(lg2::ReadHeader(BoundedReader(six.Bytes()), 0).Oem, 7);

  // More channels than the layout holds is no log file.
  Lg2File five;
  // Five channels with variant 59 is more than the four-channel layout holds.
  five.Header({1, 1, 1, 1, 1}, {}, 7, 59).Data({1, 1, 1, 1, 1});
  EXPECT_EQ(Decode(five.Bytes()).NotLogFile, 1);
}

TEST(Lg2Log, StampsRoundToTheNearestInterval) {
  Lg2File f;
  // Interval code 7 is 300 s.
  f.Header({1}, {0}, 7);  // 300 s
  f.Stamp(24, 5, 6, 10, 7, 45).Data({1});
  // Stamps round to the nearest interval: 10:07:45 becomes 10:10:00, and 11:07:29 becomes
  // 11:05:00.
  f.Stamp(24, 5, 6, 11, 7, 29).Data({2});
  // Power down, then power up: the box takes points 3 to 11, and the next sample, point 12, is
  // dated at the power-up time unrounded.
  f.Time(0x0A, 24, 5, 6, 12, 7, 45).Time(0x00, 24, 5, 6, 12, 30, 1).Data({3});
  const Outcome o = Decode(f.Bytes());
  ASSERT_EQ(o.Logs.size(), 1u);
  const LogSeries& s = Pane(o.Logs[0], 1);
  const float ft = UnitFactor(1, 0);
  ExpectPoint(s, 1, At(2024, 5, 6, 10, 10, 0), 1 * ft);
  ExpectPoint(s, 2, At(2024, 5, 6, 11, 5, 0), 2 * ft);
  EXPECT_NEAR(s.PointList[3].Time, toDayNumber(At(2024, 5, 6, 12, 7, 45)), 1e-9);  // power down, not rounded
  ExpectPoint(s, 12, At(2024, 5, 6, 12, 30, 1), 3 * ft);                            // after the power-up
}

TEST(Lg2Log, DataRecordsAndMissingSamples) {
  Lg2File f;
  f.Header({0, 0}, {0, 0});
  // Little-endian floats: 00 00 80 3F is 1.0 and 00 00 00 40 is 2.0.
  f.Raw({0xA2, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40});  // 1.0 and 2.0: nine bytes
  f.Raw({0xA2, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0xFF, 0x00});  // channel 2 missing: both repeat
  // A lone AAh is not a session end: the data record after it is read, 5 and 6 are kept, and no
  // issue is raised.
  f.Raw({0xAA, 0xA2, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40});  // AAh then a data record
  const Outcome o = Decode(f.Bytes());
  ASSERT_EQ(o.Logs.size(), 1u);
  const float ft = UnitFactor(0, 0);
  const float want1[] = {1, 1, 5, 5}, want2[] = {2, 2, 6, 6};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(Pane(o.Logs[0], 1).PointList[i].Value, want1[i - 1] * ft) << i;
    EXPECT_FLOAT_EQ(Pane(o.Logs[0], 2).PointList[i].Value, want2[i - 1] * ft) << i;
  }
  EXPECT_TRUE(o.Issues.empty());
}

TEST(Lg2Log, EachStepDecodesABoundedSlice) {
  Lg2File f;
  f.Header({1, 1, 1}, {0, 0, 0});
  // 1500 three-channel records of 13 bytes each: 1501 points with the copy, and no single step
  // reaches 1500·3 + 13 bytes.
  for (int i = 0; i < 1500; ++i) f.Data({1, 2, float(i % 9 + 1)});
  const Outcome o = Decode(f.Bytes());
  ASSERT_EQ(o.Logs.size(), 1u);
  EXPECT_EQ(Pane(o.Logs[0], 3).PointCount(), 1501);
  EXPECT_LT(o.LargestStep, 1500 * 3 + 13);
}

TEST(Lg2Log, BadBytesAndTheQuestion) {
  Lg2File f;
  f.Header({1}, {0}).Data({1});
  // 9998 bad bytes after the first data record lead to exactly one question.
  f.Raw(std::vector<std::uint8_t>(9998, 0x33));
  f.Data({2}).End().Header({1}, {0}).Data({3});
  // No: the current log ends with what it holds and the file is not read further.
  const Outcome no = Decode(f.Bytes(), [] { return false; });
  EXPECT_EQ(no.Asked, 1);
  ASSERT_EQ(no.Logs.size(), 1u);
  EXPECT_EQ(Pane(no.Logs[0], 1).PointCount(), 2);
  EXPECT_EQ(no.Issues.front().Number, err::InvalidFileFormat);
  // Yes: scanning goes on, through the next session.
  const Outcome yes = Decode(f.Bytes(), [] { return true; });
  // With a yes answer, session 1 keeps both samples, and session 2 gives a second log.
  ASSERT_EQ(yes.Logs.size(), 2u);
  EXPECT_EQ(Pane(yes.Logs[0], 1).PointCount(), 3);
}

TEST(Lg2Log, RandomDamageNeverCrashes) {
  // Unlike the instrument test, any byte here, the A0h marker too, can be overwritten; the fixed
  // seed keeps each round repeatable.
  std::mt19937 rng(99);
  Lg2File base;
  for (int s = 0; s < 3; ++s) {
    base.Header({1, 5, 5}, {0, 0, 2});
    for (int i = 0; i < 60; ++i) {
      if (i % 13 == 0) base.Stamp(24, 2, 3, 4, 5, 6);
      if (i % 29 == 0) base.Time(0xA0, 24, 2, 3, 5, 0, 0).Time(0, 24, 2, 3, 6, 0, 0);
      base.Data({float(i), 1, 2});
    }
    base.End();
  }
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> b = base.Bytes();
    const int hits = 1 + int(rng() % 40);
    for (int k = 0; k < hits; ++k) b[rng() % b.size()] = std::uint8_t(rng());
    b.resize(1 + rng() % b.size());
    const Outcome o = Decode(b);
    EXPECT_LT(o.Steps, 100000);
    for (const DataLog& log : o.Logs)
      for (int p = 1; p <= log.PaneCount(); ++p) EXPECT_GE(Pane(log, p).PointCount(), 2);
  }
}

}  // namespace
}  // namespace zurozi
