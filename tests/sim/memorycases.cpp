/*
 * Builds one test case per logging mode and checks a retrieval's result against it. Each case
 * pairs an information reply with a seeded image from sim::PatternImage, patches image or
 * logger-header bytes so they agree with that reply, and sets the range [start, end) the received
 * image must match. RangeMatches and SessionImageMatches compare a finished MemoryImage with a
 * case. ServerHost answers each port request by passing the command bytes straight to a
 * MemoryServer, records every dialog in messages and answers it from answers and siteName.
 * RunRetrieval drives a Retrieval through InitStep, Proceed and TransferStep.
 */
#include "sim/memorycases.h"

namespace zurozi::test {
namespace {

// Writes w big-endian, high byte first, so 0x2345 becomes 23h at at and 45h at at + 1; at + 1 must
// lie inside im.
void PutWord(sim::Bytes& im, std::size_t at, std::uint16_t w) {
  im[at] = std::uint8_t(w >> 8);
  im[at + 1] = std::uint8_t(w);
}

// The session table of a session-logging memory: session count, end address
// (high byte at 8240, word at 8196) and the gap start word of the last session.
void SessionTable(sim::Bytes& im, std::uint8_t sessions) {
  im[8192] = sessions;
  im[8240] = 0x01;
  PutWord(im, 8196, 0x2345);  // end 12345h = 74565
  PutWord(im, 8342, 0);
  // The gap word's place depends on the session count: 2 sessions put it at 8326–8327, 3 sessions
  // at 8328–8329.
  PutWord(im, 8322 + 2 * sessions, 12000);  // gap start 12262
  PutWord(im, 8466, 100);
}

}  // namespace

ModeCase SessionsCase(bool areaVelocity) {
  ModeCase c{areaVelocity ? "area-velocity" : "sessions",
             sim::SessionInfoReply(4096, 0x4000, 0x11, 0x22, 288, areaVelocity),
             sim::PatternImage(0x13000, 7)};
  // The image is 0x13000 = 77824 bytes, enough to hold end 74565 and both bytes at 10DFEh and
  // 10DFFh.
  SessionTable(c.image, 2);
  // These two image bytes take the values passed as byte7 and byte8 of the information reply, so
  // the served image agrees with the reply.
  c.image[0x10DFE] = 0x11;
  c.image[0x10DFF] = 0x22;
  c.start = 8192;
  c.end = 74565;
  return c;
}

ModeCase ReportCase() {
  ModeCase c{"report", sim::SessionInfoReply(4096, 0x4000, 0x33, 0x44, 300),
             sim::PatternImage(0x13000, 9)};
  SessionTable(c.image, 3);
  c.image[0x10DFE] = 0x33;
  c.image[0x10DFF] = 0x44;
  // Of the cases built here, only this one sets echo.
  c.echo = true;
  c.start = 8192;
  c.end = 74565;
  return c;
}

ModeCase QuillfinCase() {
  ModeCase c{"quillfin", sim::LoggerInfoReply(127, 0x20000, 1234, 121), sim::PatternImage(0x20000, 3)};
  // Header bytes 10–12 (01h, 23h, 45h) read as 12345h = 74565, which is c.end; the information
  // reply itself carries 0x20000.
  c.header[9] = 0xAA;
  c.header[10] = 0x01;
  c.header[11] = 0x23;
  c.header[12] = 0x45;
  c.header[16] = 20;
  c.start = 0;
  c.end = 74565;
  return c;
}

ModeCase KvxWrappedCase() {
  ModeCase c{"kvx", sim::LoggerInfoReply(113, 5000, 40000, 130), sim::PatternImage(0x20000, 5)};
  c.header[7] = 1;
  c.header[13] = 2;
  c.start = 0;
  // The check is exclusive of end, so addresses 0 to 131070 are compared; the 0x20000-byte image
  // holds all of them.
  c.end = 2 * 65536 - 1;
  return c;
}

ModeCase DO3Case() {
  ModeCase c{"do3", sim::DO3InfoReply(2, 100000, 42, 3), sim::PatternImage(100200, 11)};
  // 65536 + 512 = 66048; the 100200-byte image covers everything up to end 100000.
  c.start = 65536 + 512;
  c.end = 100000;
  return c;
}

bool RangeMatches(const ModeCase& c, const MemoryImage& r, QString* why) {
  // end is exclusive. Both LogMemory and the case image must hold at least end bytes, because
  // neither index is checked.
  for (std::int32_t a = c.start; a < c.end; ++a) {
    if (r.LogMemory[std::size_t(a)] != c.image[std::size_t(a)]) {
      if (why) *why = QStringLiteral("differs at %1").arg(a);
      return false;
    }
  }
  return true;
}

bool SessionImageMatches(const ModeCase& c, const MemoryImage& r,
                         const std::vector<std::uint32_t>& requested, int blockSize, QString* why) {
  // Each requested address marks [a, a + blockSize) as covered, clipped to the received size. For
  // example, 8192 with blockSize 256 covers 8192 to 8447. Uncovered bytes must be 0, and covered
  // bytes past the served image must be 0 too.
  std::vector<bool> covered(r.LogMemory.size(), false);
  for (auto a : requested)
    for (int i = 0; i < blockSize && a + std::uint32_t(i) < covered.size(); ++i) covered[a + std::uint32_t(i)] = true;
  // Marking these two addresses requires the received image to be longer than 10DFFh.
  covered[0x10DFE] = covered[0x10DFF] = true;
  for (std::size_t a = 0; a < r.LogMemory.size(); ++a) {
    const std::uint8_t want = covered[a] && a < c.image.size() ? c.image[a] : 0;
    if (r.LogMemory[a] != want) {
      if (why) *why = QStringLiteral("differs at %1 (covered %2)").arg(a).arg(covered[a]);
      return false;
    }
  }
  return true;
}

PortReply ServerHost::RequestLoggingInfo(int) {
  const QByteArray cmd = LoggingInfoCommand();
  // The form and the two int arguments are ignored. A command shorter than the server expects
  // produces an empty reply, still with status 0.
  const auto a = server_.respond({reinterpret_cast<const std::uint8_t*>(cmd.data()), std::size_t(cmd.size())});
  return {0, QByteArray(reinterpret_cast<const char*>(a.reply.data()), qsizetype(a.reply.size()))};
}

PortReply ServerHost::RequestBlock(const QByteArray& command, const BlockReplyForm&, int, int) {
  ++blockRequests_;
  // blockRequests_ is counted before the checks, so both settings number requests from 1. A failed
  // request never reaches the server, so the server's own block numbering skips it.
  if (portErrorsFromBlock > 0 && blockRequests_ >= portErrorsFromBlock) return {8018, {}};
  if (portErrorsAt.contains(blockRequests_)) return {8018, {}};
  const auto a = server_.respond({reinterpret_cast<const std::uint8_t*>(command.data()), std::size_t(command.size())});
  return {0, QByteArray(reinterpret_cast<const char*>(a.reply.data()), qsizetype(a.reply.size()))};
}

QByteArray ServerHost::ReadLoggerExtraBytes() {
  const QByteArray cmd = LoggerExtraBytesCommand();
  const auto a = server_.respond({reinterpret_cast<const std::uint8_t*>(cmd.data()), std::size_t(cmd.size())});
  return QByteArray(reinterpret_cast<const char*>(a.reply.data()), qsizetype(a.reply.size()));
}

bool ServerHost::AskYesNo(const QString& text, const QString& title, bool) {
  messages << title + ": " + text;
  // Queued answers are used front first; once they run out, every further question is answered
  // false.
  if (answers.empty()) return false;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

std::optional<QString> ServerHost::AskText(const QString&, const QString& title, const QString&) {
  messages << title;
  // Whatever the prompt, the reply is siteName, or nullopt when it is unset.
  return siteName;
}

bool RunRetrieval(Retrieval& r) {
  // InitStep is retried at most 100 times. A false Proceed ends the run before any transfer.
  // TransferStep is capped at 100000 calls, and the function returns true even if a cap is
  // reached.
  for (int i = 0; i < 100 && !r.InitStep(false); ++i) {}
  if (!r.Proceed()) return false;
  for (int i = 0; i < 100000 && !r.TransferStep(false); ++i) {}
  return true;
}

}  // namespace zurozi::test
