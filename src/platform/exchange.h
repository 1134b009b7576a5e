#pragma once
// The one binary exchange with an instrument on the open port:
//   empty both buffers -> set the thresholds -> reset the event -> send ->
//   wait on a deadline (sleeping until the port's data or the message loop's
//   events wake it, the port alone inside a nested wait; a wait that runs its
//   whole time sleeps the same way until its deadline) ->
//   accept only a receive event raised since the request (or the awaited
//   byte count) ->
//   read -> check the framing -> try again, up to the number of tries.
// Each exchange is an ExchangeSpec of constants plus a framing check.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

namespace zurozi {

class CommControl;

enum class YieldKind {
  Safe,   // SafeYield: does nothing when already inside a yield
  Plain,  // lets the event loop run unconditionally
};

// What to do when a receive event came but the read finds no bytes.
enum class EmptyReadAction { Retry, Stop };

struct ExchangeSpec {
  int receiveThreshold = 1;  // RThreshold during the exchange
  int sendThreshold = 0;     // SThreshold during the exchange
  int waitMs = 100;          // per try
  int tries = 1;
  // 0: a receive event since the request is the reply criterion; above 0:
  // InBufferCount reaching this count also counts as a reply.
  int awaitBytes = 0;
  // true: every try waits its whole time; false: leave as soon as the awaited
  // count is in (or, without one, at the first receive event).
  bool fullWait = true;
  bool yieldOnceAfterSend = false;
  bool setBinaryInput = false;  // switch the port to binary input first
  YieldKind yield = YieldKind::Safe;
  EmptyReadAction onEmptyRead = EmptyReadAction::Retry;
  // A shorter reply fails its framing check before the check is asked, so a
  // check (and the parser after it) never reads past the end of a short reply.
  int minReplyLength = 1;
  // Above 0: the most bytes a reply can hold. Once more are waiting, no reply
  // can come of them (a line that never falls silent): the try ends at once,
  // as timed out, its bytes thrown away unread, and counts as badly framed.
  int maxReplyLength = 0;
  // Asked after every wake of a wait: true gives the exchange up at once (the
  // user cancelled, the program ends); no further try is made.
  std::function<bool()> giveUp{};
};

// The framing check: true when the reply is well framed.
using FrameCheck = std::function<bool(std::span<const std::uint8_t> reply)>;

enum class ExchangeStatus {
  Accepted,   // a well-framed reply
  NoReply,    // no receive event (nor awaited count) in the last try
  BadFrame,   // the last reply failed the framing (or was too short)
  EmptyRead,  // a receive event, but nothing to read
  PortError,  // the port raised an error (closed, line lost); see error
  GivenUp,    // giveUp said so during a wait; nothing was read
};

struct ExchangeResult {
  ExchangeStatus status = ExchangeStatus::NoReply;
  QByteArray reply;       // the accepted reply, or the last one read
  int triesUsed = 0;
  int error = 0;          // the port's error number with PortError
  bool receiveSeen = false;  // a receive event came during the last try
  int lastEvent = 0;      // the port's CommEvent when the exchange ended

  bool ok() const { return status == ExchangeStatus::Accepted; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(reply.constData()), std::size_t(reply.size())};
  }
};

ExchangeResult RunExchange(CommControl& port, const QByteArray& request, const ExchangeSpec& rules,
                           const FrameCheck& check);

// One wait on the open port: sleeps until the port's bytes or the message
// loop's events wake it, or `ms` milliseconds of the monotonic clock have
// passed. Waits that look at the port again and again go through it rather
// than through steps of a fixed length.
void WaitOnPort(CommControl& port, YieldKind kind, std::int64_t ms);

// A framing check: the reply starts with head and ends with tail, the two not
// overlapping.
bool FramedBy(std::span<const std::uint8_t> reply, std::initializer_list<std::uint8_t> head,
              std::initializer_list<std::uint8_t> tail);

// The byte at index, or fallback when the reply is shorter.
constexpr std::uint8_t ByteAt(std::span<const std::uint8_t> reply, std::size_t index,
                              std::uint8_t fallback = 0) {
  return index < reply.size() ? reply[index] : fallback;
}

}  // namespace zurozi
