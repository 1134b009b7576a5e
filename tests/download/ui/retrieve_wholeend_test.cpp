// Retrievals whose log ends 64K or more above its data start, through the
// real port, download window and decoder against the simulated instrument on
// a pseudo-terminal: the end of the logged memory (byte 8240 and word 8196)
// counts whole, so such a log downloads and decodes sample by sample, and only
// a log whose end is still its data start is "Data Not Ready".
#include "download/decoder_test_support.h"
#include "download/ui/retrieval_fixture.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

constexpr std::int64_t ReportDataStart = 16380;
constexpr std::int64_t SessionsDataStart = 18944;

struct Instrument {
  const char* name;
  int firmware;             // 2.88: sessions area; 3.00: 24-hour report area
  std::int64_t dataStart;
};
const Instrument kSessionsArea{"sessions area", 288, SessionsDataStart};
const Instrument kReportArea{"report area", 300, ReportDataStart};

class WholeEndRetrievalTest : public test::PtyRetrievalTest {
 protected:
  WholeEndRetrievalTest() : PtyRetrievalTest(41) {}

  // Serves the image of one session (entry 1, or entry 0 in the report area)
  // of `samples` words; returns the session as declared.
  sim::DeclaredSession Serve(const Instrument& in, int samples) {
    sim::DeclaredSession s =
        test::SampleSession(samples, test::At(2026, 1, 5, 0, 0, 3), 3,  // never at midnight
                            [](int i) { return std::uint16_t((i * 7919 + 1) & 0xFFFF); });
    s.ResyncEvery = 5000;  // stamps that date samples on both sides of 64K
    sim::SessionImageBuilder builder(in.firmware);
    builder.SetDataStart(in.dataStart);
    if (in.dataStart == ReportDataStart) {
      if (samples > 0) builder.SetReportSession(s);
    } else {
      builder.Add(s);
    }
    image_ = builder.Build();
    const std::int64_t end = builder.Placements()[in.dataStart == ReportDataStart ? 0 : 1].DataEnd;
    end_ = samples > 0 ? end : in.dataStart;
    server_ = std::make_unique<sim::MemoryServer>(
        sim::SessionInfoReply(4096, std::uint16_t(end_ / 2), image_[0x10DFE], image_[0x10DFF],
                              std::uint16_t(in.firmware)),
        image_);
    server_->setEcho(in.firmware >= 293);
    device_.setResponder(server_->responder());
    return s;
  }

  std::vector<std::uint8_t> image_;
  std::int64_t end_ = 0;
};

// A session that ends 64K above its data start, and one that ends just below
// the top of the ring: every sample arrives and is decoded.
TEST_F(WholeEndRetrievalTest, ALogEndingAbove64KDownloadsWhole) {
  struct Case {
    Instrument in;
    std::int64_t end;
  };
  const Case cases[] = {
      {kSessionsArea, SessionsDataStart + 65536},  // 84480
      {kReportArea, ReportDataStart + 65536},      // 81916
      {kSessionsArea, 126960},                     // the highest end of a ring that never wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.name << ", end " << c.end);
    // Words from the data start to the end, the gap 61426..65535 left out.
    const int samples = int((61426 - c.in.dataStart) / 2 + (c.end - 65536) / 2);
    const sim::DeclaredSession declared = Serve(c.in, samples);
    ASSERT_EQ(end_, c.end);
    ASSERT_EQ(int(image_[8240]), 1) << "the end lies above 64K";
    MainForm()->DownloadError.clear();
    const std::int16_t before = DataLogCount();  // every earlier slot stays in use
    {
      test::ScriptedPrompts prompts;  // silent: no box at all
      Retrieve(true);
    }
    EXPECT_EQ(MainForm()->DownloadError, "");
    EXPECT_FALSE(port_.PortOpen());
    ASSERT_EQ(DataLogCount(), before + 1) << "one session, one log";
    const DataLog* log = DataLogs().Find(before + 1);
    ASSERT_TRUE(log && log->InUse) << "no log decoded";
    const LogSeries& series = test::SeriesOf(*log);
    ASSERT_EQ(series.PointCount(), samples);
    test::ExpectDeclaredSamples(series, 1, declared, 0, samples);
  }
}

// A log whose end is still its data start holds no sample: "Data Not Ready",
// told to the user, and no log.
TEST_F(WholeEndRetrievalTest, OnlyALogWithNoSampleIsDataNotReady) {
  for (const Instrument& in : {kSessionsArea, kReportArea}) {
    SCOPED_TRACE(in.name);
    Serve(in, 0);
    ASSERT_EQ(int(image_[8240]), 0);
    ASSERT_EQ(int(image_[8196]) << 8 | image_[8197], in.dataStart);
    MainForm()->DownloadError.clear();
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, "No data has been logged yet. Please wait until at least one interval has passed.");
      Retrieve(false);
      ASSERT_EQ(prompts.shown().size(), 1u);
      EXPECT_EQ(prompts.shown()[0].title, "Data Not Ready");
    }
    EXPECT_EQ(MainForm()->DownloadError, "Data Not Ready");
    EXPECT_FALSE(port_.PortOpen());
    EXPECT_EQ(server_->blockAddresses().size(), 2u) << "only the first two blocks are read";
    for (std::int16_t k = 1; k <= DataLogCount(); ++k)
      EXPECT_FALSE(DataLogs().Find(k) && DataLogs().Find(k)->InUse) << "slot " << k;
  }
}

}  // namespace
}  // namespace zurozi
