/*
 * Simulates a serial device on the master side of a pseudo-terminal pair. One thread polls the
 * master and a wake pipe, reads what the program wrote into a pending buffer, and cuts requests
 * from it with a responder or with byte rules. It queues replies that it writes once they are due,
 * paced at a line rate if one is set. Setters called from the test's thread change shared state
 * under mutex_ and write the wake pipe so the loop notices at once. Counts of bytes taken and
 * sent, the request list and the idle turns let tests and a clock see whether an exchange is still
 * under way.
 */
#include "sim/simdevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zurozi::sim {
namespace {

using Clock = std::chrono::steady_clock;
// Longest poll wait when nothing is queued, which bounds how late the loop rechecks its state.
constexpr int kIdlePollMs = 20;
// Bytes read per read call, and the most babble bytes written in one round.
constexpr std::size_t kReadChunk = 4096;
// Ten line bits per byte: at 9600 bits per second that is 960 bytes a second.
constexpr int kBitsPerByte = 10;  // start, eight data bits, stop
// How long a reply just written counts as still on its way: the terminal
// hands bytes over to the other side on a kernel worker, which a loaded
// machine may run late.
constexpr int kSettleMs = 50;
// How long bytes written to the program count as not yet taken in.
constexpr int kTakeInMs = 2000;

// Bytes waiting to be read on fd; 0 when fd is closed or the ioctl fails.
int Unread(int fd) {
  int n = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace

// The wake pipe is non-blocking so neither wake() nor draining can stall; without both the
// terminal and the pipe no thread starts and the device never answers.
SimDevice::SimDevice() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  if (pty_.ok() && wakeRead_ >= 0) thread_ = std::thread([this] { run(); });
}

// stop_ is set before the wake so that the loop, back from poll, sees it and returns; the join
// comes before the pipe it polls is closed.
SimDevice::~SimDevice() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// Rules are tried in the order added; the reply goes out delayMs after its request is cut from the
// input.
void SimDevice::addRule(Bytes request, Bytes reply, int delayMs) {
  std::lock_guard lock(mutex_);
  rules_.emplace_back(std::move(request), SimAnswer{0, std::move(reply), delayMs});
}

// Clears the rules; answerPending asks a set responder before any rule anyway.
void SimDevice::setResponder(SimResponder responder) {
  std::lock_guard lock(mutex_);
  rules_.clear();
  responder_ = std::move(responder);
}

// Queues `times` copies, each used up by one answered request in turn; a times of 0 or less queues
// none.
void SimDevice::injectFault(SimFault fault, int times, int delayMs) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) faults_.emplace_back(fault, delayMs);
}

void SimDevice::setAnswering(bool answering) {
  std::lock_guard lock(mutex_);
  answering_ = answering;
}

// Negative rates clamp to 0, which sendDue takes as unpaced: a due reply is written all at once.
void SimDevice::setLineRate(int bitsPerSecond) {
  std::lock_guard lock(mutex_);
  lineRate_ = std::max(bitsPerSecond, 0);
}

// Only flags the drop and wakes the thread, which does the closing itself.
void SimDevice::dropLine() {
  {
    std::lock_guard lock(mutex_);
    dropRequested_ = true;
  }
  wake();
}

// Queued as due now, behind any reply already waiting.
void SimDevice::sendUnasked(Bytes bytes) {
  {
    std::lock_guard lock(mutex_);
    outgoing_.push_back({Clock::now(), std::move(bytes), 0});
  }
  wake();
}

// Restarts the count of due bytes from now; a rate of 0 stops the babble.
void SimDevice::setBabble(int bitsPerSecond, Bytes pattern) {
  {
    std::lock_guard lock(mutex_);
    babbleRate_ = std::max(bitsPerSecond, 0);
    babblePattern_ = std::move(pattern);
    babbleSince_ = Clock::now();
    babbleDue_ = 0;
  }
  wake();
}

std::uint64_t SimDevice::babbled() const {
  std::lock_guard lock(mutex_);
  return babbled_;
}

std::vector<Bytes> SimDevice::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Woken by answerPending each time a request is cut; returns false if fewer than n requests have
// come by the timeout.
bool SimDevice::waitForRequests(std::size_t n, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return requests_.size() >= n; });
}

std::vector<SimDevice::Turn> SimDevice::turns() const {
  std::lock_guard lock(mutex_);
  return turns_;
}

bool SimDevice::lineDropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// The pipe is non-blocking: if it is full the write fails, but its unread bytes already wake poll.
void SimDevice::wake() {
  if (wakeWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
  }
}

// Each round first handles a stop or a drop under the lock, then waits on the master and the wake
// pipe, drains the pipe so the next poll can block again, reads input, and sends what is due.
void SimDevice::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      // The master is closed on this thread and unsent replies are cleared, since nothing can be
      // written afterwards; the loop then returns for good.
      if (dropRequested_ && !dropped_) {
        pty_.closeMaster();
        dropped_ = true;
        outgoing_.clear();
      }
      if (dropped_) return;
    }
    pollfd fds[2] = {{pty_.masterFd(), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    ::poll(fds, 2, pollTimeoutMs());
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {}
    }
    if (fds[0].revents & POLLIN) takeInput();
    sendDue();
    babble();
  }
}

// A reply due in 7 ms gives a 7 ms wait; one due in 300 ms gives a 20 ms wait, and the due time is
// checked again after it.
int SimDevice::pollTimeoutMs() const {
  std::lock_guard lock(mutex_);
  if (babbleRate_ > 0) return 1;  // the next bytes are due within a millisecond or two
  if (outgoing_.empty()) return kIdlePollMs;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      outgoing_.front().due - Clock::now()).count();
  if (left <= 0) return 1;  // paced or partly written: come back soon
  return int(std::min<long long>(left, kIdlePollMs));
}

// inHand_ stays true from the first read until the replies are queued, so lineBusy reports the
// exchange busy between the two.
void SimDevice::takeInput() {
  {
    std::lock_guard lock(mutex_);
    inHand_ = true;
  }
  std::uint8_t buffer[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    // The first bytes after a reply has fully gone out close a turn, which records the count of
    // requests so far and how long the line sat idle.
    if (idleAfterReply_ && outgoing_.empty()) {
      turns_.push_back({requests_.size(), Clock::now() - idleSince_});
      idleAfterReply_ = false;
    }
    pending_.insert(pending_.end(), buffer, buffer + n);
    counts_.taken += std::uint64_t(n);
  }
  answerPending();
  std::lock_guard lock(mutex_);
  inHand_ = false;
}

// Busy while a request sits unread or in hand, within kSettleMs of the last write, while written
// bytes stay unread on the slave for up to kTakeInMs, or while a due reply is still queued.
bool SimDevice::lineBusy() const {
  std::lock_guard lock(mutex_);
  if (dropped_) return false;
  if (inHand_ || Unread(pty_.masterFd()) > 0) return true;
  const auto now = Clock::now();
  const auto sinceWrite = now - lastWrite_;
  if (sinceWrite < std::chrono::milliseconds(kSettleMs)) return true;
  // Bytes left unread long after they came belong to a port nobody reads.
  if (sinceWrite < std::chrono::milliseconds(kTakeInMs) && Unread(pty_.slaveFd()) > 0) return true;
  return !outgoing_.empty() && outgoing_.front().due <= now;
}

SimDevice::LineCounts SimDevice::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

// True once `bytes` more bytes have been taken since `since` and none are still being answered.
bool SimDevice::hasTaken(const LineCounts& since, std::uint64_t bytes) const {
  std::lock_guard lock(mutex_);
  return !inHand_ && counts_.taken - since.taken >= bytes;
}

// Uses the program's own counts: busy while fewer bytes were taken than it wrote, or while more
// were sent than it took in, the latter only within kTakeInMs of the last write.
bool SimDevice::lineBusy(const LineCounts& since, std::uint64_t programWritten,
                         std::uint64_t programReceived) const {
  std::lock_guard lock(mutex_);
  if (dropped_) return false;
  if (inHand_ || Unread(pty_.masterFd()) > 0) return true;
  if (counts_.taken - since.taken < programWritten) return true;
  const auto now = Clock::now();
  // Bytes left untaken long after they came belong to a port nobody reads.
  if (counts_.sent - since.sent > programReceived && now - lastWrite_ < std::chrono::milliseconds(kTakeInMs))
    return true;
  return !outgoing_.empty() && outgoing_.front().due <= now;
}

// The first rule in order whose request occurs anywhere in pending wins and consumes everything up
// to its end: pending "xxAB" with a rule for "AB" consumes 4 bytes. Empty requests never match.
SimAnswer SimDevice::matchRules(std::span<const std::uint8_t> pending) const {
  for (const auto& [request, answer] : rules_) {
    const auto at = std::search(pending.begin(), pending.end(), request.begin(), request.end());
    if (at == pending.end() || request.empty()) continue;
    SimAnswer a = answer;
    a.consumed = std::size_t(at - pending.begin()) + request.size();
    return a;
  }
  return {};
}

// Cuts requests from the front of pending_ until the responder or rules consume nothing, or claim
// more than is pending; each cut request is recorded and uses up one fault.
void SimDevice::answerPending() {
  std::lock_guard lock(mutex_);
  for (;;) {
    const SimAnswer answer = responder_ ? responder_(pending_) : matchRules(pending_);
    if (answer.consumed == 0 || answer.consumed > pending_.size()) break;
    requests_.emplace_back(pending_.begin(), pending_.begin() + std::ptrdiff_t(answer.consumed));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(answer.consumed));
    requestArrived_.notify_all();
    int delayMs = answer.delayMs;
    bool drop = false;
    Bytes reply = applyFault(answer.reply, delayMs, drop);
    // Not answering: the request stays recorded and its fault used up, but no reply is queued.
    if (!answering_) continue;
    if (drop || answer.dropLine) {
      dropRequested_ = true;
      return;
    }
    // Only replies not yet begun are dropped; one partly written still finishes.
    if (answer.dropUnsent)
      std::erase_if(outgoing_, [](const Outgoing& out) { return out.sent == 0; });
    if (reply.empty()) continue;
    const auto due = Clock::now() + std::chrono::milliseconds(delayMs);
    outgoing_.push_back({due, std::move(reply), 0});
    // The late part starts with the same due time, but sendDue resets it to lateMs after the reply
    // before it is fully written; a negative lateMs counts as 0.
    if (!answer.late.empty()) outgoing_.push_back({due, answer.late, 0, std::max(answer.lateMs, 0)});
  }
}

// The bytes due since the babble began, at its rate, go out now; what the
// terminal cannot take is lost.
void SimDevice::babble() {
  std::lock_guard lock(mutex_);
  if (babbleRate_ <= 0 || dropped_) return;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - babbleSince_).count();
  // Bytes due = microseconds × rate / 10,000,000: at 9600 bits per second, one second gives 960
  // bytes.
  const auto due = std::uint64_t(us) * std::uint64_t(babbleRate_) / (kBitsPerByte * 1000000ULL);
  if (due <= babbleDue_) return;
  // At most kReadChunk bytes per round; babbleDue_ still moves to the full count, so any excess is
  // skipped, not sent later.
  Bytes bytes(std::size_t(std::min<std::uint64_t>(due - babbleDue_, kReadChunk)));
  babbleDue_ = due;
  for (auto& b : bytes) {
    if (!babblePattern_.empty()) {
      // The pattern is indexed by the running total, so it carries on across rounds.
      b = babblePattern_[std::size_t(babbled_ % babblePattern_.size())];
    } else {
      // Without a pattern, a linear congruential generator makes the bytes, taking its top eight
      // bits each time.
      babbleSeed_ = babbleSeed_ * 1664525u + 1013904223u;
      b = std::uint8_t(babbleSeed_ >> 24);
    }
    ++babbled_;
  }
  const ssize_t n = ::write(pty_.masterFd(), bytes.data(), bytes.size());
  if (n > 0) {
    counts_.sent += std::uint64_t(n);
    lastWrite_ = Clock::now();
  }
}

// Uses up the oldest injected fault, if any, on this reply: NoReply empties it, Late adds the
// fault's delay, BadFraming flips the first and last bytes, Short keeps the first half rounded
// down (5 bytes give 2), and DropLine empties it and sets drop.
Bytes SimDevice::applyFault(Bytes reply, int& delayMs, bool& drop) {
  if (faults_.empty()) return reply;
  const auto [fault, faultDelay] = faults_.front();
  faults_.pop_front();
  switch (fault) {
    case SimFault::None: return reply;
    case SimFault::NoReply: return {};
    case SimFault::Late: delayMs += faultDelay; return reply;
    case SimFault::BadFraming:
      if (!reply.empty()) {
        reply.front() ^= 0xFF;
        reply.back() ^= 0xFF;
      }
      return reply;
    case SimFault::Garbage: {
      const std::uint8_t first = reply.empty() ? 0 : reply.front();
      for (auto& b : reply) {
        garbageSeed_ = garbageSeed_ * 1664525u + 1013904223u;
        b = std::uint8_t(garbageSeed_ >> 24);
      }
      // Random bytes could repeat the original first byte; flipping it then keeps the reply unlike
      // the original at its start.
      if (!reply.empty() && reply.front() == first) reply.front() ^= 0xFF;
      return reply;
    }
    case SimFault::Short: reply.resize(reply.size() / 2); return reply;
    case SimFault::DropLine: drop = true; return {};
  }
  return reply;
}

// Writes due replies in order. A paced reply may write only `allowed` bytes so far: at 9600 bits
// per second, 10 ms after its due time that is 10000 × 9600 / 10,000,000 = 9, plus 1, so 10 bytes.
void SimDevice::sendDue() {
  std::lock_guard lock(mutex_);
  while (!outgoing_.empty() && !dropped_) {
    Outgoing& out = outgoing_.front();
    const auto now = Clock::now();
    if (out.due > now) return;
    std::size_t allowed = out.bytes.size();
    if (lineRate_ > 0) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - out.due).count();
      allowed = std::min<std::size_t>(allowed, std::size_t(us * lineRate_ / (kBitsPerByte * 1000000LL)) + 1);
    }
    if (allowed > out.sent) {
      const ssize_t n = ::write(pty_.masterFd(), out.bytes.data() + out.sent, allowed - out.sent);
      if (n < 0) return;  // the terminal's buffer is full; try again after the next poll
      out.sent += std::size_t(n);
      counts_.sent += std::uint64_t(n);
      lastWrite_ = Clock::now();
    }
    // A partly written reply stays at the front, so later replies wait behind it.
    if (out.sent < out.bytes.size()) return;
    outgoing_.pop_front();
    // A late part counts its wait from when the reply before it is fully written.
    if (!outgoing_.empty() && outgoing_.front().afterPreviousMs >= 0)
      outgoing_.front().due = Clock::now() + std::chrono::milliseconds(outgoing_.front().afterPreviousMs);
    // Marks the start of an idle stretch, which takeInput closes as a turn.
    if (outgoing_.empty()) {
      idleSince_ = Clock::now();
      idleAfterReply_ = true;
    }
  }
}

Bytes IdentifyRequest() { return {0x24, 0x21, 0x53, 0x53, 0x0D}; }

// Each 16-bit field goes high byte first, between fixed leading and trailing byte pairs; 11 bytes
// in all.
Bytes IdentifyReplyModelForm(std::uint16_t model, std::uint16_t firmware100, std::uint8_t option,
                             std::uint16_t tag) {
  return {0xAA, 0x55, std::uint8_t(model >> 8), std::uint8_t(model), std::uint8_t(firmware100 >> 8),
          std::uint8_t(firmware100), option, std::uint8_t(tag >> 8), std::uint8_t(tag), 0x55, 0xAA};
}

// The 9-byte form, with one-byte type, firmware and tag fields.
Bytes IdentifyReplyTypeForm(std::uint8_t typeByte, std::uint8_t firmware, std::uint8_t tag) {
  return {0xAA, 0x55, 0x80, typeByte, firmware, 0x00, tag, 0x55, 0xAA};
}

}  // namespace zurozi::sim
