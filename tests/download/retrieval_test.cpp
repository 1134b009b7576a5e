#include "download/retrieval.h"

#include "core/sensorregistry.h"
#include "download/downloadprotocol.h"
#include "sim/memorycases.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zurozi {
namespace {

using test::ModeCase;
using test::ServerHost;

void Configure(sim::MemoryServer& s, const ModeCase& c) {
  s.setEcho(c.echo);
  s.setLoggerHeader(c.header);
}

bool ImageMatches(const ModeCase& c, const Retrieval& r, const sim::MemoryServer& s, QString* why) {
  if (r.Image().LoggingMode == logmode::Sessions)
    return test::SessionImageMatches(c, r.Image(), s.blockAddresses(), 255, why);
  return test::RangeMatches(c, r.Image(), why);
}

class RetrievalModes : public ::testing::TestWithParam<int> {
 protected:
  static ModeCase Case(int i) {
    switch (i) {
      case 0: return test::SessionsCase();
      case 1: return test::SessionsCase(true);
      case 2: return test::ReportCase();
      case 3: return test::QuillfinCase();
      case 4: return test::KvxWrappedCase();
      default: return test::DO3Case();
    }
  }
  void SetUp() override { CurrentSensorRegistry() = DefaultSensorRegistry(); }
};

TEST_P(RetrievalModes, TheImageReceivedEqualsTheImageServed) {
  const ModeCase c = Case(GetParam());
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  ServerHost host(server);
  Retrieval r(host, true, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r)) << host.downloadError.toStdString();
  EXPECT_TRUE(r.Proceed());
  EXPECT_TRUE(r.Image().Complete);
  EXPECT_EQ(r.Image().EndAddress, c.end);
  QString why;
  EXPECT_TRUE(ImageMatches(c, r, server, &why)) << c.name << ": " << why.toStdString();
  EXPECT_EQ(r.FailureTotal(), 0);
}

TEST_P(RetrievalModes, EveryBlockFaultIsRetriedAndTheImageStaysWhole) {
  const ModeCase base = Case(GetParam());
  for (const auto fault : {sim::BlockFault::BadChecksum, sim::BlockFault::NoReply,
                           sim::BlockFault::WrongEcho, sim::BlockFault::ExtraByte}) {
    if (fault == sim::BlockFault::WrongEcho && !base.echo) continue;
    sim::MemoryServer server(base.info, base.image);
  Configure(server, base);
    server.injectBlockFault(2, fault, 0x00);  // a header block (loggers), a first block (sessions)
    server.injectBlockFault(9, fault, 0xFE);  // in the middle; an extra FE is accepted
    ServerHost host(server);
    Retrieval r(host, true, false, 6);
    ASSERT_TRUE(test::RunRetrieval(r));
    QString why;
    EXPECT_TRUE(ImageMatches(base, r, server, &why)) << base.name << " " << int(fault) << ": " << why.toStdString();
    EXPECT_EQ(r.FailureTotal(), fault == sim::BlockFault::ExtraByte ? 1 : 2) << base.name << " " << int(fault);
    EXPECT_TRUE(r.Image().Complete);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, RetrievalModes, ::testing::Range(0, 6));

TEST(Retrieval, SessionAddressesSkipTheUnusedAreasAndNeverHoldCarriageReturn) {
  const ModeCase c = test::SessionsCase();
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  ServerHost host(server);
  Retrieval r(host, true, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r));
  const auto a = server.blockAddresses();
  ASSERT_GE(a.size(), 10u);
  EXPECT_EQ(std::vector<std::uint32_t>(a.begin(), a.begin() + 4), (std::vector<std::uint32_t>{8192, 8447, 8702, 10000}));
  for (auto x : a) {
    EXPECT_NE(x & 0xFF, 0x0Du) << x;
    EXPECT_NE(x & 0xFF00, 0x0D00u) << x;
  }
  auto follows = [&](std::uint32_t next) {
    const auto it = std::find(a.begin(), a.end(), next);
    return it == a.end() || it == a.begin() ? 0u : *(it - 1);
  };
  EXPECT_GT(follows(18944) + 255, 12262u);  // the sessions area's gap is skipped
  EXPECT_LT(follows(18944) + 255, 18944u);
  EXPECT_EQ(std::count(a.begin(), a.end(), 0x10000u), 1);
  EXPECT_GT(follows(0x10000) + 255, 0xEFF0u);
  EXPECT_EQ(follows(0x10E00), 0x10CFFu);  // the first middle 0D steps back, the next steps over
  // Low byte 0D: the block before ends at ..0D and the next starts a byte earlier.
  bool sawLowStep = false;
  for (std::size_t i = 1; i < a.size(); ++i)
    if (a[i - 1] + 255 != a[i] && ((a[i - 1] + 255) & 0xFF) == 0x0D) {
      EXPECT_EQ(a[i], a[i - 1] + 254);
      sawLowStep = true;
    }
  EXPECT_TRUE(sawLowStep);
}

namespace progress {

void PutWord(sim::Bytes& im, std::size_t at, std::uint16_t w) {
  im[at] = std::uint8_t(w >> 8);
  im[at + 1] = std::uint8_t(w);
}

// A session memory whose last session's data starts at gapWord + 262.
ModeCase WithSessionGap(ModeCase c, std::uint16_t gapWord) {
  const std::size_t sessions = c.image[8192];
  PutWord(c.image, 8322 + 2 * sessions, gapWord);
  return c;
}

// A session memory that ends at `end` (below 64K).
ModeCase WithSessionEnd(ModeCase c, std::uint16_t end) {
  c.image[8240] = 0;
  PutWord(c.image, 8196, end);
  return c;
}

ModeCase LoggerEndingAt(ModeCase c, std::uint32_t end) {
  c.header[10] = std::uint8_t(end >> 16);
  c.header[11] = std::uint8_t(end >> 8);
  c.header[12] = std::uint8_t(end);
  return c;
}

// A Quillfin logger of 512 KiB whose memory has wrapped: the information
// reply gives the write position, the transfer reads the whole memory.
ModeCase Wrapped512(std::uint32_t writePosition) {
  ModeCase c{"quillfin wrapped 512K", sim::LoggerInfoReply(127, writePosition, 1234, 121),
             sim::PatternImage(0x80000, 13)};
  c.header[7] = 1;
  c.header[13] = 8;
  return c;
}

ModeCase DO3EndingAt(std::int32_t end) {
  ModeCase c = test::DO3Case();
  c.info = sim::DO3InfoReply(2, std::uint32_t(end), 42, 3);
  return c;
}

}  // namespace progress

// The count and the bar of the download window run from 0 to the bytes the
// transfer requests, whatever the memory mode and wherever the log ends: the
// total shown once the first blocks are in is the sum of the blocks then
// requested, the count never passes it nor goes back, and the last block
// brings it to the total. A wrapped logger is read whole: its total is its
// memory, not its addresses less the gaps of session memories.
TEST(Retrieval, TheProgressCountIsTheBytesTheTransferRequests) {
  using namespace progress;
  struct Case {
    ModeCase mode;
    std::int64_t memory;  // what the instrument's memory holds
    std::int64_t total;   // the bytes to be shown in all; 0: as requested
  };
  const std::int64_t image = std::int64_t(MemoryImageSize);
  const Case cases[] = {
      {test::QuillfinCase(), 0x20000, 0},
      {LoggerEndingAt(test::QuillfinCase(), 100), 0x20000, 128},
      {LoggerEndingAt(test::QuillfinCase(), 0x1FFFF), 0x20000, 0x20000},
      {Wrapped512(200035), 0x80000, 0x80000},
      {Wrapped512(100), 0x80000, 0x80000},
      {test::KvxWrappedCase(), 0x20000, 0x20000},
      {test::SessionsCase(), image, 0},
      {WithSessionGap(test::SessionsCase(), 20000), image, 0},
      {WithSessionEnd(test::SessionsCase(), 30000), image, 0},
      {test::SessionsCase(true), image, 0},
      {test::ReportCase(), image, 0},
      {WithSessionGap(test::ReportCase(), 17000), image, 0},
      {WithSessionEnd(WithSessionGap(test::ReportCase(), 15000), 0xF800), image, 0},
      {test::DO3Case(), image, 0},
      {DO3EndingAt(65536 + 512 + 1), image, 2 * 128},
  };
  for (const Case& k : cases) {
    const ModeCase& c = k.mode;
    SCOPED_TRACE(c.name);
    sim::MemoryServer server(c.info, c.image);
    Configure(server, c);
    ServerHost host(server);
    Retrieval r(host, true, false, 6);
    for (int i = 0; i < 100 && !r.InitStep(false); ++i) {}
    ASSERT_TRUE(r.Proceed()) << host.downloadError.toStdString();
    std::vector<std::pair<int, ProgressBytes>> seen;  // after each request
    for (int i = 0; i < 100000 && !r.TransferStep(false); ++i) seen.push_back({r.BlockCount(), r.TransferProgress()});
    seen.push_back({r.BlockCount(), r.TransferProgress()});
    ASSERT_TRUE(r.Image().Complete);

    std::int64_t requested = 0;
    for (const std::uint32_t a : server.blockAddresses())
      if (a < std::uint32_t(LoggerHeaderAddress)) requested += r.BlockSize();
    if (k.total) EXPECT_EQ(requested, k.total);
    EXPECT_LE(requested, k.memory);
    ProgressBytes before;
    for (const auto& [blocks, p] : seen) {
      EXPECT_GE(p.done, before.done) << blocks;
      EXPECT_LE(p.done, p.total) << blocks;
      EXPECT_LE(p.total, k.memory) << blocks;
      if (blocks >= 2) {
        EXPECT_EQ(p.total, requested) << blocks;
      }
      before = p;
    }
    EXPECT_EQ(seen.back().second.done, requested);
  }
}

// A decoder's count (and a log file's) is its position of its end from the
// start, inside 0 to the total.
TEST(Retrieval, TheAddressCountStaysInsideItsRange) {
  struct Case {
    std::int32_t start, current, end, done, total;
  };
  for (const Case& k : {Case{0, 0, 3000, 0, 3000}, Case{0, 1500, 3000, 1500, 3000},
                        Case{0, 3100, 3000, 3000, 3000}, Case{100, 50, 3000, 0, 2900},
                        Case{0, 10, -16380, 0, 0}}) {
    MemoryImage im;
    im.StartAddress = k.start;
    im.CurrentAddress = k.current;
    im.EndAddress = k.end;
    const ProgressBytes p = AddressProgress(im);
    EXPECT_EQ(p.done, k.done) << k.current;
    EXPECT_EQ(p.total, k.total) << k.current;
  }
}

TEST(Retrieval, SilentTransferStopsAfterSeventeenFailuresAndKeepsWhatCame) {
  const ModeCase c = test::DO3Case();
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  server.injectBlockFaults(20, 17, sim::BlockFault::BadChecksum);
  ServerHost host(server);
  Retrieval r(host, true, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r));
  EXPECT_TRUE(r.Proceed());  // what arrived is dumped and decoded
  EXPECT_FALSE(r.Image().Complete);
  EXPECT_EQ(host.downloadError, "Received Bad Data");
  EXPECT_TRUE(host.messages.isEmpty());
  EXPECT_EQ(r.Image().CurrentAddress, c.start + 19 * 128);
}

// Bad data in the memory, and the user stops trying: the question was the
// box, and the log of what came needs no other, unless some of its readings
// are dated over records that did not come, or by where a stop that the
// logger's count shows was put; then one box says so.
TEST(Retrieval, BadDataAnsweredNoSaysOnlyWhereReadingsAreCountedOverWhatDidNotCome) {
  CurrentSensorRegistry() = DefaultSensorRegistry();
  const ModeCase c = test::QuillfinCase();
  const struct {
    int counted;                            // logs with readings counted over what did not come
    std::optional<LoggerStopGuess> guess;
    const char* words;                      // what the one box ends with; none: no box
  } cases[] = {
      {0, std::nullopt, nullptr},
      {1, std::nullopt,
       " Some readings are dated by counting each record that did not come as one logging interval: if logging "
       "stopped for a while among those records, those readings may be shown up to that long earlier or later than "
       "they were taken."},
      {0, LoggerStopGuess{90000, true, true},
       " The logger's own count shows that it stopped logging for 1 day 1 hour, but no record that came shows when. "
       "The readings are dated as if it stopped before the oldest record that came; had it stopped among the "
       "records that did not come, the readings before the gap are shown up to 1 day 1 hour later than they were "
       "taken."},
      {0, LoggerStopGuess{900, true, false},
       " The logger's own count shows that it stopped logging for 15 minutes, but no record that came shows when. "
       "The readings are dated as if it stopped among the records that did not come; had it stopped before the "
       "oldest record that came, the readings before the gap are shown up to 15 minutes earlier than they were "
       "taken."},
      {0, LoggerStopGuess{7380, false, true},
       " The logger's own count shows that it stopped logging for 2 hours 3 minutes, but no record that came shows "
       "when. The readings are dated as if it stopped before the records that came; had it stopped among the "
       "newest records, which did not come, the readings are shown up to 2 hours 3 minutes later than they were "
       "taken."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.words ? k.words : "no box");
    sim::MemoryServer server(c.info, c.image);
    Configure(server, c);
    server.injectBlockFaults(5, 17, sim::BlockFault::BadChecksum);
    ServerHost host(server);
    host.answers = {false};
    Retrieval r(host, false, false, 6);
    test::RunRetrieval(r);
    ASSERT_TRUE(r.Proceed());
    EXPECT_EQ(r.Cut(), TransferCut::BadData);
    ASSERT_EQ(host.messages.size(), 1);  // the question
    r.TellWhatTheCutGave(1, k.counted, k.guess);
    if (!k.words) {
      EXPECT_EQ(host.messages.size(), 1);
      continue;
    }
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_TRUE(host.messages[1].startsWith("Download Incomplete: The download was given up on bad data from the "
                                            "instrument after "));
    EXPECT_TRUE(host.messages[1].endsWith(
        QStringLiteral(" The log shows only the part that came and is marked as incomplete.") +
        QString::fromLatin1(k.words)))
        << host.messages[1].toStdString();
  }
}

TEST(Retrieval, HeaderFailuresAskAndYesStartsAgain) {
  const ModeCase c = test::QuillfinCase();
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  server.injectBlockFaults(1, 17, sim::BlockFault::BadChecksum);
  ServerHost host(server);
  host.answers = {true};
  Retrieval r(host, false, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r));
  ASSERT_EQ(host.messages.size(), 1);
  EXPECT_TRUE(host.messages[0].startsWith("Received Bad Data: Could not retrieve the Header"));
  EXPECT_TRUE(r.Image().Complete);
  EXPECT_EQ(server.blockAddresses()[17], 0xC00000u);
  // Silent: no question, and without a header nothing is decoded.
  sim::MemoryServer server2(c.info, c.image);
  Configure(server2, c);
  server2.injectBlockFaults(1, 17, sim::BlockFault::BadChecksum);
  ServerHost quiet(server2);
  Retrieval r2(quiet, true, false, 6);
  test::RunRetrieval(r2);
  EXPECT_FALSE(r2.Proceed());
  EXPECT_TRUE(quiet.messages.isEmpty());
  EXPECT_EQ(quiet.downloadError, "Received Bad Data");
}

TEST(Retrieval, InformationFailures) {
  struct Case { sim::Bytes info; QString error; QString title; };
  const Case cases[] = {
      {sim::NoLoggingInfoReply(), "Logging not Available", "Logging not Available"},
      {{0, 0xFE, 0, 0, 0, 0, 255, 0x00}, "No Download Information", "No DL Information"},
      {sim::LoggerInfoReply(127, 0, 5, 121), "Data Not Ready", "Data Not Ready"},
  };
  for (const auto& c : cases) {
    sim::MemoryServer server(c.info, {});
    ServerHost host(server);
    Retrieval r(host, false, false, 6);
    test::RunRetrieval(r);
    EXPECT_FALSE(r.Proceed());
    EXPECT_EQ(host.downloadError, c.error);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(c.title + ": "));
  }
  sim::MemoryServer bad({0, 0xFE, 0, 0, 0, 0, 255, 0x00}, {});
  ServerHost host(bad);
  Retrieval r(host, true, false, 6);
  test::RunRetrieval(r);
  EXPECT_EQ(bad.infoRequests(), 8);
}

// A logger's end address 0: a full ring back at its start when the header's
// wrap counter says the memory has wrapped (the whole memory is read, its
// oldest record at 0, and the site is named), otherwise nothing logged
// ("Data Not Ready", no site named, no memory read).
TEST(Retrieval, EndAddressZeroIsAFullRingOnlyOnceTheMemoryHasWrapped) {
  for (const int wrapByte : {254, 1, 255, 0}) {
    SCOPED_TRACE(wrapByte);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    ModeCase c = test::KvxWrappedCase();
    c.info = sim::LoggerInfoReply(113, 0, 40000, 130);
    c.header[7] = std::uint8_t(wrapByte);
    sim::MemoryServer server(c.info, c.image);
    Configure(server, c);
    ServerHost host(server);
    Retrieval r(host, false, false, 6);
    const bool wrapped = wrapByte != 0 && wrapByte != 255;
    test::RunRetrieval(r);
    EXPECT_EQ(r.Proceed(), wrapped) << host.downloadError.toStdString();
    EXPECT_EQ(FindSensorSite(CurrentSensorRegistry(), 40000 + 65536) >= 0, wrapped);
    if (wrapped) {
      EXPECT_TRUE(host.messages.isEmpty());
      EXPECT_TRUE(r.Image().Complete);
      EXPECT_EQ(r.Image().EndBeforeWrap, 0);
      EXPECT_EQ(r.Image().EndAddress, 2 * 65536 - 1);
      EXPECT_EQ(r.Image().SensorSerial, 40000 + 65536);
      QString why;
      EXPECT_TRUE(test::RangeMatches(c, r.Image(), &why)) << why.toStdString();
    } else {
      EXPECT_EQ(host.downloadError, "Data Not Ready");
      ASSERT_EQ(host.messages.size(), 1);
      EXPECT_EQ(host.messages[0], "Data Not Ready: No data has been logged yet. Please wait until at least one "
                                  "interval has passed.");
      EXPECT_EQ(server.blockAddresses(), (std::vector<std::uint32_t>{0xC00000, 0xC00080}));  // the header alone
    }
  }
}

// A logger logs on while its memory is read. Once the header of a ring is
// in, and after the block that holds its oldest record, the transfer asks it
// where it writes: the records it wrote over since are left out, a question
// unanswered leaves out what it may have written by then, and neither is a
// failure of the transfer. A logger that stops when its memory is full is
// not asked.
TEST(Retrieval, ALoggerIsAskedWhereItWritesWhileItsMemoryIsRead) {
  struct AskingHost : ServerHost {
    using ServerHost::ServerHost;
    PortReply RequestLoggingInfo(int timeout) override {
      if (asked++ == 0) return ServerHost::RequestLoggingInfo(timeout);
      if (answers.empty() || !answers.front()) return {};
      const std::int32_t at = *answers.front();
      answers.erase(answers.begin());
      const sim::Bytes reply = sim::LoggerInfoReply(113, std::uint32_t(at), 40000, 130);
      return {0, QByteArray(reinterpret_cast<const char*>(reply.data()), qsizetype(reply.size()))};
    }
    std::vector<std::optional<std::int32_t>> answers;
    int asked = 0;
  };
  enum Memory { KvxRing, KvxStopsWhenFull, QuillfinStopsWhenFull };
  struct Case {
    const char* what;
    Memory memory;
    std::vector<std::optional<std::int32_t>> answers;  // after the first information reply (end 5000)
    std::int32_t endBeforeWrap, writtenOver;
    int questions;
  };
  const Case cases[] = {
      {"nothing written", KvxRing, {5000, 5000}, 5000, 0, 2},
      {"two written before the oldest record's block came", KvxRing, {5000, 5008}, 5000, 2, 2},
      {"one written before the header", KvxRing, {5004, 5004}, 5000, 1, 2},
      {"no answer after that block", KvxRing, {5000, std::nullopt}, 5000, 1, 2},
      // The header's wrap counter counts the pass that began meanwhile.
      {"past the memory's end before the header", KvxRing, {4, 4}, 0, 1, 2},
      // The KVX decodes the record at the end address, where the next goes.
      {"a KVX log: the record at its end", KvxStopsWhenFull, {5004}, 0, 1, 1},
      {"a Quillfin log that stops when full", QuillfinStopsWhenFull, {}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    ModeCase c = k.memory == QuillfinStopsWhenFull ? test::QuillfinCase() : test::KvxWrappedCase();
    if (k.memory == KvxStopsWhenFull) {
      c.info = sim::LoggerInfoReply(113, 5000, 40000, 130);
      c.header[7] = 0;
      c.end = 5000;
    }
    sim::MemoryServer server(c.info, c.image);
    Configure(server, c);
    AskingHost host(server);
    host.answers = k.answers;
    Retrieval r(host, false, false, 6);
    test::RunRetrieval(r);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
    EXPECT_TRUE(r.Image().Complete);
    EXPECT_EQ(r.FailureTotal(), 0);
    EXPECT_EQ(host.asked - 1, k.questions);
    if (k.memory == KvxRing) EXPECT_EQ(r.Image().EndBeforeWrap, k.endBeforeWrap);
    EXPECT_EQ(r.Image().WrittenOver, k.writtenOver);
    QString why;
    EXPECT_TRUE(test::RangeMatches(c, r.Image(), &why)) << why.toStdString();
  }
}

TEST(Retrieval, NewLoggerSitesAreNamedAndAnUnnamedOneIsAskedFor) {
  CurrentSensorRegistry() = DefaultSensorRegistry();
  const ModeCase c = test::QuillfinCase();
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  ServerHost host(server);
  Retrieval r(host, false, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r));
  const auto& reg = CurrentSensorRegistry();
  ASSERT_EQ(r.Image().SensorIndex, 1);
  EXPECT_EQ(reg.sites[1].Name, "Quillfin SN 66770");
  EXPECT_EQ(reg.sites[1].Firmware, 121);
  EXPECT_EQ(host.unitsDialogs, 0);
  EXPECT_EQ(r.Image().ExtraBytes.size(), 16);
  CurrentSensorRegistry().sites[1].Name = "New Quillfin";
  sim::MemoryServer server2(c.info, c.image);
  Configure(server2, c);
  ServerHost again(server2);
  again.siteName = QString("Creek");
  Retrieval r2(again, false, false, 6);
  test::RunRetrieval(r2);
  EXPECT_EQ(CurrentSensorRegistry().sites[1].Name, "Creek");
  EXPECT_EQ(again.unitsDialogs, 1);
}

// A port that keeps failing (a pulled cable) ends the transfer after the
// fourth error; what arrived is then dumped and decoded, marked as a part,
// and one box then says what it gave. When the first blocks never came, one
// box says at once that nothing can be displayed, without a size of the log,
// which only they tell.
TEST(Retrieval, RepeatedPortErrorsEndTheTransferWithWhatArrived) {
  const ModeCase c = test::DO3Case();
  struct Case {
    int failingFrom;  // block request
    bool proceed;
  };
  for (const Case k : {Case{5, true}, Case{2, false}}) {
    SCOPED_TRACE(k.failingFrom);
    sim::MemoryServer server(c.info, c.image);
    Configure(server, c);
    ServerHost host(server);
    host.portErrorsFromBlock = k.failingFrom;
    Retrieval r(host, false, false, 6);
    test::RunRetrieval(r);
    EXPECT_EQ(r.Proceed(), k.proceed);
    EXPECT_FALSE(r.Image().Complete);
    EXPECT_EQ(r.Image().ArrivedEnd, c.start + (k.failingFrom - 1) * 128);
    EXPECT_EQ(host.downloadError, "Download Error: 8018");
    EXPECT_EQ(r.Cut(), TransferCut::LineLost);
    const ProgressBytes at = r.CutAt();
    EXPECT_EQ(at.done, (k.failingFrom - 1) * 128);
    const QString head = "Download Incomplete: The instrument stopped answering (Error 8018: Operation valid only "
                         "when the port is open) after ";
    const QString came = QStringLiteral("%1").arg(at.done / 1024.0, 0, 'f', 1);
    if (!k.proceed) {
      ASSERT_EQ(host.messages.size(), 1);
      EXPECT_EQ(host.messages[0], head + came + " KB of the Data Log had been retrieved. No data can be displayed.");
      continue;
    }
    EXPECT_EQ(at.total, (c.end - c.start + 127) / 128 * 128);  // the blocks of the whole memory
    EXPECT_TRUE(host.messages.isEmpty()) << "the box waits for the decoder";
    const QString kb = came + QStringLiteral(" of %1 KB").arg(at.total / 1024.0, 0, 'f', 1);
    EXPECT_EQ(r.IncompleteMark(), " (incomplete: " + kb + " retrieved)");
    r.TellWhatTheCutGave(1);
    r.TellWhatTheCutGave(0);
    const QString lost = head + kb + " of the Data Log had been retrieved.";
    EXPECT_EQ(host.messages, QStringList({lost + " The log shows only the part that came and is marked as incomplete.",
                                          lost + " No data can be displayed."}));
  }
}

// A port error on a logger's second header request: the request is made
// again as the second, so the header is taken and the log read to its end.
TEST(Retrieval, APortErrorOnAHeaderRequestAsksForTheSameHeaderBlock) {
  CurrentSensorRegistry() = DefaultSensorRegistry();
  const ModeCase c = test::QuillfinCase();
  sim::MemoryServer server(c.info, c.image);
  Configure(server, c);
  ServerHost host(server);
  host.portErrorsAt = {2};
  Retrieval r(host, true, false, 6);
  ASSERT_TRUE(test::RunRetrieval(r));
  EXPECT_TRUE(r.Image().Complete);
  EXPECT_EQ(r.Image().EndAddress, c.end);
  EXPECT_EQ(r.Image().LogHeader, c.header);
  QString why;
  EXPECT_TRUE(test::RangeMatches(c, r.Image(), &why)) << why.toStdString();
  const std::vector<std::uint32_t> asked = server.blockAddresses();
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], 0xC00000u);
  EXPECT_EQ(asked[1], 0xC00080u) << "the failed request was not served";
  EXPECT_EQ(asked[2], 0u);
}

TEST(Retrieval, LogFileRoadTakesTheChosenFile) {
  sim::MemoryServer none({}, {});
  ServerHost host(none);
  host.fileChoice = {true, QString(ZUROZI_FIXTURES) + "/nothing/DATA.LG2", 2, "/tmp"};
  Retrieval r(host, false, true, 6);
  EXPECT_TRUE(r.InitStep(false));
  EXPECT_TRUE(r.Proceed());
  EXPECT_EQ(r.LogFileType(), 1);
  EXPECT_EQ(r.LogFileDecoderIndex(), 8);
  host.fileChoice.path = QString(ZUROZI_FIXTURES) + "/nothing/data.lg2";
  Retrieval lower(host, false, true, 6);
  lower.InitStep(false);
  EXPECT_EQ(lower.LogFileDecoderIndex(), 8);
  host.fileChoice.chosen = false;
  Retrieval cancelled(host, false, true, 6);
  EXPECT_TRUE(cancelled.InitStep(false));
  EXPECT_FALSE(cancelled.Proceed());
  EXPECT_TRUE(host.downloadError.isEmpty());
}

// A line that delivers the one more byte of every block reply `lateMs` after
// the rest: a wait shorter than that leaves it to lead the next reply.
class LateByteHost : public ServerHost {
 public:
  LateByteHost(sim::MemoryServer& server, int lateMs) : ServerHost(server), late_(lateMs) {}
  PortReply RequestBlock(const QByteArray& command, const BlockReplyForm& form, int timeoutMs,
                         int waitMs) override {
    waits.push_back(waitMs);
    PortReply r = ServerHost::RequestBlock(command, form, timeoutMs, waitMs);
    QByteArray late;
    if (r.bytes.size() > form.replyLength) {
      late = r.bytes.right(1);
      r.bytes.chop(1);
    }
    r.bytes.prepend(carried_);
    carried_.clear();
    if (waitMs >= late_) r.bytes += late;
    else carried_ = late;
    return r;
  }
  std::vector<int> waits;

 private:
  int late_;
  QByteArray carried_;
};

// The instrument's habit is learnt: one that sends the byte is waited for as
// long as the line needs (a byte later than the first reply's short wait
// leads the next reply and is known for what it is), and one that never
// sends it is waited for only at the first reply. No request is repeated.
TEST(RetrievalTrailingByte, TheHabitIsLearntFromTheFirstReplies) {
  ModeCase c = test::DO3Case();
  c.end = c.start + 8 * 128;
  c.info = sim::DO3InfoReply(2, std::uint32_t(c.end), 42, 3);
  const int probe = TrailingByteWaitMs(6, false), known = TrailingByteWaitMs(6, true);
  ASSERT_LT(probe, known);
  struct Case {
    const char* name;
    bool sends;
    int lateMs;
    std::size_t unlearnt;  // requests after the first that still did not wait
  };
  const Case cases[] = {
      {"a character time late", true, 1, 0},
      {"behind an adapter's latency", true, probe + 5, 1},
      {"never sent", false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sim::MemoryServer server(c.info, c.image);
    server.setTrailingFe(k.sends);
    LateByteHost host(server, k.lateMs);
    Retrieval r(host, true, false, 6);
    ASSERT_TRUE(test::RunRetrieval(r)) << host.downloadError.toStdString();
    EXPECT_TRUE(r.Image().Complete);
    QString why;
    EXPECT_TRUE(test::RangeMatches(c, r.Image(), &why)) << why.toStdString();
    EXPECT_EQ(r.FailureTotal(), 0);
    ASSERT_EQ(host.waits.size(), 8u);
    EXPECT_EQ(host.waits.front(), probe);
    for (std::size_t i = 1; i < host.waits.size(); ++i)
      EXPECT_EQ(host.waits[i], k.sends && i > k.unlearnt ? known : 0) << "request " << i + 1;
  }
}

}  // namespace
}  // namespace zurozi
