// Decoding of instrument "*.log" files built in the test: header, time and
// power records, three-byte samples, the sample and time checks, the error
// rule and damaged files.
#include "core/datarout.h"
#include "core/errors.h"
#include "core/units.h"
#include "download/decoder_test_support.h"
#include "download/decoders/instrumentlog.h"
#include "graph/eventbox.h"

#include <bit>
#include <functional>
#include <random>

namespace zurozi {
namespace {
using test::At;
using test::ExpectPoint;

// A "*.log" file: a 32-byte header, then records.
class DotLog {
 public:
  // Appends the 32-byte header. Byte 0 is the marker 11 (a file starting with 12 is rejected
  // below), byte 1 the type, byte 2 the site, byte 3 the firmware, byte 5 the interval byte, byte
  // 6 the channel count, bytes 7–10 the kinds and bytes 11–14 the units. Kinds and units past the
  // fourth are dropped, and missing ones stay 0.
  DotLog& Header(std::vector<std::uint8_t> kinds, std::vector<std::uint8_t> units, std::uint8_t intervalByte = 4,
                 std::uint8_t type = 0x00, std::uint8_t firmware = 9, std::uint8_t site = 7) {
    std::vector<std::uint8_t> h(32, 0);
    h[0] = 11;
    h[1] = type;
    h[2] = site;
    h[3] = firmware;
    h[5] = intervalByte;
    // The count comes from kinds.size() without a cap. Header({1,1,1,1,1}, {}) therefore writes 5
    // while only four kinds fit, which is how the "more channels than the layout holds" case is
    // built.
    h[6] = std::uint8_t(kinds.size());
    for (std::size_t k = 0; k < kinds.size() && k < 4; ++k) h[7 + k] = kinds[k];
    for (std::size_t k = 0; k < units.size() && k < 4; ++k) h[11 + k] = units[k];
    return Raw(h);
  }
  // An 8-byte time record: 22, the subtype, then two-digit year (24 is read as 2024 below), month,
  // day, hour, minute and second. Each is narrowed to a byte with no range check, so damaged
  // stamps such as month 13 or minute 61 can be written.
  DotLog& Time(std::uint8_t subtype, int y, int mo, int d, int h, int mi, int s) {
    return Raw({22, subtype, std::uint8_t(y), std::uint8_t(mo), std::uint8_t(d), std::uint8_t(h),
                std::uint8_t(mi), std::uint8_t(s)});
  }
  DotLog& Stamp(int y, int mo, int d, int h, int mi, int s) { return Time(0, y, mo, d, h, mi, s); }
  // A data record: byte 33, then three bytes per value, which are bits 8–31 of the float, low byte
  // first. For 1.0f (bits 0x3F800000) this gives 00 80 3F. The dropped low byte limits the test
  // values to ones it does not change. A record is 1 + 3·N bytes, so four one-channel records
  // count as 16 data bytes.
  DotLog& Data(std::vector<float> values) {
    bytes_.push_back(33);
    for (float v : values) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);  // the upper three bytes, low first
      for (int k = 1; k <= 3; ++k) bytes_.push_back(std::uint8_t(bits >> (8 * k)));
    }
    return *this;
  }
  // Appends bytes unchanged, for hand-made, damaged or bad records.
  DotLog& Raw(std::vector<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Everything a decoding run brings.
struct Outcome {
  // Logs, Models and the notice counters are summed over every step; Models[i] is the model
  // reported with Logs[i].
  std::vector<DataLog> Logs;
  std::vector<QString> Models;
  std::vector<DecoderIssue> Issues;
  int NoData = 0, NotLogFile = 0, Asked = 0, Steps = 0;
  std::int64_t DataBytes = 0;
  // The largest DataBytes of any single step, used to check that one step decodes only a bounded
  // slice.
  std::int64_t LargestStep = 0;
  LogFileCheckCounts Counts;
};

// The decoder's clock reads 2024-06-01 12:00:00; samples that come before any stamp are dated from
// it.
const LogFileClock kClock = LogFileClockAt(toDayNumber(At(2024, 6, 1, 12, 0, 0)));

// Calls Step until it reports Finished, merging each step's results. The 100000-step guard stops a
// decoder that never finishes, and the damage test checks Steps stays below it. A question is
// answered through answer() right after the step that asks it, before the next Step; by default
// the answer is no. Counts are read once the loop ends.
Outcome Decode(LogFileDecoder& d, const std::function<bool()>& answer = [] { return false; }) {
  Outcome o;
  for (int guard = 0; guard < 100000; ++guard) {
    LogFileStep s = d.Step();
    ++o.Steps;
    o.Issues.insert(o.Issues.end(), s.Issues.begin(), s.Issues.end());
    if (s.Log) {
      o.Logs.push_back(std::move(*s.Log));
      o.Models.push_back(s.Model);
    }
    o.NoData += s.NoDataNotice;
    o.NotLogFile += s.NotLogFileNotice;
    o.DataBytes += s.DataBytes;
    o.LargestStep = std::max(o.LargestStep, s.DataBytes);
    if (s.AskContinue) {
      ++o.Asked;
      d.AnswerContinue(answer());
    }
    if (s.Finished) break;
  }
  o.Counts = d.Counts();
  return o;
}

Outcome Decode(const DotLog& file, const std::function<bool()>& answer = [] { return false; }) {
  auto d = NewInstrumentLogDecoder(file.Bytes(), kClock);
  return Decode(*d, answer);
}

// Pane p's first channel's first series; panes, channels and series are indexed from 1.
const LogSeries& Pane(const DataLog& log, int p) { return log.Panes[std::int16_t(p)].Channels[1].Series[1]; }

TEST(InstrumentLog, NotALogFileOrNoData) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int notLogFile, noData;
  };
  // Each case expects exactly one notice and no issue. NotLogFile is expected for an empty file, a
  // wrong first byte, zero channels or five channels. NoData is expected when the header is cut
  // short or no data record follows it, even when a stamp does.
  const Case cases[] = {
      {{}, 1, 0},                                          // empty file
      {{12, 0, 0}, 1, 0},                                  // first byte not 11
      {{11, 0, 1, 9, 0, 4, 1}, 0, 1},                      // ends inside the header
      {DotLog().Header({1}, {0}).Bytes(), 0, 1},           // no record at all
      {DotLog().Header({1}, {0}).Stamp(24, 5, 6, 7, 8, 9).Bytes(), 0, 1},
      {DotLog().Header({}, {}).Data({}).Bytes(), 1, 0},    // no channel
      {DotLog().Header({1, 1, 1, 1, 1}, {}).Bytes(), 1, 0},  // more channels than the layout holds
  };
  for (const Case& c : cases) {
    auto d = NewInstrumentLogDecoder(c.bytes, kClock);
    const Outcome o = Decode(*d);
    EXPECT_TRUE(o.Logs.empty());
    EXPECT_EQ(o.NotLogFile, c.notLogFile) << c.bytes.size();
    EXPECT_EQ(o.NoData, c.noData) << c.bytes.size();
    EXPECT_TRUE(o.Issues.empty());
  }
}

TEST(InstrumentLog, HeaderMakesTheLog) {
  DotLog f;
  // Kinds {1,5,5} with units {0,1,3}, interval byte 4 and site 12. The checks show two velocity
  // channels are titled "A" and "B", unit byte 3 is stored as UnitCode 2, interval byte 4 becomes
  // IntervalCode 7, and the site byte gives the series name.
  f.Header({1, 5, 5}, {0, 1, 3}, 4, 0x00, 9, 12).Data({1, 2, 3});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  const DataLog& log = o.Logs[0];
  EXPECT_EQ(o.Models[0], ModelNameFromType(0x00, 9, 0).name);
  ASSERT_EQ(log.PaneCount(), 3);
  EXPECT_EQ(log.Panes[1].Channels[1].Title, "Level (" + UnitLabel(1, 0) + ")");
  EXPECT_EQ(log.Panes[2].Channels[1].Title, "A Velocity (" + UnitLabel(5, 0) + ")");
  EXPECT_EQ(log.Panes[3].Channels[1].UnitCode, 2);
  EXPECT_EQ(log.Panes[3].Channels[1].Title, "B Velocity (" + UnitLabel(5, 2) + ")");
  EXPECT_EQ(Pane(log, 3).Name, "Site 12");
  EXPECT_EQ(Pane(log, 3).IntervalCode, 7);
  EXPECT_EQ(log.Modified, VbTrue);

  DotLog one;
  // With one velocity channel the title has no letter.
  one.Header({5, 1}, {0, 0}).Data({1, 2});
  const Outcome single = Decode(one);
  ASSERT_EQ(single.Logs.size(), 1u);
  EXPECT_EQ(single.Logs[0].Panes[1].Channels[1].Title, "Velocity (" + UnitLabel(5, 0) + ")");
}

TEST(InstrumentLog, SamplesAreDatedFromNowUntilTheFirstStampAndClosedWithACopy) {
  DotLog f;
  // Interval byte 4 is 300 s. The two unstamped samples fall at the clock time and 300 s later
  // (12:00, 12:05). The stamp 10:07:45 is rounded down to 10:05:00, and the next sample lands at
  // 10:10:00. A copy of the last point closes the series, so four samples give five points.
  f.Header({1}, {0}, 4).Data({1.5f}).Data({2.5f}).Stamp(24, 5, 6, 10, 7, 45).Data({3.5f}).Data({4.5f});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  const LogSeries& s = Pane(o.Logs[0], 1);
  ASSERT_EQ(s.PointCount(), 5);
  const float ft = UnitFactor(1, 0);
  ExpectPoint(s, 1, At(2024, 6, 1, 12, 0, 0), 1.5f * ft);
  ExpectPoint(s, 2, At(2024, 6, 1, 12, 5, 0), 2.5f * ft);
  ExpectPoint(s, 3, At(2024, 5, 6, 10, 5, 0), 3.5f * ft);  // 10:07:45 down to the 300-second interval
  ExpectPoint(s, 4, At(2024, 5, 6, 10, 10, 0), 4.5f * ft);
  ExpectPoint(s, 5, At(2024, 5, 6, 10, 10, 0), 4.5f * ft);  // the closing point
  EXPECT_EQ(o.Logs[0].LogSubtitle, LogRangeSubtitle(s.PointList[1].Time, s.PointList[5].Time));
  EXPECT_EQ(o.DataBytes, 4 * 4);
  EXPECT_TRUE(o.Issues.empty());
}

TEST(InstrumentLog, DamagedStampIsRepairedFromTheLastGoodTime) {
  DotLog f;
  // Interval byte 2 is 60 s; the second stamp holds no possible date, and the repair is counted
  // once.
  f.Header({1}, {0}, 2).Stamp(24, 5, 6, 7, 8, 0).Data({1}).Data({2}).Stamp(7, 13, 40, 25, 61, 61).Data({3});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  // The last good time is the sample time when the stamp began (07:10:00);
  // the stamp replaced whole lies one second after it, rounded down to 60 s.
  ExpectPoint(Pane(o.Logs[0], 1), 3, At(2024, 5, 6, 7, 10, 0), 3 * UnitFactor(1, 0));
  EXPECT_EQ(o.Counts.TimeRepairCount, 1);
}

TEST(InstrumentLog, MissingOrImplausibleSampleRepeatsTheWholePreviousRecord) {
  DotLog f;
  f.Header({1, 1}, {0, 0});
  f.Data({1, 10});
  // Channel 1 in this record is not used: the whole previous record (1, 10) is repeated.
  f.Raw({33, 0x00, 0x00, 0x40, 0x00, 0x00, 0xFF});  // channel 2 without a sample
  f.Data({5, 400});                                 // 400 is no level: channel 1 repeats too
  f.Data({6, 20});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  const float ft = UnitFactor(1, 0);
  // Records 2 and 3 both repeat record 1, record 4 is kept, and the closing copy repeats it; yet
  // SampleRejectCount is 1.
  const float want1[] = {1, 1, 1, 6, 6};
  const float want2[] = {10, 10, 10, 20, 20};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(Pane(o.Logs[0], 1).PointList[i].Value, want1[i - 1] * ft) << i;
    EXPECT_FLOAT_EQ(Pane(o.Logs[0], 2).PointList[i].Value, want2[i - 1] * ft) << i;
  }
  EXPECT_EQ(o.Counts.SampleRejectCount, 1);
}

TEST(InstrumentLog, UnitConversionOfEachChannel) {
  DotLog f;
  f.Header({10, 10, 4}, {1, 0, 9}).Data({10, 10, 10});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  // Pane 1 is checked against a literal 50, not against UnitFactor.
  EXPECT_FLOAT_EQ(Pane(o.Logs[0], 1).PointList[1].Value, 50.0f);
  EXPECT_FLOAT_EQ(Pane(o.Logs[0], 2).PointList[1].Value, 10 * UnitFactor(10, 0));
  EXPECT_FLOAT_EQ(Pane(o.Logs[0], 3).PointList[1].Value, 10 * UnitFactor(4, 9));
}

TEST(InstrumentLog, PowerEventsBecomeBoxesInEveryPane) {
  DotLog f;
  f.Header({1, 1}, {0, 0}, 4).Stamp(24, 5, 6, 10, 0, 0).Data({1, 4});
  // The records pair by order as power down and power up, and the box spans the two times.
  f.Time(0x0F, 24, 5, 6, 10, 7, 45).Time(0x00, 24, 5, 6, 11, 2, 3);  // down, up (subtype not looked at)
  f.Data({3, 2});
  f.Time(0xF0, 24, 5, 6, 12, 0, 0).Data({5, 5});  // no power-up record: the zero date
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  const float ft = UnitFactor(1, 0);
  for (int p = 1; p <= 2; ++p) {
    const LogSeries& s = Pane(o.Logs[0], p);
    // Each pane has one sample, a 9-point box, the sample after power-up, a second 9-point box,
    // the last sample and the closing copy, for 22 points. The second box begins at point 12, so
    // its power-up time is point 16.
    ASSERT_EQ(s.PointCount(), 1 + 9 + 1 + 9 + 1 + 1) << p;
    const LogPoint* box = &s.PointList[2];
    EXPECT_EQ(box[0].Value, NoValue);
    EXPECT_NEAR(box[0].Time, toDayNumber(At(2024, 5, 6, 10, 7, 45)), 1e-9);  // not rounded
    EXPECT_NEAR(box[4].Time, toDayNumber(At(2024, 5, 6, 11, 2, 3)), 1e-9);
    const float a = p == 1 ? 1 * ft : 4 * ft, b = p == 1 ? 3 * ft : 2 * ft;
    // Pane 1 has a = 1·ft and b = 3·ft. That gives lo = ft, hi = 3·ft and d = 0.2·ft, so the box
    // top is 3.2·ft + 0.5 and its bottom 0.8·ft − 0.5.
    const float lo = std::min(a, b), hi = std::max(a, b), d = (hi - lo) * 0.1f;
    EXPECT_FLOAT_EQ(box[1].Value, a);
    EXPECT_FLOAT_EQ(box[2].Value, hi + d + 0.5f);
    EXPECT_FLOAT_EQ(box[3].Value, lo - d - 0.5f);
    EXPECT_FLOAT_EQ(box[6].Value, b);
    ExpectPoint(s, 11, At(2024, 5, 6, 11, 2, 3), b);  // the sample follows the power-up time
    EXPECT_EQ(s.PointList[12].Time, toDayNumber(At(2024, 5, 6, 12, 0, 0)));
    EXPECT_EQ(s.PointList[16].Time, 0.0);  // power-up time: the zero date
  }
}

TEST(InstrumentLog, BadBytesFollowTheErrorRule) {
  // Before the first data record the first bad byte is reported and ends the step.
  DotLog f;
  // Two bad bytes come before the only data record. The step after the header reports the first
  // one as FirstError, decodes no data and is not finished. The second is reported once more with
  // no notice, and the log keeps one sample plus its closing copy.
  f.Header({1}, {0}).Raw({0x99, 0x98}).Data({1});
  auto d = NewInstrumentLogDecoder(f.Bytes(), kClock);
  d->Step();  // header
  LogFileStep s = d->Step();
  ASSERT_EQ(s.Issues.size(), 1u);
  EXPECT_EQ(s.Issues[0].Number, err::InvalidFileFormat);
  EXPECT_EQ(s.Issues[0].Notice, DecoderNotice::FirstError);
  EXPECT_FALSE(s.Finished);
  EXPECT_EQ(s.DataBytes, 0);
  const Outcome rest = Decode(*d);
  ASSERT_EQ(rest.Issues.size(), 1u);
  EXPECT_EQ(rest.Issues[0].Notice, DecoderNotice::None);
  ASSERT_EQ(rest.Logs.size(), 1u);
  EXPECT_EQ(rest.Logs[0].Panes[1].Channels[1].Series[1].PointCount(), 2);
}

// One data record, `bad` bytes of 0x77, then a second data record.
DotLog ManyBadBytes(int bad) {
  DotLog f;
  f.Header({1}, {0}).Data({1});
  f.Raw(std::vector<std::uint8_t>(std::size_t(bad), 0x77));
  f.Data({2});
  return f;
}

// Count arithmetic: 2 + 9997 = 9999 stays below 10000, so there is no question and both samples
// are kept (three points with the copy). With 9998 bad bytes the count reaches 10000; answering no
// keeps only the first sample. Answering yes resets the count to 2, so the following 9997 bad
// bytes do not ask again.
TEST(InstrumentLog, TenThousandErrorsSinceTheLastRecordAsk) {
  // After a data record the count is 2: 9997 bad bytes do not ask.
  const Outcome quiet = Decode(ManyBadBytes(9997));
  EXPECT_EQ(quiet.Asked, 0);
  ASSERT_EQ(quiet.Logs.size(), 1u);
  EXPECT_EQ(Pane(quiet.Logs[0], 1).PointCount(), 3);

  // The 9998th asks; No ends the log with what was decoded.
  const Outcome no = Decode(ManyBadBytes(9998), [] { return false; });
  EXPECT_EQ(no.Asked, 1);
  ASSERT_EQ(no.Logs.size(), 1u);
  EXPECT_EQ(Pane(no.Logs[0], 1).PointCount(), 2);
  EXPECT_EQ(no.Issues.back().Count, 10000);

  // Yes scans on with the count at 2 again.
  const Outcome yes = Decode(ManyBadBytes(9998 + 9997), [] { return true; });
  EXPECT_EQ(yes.Asked, 1);
  ASSERT_EQ(yes.Logs.size(), 1u);
  EXPECT_EQ(Pane(yes.Logs[0], 1).PointCount(), 3);
}

TEST(InstrumentLog, EachStepDecodesABoundedSlice) {
  DotLog f;
  f.Header({1, 1}, {0, 0});
  // 2000 two-channel records of 7 bytes each, 14000 data bytes. That gives 2001 points with the
  // closing copy, no step above 1500·2 + 7 = 3007 bytes, and at least 14000/3000 + 2 = 6 steps.
  for (int i = 0; i < 2000; ++i) f.Data({float(i % 50 + 1), 2});
  const Outcome o = Decode(f);
  ASSERT_EQ(o.Logs.size(), 1u);
  EXPECT_EQ(Pane(o.Logs[0], 2).PointCount(), 2001);
  EXPECT_EQ(o.DataBytes, 2000 * 7);
  EXPECT_LT(o.LargestStep, 1500 * 2 + 7);
  EXPECT_GE(o.Steps, 2000 * 7 / 3000 + 2);
}

TEST(InstrumentLog, TruncatedFilesEndTheLogWithTheWholeRecords) {
  DotLog full;
  full.Header({1, 1}, {0, 0}).Stamp(24, 5, 6, 10, 0, 0).Data({1, 2}).Time(0x0F, 24, 5, 6, 10, 30, 0).Time(
      0, 24, 5, 6, 11, 0, 0);
  full.Data({3, 4}).Data({5, 6});
  const std::vector<std::uint8_t>& bytes = full.Bytes();
  // Every cut from the header plus one byte up to one byte short of the whole file. Each cut gives
  // either a NoData notice or a log. Pane 2 only ever holds 2, 4 or 6, so a zero value would come
  // from a cut-off record. Box points (NoValue) are skipped.
  for (std::size_t n = 33; n < bytes.size(); ++n) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    auto d = NewInstrumentLogDecoder(cut, kClock);
    const Outcome o = Decode(*d);
    EXPECT_TRUE(o.Issues.empty()) << n;
    if (o.Logs.empty()) {
      EXPECT_EQ(o.NoData, 1) << n;
      continue;
    }
    const LogSeries& s = Pane(o.Logs[0], 2);
    for (std::int32_t i = 1; i <= s.PointCount(); ++i)
      if (s.PointList[i].Value != NoValue) {
        EXPECT_NE(s.PointList[i].Value, 0.0f) << n << " point " << i;
      }
  }
}

TEST(InstrumentLog, RandomDamageNeverCrashes) {
  // The fixed seed makes every round repeatable.
  std::mt19937 rng(1234);
  DotLog base;
  base.Header({1, 4, 5}, {0, 9, 2});
  for (int i = 0; i < 200; ++i) {
    if (i % 17 == 0) base.Stamp(24, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0);
    if (i % 23 == 0) base.Time(0x0F, 24, 3, 3, 3, 3, 3).Time(0, 24, 3, 3, 4, 4, 4);
    base.Data({float(i), 1, 2});
  }
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> b = base.Bytes();
    const int hits = 1 + int(rng() % 40);
    // Byte 0 is never hit, so the marker 11 survives; the resize then keeps 1 to size bytes.
    for (int k = 0; k < hits; ++k) b[1 + rng() % (b.size() - 1)] = std::uint8_t(rng());
    b.resize(1 + rng() % b.size());
    auto d = NewInstrumentLogDecoder(b, kClock);
    const Outcome o = Decode(*d);
    EXPECT_LT(o.Steps, 100000);
    for (const DataLog& log : o.Logs)
      for (int p = 1; p <= log.PaneCount(); ++p) EXPECT_GE(Pane(log, p).PointCount(), 2);
  }
}

}  // namespace
}  // namespace zurozi
