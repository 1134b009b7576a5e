// A modem call whose far end hangs up while a command runs over it, on the
// real clock (see callloss_fixture.h), the modem's carrier-detect line
// dropping or held on. Either way the call is over: the command ends with
// the words that the telephone connection was lost, said once by that
// command, nothing more goes into the dead line, and the call state, the
// status window, the dial button and the port follow. A log whose memory
// spells the modem's words is data, and comes whole over a call that stays
// up.
#include "callloss_fixture.h"

#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/logparts.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/downloadprotocol.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "link/identify.h"
#include "link/linktexts.h"
#include "link/ui/frm_modemstatus.h"
#include "logger/loggermonitor.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/loggerinstall.h"
#include "platform/ribbonbutton.h"
#include "sim/linewrites.h"
#include "sim/loggersim.h"
#include "support/during_wait.h"
#include "support/main_window.h"
#include "support/retrieval_on_screen.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <map>

namespace zurozi {
namespace {

using test::BaudOption;
using test::Block;
using test::CallLossTest;
using test::DirectPort;
using test::ReplyBytes;
using test::RunUntil;
using test::Serial;

class RetrievalCallLossTest : public CallLossTest {};
class MonitorCallLossTest : public CallLossTest {
 protected:
  // The Real Time Monitor started over the call; its polls are the test's.
  frm_DataPackRT* StartMonitor() {
    mnu_Drtmonitor_Click(*main_);
    auto* w = qobject_cast<frm_DataPackRT*>(main_->RealTimeWindow.data());
    if (w) w->tmr_RTDataPack()->stop();
    return w;
  }
  // Closing the monitor says nothing more.
  void CloseMonitor(frm_DataPackRT* w) {
    test::ScriptedPrompts none;
    w->cmd_close()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main_->RealTimeModeON);
    EXPECT_TRUE(none.shown().empty());
  }
};

// The far end hangs up in the middle of the transfer. The retrieval ends at
// once with one box, no question and no request into the dead line, and
// keeps the records that came, at the times the logger took them. The call
// is over everywhere by then, also when the modem's carrier-detect line
// stays on; and the next Retrieve Log, on a logger on a cable, brings its
// log with no word of the lost call.
TEST_F(RetrievalCallLossTest, TheFarEndHangingUpEndsTheRetrievalWithThePartThatCame) {
  for (const bool heldOn : {false, true}) {
    SCOPED_TRACE(heldOn ? "the carrier-detect line held on" : "the carrier dropped");
    sim::ModemSetup setup;
    // The header, then twenty blocks and part of the next.
    const QByteArray cut = MemoryBlockCommand(20 * Block, Block);
    setup.hangUpAtRequest.assign(cut.begin(), cut.end());
    setup.hangUpInReply = 12;
    Dial(setup, heldOn);
    if (HasFatalFailure()) return;
    {
      sim::LineWrites sent(modem_->device());
      const test::CallEndSeen callEnd(main_->comm()->Comctrl());
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, CallLostText()).whileShown(test::ExpectNoRetrievalWindowOnScreen);
      Retrieve();
      ASSERT_EQ(prompts.shown().size(), 1u) << "one box, and no question";
      const test::ShownPrompt& box = prompts.shown()[0];
      EXPECT_EQ(box.title, "Download Incomplete");
      EXPECT_TRUE(box.text.contains("The log shows only the part that came")) << box.text.toStdString();
      // The modem's words end the block exchange when they come: nothing is
      // written after them.
      EXPECT_LT(sent.lastWriteAt(), modem_->farEndHungUpAt()) << "written after the far end hung up";
      ExpectCallEndSeenWithinTheReplyTime(callEnd, sent);
    }
    EXPECT_EQ(main_->DownloadError, "Telephone Connection Lost");
    EXPECT_FALSE(modem_->callUp());
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
    ExpectCallOver();

    // Every record that came, at the time the logger took it.
    ASSERT_NE(LastRetrievedImage(), nullptr);
    const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
    EXPECT_GE(arrived, 10 * 128);
    EXPECT_LT(arrived, 22 * 128);
    ASSERT_EQ(DataLogCount(), 1);
    const DataLog& got = DataLogs()[1];
    const sim::LoggerSimState s = logger_.state();
    const LogPointArray& level = got.Panes[1].Channels[1].Series[1].PointList;
    ASSERT_EQ(level.Count(), arrived / 4);
    for (std::int32_t i = 1; i <= level.Count(); ++i)
      ASSERT_NEAR(level[i].Time, toDayNumber(sim::LoggerRecordTime(s, i - 1)), 1e-8) << "record " << i - 1;
    EXPECT_TRUE(ShownSubtitle(got).contains(QStringLiteral("(incomplete: %1 of ").arg(arrived / 1024.0, 0, 'f', 1)))
        << ShownSubtitle(got).toStdString();

    // A logger on a cable: its whole log, and no box.
    main_->comm()->cfg().Port = DirectPort;
    main_->comm()->cfg().Settings = "28800,n,8,1";
    {
      test::ScriptedPrompts none;
      Retrieve();
      EXPECT_TRUE(none.shown().empty());
    }
    EXPECT_EQ(main_->DownloadError, "");
    ASSERT_EQ(DataLogCount(), 2);
    EXPECT_EQ(DataLogs()[2].Panes[1].Channels[1].Series[1].PointList.Count(), 5 * 288);
    EXPECT_FALSE(ShownSubtitle(DataLogs()[2]).contains("incomplete"));
  }
}

// The far end hangs up as a block reply ends, the carrier-detect line held
// on: the modem's words complete the bytes the reply awaits and their rest
// comes after (a word may arrive in two reads), as when a slow turn of the
// line makes a request go twice and moves the hang-up. The look at the call
// takes their rest before the next request: the retrieval ends on the words
// as in the middle of a reply, with one box and nothing more into the line.
TEST_F(RetrievalCallLossTest, TheModemsWordsSplitByTheEndOfABlockReplyEndTheRetrieval) {
  const QByteArray cut = MemoryBlockCommand(20 * Block, Block);  // after the header and twenty blocks
  const struct {
    const char* what;
    int wordBytesInTheReply;  // of the 14 of CR LF "NO CARRIER" CR LF
  } cases[] = {{"their first byte in the reply", 1}, {"their first eight bytes in the reply", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ModemSetup setup;
    setup.hangUpAtRequest.assign(cut.begin(), cut.end());
    setup.hangUpInReply = ReplyBytes - c.wordBytesInTheReply;
    Dial(setup, true);
    if (HasFatalFailure()) return;
    sim::LineWrites sent(modem_->device());
    const test::CallEndSeen callEnd(main_->comm()->Comctrl());
    RetrieveToOneLostCallBox();
    if (HasFatalFailure()) return;
    EXPECT_LT(sent.lastWriteAt(), modem_->farEndHungUpAt()) << "written after the far end hung up";
    ExpectCallEndSeenWithinTheReplyTime(callEnd, sent);
    EXPECT_EQ(main_->DownloadError, "Telephone Connection Lost");
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
    ExpectCallOver();
    ASSERT_NE(LastRetrievedImage(), nullptr);
    EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, 20 * Block) << "the blocks before the cut one";
  }
}

// The far end hangs up at every byte of a block reply and at every byte of
// the request after it, the carrier-detect line dropping or held on. The
// modem's words come in place of the rest of the reply (split by the end of
// the bytes the reply awaits where they complete them), or after the whole
// reply and then, the modem being in command mode, the echo of the rest of
// the next request: all of it when the far end hung up before its first
// byte came, as when the program wrote it before the words reached it. Each
// time the program sees the call end within a reply's time-out of the last
// write and the retrieval ends with one box, keeping the blocks that came,
// and nothing reaches the modem after the far end hung up but the rest of
// the request it hung up in. The calls are up when the program opens its
// port (no dial and its fixed waits); the reply's bytes are swept in three
// parts, run side by side.
struct HangUpSweep {
  const char* name;
  bool heldOn;
  bool inRequest;  // in the request for the logger's third block, else in the reply to its second
  int from, to;    // the far end hangs up after `from` .. `to` - 1 bytes of it
};
void PrintTo(const HangUpSweep& sweep, std::ostream* os) { *os << sweep.name; }

class RetrievalHangUpSweepTest : public CallLossTest, public ::testing::WithParamInterface<HangUpSweep> {};

TEST_P(RetrievalHangUpSweepTest, TheModemsWordsEndTheRetrievalAtEveryByte) {
  const HangUpSweep& sweep = GetParam();
  // The logger's memory from address 0.
  const QByteArray request = MemoryBlockCommand((sweep.inRequest ? 2 : 1) * Block, Block);
  for (int at = sweep.from; at < sweep.to; ++at) {
    SCOPED_TRACE(::testing::Message() << "the far end hangs up after byte " << at << " of the "
                                      << (sweep.inRequest ? "request" : "reply"));
    sim::ModemSetup setup;
    setup.hangUpAtRequest.assign(request.begin(), request.end());
    (sweep.inRequest ? setup.hangUpInRequest : setup.hangUpInReply) = at;
    TakeCall(setup, sweep.heldOn);
    if (HasFatalFailure()) return;
    const sim::SimDevice::LineCounts before = modem_->device().counts();
    sim::LineWrites sent(modem_->device());
    const test::CallEndSeen callEnd(main_->comm()->Comctrl());
    RetrieveToOneLostCallBox();
    if (HasFatalFailure()) return;
    ExpectCallEndSeenWithinTheReplyTime(callEnd, sent);
    // Once all the program wrote has reached the modem: what it took in
    // command mode.
    RunUntil([&] { return modem_->device().hasTaken(before, sent.bytes()); }, 5000);
    const std::string rest = sweep.inRequest ? request.sliced(at).toStdString() : std::string();
    EXPECT_EQ(modem_->commandModeInput(), rest) << "written after the far end hung up";
    EXPECT_EQ(main_->DownloadError, "Telephone Connection Lost");
    ExpectCallOver();
    ASSERT_NE(LastRetrievedImage(), nullptr);
    EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, (sweep.inRequest ? 2 : 1) * Block) << "the blocks before the cut one";
    if (HasFailure()) return;  // the first byte that fails tells; the rest would repeat it
  }
}

constexpr int RequestBytes = MemoryBlockCommandLength;
INSTANTIATE_TEST_SUITE_P(
    CarrierLine, RetrievalHangUpSweepTest,
    ::testing::Values(HangUpSweep{"DroppedInTheReplyFrom0", false, false, 0, 45},
                      HangUpSweep{"DroppedInTheReplyFrom45", false, false, 45, 89},
                      HangUpSweep{"DroppedInTheReplyFrom89", false, false, 89, ReplyBytes},
                      HangUpSweep{"DroppedInTheRequest", false, true, 0, RequestBytes},
                      HangUpSweep{"HeldOnInTheReplyFrom0", true, false, 0, 45},
                      HangUpSweep{"HeldOnInTheReplyFrom45", true, false, 45, 89},
                      HangUpSweep{"HeldOnInTheReplyFrom89", true, false, 89, ReplyBytes},
                      HangUpSweep{"HeldOnInTheRequest", true, true, 0, RequestBytes}),
    [](const ::testing::TestParamInfo<HangUpSweep>& info) { return std::string(info.param.name); });

// A logger whose records spell the modem's "NO CARRIER" (as the modem says
// it, and in lower case without a line end; at the start of the first data
// block, in the middle of a block, at the very end of a block's data and
// across two blocks) retrieved through a call: its memory is data the
// program asked for. The whole log comes, byte for byte and reading for
// reading as the logger logged it, with no box; the call is up at the
// program and at the modem afterwards. So it does where a reply's data
// comes at once and what follows the words in it 50 ms later: a block's
// closing bytes after the words that end its data, the look at the call
// (taken after every wake of a reply's wait) falling in between. A memory
// that spells nothing is the control.
TEST_F(RetrievalCallLossTest, ALogThatSpellsTheModemsWordsComesWholeOverACallThatStaysUp) {
  const std::int64_t places[] = {4, 680, 512 - 14, 1016};  // byte addresses in the memory
  const QByteArray framedWords = QByteArrayLiteral("\r\nNO CARRIER\r\n");
  const struct {
    const char* what;
    QByteArray words;
    bool restLater;  // what follows the words in a reply comes 50 ms after them
  } cases[] = {
      {"the modem's words, upper case framed by CR LF", framedWords, false},
      {"the modem's words, the rest of their reply 50 ms later", framedWords, true},
      {"lower case without a line end", QByteArrayLiteral("no carrier"), false},
      {"a memory that spells nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::int64_t, std::uint8_t> spelt;
    for (const std::int64_t at : places)
      for (qsizetype i = 0; i < c.words.size(); ++i) spelt[at + i] = std::uint8_t(c.words[i]);
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, 121, 1234, now_);
    s.header[7] = 0x00;
    s.header[8] = 30;
    s.sample = [spelt](std::int64_t index, std::int32_t interval) {
      sim::LoggerRecordBytes r = sim::DemoLoggerSample(index, interval);
      for (int k = 0; k < 4; ++k)
        if (const auto it = spelt.find(4 * index + k); it != spelt.end()) r[std::size_t(k)] = it->second;
      return r;
    };
    sim::StartSoThatLogged(s, now_, 5 * 288);
    logger_.setState(s);
    sim::ModemSetup setup;
    if (c.restLater) {
      setup.pauseAfter.assign(c.words.begin(), c.words.end());
      setup.pauseMs = 50;
    }
    Dial(setup, false);
    if (HasFatalFailure()) return;
    if (c.restLater) modem_->device().setLineRate(0);  // the data before the pause in one piece
    {
      test::ScriptedPrompts none;
      Retrieve();
      EXPECT_TRUE(none.shown().empty());
    }
    EXPECT_EQ(main_->DownloadError, "");

    // Byte for byte the memory the logger logged, the words where they were
    // put, and every reading at the time the logger took it.
    const sim::LoggerSimState logged = logger_.state();
    ASSERT_NE(LastRetrievedImage(), nullptr);
    const std::vector<std::uint8_t>& memory = LastRetrievedImage()->LogMemory;
    ASSERT_GE(logged.records.size(), std::size_t(5 * 288));
    for (std::size_t i = 0; i < logged.records.size(); ++i)
      for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(memory[4 * i + k], logged.records[i][k]) << "record " << i;
    for (const auto& [at, byte] : spelt) ASSERT_EQ(memory[std::size_t(at)], byte) << "address " << at;
    ASSERT_EQ(DataLogCount(), 1);
    const DataLog& got = DataLogs()[1];
    const LogPointArray& level = got.Panes[1].Channels[1].Series[1].PointList;
    ASSERT_EQ(std::size_t(level.Count()), logged.records.size());
    for (std::int32_t i = 1; i <= level.Count(); ++i)
      ASSERT_NEAR(level[i].Time, toDayNumber(sim::LoggerRecordTime(logged, i - 1)), 1e-8) << "record " << i - 1;
    EXPECT_TRUE(got.IncompleteMark.isEmpty());
    EXPECT_FALSE(ShownSubtitle(got).contains("incomplete"));

    // The call is up, and stays up: the watch takes no data for the words.
    ExpectCallUp();
    RunUntil([] { return false; }, 700);
    ExpectCallUp();
  }
}

// The far end hangs up while the logging information is asked for: the
// retrieval ends with the words of the lost call alone (no port error is
// reported first), and nothing more goes into the dead line.
TEST_F(RetrievalCallLossTest, TheFarEndHangingUpDuringTheInformationRequestSaysOnlyThat) {
  sim::ModemSetup setup;
  setup.hangUpAfterBytes = 5;  // within the information reply
  Dial(setup, false);
  if (HasFatalFailure()) return;
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, CallLostText()).whileShown(test::ExpectNoRetrievalWindowOnScreen);
    Retrieve();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, "Telephone Connection Lost");
  }
  EXPECT_EQ(main_->DownloadError, "Telephone Connection Lost");
  EXPECT_EQ(DataLogCount(), 0);
  EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
  ExpectCallOver();
}


// The far end hangs up while the Real Time Monitor runs over the call,
// between two polls or within a poll's reply, with the carrier-detect line
// dropping or held on, or within a poll's request, the line held on (the
// modem's words then come before the echo of the rest of the request,
// which the modem takes in command mode). The poll that follows (or the one
// it happened in)
// puts the words of the lost call and what to do in the banner, and nothing
// more is sent: the monitor's polls no longer go into the modem. The call
// is over everywhere, and closing the monitor says no more. Before that,
// Hang Up while the monitor holds the call names the monitor's Close.
TEST_F(MonitorCallLossTest, AFarEndHangingUpIsTheBannersWordsAndNothingMoreIsSent) {
  enum class Hangs { BetweenPolls, InTheReply, InTheRequest };
  const struct {
    const char* what;
    bool heldOn;
    Hangs hangs;
  } cases[] = {
      {"between polls, the carrier dropped", false, Hangs::BetweenPolls},
      {"between polls, the carrier-detect line held on", true, Hangs::BetweenPolls},
      {"within a poll's reply, the carrier dropped", false, Hangs::InTheReply},
      {"within a poll's reply, the carrier-detect line held on", true, Hangs::InTheReply},
      {"within a poll's request, the carrier-detect line held on", true, Hangs::InTheRequest},
  };
  const QString banner = LostCallBanner();
  EXPECT_EQ(banner, "The telephone connection to the Quillfin was lost.\nClose the monitor, dial the site again\n"
                    "and start the monitor again.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dial({}, c.heldOn);
    if (HasFatalFailure()) return;
    frm_DataPackRT* w = StartMonitor();
    ASSERT_NE(w, nullptr);
    w->tmr_RTDataPack_Timer();
    EXPECT_TRUE(w->lbl_ErrorStat()->isHidden());
    const bool duringPoll = c.hangs != Hangs::BetweenPolls;
    if (!duringPoll && !c.heldOn) {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, "The Real Time Monitor is using the call. Press Close in the monitor's window to end "
                             "it first, then hang up.");
      ModemStatusWindow()->cancel()->click();
      EXPECT_EQ(prompts.shown().size(), 1u);
      EXPECT_TRUE(modem_->callUp());
    }

    sim::LineWrites sent(modem_->device());
    if (duringPoll) {
      if (c.hangs == Hangs::InTheRequest) modem_->hangUpWithinNextRequest(2);
      else modem_->hangUpWithinNextReply(3);
      w->tmr_RTDataPack_Timer();
      EXPECT_EQ(sent.bytes(), LoggerStatusCommand().size()) << "the poll's one request, and no try after it";
    } else {
      modem_->dropCall();
      EXPECT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
      w->tmr_RTDataPack_Timer();
      EXPECT_EQ(sent.bytes(), 0u);
    }
    EXPECT_FALSE(modem_->callUp());
    EXPECT_EQ(w->lbl_ErrorStat()->text(), banner);
    EXPECT_TRUE(w->lbl_ErrorStat()->isVisible());
    const std::uint64_t afterDrop = sent.bytes();
    for (int poll = 0; poll < 2; ++poll) {
      w->tmr_RTDataPack_Timer();
      EXPECT_EQ(w->lbl_ErrorStat()->text(), banner);
    }
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(sent.bytes(), afterDrop);
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
    ExpectCallOver();
    const QFontMetrics fm = w->lbl_ErrorStat()->fontMetrics();
    for (const QString& line : banner.split('\n'))
      EXPECT_GE(w->lbl_ErrorStat()->contentsRect().width(), fm.horizontalAdvance(line)) << line.toStdString();

    CloseMonitor(w);
  }
}

// The setup panel over a call that is lost: Read with the far end hanging
// up inside it (the carrier dropping, or held on while the modem says NO
// CARRIER, within the reply to its first request or within that request,
// whose rest the modem echoes after its words), and Write over a call
// already lost. The panel says that the
// telephone connection was lost, as the retrieval and the monitor do, once:
// no "Setup Not Received", no question about erasing the log, and nothing
// sent once the call is gone.
TEST_F(MonitorCallLossTest, TheSetupPanelSaysTheTelephoneConnectionWasLost) {
  const struct {
    const char* what;
    bool heldOn;
    bool write;
    bool inTheRequest = false;
  } cases[] = {
      {"Read, the carrier dropping inside it", false, false},
      {"Read, the carrier-detect line held on", true, false},
      {"Read, the far end hanging up within its request, the carrier-detect line held on", true, false, true},
      {"Write after the carrier dropped", false, true},
      {"Write after NO CARRIER, the carrier-detect line held on", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dial({}, c.heldOn);
    if (HasFatalFailure()) return;
    frm_DataPackRT* w = StartMonitor();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->RTCalib, nullptr);
    if (c.write) {
      modem_->dropCall();
      ASSERT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
    } else if (c.inTheRequest) {
      modem_->hangUpWithinNextRequest(2);  // the Read's first request
    } else {
      modem_->hangUpWithinNextReply(3);  // the reply to the Read's first request
    }
    sim::LineWrites sent(modem_->device());
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Ok, CallLostText());
      (c.write ? w->RTCalib->cmd_WriteDPsetup() : w->RTCalib->cmd_ReadDPSetup())->click();
      ASSERT_EQ(prompts.shown().size(), 1u);
      EXPECT_EQ(prompts.shown()[0].title, "Call Lost");
      EXPECT_EQ(prompts.shown()[0].text, CallLostText());
    }
    // Read: its first request only, the one the far end hung up in.
    EXPECT_EQ(sent.bytes(), c.write ? 0u : std::uint64_t(IdentifyCommand().size()));
    EXPECT_TRUE(logger_.serviceFrames().empty());
    EXPECT_FALSE(modem_->callUp());
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
    ExpectCallOver();

    CloseMonitor(w);
  }
}

// The setup panel's Write over a call that the far end hangs up: within the
// write frame (its rest echoed by the modem after its words), after the frame
// before its answer, or within the answer, the carrier dropping or held on.
// A frame that reached the logger whole may have been taken, and was: the box
// says that the log may be erased and that a Read after dialling again tells
// which, and neither the panel nor the monitor shows the old setup, log or
// logging state as held. A frame cut short was not taken: the box and the
// panel are as for any lost call, the logger's setup shown.
TEST_F(MonitorCallLossTest, AWriteWhoseFrameReachedTheLoggerBeforeTheCallWasLostMayHaveErasedTheLog) {
  enum class Hangs { InTheFrame, AfterTheFrame, InTheAnswer };
  const struct {
    const char* what;
    Hangs hangs;
    bool heldOn;
  } cases[] = {
      {"within the frame, the carrier-detect line held on", Hangs::InTheFrame, true},
      {"after the frame, before its answer, the carrier dropped", Hangs::AfterTheFrame, false},
      {"after the frame, before its answer, the carrier-detect line held on", Hangs::AfterTheFrame, true},
      {"within the answer, the carrier dropped", Hangs::InTheAnswer, false},
      {"within the answer, the carrier-detect line held on", Hangs::InTheAnswer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (sim::SimLogger* l : {&logger_}) {  // the log the Write would erase, as at the start
      sim::LoggerSimState s = sim::DemoLoggerState(60, 1, 121, 1234, now_);
      s.header[7] = 0x00;
      s.header[8] = 30;
      sim::StartSoThatLogged(s, now_, 5 * 288);
      l->setState(s);
    }
    Dial({}, c.heldOn);
    if (HasFatalFailure()) return;
    frm_DataPackRT* w = StartMonitor();
    ASSERT_NE(w, nullptr);
    w->tmr_RTDataPack_Timer();
    frm_setupDP* panel = w->RTCalib;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->cmb_Interval()->currentText(), "5 Minutes");
    const QString oldStart = panel->lbl_StartTime()->text();
    const QString oldStatus = panel->lbl_CurrentStat()->text();
    ASSERT_FALSE(oldStart.isEmpty());
    ASSERT_TRUE(w->lbl_UsedSpace()->text().endsWith("% Full")) << w->lbl_UsedSpace()->text().toStdString();
    panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes

    if (c.hangs == Hangs::InTheFrame) modem_->hangUpWithinNextRequest(5);
    else modem_->hangUpWithinNextReply(c.hangs == Hangs::InTheAnswer ? 1 : 0);
    const bool reached = c.hangs != Hangs::InTheFrame;
    sim::LineWrites sent(modem_->device());
    const std::size_t framesBefore = logger_.serviceFrames().size();
    {
      test::ScriptedPrompts prompts;
      prompts.answer(mb::Yes, "will erase the current log");
      prompts.answer(mb::Ok, reached ? QStringLiteral("may have taken the new setup and erased its log") : CallLostText());
      panel->cmd_WriteDPsetup()->click();
      ASSERT_EQ(prompts.shown().size(), 2u);
      EXPECT_EQ(prompts.shown()[1].title, "Call Lost");
      if (reached)
        EXPECT_EQ(prompts.shown()[1].text,
                  "The telephone connection to the instrument was lost: the modem no longer has a carrier (the far "
                  "end hung up or the line dropped) after the whole new setup had gone to the Quillfin, before its "
                  "answer came. The Quillfin may have taken the new setup and erased its log, or it may still hold "
                  "its old setup and log. Dial the site again and read the Quillfin's setup to see which.");
      else
        EXPECT_EQ(prompts.shown()[1].text, CallLostText());
    }
    EXPECT_EQ(sent.bytes(), 17u) << "one frame, and no try after it";
    EXPECT_EQ(RequestsIntoTheDeadLine(), 0);
    EXPECT_FALSE(modem_->callUp());
    ExpectCallOver();

    // What the logger holds.
    const sim::LoggerSimState held = logger_.state();
    EXPECT_EQ(logger_.serviceFrames().size() - framesBefore, reached ? 1u : 0u);
    EXPECT_EQ(held.header[8], reached ? 121 : 30);
    EXPECT_EQ(held.logged, reached ? 0 : 5 * 288) << "the log erased by the new setup";

    // What the panel and the monitor show.
    if (reached) {
      EXPECT_FALSE(w->HasSetup());
      EXPECT_EQ(panel->cmb_Interval()->currentIndex(), -1);
      EXPECT_TRUE(panel->lbl_StartTime()->text().isEmpty()) << panel->lbl_StartTime()->text().toStdString();
      EXPECT_EQ(panel->lbl_CurrentStat()->text(), "Unknown");
      EXPECT_TRUE(w->lbl_UsedSpace()->text().isEmpty()) << w->lbl_UsedSpace()->text().toStdString();
      EXPECT_TRUE(w->lbl_DatLife()->text().isEmpty());
      EXPECT_FALSE(panel->cmd_WriteDPsetup()->isEnabled()) << "no interval chosen";
    } else {
      EXPECT_TRUE(w->HasSetup());
      EXPECT_EQ(panel->cmb_Interval()->currentText(), "5 Minutes");
      EXPECT_EQ(panel->lbl_StartTime()->text(), oldStart);
      EXPECT_EQ(panel->lbl_CurrentStat()->text(), oldStatus);
      EXPECT_TRUE(w->lbl_UsedSpace()->text().endsWith("% Full"));
    }

    CloseMonitor(w);
  }
}

// Exit while the monitor runs over the call: during a poll, the program
// waits for it, hangs up and ends; at the setup panel's box of a lost call
// (lost before the Read or inside it, or before the Write), it ends with
// nothing of the panel or the monitor touched after the box.
TEST_F(MonitorCallLossTest, ExitDuringAPollOrAtTheBoxOfALostCall) {
  enum class At { Poll, LostBeforeRead, LostInsideRead, LostBeforeWrite, LostAfterTheWritesFrame };
  const struct {
    const char* what;
    At at;
  } cases[] = {
      {"during a poll", At::Poll},
      {"at the box of a call lost before the Read", At::LostBeforeRead},
      {"at the box of a call lost inside the Read", At::LostInsideRead},
      {"at the box of a call lost before the Write", At::LostBeforeWrite},
      {"at the box of a call lost after the Write's frame reached the logger", At::LostAfterTheWritesFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dial({}, false);
    if (HasFatalFailure()) return;
    int ended = 0;
    frm_main::EndProgram = [&] { ++ended; };
    mnu_Drtmonitor_Click(*main_);
    QPointer<frm_DataPackRT> w = qobject_cast<frm_DataPackRT*>(main_->RealTimeWindow.data());
    ASSERT_NE(w, nullptr);
    w->tmr_RTDataPack()->stop();
    test::ScriptedPrompts prompts;
    prompts.acceptOtherMessages();
    if (c.at == At::Poll) {
      test::DuringWait during([&] { return w && w->RTUpdating; }, [this] { main_->close(); });
      w->tmr_RTDataPack_Timer();
      EXPECT_TRUE(during.done());
    } else {
      const bool write = c.at == At::LostBeforeWrite || c.at == At::LostAfterTheWritesFrame;
      if (c.at == At::LostInsideRead) {
        modem_->hangUpWithinNextReply(3);
      } else if (c.at == At::LostAfterTheWritesFrame) {
        modem_->hangUpWithinNextReply(0);
        prompts.answer(mb::Yes, "will erase the current log");
      } else {
        modem_->dropCall();
        ASSERT_TRUE(RunUntil([&] { return !link().Connected; }, 5000));
      }
      const QString box = c.at == At::LostAfterTheWritesFrame ? QStringLiteral("may have taken the new setup")
                                                               : CallLostText();
      prompts.answer(mb::Ok, box).whileShown([this] { main_->close(); });
      (write ? w->RTCalib->cmd_WriteDPsetup() : w->RTCalib->cmd_ReadDPSetup())->click();
    }
    EXPECT_TRUE(RunUntil([&] { return ended > 0; }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main_);
    EXPECT_FALSE(modem_->callUp()) << "hung up, or hung up by the far end";
    frm_main::EndProgram = [] {};
  }
}

}  // namespace
}  // namespace zurozi
