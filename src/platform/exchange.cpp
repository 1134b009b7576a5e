#include "platform/exchange.h"

#include "core/waits.h"
#include "platform/commcontrol.h"
#include "platform/commerrors.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

namespace zurozi {
namespace {

void YieldOnce(YieldKind kind) {
  if (kind == YieldKind::Safe) SafeYield();
  else QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool ReplyIsIn(CommControl& port, const ExchangeSpec& rules, std::uint64_t receivesBefore) {
  if (port.ReceiveEventCount() != receivesBefore) return true;
  return rules.awaitBytes > 0 && port.InBufferCount() >= rules.awaitBytes;
}

// Whether a wait that need not run its full length may end: the awaited
// count is in, or (without one) a receive event came.
bool ReplyComplete(CommControl& port, const ExchangeSpec& rules, std::uint64_t receivesBefore) {
  if (rules.awaitBytes > 0) return port.InBufferCount() >= rules.awaitBytes;
  return port.ReceiveEventCount() != receivesBefore;
}

// Steps 1 to 4: buffers, thresholds, event, request. 0 or the port's error.
int SendRequest(CommControl& port, const QByteArray& request, const ExchangeSpec& rules) {
  if (int e = port.setOutBufferCount(0)) return e;
  if (int e = port.setInBufferCount(0)) return e;
  port.setRThreshold(rules.receiveThreshold);
  port.setSThreshold(rules.sendThreshold);
  if (rules.setBinaryInput) port.setInputMode(InputModes::Binary);
  port.ResetCommEvent();
  return port.Output(request);
}

// More bytes are waiting than a reply can hold.
bool Overran(CommControl& port, const ExchangeSpec& rules) {
  return rules.maxReplyLength > 0 && port.BytesHeld() > rules.maxReplyLength;
}

enum class WaitEnd { Deadline, Complete, Overran, GivenUp, LineLost };

// Step 5: waits until the deadline (or the reply, without a full wait). Each
// wait sleeps until an event or the port's bytes wake it, or the time left
// has passed; where the reply's length is known, the system wakes it only
// once the whole reply can be in. More bytes than a reply can hold, or the
// caller giving up, end it at once.
WaitEnd AwaitReply(CommControl& port, const ExchangeSpec& rules, std::uint64_t receivesBefore) {
  if (rules.yieldOnceAfterSend) YieldOnce(rules.yield);
  const std::int64_t deadline = monotonicMs() + std::max(rules.waitMs, 0);
  const bool knownLength = rules.awaitBytes > 0;
  WaitEnd end = WaitEnd::Deadline;
  for (;;) {
    const int heldBefore = port.BytesHeld();
    if (knownLength) port.setWakeThreshold(rules.awaitBytes - heldBefore);
    // One millisecond past the deadline: the wait ends once it has passed.
    WaitOnPort(port, rules.yield, deadline - monotonicMs() + 1);
    // Above a few dozen bytes, a wake threshold makes the system hand over
    // what it holds a few dozen bytes a read: once fewer bytes came than it
    // held back for, the rest is taken in one look (which lifts it), not one
    // turn of the wait per piece. Whatever looks at the line next lifts it
    // too (the look at a call among them).
    const int came = port.BytesHeld() - heldBefore;
    if (knownLength && came > 0 && came < port.WakeThreshold() && port.BytesHeld() < rules.awaitBytes)
      port.Poll();
    if (!port.PortOpen()) {
      port.Poll();  // a lost line is closed, and its loss announced, now
      end = WaitEnd::LineLost;
      break;
    }
    if (rules.giveUp && rules.giveUp()) {
      end = WaitEnd::GivenUp;
      break;
    }
    if (Overran(port, rules)) {
      end = WaitEnd::Overran;
      break;
    }
    if (!rules.fullWait && ReplyComplete(port, rules, receivesBefore)) {
      end = WaitEnd::Complete;
      break;
    }
    if (monotonicMs() > deadline) break;
  }
  if (knownLength) port.setWakeThreshold(0);
  // At the deadline, what the system holds by now is taken in (raising its
  // receive event) before the try is judged, as a look at the port would.
  if (end == WaitEnd::Deadline && port.PortOpen()) {
    port.Poll();
    if (Overran(port, rules)) end = WaitEnd::Overran;
  }
  return end;
}

}  // namespace

// The message loop runs (it takes in the port's bytes through the port's own
// readiness notice, raising the receive event) unless this is a safe wait
// nested inside another yield: there the loop must not run, and the wait
// sleeps on the port itself until its first bytes.
void WaitOnPort(CommControl& port, YieldKind kind, std::int64_t ms) {
  if (kind == YieldKind::Plain) YieldWaiting(ms);
  else if (!SafeYieldWaiting(ms))
    port.AwaitWake(int(std::min<std::int64_t>(monotonicClock().realSleepMs(ms), std::numeric_limits<int>::max())));
}

bool FramedBy(std::span<const std::uint8_t> reply, std::initializer_list<std::uint8_t> head,
              std::initializer_list<std::uint8_t> tail) {
  if (reply.size() < head.size() + tail.size()) return false;
  return std::equal(head.begin(), head.end(), reply.begin()) &&
         std::equal(tail.begin(), tail.end(), reply.end() - std::ptrdiff_t(tail.size()));
}

ExchangeResult RunExchange(CommControl& port, const QByteArray& request, const ExchangeSpec& rules,
                           const FrameCheck& check) {
  ExchangeResult result;
  for (int attempt = 1; attempt <= std::max(rules.tries, 1); ++attempt) {
    result.triesUsed = attempt;
    result.reply.clear();
    const std::uint64_t receivesBefore = port.ReceiveEventCount();
    if (int e = SendRequest(port, request, rules)) {
      result.status = ExchangeStatus::PortError;
      result.error = e;
      break;
    }
    const WaitEnd end = AwaitReply(port, rules, receivesBefore);
    result.receiveSeen = port.ReceiveEventCount() != receivesBefore;
    if (!port.PortOpen()) {
      result.status = ExchangeStatus::PortError;
      result.error = commerr::PortNotOpen;
      break;
    }
    if (end == WaitEnd::GivenUp) {
      result.status = ExchangeStatus::GivenUp;
      break;
    }
    if (end == WaitEnd::Overran) {
      result.status = ExchangeStatus::BadFrame;
      port.setInBufferCount(0);
      continue;
    }
    if (!ReplyIsIn(port, rules, receivesBefore)) {
      result.status = ExchangeStatus::NoReply;
      continue;
    }
    int error = 0;
    result.reply = port.Input(&error);
    if (error) {
      result.status = ExchangeStatus::PortError;
      result.error = error;
      break;
    }
    if (result.reply.isEmpty()) {
      result.status = ExchangeStatus::EmptyRead;
      if (rules.onEmptyRead == EmptyReadAction::Stop) break;
      continue;
    }
    const bool longEnough = result.reply.size() >= std::max(rules.minReplyLength, 1);
    const bool fits = rules.maxReplyLength <= 0 || result.reply.size() <= rules.maxReplyLength;
    if (longEnough && fits && (!check || check(result.bytes()))) {
      result.status = ExchangeStatus::Accepted;
      break;
    }
    result.status = ExchangeStatus::BadFrame;
  }
  result.lastEvent = port.CommEvent();
  return result;
}

}  // namespace zurozi
