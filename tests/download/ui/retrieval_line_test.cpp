// The block transfer on a real line: the simulated instrument on a
// pseudo-terminal, its replies paced at the line rate, through the program's
// port, download window and decoders, on the real clock.
#include "core/logparts.h"
#include "download/datadump.h"
#include "download/decoder_test_support.h"
#include "download/downloadprotocol.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/imagebuilder.h"
#include "sim/memorycases.h"
#include "support/retrieval_on_screen.h"
#include "support/scripted_prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace zurozi {
namespace {

constexpr int kBaud = 38400;

class RetrievalLineTest : public test::PtyRetrievalTest {
 protected:
  RetrievalLineTest() : PtyRetrievalTest(42) {}
};

// The cable is pulled after a number of blocks (the instrument hangs up at
// the next request): the lost line ends the transfer with one box, which
// gives the memory's one size (the bytes a whole transfer reads) once the
// session table has told it, and what arrived is dumped and decoded: the log
// holds exactly the samples of the blocks that came, and says it is
// incomplete. When no sample came, the box says that no data can be
// displayed, and there is no other box.
struct PulledCableRow {
  const char* name;
  int served;  // blocks served before the line drops
};

std::ostream& operator<<(std::ostream& o, const PulledCableRow& r) { return o << r.name; }

class PulledCableTest : public RetrievalLineTest, public ::testing::WithParamInterface<PulledCableRow> {};

TEST_P(PulledCableTest, KeepsWhatArrivedWithOneBox) {
  const PulledCableRow& row = GetParam();
  constexpr std::int64_t DataStart = 18944;  // the sessions area
  const sim::DeclaredSession declared = test::SampleSession(
      3000, test::At(2026, 2, 9, 0, 0, 7), 3, [](int i) { return std::uint16_t((i * 40503 + 17) & 0xFFFF); });
  sim::SessionImageBuilder builder(288);
  builder.SetDataStart(DataStart);
  builder.Add(declared);
  const std::vector<std::uint8_t> image = builder.Build();
  const std::int64_t end = builder.Placements()[1].DataEnd;
  server_ = std::make_unique<sim::MemoryServer>(
      sim::SessionInfoReply(4096, std::uint16_t(end / 2), image[0x10DFE], image[0x10DFF], 288), image);
  device_.setResponder(server_->responder());

  // The memory's size: the bytes of the blocks a whole transfer reads.
  {
    test::ScriptedPrompts prompts;  // unattended: any box fails the test
    Retrieve(true);
  }
  ASSERT_TRUE(LastRetrievedImage() && LastRetrievedImage()->Complete);
  const std::size_t wholeBlocks = server_->blockAddresses().size();
  const QString size = QStringLiteral(" of %1").arg(double(wholeBlocks) * 255 / 1024.0, 0, 'f', 1);

  device_.setLineRate(kBaud);
  device_.injectFault(sim::SimFault::None, 1 + row.served);  // the information reply and the blocks
  device_.injectFault(sim::SimFault::DropLine);
  MainForm()->DownloadError.clear();
  const std::int16_t before = DataLogCount();
  QString box;
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "The instrument stopped answering (Error 8018: Operation valid only when the port is open)")
        .whileShown(test::ExpectNoRetrievalWindowOnScreen);
    Retrieve(false);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, "Download Incomplete");
    box = prompts.shown()[0].text;
  }
  EXPECT_EQ(MainForm()->DownloadError, "Download Error: 8018");
  EXPECT_FALSE(port_.PortOpen());
  EXPECT_TRUE(device_.lineDropped());

  // The session table first, then the data from its start: the samples sent
  // are the words of the blocks served from there on.
  std::vector<std::uint32_t> asked = server_->blockAddresses();
  asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(wholeBlocks));
  ASSERT_EQ(asked.size(), std::size_t(row.served + 1)) << "the blocks served, and the request that hung up";
  asked.pop_back();
  const QString came = QStringLiteral("%1").arg(row.served * 255 / 1024.0, 0, 'f', 1);
  const QString head = QStringLiteral("The instrument stopped answering (Error 8018: Operation valid only when the "
                                      "port is open) after ") + came;
  const auto data = std::find(asked.begin(), asked.end(), std::uint32_t(DataStart));
  if (data == asked.end()) {  // no sample came
    // Without the whole session table the log's size is not known yet.
    EXPECT_EQ(box.toStdString(), (head + (row.served >= 2 ? size : QString()) +
                                  QStringLiteral(" KB of the Data Log had been retrieved. No data can be displayed."))
                                     .toStdString());
    EXPECT_EQ(DataLogCount(), before);
    return;
  }
  EXPECT_EQ(box.toStdString(), (head + size +
                                QStringLiteral(" KB of the Data Log had been retrieved. The log shows only the part "
                                               "that came and is marked as incomplete."))
                                   .toStdString());
  std::int64_t arrived = DataStart;
  for (auto a = data; a != asked.end(); ++a) {
    ASSERT_LE(*a, arrived) << "the blocks follow each other";
    arrived = std::max<std::int64_t>(arrived, *a + 255);
  }
  const int sent = int((arrived - DataStart) / 2);
  ASSERT_GT(sent, 0);
  ASSERT_LT(sent, int(declared.Samples.size()));

  EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), 0))) << "what arrived is dumped";
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_FALSE(LastRetrievedImage()->Complete);
  EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, arrived);
  ASSERT_EQ(DataLogCount(), before + 1) << "the session is decoded";
  const DataLog* log = DataLogs().Find(std::int16_t(before + 1));
  ASSERT_TRUE(log && log->InUse);
  const LogSeries& series = test::SeriesOf(*log);
  ASSERT_EQ(series.PointCount(), sent);
  test::ExpectDeclaredSamples(series, 1, declared, 0, sent);
  EXPECT_TRUE(ShownSubtitle(*log).endsWith(size + " KB retrieved)")) << ShownSubtitle(*log).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, PulledCableTest,
                         ::testing::Values(PulledCableRow{"AfterSixBlocks", 6},
                                           PulledCableRow{"AfterTheSessionTable", 2},
                                           PulledCableRow{"InTheSessionTable", 1}),
                         [](const ::testing::TestParamInfo<PulledCableRow>& info) { return std::string(info.param.name); });

// Instruments whose one more FE comes on some blocks only, or late behind an
// adapter's buffering, and blocks whose first memory byte is FE: each block
// is asked for once and the image arrives whole; a block's own FE is never
// taken for the late byte and waited behind.
class ExtraByteTest : public RetrievalLineTest {
 protected:
  void InstallDecoders() override {
    frm_dwnStatus::DecoderStep = [](frm_dwnStatus&, std::int16_t, bool) { return true; };
  }
};

TEST_F(ExtraByteTest, EachBlockIsAskedForOnceWhateverTheExtraByteDoes) {
  using Fe = sim::MemoryServer::TrailingFe;
  // At 9600 baud a character time (1 ms) is longer than the program takes to
  // turn round, so a byte that leads the next reply is followed by that
  // reply's last byte only a while after the rest.
  constexpr int Option = 3, Baud = 9600, Blocks = 10;
  CurrentDownloadLink().baud = [] { return Option; };
  test::ModeCase c = test::DO3Case();
  c.end = c.start + Blocks * 128;
  c.info = sim::DO3InfoReply(2, std::uint32_t(c.end), 42, 3);
  test::ModeCase feFirst = c;
  for (int k = 0; k < Blocks; ++k) feFirst.image[std::size_t(c.start + k * 128)] = 0xFE;
  struct Case {
    const char* name;
    const test::ModeCase* image;
    Fe extra;
    int lateMs;
    bool neverWaitedFor;  // no block waits the instrument's known wait out
  };
  const Case cases[] = {
      {"plain memory, no extra byte", &c, Fe::Never, 0, false},
      {"every other block", &c, Fe::EveryOther, 0, false},
      {"always, 8 ms late", &c, Fe::Always, 8, false},
      {"first data byte FE, no extra byte", &feFirst, Fe::Never, 0, true},
      {"first data byte FE, extra byte always", &feFirst, Fe::Always, 0, true},
  };
  // A wait for a byte that never comes runs to its end whatever the load:
  // a turn that held one is at least that long, less the character time of
  // the reply's last byte, which the wait may start before. Load only
  // stretches turns, so the shortest turn of a transfer tells whether every
  // block waited; a busy machine may stretch them all once, never three times
  // in a row where nothing waits.
  const auto waitedTurn = std::chrono::milliseconds(TrailingByteWaitMs(Option, true) - 2);
  const auto shortestTurn = [&](std::size_t before) {
    const std::vector<sim::SimDevice::Turn> turns = device_.turns();
    std::chrono::nanoseconds shortest = std::chrono::hours(1);
    for (std::size_t i = before + 2; i < turns.size(); ++i) shortest = std::min(shortest, turns[i].length);
    return shortest;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::chrono::nanoseconds shortest{0};
    for (int attempt = 0; attempt < 3; ++attempt) {
      server_ = std::make_unique<sim::MemoryServer>(k.image->info, k.image->image);
      server_->setTrailingFe(k.extra, k.lateMs);
      device_.setResponder(server_->responder());
      device_.setLineRate(Baud);
      const std::size_t turnsBefore = device_.turns().size();
      MainForm()->DownloadError.clear();
      {
        test::ScriptedPrompts prompts;  // silent: any box fails the test
        Retrieve(true);
      }
      EXPECT_EQ(MainForm()->DownloadError, "");
      ASSERT_NE(LastRetrievedImage(), nullptr);
      EXPECT_TRUE(LastRetrievedImage()->Complete);
      QString why;
      EXPECT_TRUE(test::RangeMatches(*k.image, *LastRetrievedImage(), &why)) << why.toStdString();
      std::vector<std::uint32_t> asked = server_->blockAddresses();
      EXPECT_EQ(asked.size(), std::size_t(Blocks)) << "a block asked twice";
      std::sort(asked.begin(), asked.end());
      EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "an address asked twice";
      if (!k.neverWaitedFor) break;
      ASSERT_GE(device_.turns().size(), turnsBefore + Blocks - 1);
      shortest = shortestTurn(turnsBefore);
      if (shortest < waitedTurn) break;
    }
    if (k.neverWaitedFor) {
      EXPECT_LT(shortest, waitedTurn) << "every block waited: the shortest turn took "
                                      << double(shortest.count()) / 1e6 << " ms";
    }
  }
}

// A corrupted reply (a bad sum) is a whole reply: the block is asked for
// again at once, whatever its first memory byte. One whose first memory byte
// is FE is not taken for a reply led by a late byte and waited behind until
// the request's time-out. The same transfer of plain memory, measured here,
// is the yardstick: the two waits would add nearly two time-outs to it.
TEST_F(ExtraByteTest, ACorruptedReplyIsAskedForAgainAtOnceWhateverItsFirstByte) {
  constexpr int Option = 3, Baud = 9600, Blocks = 10;
  constexpr int BadRequests[] = {4, 7};  // block requests, from 1
  CurrentDownloadLink().baud = [] { return Option; };
  test::ModeCase plain = test::DO3Case();
  plain.end = plain.start + Blocks * 128;
  plain.info = sim::DO3InfoReply(2, std::uint32_t(plain.end), 42, 3);
  test::ModeCase feFirst = plain;
  for (int k = 0; k < Blocks; ++k) {
    const std::size_t first = std::size_t(plain.start + k * 128);
    if (plain.image[first] == 0xFE) plain.image[first] = 0;
    feFirst.image[first] = 0xFE;
  }
  const auto transfer = [&](const test::ModeCase& c) {
    server_ = std::make_unique<sim::MemoryServer>(c.info, c.image);
    for (const int n : BadRequests) server_->injectBlockFault(n, sim::BlockFault::BadChecksum);
    device_.setResponder(server_->responder());
    device_.setLineRate(Baud);
    MainForm()->DownloadError.clear();
    QElapsedTimer took;
    took.start();
    {
      test::ScriptedPrompts prompts;  // silent: any box fails the test
      Retrieve(true);
    }
    const qint64 ms = took.elapsed();
    EXPECT_EQ(MainForm()->DownloadError, "");
    EXPECT_TRUE(LastRetrievedImage() && LastRetrievedImage()->Complete);
    if (LastRetrievedImage()) {
      QString why;
      EXPECT_TRUE(test::RangeMatches(c, *LastRetrievedImage(), &why)) << why.toStdString();
    }
    const std::vector<std::uint32_t> asked = server_->blockAddresses();
    EXPECT_EQ(asked.size(), std::size_t(Blocks + 2));
    for (const int n : BadRequests) {
      if (std::size_t(n) < asked.size()) {
        EXPECT_EQ(asked[std::size_t(n)], asked[std::size_t(n - 1)]) << "the block of request " << n << " asked again";
      }
    }
    return ms;
  };
  const qint64 control = [&] {
    SCOPED_TRACE("plain memory");
    return transfer(plain);
  }();
  SCOPED_TRACE("first memory byte FE");
  const qint64 ms = transfer(feFirst);
  EXPECT_LT(ms, control + DownloadReplyTimeout(Option))
      << "a corrupted reply waited out its time-out (" << ms << " ms against " << control << " ms)";
}

}  // namespace
}  // namespace zurozi
