// Retrieve Log on a line that never falls silent (a meter left printing, the
// wrong device on the port) and on one that stops answering, on the real
// clock: every request ends within its time-out, the tries run out, and
// Cancel ends the retrieval at once, whatever the line does.
#include "core/waits.h"
#include "download/datadump.h"
#include "download/downloadprotocol.h"
#include "download/ui/retrieval_fixture.h"
#include "sim/memorycases.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace zurozi {
namespace {

constexpr int kBabbleRate = 115200;

// Takes each logging-information request and answers nothing: the line's
// own bytes are all the program hears.
sim::SimAnswer TakeInfoRequests(std::span<const std::uint8_t> pending) {
  const QByteArray command = LoggingInfoCommand();
  const auto at = std::search(pending.begin(), pending.end(), command.begin(), command.end());
  if (at == pending.end()) return {};
  return {std::size_t(at - pending.begin()) + std::size_t(command.size()), {}};
}

class UnquietLineTest : public test::PtyRetrievalTest {
 protected:
  UnquietLineTest() : PtyRetrievalTest(43) {}

  // The decoder step records what it was handed and decodes nothing.
  void InstallDecoders() override {
    frm_dwnStatus::DecoderStep = [this](frm_dwnStatus& w, std::int16_t, bool) {
      decodedComplete.push_back(w.retrieval()->Image().Complete);
      return true;
    };
  }

  void UseBaudOption(int option) {
    CurrentDownloadLink().baud = [option] { return option; };
  }

  void ExpectEndedCleanly() {
    EXPECT_FALSE(port_.PortOpen());
    for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor"})
      EXPECT_TRUE(MainForm()->menuItem(name)->isEnabled()) << name;
  }

  // The logging-information requests the program has written (not those the
  // simulator has read so far).
  std::size_t InfoRequestsWritten() const { return writes_.requests(LoggingInfoCommand().size()); }

  std::vector<bool> decodedComplete;
};

// Each request takes the first bytes, finds more than a reply can hold and
// counts as timed out: after the eighth the user hears that no information
// came, well within eight time-outs.
TEST_F(UnquietLineTest, EightRequestsThenNoDLInformation) {
  constexpr int Option = 3;
  UseBaudOption(Option);
  device_.setResponder(TakeInfoRequests);
  device_.setBabble(kBabbleRate);
  MainForm()->DownloadError.clear();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Unable to retrieve data logging info from the instrument.");
  QElapsedTimer took;
  took.start();
  Retrieve(false);
  const qint64 ms = took.elapsed();
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].title, "No DL Information");
  EXPECT_EQ(MainForm()->DownloadError, "No Download Information");
  EXPECT_EQ(InfoRequestsWritten(), 8u);
  EXPECT_LT(ms, 8 * DownloadReplyTimeout(Option) + 20000);
  EXPECT_TRUE(decodedComplete.empty());
  ExpectEndedCleanly();
}

// Cancel pressed while a request reads the line, or between requests, once
// the first request has gone out: no further request goes out, no box is
// shown and the failure text is left as it was. The requests are the
// program's own count at the click; a loaded machine may run the click a
// request later, never earlier.
TEST_F(UnquietLineTest, CancelAfterTheFirstRequestEndsTheRetrieval) {
  device_.setResponder(TakeInfoRequests);
  device_.setBabble(kBabbleRate);
  for (const bool insideTheWait : {true, false}) {
    SCOPED_TRACE(insideTheWait ? "inside the request's wait" : "between requests");
    const std::size_t before = InfoRequestsWritten();
    MainForm()->DownloadError = "earlier";
    test::ScriptedPrompts prompts;  // any box fails the test
    bool clicked = false;
    std::size_t atClick = 0;
    const auto click = [&] {
      clicked = true;
      atClick = InfoRequestsWritten();
      MainForm()->findChild<frm_dwnStatus*>("frm_dwnStatus")->cmd_cancel()->click();
    };
    test::DuringWait inside([&] { return insideTheWait && InfoRequestsWritten() > before && InYield(); }, click);
    Retrieve(false, [&](frm_dwnStatus&) {
      if (!insideTheWait && !clicked && InfoRequestsWritten() > before) click();
    });
    ASSERT_TRUE(clicked);
    EXPECT_GT(atClick, before);
    EXPECT_EQ(InfoRequestsWritten(), atClick) << "a request after the cancel";
    EXPECT_EQ(MainForm()->DownloadError, "earlier");
    EXPECT_TRUE(decodedComplete.empty());
    ExpectEndedCleanly();
  }
}

// A line that goes silent: Cancel pressed while a request waits for its reply
// ends the wait then, not at the reply's time-out (4750 ms at 2400 baud). In
// the transfer what arrived is dumped and decoded, with no question about bad
// data: one box says how far it came.
class SilentLineTest : public UnquietLineTest {
 protected:
  static constexpr int Option = 1;

  // Serves `repliesServed` replies (the information reply, then blocks) and
  // then none; Cancel is pressed inside the wait of the request after them.
  void CancelInTheWaitAfter(int repliesServed) {
    UseBaudOption(Option);
    const test::ModeCase c = test::DO3Case();
    server_ = std::make_unique<sim::MemoryServer>(c.info, c.image);
    device_.setResponder(server_->responder());
    if (repliesServed > 0) device_.injectFault(sim::SimFault::None, repliesServed);
    device_.injectFault(sim::SimFault::NoReply, 100);
    // The information request, then a block request for each further reply
    // and the one left unanswered.
    const std::uint64_t asked = std::uint64_t(LoggingInfoCommand().size()) +
                                std::uint64_t(repliesServed) * MemoryBlockCommandLength;
    QElapsedTimer sinceCancel;
    test::ScriptedPrompts prompts;  // any other box fails the test
    if (repliesServed > 2) prompts.answer(mb::Ok, "The download was cancelled after");
    test::DuringWait cancel([&] { return InYield() && writes_.bytes() == asked; }, [&] {
      sinceCancel.start();
      MainForm()->findChild<frm_dwnStatus*>("frm_dwnStatus")->cmd_cancel()->click();
    });
    Retrieve(false);
    ASSERT_TRUE(cancel.done());
    EXPECT_LT(sinceCancel.elapsed(), DownloadReplyTimeout(Option) / 2);
    EXPECT_EQ(writes_.bytes(), asked) << "a request after the cancel";
    ExpectEndedCleanly();
  }
};

TEST_F(SilentLineTest, CancelDuringTheInformationRequestsWait) {
  MainForm()->DownloadError = "earlier";
  CancelInTheWaitAfter(0);
  EXPECT_EQ(MainForm()->DownloadError, "earlier");
  EXPECT_TRUE(decodedComplete.empty());
}

TEST_F(SilentLineTest, CancelDuringABlocksWaitKeepsWhatArrived) {
  constexpr int BlocksServed = 3;
  CancelInTheWaitAfter(1 + BlocksServed);
  EXPECT_EQ(server_->blockAddresses().size(), std::size_t(BlocksServed + 1));
  EXPECT_EQ(decodedComplete, std::vector<bool>{false});
  EXPECT_TRUE(QFile::exists(DumpFilePath(home_.path(), 0)));
  ASSERT_NE(LastRetrievedImage(), nullptr);
  EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, LastRetrievedImage()->StartAddress + BlocksServed * 128);
}

}  // namespace
}  // namespace zurozi
