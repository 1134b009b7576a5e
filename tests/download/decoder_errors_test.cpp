// Session-log decoding of corrupt and truncated images: the error policy's
// counts and notices, never a read past the end of the image.
#include "core/errors.h"
#include "download/decoders/sessionlog.h"
#include "download/decoder_test_support.h"

#include <random>

namespace zurozi {
namespace {
using sim::DeclaredSession;
using sim::SessionImageBuilder;
using test::At;
using test::ExpectDeclaredSamples;
using test::SampleSession;
using test::SeriesOf;

// Each session has 30 samples from noon on the given May day with interval code 5; the words
// day*1000+i keep every session's values distinct, so a sample placed in the wrong session fails
// the checks.
DeclaredSession Thirty(int day) {
  return SampleSession(30, At(2019, 5, day, 12, 0, 0), 5, [day](int i) { return std::uint16_t(day * 1000 + i); });
}

// Four sessions of 30 samples; the image ends after the tenth sample of the
// second. Every record read past the end is a failure: the first is reported
// and tried again, the tenth closes the second session with its ten points,
// the twentieth closes the third plainly (it holds nothing), and from the
// thirty-first on the failing session is dropped.
TEST(SessionLogErrors, TruncatedDataFollowsTheErrorCounts) {
  SessionImageBuilder b;
  std::vector<DeclaredSession> declared;
  for (int k = 1; k <= 4; ++k) {
    declared.push_back(Thirty(k));
    b.Add(declared.back());
  }
  std::vector<std::uint8_t> image = b.Build();
  // Cutting the image 20 bytes past the second session's data start keeps ten two-byte samples of
  // it.
  image.resize(std::size_t(b.Placements()[2].DataStart + 20));
  const SessionLogResult r = DecodeSessionLog(image, {});

  ASSERT_EQ(r.Sessions.size(), 4u);
  EXPECT_EQ(r.Sessions[0].End, SessionEnd::Complete);
  ExpectDeclaredSamples(SeriesOf(*r.Sessions[0].Log), 1, declared[0], 0, 30);

  const DecodedSession& second = r.Sessions[1];
  EXPECT_EQ(second.End, SessionEnd::ClosedTooCorrupt);
  ASSERT_TRUE(second.Log);
  ASSERT_EQ(SeriesOf(*second.Log).PointCount(), 10);
  ExpectDeclaredSamples(SeriesOf(*second.Log), 1, declared[1], 0, 10);
  // Each session keeps its own issues; the result's list holds those of all sessions together.
  ASSERT_EQ(second.Issues.size(), 10u);
  EXPECT_EQ(second.Issues[0].Notice, DecoderNotice::FirstError);
  EXPECT_EQ(second.Issues[0].Action, ErrorAction::Retry);
  EXPECT_EQ(NoticeText(second.Issues[0]),
            "Error: 9 (Subscript out of range) occurred while trying to decompile the data. Logged Data may be "
            "corrupted, but will try to continue anyway");
  EXPECT_EQ(second.Issues[1].Action, ErrorAction::Skip);
  EXPECT_EQ(second.Issues[1].Notice, DecoderNotice::None);
  EXPECT_EQ(second.Issues[9].Notice, DecoderNotice::TooCorrupt);
  EXPECT_EQ(NoticeText(second.Issues[9]),
            "Logged Data is too corrupt to continue. Will now try to display what data is available.");

  EXPECT_EQ(r.Sessions[2].End, SessionEnd::NoPoints);
  // The count runs on from the second session, so the third session's failures are numbers 11 to
  // 20.
  EXPECT_EQ(r.Sessions[2].Issues.back().Count, 20);
  EXPECT_EQ(r.Sessions[2].Issues.back().Action, ErrorAction::ClosePlain);
  EXPECT_EQ(r.Sessions[3].End, SessionEnd::Dropped);
  EXPECT_FALSE(r.Sessions[3].Log);
  EXPECT_EQ(r.Sessions[3].Issues.back().Count, 31);

  // ErrorCount and the result's issue list both total the failures of every session.
  EXPECT_EQ(r.ErrorCount, 31);
  EXPECT_EQ(int(r.Issues.size()), 31);
  // Reads past the end are error number 9, as the notice text shows, and DownloadError names that
  // number.
  EXPECT_EQ(r.DownloadError, "Decompiling Error: 9");
  // Logs() lists only the sessions that kept a log: the complete first and the closed second. The
  // third has no points and the fourth was dropped.
  EXPECT_EQ(r.Logs().size(), 2u);
}

TEST(SessionLogErrors, CorruptHeaderOrTableEntryLosesOnlyItsSession) {
  struct Case {
    const char* name;
    int entry;   // corrupted table entry
    int number;  // error it gives
    void (*corrupt)(std::vector<std::uint8_t>&, const std::vector<sim::Placement>&);
  };
  // Each case damages one session's header or table entry; the decoder reports it, skips that
  // entry and still decodes the others.
  const Case cases[] = {
      {"span exponent too large for a single", 2, err::Overflow,
       [](std::vector<std::uint8_t>& img, const std::vector<sim::Placement>& pl) {
         img[std::size_t(pl[2].Header + 9)] = 255;
       }},
      {"header address beyond the 16-bit stamp pointer", 3, err::Overflow,
       [](std::vector<std::uint8_t>& img, const std::vector<sim::Placement>&) {
         img[8320 + 6] = 0x90;
         img[8320 + 7] = 0x00;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionImageBuilder b;
    for (int k = 1; k <= 3; ++k) b.Add(Thirty(k));
    std::vector<std::uint8_t> image = b.Build();
    c.corrupt(image, b.Placements());
    const SessionLogResult r = DecodeSessionLog(image, {});
    ASSERT_EQ(r.Sessions.size(), 3u);
    // Table entries count from 1, so the session index is entry - 1.
    const DecodedSession& bad = r.Sessions[std::size_t(c.entry - 1)];
    EXPECT_EQ(bad.End, SessionEnd::NotSetUp);
    EXPECT_FALSE(bad.Log);
    ASSERT_EQ(bad.Issues.size(), 2u);  // reported and tried again, then skipped
    EXPECT_EQ(bad.Issues[0].Number, c.number);
    EXPECT_EQ(bad.Issues[0].Notice, DecoderNotice::FirstError);
    EXPECT_EQ(bad.Issues[1].Action, ErrorAction::Skip);
    // The first session is never the damaged one here, so all 30 of its samples must decode.
    ASSERT_TRUE(r.Sessions[0].Log);
    ExpectDeclaredSamples(SeriesOf(*r.Sessions[0].Log), 1, Thirty(1), 0, 30);
    // DownloadError carries the case's own error number, Overflow here rather than 9.
    EXPECT_EQ(r.DownloadError, QString("Decompiling Error: %1").arg(c.number));
  }
}

TEST(SessionLogErrors, ImageTooShortForTheSessionCountDecodesNothing) {
  // Zero and 100 bytes, and even 8192 bytes of 0xFF, are too short to read the session count. Each
  // gives one reported error, one skip and no sessions.
  for (std::size_t size : {std::size_t(0), std::size_t(100), std::size_t(8192)}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> image(size, 0xFF);
    const SessionLogResult r = DecodeSessionLog(image, {});
    EXPECT_TRUE(r.Sessions.empty());
    ASSERT_EQ(r.Issues.size(), 2u);
    EXPECT_EQ(r.Issues[0].Notice, DecoderNotice::FirstError);
    EXPECT_EQ(r.Issues[1].Action, ErrorAction::Skip);
    EXPECT_EQ(r.DownloadError, "Decompiling Error: 9");
  }
}

// Random damage to a valid image, and random truncation: decoding always ends,
// every failure is counted, and every log it gives is whole.
TEST(SessionLogErrors, DamagedImagesNeverReadPastTheEnd) {
  SessionImageBuilder b;
  // 400 samples at interval code 3; the words i*97 wrap through the uint16 cast.
  DeclaredSession samples = SampleSession(400, At(2020, 2, 1, 6, 0, 0), 3, [](int i) { return std::uint16_t(i * 97); });
  // A second stamp at sample 200 carries one power-off pair, so event boxes are drawn in the
  // damaged images too.
  samples.Stamps = {{0, samples.Start, {}, 0},
                    {200, At(2020, 2, 1, 7, 0, 0), {{At(2020, 2, 1, 6, 40, 0), At(2020, 2, 1, 6, 50, 0)}}, 0}};
  b.Add(samples);
  DeclaredSession records;
  records.IntervalCode = 11;
  records.Start = At(2020, 2, 3, 0, 0, 0);
  // Sixty min/avg/max records make the second session a log with three series.
  for (int i = 0; i < 60; ++i) records.Records.push_back({2000, 3000, 1000, 7201, 3601});
  records.Stamps = {{0, records.Start, {}, 0}, {30, At(2020, 2, 8, 4, 0, 0), {{At(2020, 2, 8, 1, 0, 0), At(2020, 2, 8, 2, 0, 0)}}, 0}};
  b.Add(records);
  const std::vector<std::uint8_t> clean = b.Build();
  const std::int64_t stampEnd = b.Placements().back().StampEnd;
  const std::int64_t dataEnd = b.Placements().back().DataEnd;

  // A fixed seed makes the 300 rounds the same on every run.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> image = clean;
    const int flips = 1 + int(rng() % 12);
    for (int f = 0; f < flips; ++f) {
      const bool inTables = rng() % 2 == 0;
      // Each change hits either the tables, from 8192 up to the last stamp's end, or the data,
      // from 18944 up to the last data end.
      const std::int64_t lo = inTables ? 8192 : 18944;
      const std::int64_t hi = inTables ? stampEnd : dataEnd;
      image[std::size_t(lo + std::int64_t(rng() % std::uint64_t(hi - lo)))] = std::uint8_t(rng());
    }
    // Every third round is also cut to a random length from 0 to dataEnd bytes.
    if (round % 3 == 0) image.resize(std::size_t(rng() % std::uint64_t(dataEnd + 1)));
    const SessionLogResult r = DecodeSessionLog(image, {});
    EXPECT_EQ(int(r.Issues.size()), r.ErrorCount);
    // A session count read from a damaged table is still capped at ten.
    EXPECT_LE(r.Sessions.size(), 10u);
    for (const DataLog* log : r.Logs()) {
      const LogChannel& ch = log->Panes[1].Channels[1];
      for (int k = 1; k <= ch.SeriesCount(); ++k)
        EXPECT_EQ(ch.Series[std::int16_t(k)].PointCount(), ch.Series[1].PointCount());
    }
  }
}

}  // namespace
}  // namespace zurozi
