// The session-log decoder step of the download window: images built from
// declared sessions are served by the simulated instrument on a pseudo-
// terminal (TORVIK_ZUROZI_PORTS points port 41 at it), transferred, decoded
// one session per tick into slots and chart windows.
#include "download/ui/decodetask.h"

#include "core/logparts.h"
#include "core/taskscheduler.h"
#include "core/waits.h"
#include "download/decoder_test_support.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/quietclock.h"
#include "support/retrieval_on_screen.h"
#include "support/scripted_prompts.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zurozi {
namespace {
using sim::DeclaredSession;
using sim::SessionImageBuilder;
using test::At;
using test::Charts;
using test::ExpectDeclaredSamples;
using test::SampleSession;
using test::SeriesOf;

class DecoderTaskTest : public test::PtyRetrievalTest {
 protected:
  DecoderTaskTest() : PtyRetrievalTest(41) {}

  // Serves the image as a sessions-area memory (firmware 2.88). The transfer
  // never reads 10DFEh and 10DFFh but fills them from the information reply's
  // bytes 7 and 8, which therefore carry what the image holds there.
  void Serve(const std::vector<std::uint8_t>& image) {
    const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
    server_ = std::make_unique<sim::MemoryServer>(
        sim::SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 288), image);
    device_.setResponder(server_->responder());
  }

  // Every chart window shows a complete log of its own slot.
  static void ExpectNoChartOnAFreeSlot() {
    for (DLdata* chart : Charts()) {
      const DataLog* log = DataLogs().Find(chart->Myidx);
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(log->InUse, VbTrue) << "chart of slot " << chart->Myidx;
      EXPECT_EQ(log->Window, chart);
    }
  }
};

std::vector<DeclaredSession> TwoSessions() {
  DeclaredSession samples =
      SampleSession(3000, At(2021, 3, 1, 8, 0, 0), 3, [](int i) { return std::uint16_t(7 * i + 11); });
  samples.Site = 4;
  samples.ResyncEvery = 700;
  DeclaredSession records;
  records.Site = 9;
  records.IntervalCode = 10;
  records.Start = At(2021, 3, 10, 1, 0, 0);
  for (int i = 0; i < 200; ++i)
    records.Records.push_back({std::uint16_t(2000 + i), std::uint16_t(3000 + i), std::uint16_t(1000 + i), 601, 1201});
  return {samples, records};
}

// The unattended download runs modal: the decoder shows no box and no
// window, reports no error, and leaves complete logs in their slots with
// their charts unbuilt.
TEST_F(DecoderTaskTest, UnattendedRetrievalOverThePtyLeavesLogsInTheirSlots) {
  const std::vector<DeclaredSession> declared = TwoSessions();
  SessionImageBuilder b;
  for (const DeclaredSession& s : declared) b.Add(s);
  Serve(b.Build());
  test::ScriptedPrompts prompts;  // any box fails the test
  ASSERT_NO_FATAL_FAILURE(test::RunUnattendedRetrieval());

  EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
  ASSERT_EQ(DataLogCount(), 2);
  for (std::int16_t slot = 1; slot <= 2; ++slot) {
    const DataLog& log = DataLogs()[slot];
    EXPECT_EQ(log.InUse, VbTrue);
    EXPECT_EQ(log.LogTitle, QString("Torvik Data Log %1").arg(slot));
    auto* chart = qobject_cast<DLdata*>(log.Window.data());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->Myidx, slot);
    EXPECT_EQ(chart->windowTitle(), QString("Data Log %1").arg(slot));
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(chart->tmr_BuildGraph()->isActive());
  }
  ExpectDeclaredSamples(SeriesOf(DataLogs()[1]), 1, declared[0], 0, 3000);
  const LogSeries& averages = SeriesOf(DataLogs()[2], 2);
  ASSERT_EQ(averages.PointCount(), 200);
  for (int i = 0; i < 200; i += 37)
    test::ExpectPoint(averages, i + 1, SessionImageBuilder::DeclaredTime(declared[1], i),
                      SessionImageBuilder::Value(declared[1], std::uint16_t(2000 + i)));
}

TEST_F(DecoderTaskTest, AttendedRetrievalBuildsAChartForEachSession) {
  SessionImageBuilder b;
  for (const DeclaredSession& s : TwoSessions()) b.Add(s);
  Serve(b.Build());
  test::ScriptedPrompts prompts;
  Retrieve(false);
  const QElapsedTimer since = [] { QElapsedTimer t; t.start(); return t; }();
  while (since.elapsed() < 30000 && !(Charts().size() == 2 && Charts()[0]->isVisible() && Charts()[1]->isVisible()))
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(Charts().size(), 2u);
  for (DLdata* chart : Charts()) {
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->windowTitle(), QString("Data Log %1").arg(chart->Myidx));
  }
  ExpectNoChartOnAFreeSlot();
}

// Cancel between sessions (the button, or Escape in the decoding window):
// the sessions decoded so far are whole logs with their charts; nothing
// half-built stays behind, and the next log takes a slot that no window
// shows.
class DecoderCancelTest : public DecoderTaskTest, public ::testing::WithParamInterface<test::CancelBy> {};

TEST_P(DecoderCancelTest, CancelWhileDecodingLeavesNoHiddenChartOnAFreeSlot) {
  SessionImageBuilder b;
  for (int k = 0; k < 6; ++k)
    b.Add(SampleSession(2000, At(2021, 4, 1 + k, 6, 0, 0), 5, [k](int i) { return std::uint16_t(k * 100 + i); }));
  Serve(b.Build());
  test::ScriptedPrompts prompts;
  // Once a log is decoded, the next session waits for the click, however
  // quickly or slowly the ticks come: Cancel lands between two sessions.
  const auto decode = frm_dwnStatus::DecoderStep;
  bool decodedOne = false;
  frm_dwnStatus::DecoderStep = [&](frm_dwnStatus& w, std::int16_t index, bool cancel) {
    if (decodedOne && !cancel) return false;
    const bool finished = decode(w, index, cancel);
    decodedOne = decodedOne || DataLogCount() >= 1;
    return finished;
  };
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (!clicked && decodedOne) {
      clicked = true;
      EXPECT_EQ(w.windowTitle(), "Decompiling Logged Data");
      test::CancelRetrieval(w, GetParam());
    }
  });
  ASSERT_TRUE(clicked) << "the download ended before a log was decoded; its error: \""
                       << MainForm()->DownloadError.toStdString() << "\"";
  const std::int16_t decoded = DataLogCount();
  EXPECT_GE(decoded, 1);
  EXPECT_LT(decoded, 6);
  EXPECT_EQ(Charts().size(), std::size_t(decoded));
  ExpectNoChartOnAFreeSlot();
  const SlotTaken next = DataLogs().TakeSlot();
  for (DLdata* chart : Charts()) EXPECT_NE(chart->Myidx, next.Slot);
}

INSTANTIATE_TEST_SUITE_P(By, DecoderCancelTest, ::testing::Values(test::CancelBy::Button, test::CancelBy::Escape),
                         [](const ::testing::TestParamInfo<test::CancelBy>& info) {
                           return info.param == test::CancelBy::Button ? "CancelButton" : "Escape";
                         });

TEST_F(DecoderTaskTest, CorruptSessionShowsTheFirstErrorOnceAndSetsTheDownloadError) {
  SessionImageBuilder b;
  for (const DeclaredSession& s : TwoSessions()) b.Add(s);
  std::vector<std::uint8_t> image = b.Build();
  image[std::size_t(b.Placements()[1].Header + 9)] = 255;  // a span no single holds
  Serve(image);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Error: 6 (Overflow) occurred while trying to decompile the data");
  Retrieve(false);
  EXPECT_EQ(MainForm()->DownloadError, "Decompiling Error: 6");
  ASSERT_EQ(DataLogCount(), 1);
  EXPECT_EQ(SeriesOf(DataLogs()[1]).Name, "Site 9 (Min)");
  ExpectNoChartOnAFreeSlot();
}

// The line goes silent after five blocks and the user stops trying: what
// came is decoded and nothing more. The first session ends at its last
// sample that came, the second, of which nothing came, gives no log.
TEST_F(DecoderTaskTest, ALineSilentAfterAFewBlocksShowsOnlyTheSamplesThatCame) {
  const std::vector<DeclaredSession> declared = TwoSessions();
  SessionImageBuilder b;
  for (const DeclaredSession& s : declared) b.Add(s);
  Serve(b.Build());
  constexpr int Good = 5;
  server_->injectBlockFaults(Good + 1, 1000, sim::BlockFault::NoReply);
  sim::QuietLineClock clock(20);  // the reply time-outs pass quickly
  clock.watch(&device_);
  setMonotonicClock(&clock);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::No, "Do you wish to continue trying to download the log?");
  Retrieve(false);
  setMonotonicClock(nullptr);

  EXPECT_EQ(MainForm()->DownloadError, "Received Bad Data");
  const std::vector<std::uint32_t> asked = server_->blockAddresses();
  ASSERT_GT(asked.size(), std::size_t(Good));
  const std::int64_t cameTo = std::int64_t(asked[Good - 1]) + 255;
  const std::int64_t dataStart = b.Placements()[1].DataStart;
  ASSERT_GT(cameTo, dataStart);
  const int came = int((cameTo - dataStart) / 2);
  ASSERT_LT(came, int(declared[0].Samples.size()));

  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& log = DataLogs()[1];
  const LogSeries& series = SeriesOf(log);
  ASSERT_EQ(series.PointCount(), came);
  ExpectDeclaredSamples(series, 1, declared[0], 0, came);  // every one as sent, none 0
  // The range of what came, and that it is only a part.
  const QString range = LogRangeSubtitle(toDayNumber(SessionImageBuilder::DeclaredTime(declared[0], 0)),
                                         toDayNumber(SessionImageBuilder::DeclaredTime(declared[0], came - 1)));
  EXPECT_TRUE(ShownSubtitle(log).startsWith(range + " (incomplete: ")) << ShownSubtitle(log).toStdString();
  ExpectNoChartOnAFreeSlot();
}

// The line goes silent once the session table has come, before any sample,
// and the user stops trying: after the question, one box says that no data
// can be displayed, and no other box follows.
TEST_F(DecoderTaskTest, ALineSilentAfterTheSessionTableSaysOnceThatNoDataCanBeDisplayed) {
  SessionImageBuilder b;
  for (const DeclaredSession& s : TwoSessions()) b.Add(s);
  Serve(b.Build());
  server_->injectBlockFaults(3, 1000, sim::BlockFault::NoReply);
  sim::QuietLineClock clock(20);  // the reply time-outs pass quickly
  clock.watch(&device_);
  setMonotonicClock(&clock);
  test::ScriptedPrompts prompts;  // any other box fails the test
  prompts.answer(mb::No, "Do you wish to continue trying to download the log?");
  prompts.answer(mb::Ok, "The download was given up on bad data from the instrument after 0.5 of ")
      .whileShown(test::ExpectNoRetrievalWindowOnScreen);
  Retrieve(false);
  setMonotonicClock(nullptr);
  ASSERT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown()[1].title, "Download Incomplete");
  EXPECT_TRUE(prompts.shown()[1].text.endsWith(" KB of the Data Log had been retrieved. No data can be displayed."))
      << prompts.shown()[1].text.toStdString();
  EXPECT_EQ(MainForm()->DownloadError, "Received Bad Data");
  EXPECT_EQ(DataLogCount(), 0);
  EXPECT_TRUE(Charts().empty());
}

TEST(DecoderTaskText, ElapsedTimeOfTheProgressDisplay) {
  EXPECT_EQ(ElapsedSeconds("0:06:30"), 390);
  EXPECT_EQ(ElapsedSeconds("2:00:01"), 7201);
  EXPECT_EQ(ElapsedSeconds("O:00:00"), 0);
  EXPECT_EQ(ElapsedSeconds(""), 0);
}

}  // namespace
}  // namespace zurozi
