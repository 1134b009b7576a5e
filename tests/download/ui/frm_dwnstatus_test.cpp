// The download window against the simulated instrument on a pseudo-terminal:
// TORVIK_ZUROZI_PORTS points port 40 at it and the window's link opens it.
#include "download/ui/frm_dwnstatus.h"

#include "core/taskscheduler.h"
#include "core/ui/gradient.h"
#include "core/waits.h"
#include "download/datadump.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/memorycases.h"
#include "sim/quietclock.h"
#include "support/during_wait.h"
#include "support/retrieval_on_screen.h"
#include "support/scripted_prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zurozi {
namespace {

class DownloadWindowTest : public test::PtyRetrievalTest {
 protected:
  DownloadWindowTest() : PtyRetrievalTest(40) {}

  // The decoder step records what it was handed and decodes nothing.
  void InstallDecoders() override {
    frm_dwnStatus::DecoderStep = [this](frm_dwnStatus& w, std::int16_t index, bool cancel) {
      decoded.push_back({index, w.retrieval()->Image().Complete});
      return true;
    };
  }

  void Serve(const test::ModeCase& c) {
    server_ = std::make_unique<sim::MemoryServer>(c.info, c.image);
    server_->setEcho(c.echo);
    server_->setLoggerHeader(c.header);
    device_.setResponder(server_->responder());
  }

  void ExpectEndedCleanly() {
    EXPECT_FALSE(port_.PortOpen());
    for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor"})
      EXPECT_TRUE(MainForm()->menuItem(name)->isEnabled()) << name;
    for (int k = 1; k <= TaskSlotCount; ++k) EXPECT_FALSE(TaskSlotAt(k).InUse) << k;
  }

  bool ImageMatches(const test::ModeCase& c, const MemoryImage& im) {
    QString why;
    const bool ok = im.LoggingMode == logmode::Sessions
                        ? test::SessionImageMatches(c, im, server_->blockAddresses(), 255, &why)
                        : test::RangeMatches(c, im, &why);
    if (!ok) ADD_FAILURE() << c.name << ": " << why.toStdString();
    return ok;
  }

  std::vector<std::pair<int, bool>> decoded;
};

TEST_F(DownloadWindowTest, EveryLoggingModeArrivesWholeWithItsDump) {
  const std::pair<test::ModeCase, int> cases[] = {
      {test::SessionsCase(), 2}, {test::SessionsCase(true), 4}, {test::ReportCase(), 2},
      {test::QuillfinCase(), 3}, {test::KvxWrappedCase(), 5},   {test::DO3Case(), 7}};
  int dumps = 0;
  for (const auto& [c, decoder] : cases) {
    Serve(c);
    decoded.clear();
    test::ScriptedPrompts prompts;  // silent: any box fails the test
    Retrieve(true);
    ASSERT_NE(LastRetrievedImage(), nullptr);
    EXPECT_TRUE(ImageMatches(c, *LastRetrievedImage()));
    EXPECT_EQ(decoded, (std::vector<std::pair<int, bool>>{{decoder, true}})) << c.name;
    EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), dumps++))) << c.name;
    ExpectEndedCleanly();
  }
}

TEST_F(DownloadWindowTest, InjectedFaultsAreRetriedThroughThePty) {
  const test::ModeCase c = test::ReportCase();  // with the address echo
  Serve(c);
  server_->injectBlockFault(1, sim::BlockFault::BadChecksum);
  server_->injectBlockFault(4, sim::BlockFault::NoReply);
  server_->injectBlockFault(7, sim::BlockFault::WrongEcho);
  server_->injectBlockFault(9, sim::BlockFault::ExtraByte, 0xFE);
  server_->injectBlockFault(11, sim::BlockFault::ExtraByte, 0x00);
  device_.injectFault(sim::SimFault::BadFraming);  // the first information reply
  test::ScriptedPrompts prompts;
  Retrieve(false);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_TRUE(LastRetrievedImage()->Complete);
  EXPECT_TRUE(ImageMatches(c, *LastRetrievedImage()));
  EXPECT_EQ(server_->infoRequests(), 2);
  ExpectEndedCleanly();
}

// An instrument that ends every block reply with one more FE, which the line
// delivers a character time after the rest: at every speed each block is
// asked for once and the image arrives whole.
TEST_F(DownloadWindowTest, ATrailingByteOneCharacterLateIsWaitedForAtEverySpeed) {
  test::ModeCase c = test::DO3Case();
  c.end = c.start + 6 * 128;
  c.info = sim::DO3InfoReply(2, std::uint32_t(c.end), 42, 3);
  // However late the loaded machine runs the simulator, the byte is in
  // before the program's wait has moved on.
  sim::QuietLineClock clock;
  clock.watch(&device_);
  setMonotonicClock(&clock);
  for (const auto& [option, baud] : {std::pair{1, 2400}, {3, 9600}, {5, 28800}, {6, 38400}}) {
    SCOPED_TRACE(baud);
    Serve(c);
    server_->setTrailingFe(true);
    device_.setLineRate(baud);
    CurrentDownloadLink().baud = [option = option] { return option; };
    decoded.clear();
    test::ScriptedPrompts prompts;  // silent: any box fails the test
    Retrieve(true);
    ASSERT_NE(LastRetrievedImage(), nullptr);
    EXPECT_TRUE(ImageMatches(c, *LastRetrievedImage()));
    EXPECT_EQ(decoded, (std::vector<std::pair<int, bool>>{{7, true}}));
    std::vector<std::uint32_t> asked = server_->blockAddresses();
    EXPECT_EQ(asked.size(), 6u);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "an address asked twice";
    ExpectEndedCleanly();
  }
  setMonotonicClock(nullptr);
}

// What came before the drop is dumped and handed to the decoder.
TEST_F(DownloadWindowTest, ALineDroppedMidTransferIsReportedAndThePortClosed) {
  const test::ModeCase c = test::DO3Case();
  Serve(c);
  device_.setLineRate(38400);  // paced, so the drop falls mid-transfer
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "The instrument stopped answering");
  bool dropped = false;
  Retrieve(false, [&](frm_dwnStatus&) {
    if (!dropped && server_->blockAddresses().size() >= 20) {
      device_.dropLine();
      dropped = true;
    }
  });
  EXPECT_TRUE(MainForm()->DownloadError.startsWith("Download Error: "));
  EXPECT_EQ(decoded, (std::vector<std::pair<int, bool>>{{7, false}}));
  EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), 0)));
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_GE(LastRetrievedImage()->ArrivedEnd, c.start + 19 * 128);  // the twentieth may not have come
  ExpectEndedCleanly();
}

TEST_F(DownloadWindowTest, CancelMidTransferEndsItAndTheNextRetrievalStartsClean) {
  test::ModeCase big = test::SessionsCase();
  Serve(big);
  device_.setLineRate(38400);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "The download was cancelled after");
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (!clicked && server_->blockAddresses().size() >= 6) {
      clicked = true;
      w.cmd_cancel()->click();
    }
  });
  ASSERT_TRUE(clicked);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_FALSE(LastRetrievedImage()->Complete);  // the part that came is dumped and handed on
  EXPECT_LT(server_->blockAddresses().size(), 12u);
  EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), 0)));
  ExpectEndedCleanly();
  // The next retrieval: no cancel left over, nothing of the first image.
  device_.setLineRate(0);
  const test::ModeCase small = test::DO3Case();
  Serve(small);
  Retrieve(false);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_TRUE(LastRetrievedImage()->Complete);
  EXPECT_EQ(LastRetrievedImage()->At(8192), 0);  // the first retrieval's bytes are gone
  EXPECT_EQ(LastRetrievedImage()->InfoByte7, 0);
  ExpectEndedCleanly();
}

// Escape in the download window is its Cancel button, also while the
// information request goes unanswered: the window closes with no box,
// DownloadError as it was, nothing decoded and the port closed.
TEST_F(DownloadWindowTest, EscapeCancelsTheUnansweredInformationRequestAsTheButtonDoes) {
  Serve(test::DO3Case());
  for (const test::CancelBy by : {test::CancelBy::Button, test::CancelBy::Escape}) {
    SCOPED_TRACE(test::CancelByName(by));
    device_.injectFault(sim::SimFault::NoReply, 1000);
    MainForm()->DownloadError = QStringLiteral("before");
    test::ScriptedPrompts prompts;  // any box fails the test
    QElapsedTimer waited;
    waited.start();
    bool cancelled = false;
    Retrieve(false, [&](frm_dwnStatus& w) {
      if (cancelled || waited.elapsed() < 1500) return;  // the first request has timed out
      cancelled = true;
      test::CancelRetrieval(w, by);
    });
    ASSERT_TRUE(cancelled);
    EXPECT_LT(waited.elapsed(), 5000) << "the request was not asked eight times";
    EXPECT_EQ(MainForm()->DownloadError, "before");
    EXPECT_TRUE(decoded.empty());
    ExpectEndedCleanly();
  }
}

// While the blocks come in, the byte counts and the shaded bar grow; the
// window sits over the workspace, below the main window's menu bar.
TEST_F(DownloadWindowTest, ProgressMovesWithTheTransferOverTheWorkspace) {
  const test::ModeCase c = test::DO3Case();
  Serve(c);
  device_.setLineRate(115200);
  test::ScriptedPrompts prompts;
  const QRegularExpression counts(QStringLiteral("^(\\d+\\.\\d)KB of (\\d+\\.\\d)KB$"));
  struct Seen {
    double done, total;
    int bar;
  };
  std::vector<Seen> seen;
  QImage halfway;
  bool placed = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (!placed) {
      const QWidget* workspace = MainForm()->mdiArea()->viewport();
      EXPECT_GE(w.geometry().top(), workspace->mapToGlobal(QPoint(0, 0)).y());
      EXPECT_GE(w.geometry().left(), workspace->mapToGlobal(QPoint(0, 0)).x());
      placed = true;
    }
    const auto m = counts.match(w.lbl_total()->text());
    if (!m.hasMatch()) return;
    const Seen now{m.captured(1).toDouble(), m.captured(2).toDouble(), w.BarWidth()};
    if (seen.empty() || now.done != seen.back().done) seen.push_back(now);
    if (halfway.isNull() && now.total > 0 && now.done > now.total / 2) halfway = w.Picture1()->grab().toImage();
  });
  ASSERT_TRUE(placed);
  ASSERT_GE(seen.size(), 4u);
  // Whole 128-byte blocks, the last reaching past the end.
  const double total = std::round((c.end - c.start + 127) / 128 * 128 / 1024.0 * 10) / 10;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i].done, seen[i - 1].done) << i;
    EXPECT_GE(seen[i].bar, seen[i - 1].bar) << i;
    EXPECT_NEAR(seen[i].total, total, 0.06) << i;
  }
  EXPECT_EQ(seen.back().done, total);
  EXPECT_GT(seen.back().bar, seen.front().bar);
  // The bar: shaded lines over the box's colour at the left, the plain box at
  // the right; nothing black.
  ASSERT_FALSE(halfway.isNull());
  const QColor box = ControlGradientBackColor(MainForm()->palette().color(QPalette::Window));
  const int right = halfway.width() - 3;
  int shaded = 0;
  for (int y = 2; y < halfway.height() - 2; ++y) {
    EXPECT_EQ(halfway.pixelColor(right, y), box) << y;
    const QColor c = halfway.pixelColor(3, y);
    EXPECT_GT(c.lightness(), 40) << y;
    shaded += c != box;
  }
  EXPECT_GT(shaded, halfway.height() / 3);
}

TEST_F(DownloadWindowTest, EndingTheProgramMidTransferEndsTheRetrievalWithoutACrash) {
  test::ModeCase big = test::SessionsCase();
  Serve(big);
  device_.setLineRate(38400);  // the blocks come slowly: the steps wait on the line
  test::ScriptedPrompts prompts;
  QPointer<frm_main> main = MainForm();
  // Inside a block's wait (the transfer step is yielding) the user exits.
  std::size_t atExit = 0;
  test::DuringWait exit([&] { return BlockRequestsWritten() >= 4 && InYield(); }, [&] {
    atExit = BlockRequestsWritten();
    MainForm()->close();
  });
  Retrieve(false);
  ASSERT_TRUE(exit.done());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main);
  EXPECT_FALSE(port_.PortOpen());
  EXPECT_EQ(BlockRequestsWritten(), atExit);  // no block asked for after the exit
}

TEST_F(DownloadWindowTest, FailuresReachTheUserOrDownloadErrorWhenSilent) {
  Serve({"none", sim::NoLoggingInfoReply(), {}});
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "does not have the Data Logging option enabled");
    Retrieve(false);
  }
  EXPECT_EQ(MainForm()->DownloadError, "Logging not Available");
  ExpectEndedCleanly();
  MainForm()->DownloadError.clear();
  {
    test::ScriptedPrompts prompts;  // silent: no box
    Retrieve(true);
  }
  EXPECT_EQ(MainForm()->DownloadError, "Logging not Available");
  EXPECT_TRUE(decoded.empty());
  ExpectEndedCleanly();
}

TEST_F(DownloadWindowTest, APortThatCannotOpenIsACommPortError) {
  CurrentDownloadLink().Initialize = [](QString& message) {
    message = "Invalid USB device in use";
    return -3;
  };
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Invalid USB device in use");
  Retrieve(false);
  EXPECT_EQ(MainForm()->DownloadError, "Comm Port Error");
  ExpectEndedCleanly();
}

TEST_F(DownloadWindowTest, TheDumpRingAfterTwelveRetrievals) {
  test::ModeCase c = test::DO3Case();
  c.info = sim::DO3InfoReply(2, 65536 + 512 + 4 * 128, 42, 3);
  Serve(c);
  test::ScriptedPrompts prompts;
  for (int i = 0; i < 12; ++i) Retrieve(true);
  EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), 0)));
  EXPECT_FALSE(QFile::exists(DumpFilePath(home_.path(), 1)));
  for (int n = 2; n <= 10; ++n) EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), n))) << n;
}

}  // namespace
}  // namespace zurozi
