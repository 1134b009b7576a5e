/*
 * Simulates an AT-command modem placed in front of a SimDevice. The device calls answer on its own
 * thread with the pending bytes. answerLocked then either passes them on in data mode (call up and
 * on line), to a relay pty or a far-end responder, or handles them in command mode, where
 * characters are echoed and a CR-ended line is parsed as a command. The escape code "+++" framed
 * by guard times switches to command mode, and hang-ups can be scripted inside a reply, inside a
 * request or by a timer. One mutex guards all state, and result codes appear as words or numbers
 * according to numeric_.
 */
#include "sim/modem.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace zurozi::sim {
namespace {

// relay stops reading once 30 ms pass with nothing new after some reply has come, and gives up
// after 3000 ms in all.
constexpr int kRelayQuietMs = 30;
constexpr int kRelayMaxMs = 3000;
const std::string kEscape = "+++";

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

}  // namespace

Bytes SimModem::Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SimModem::SimModem(ModemSetup setup) : setup_(std::move(setup)) {
  numeric_ = setup_.numericCodes;
  lastByte_ = Clock::now();
  // The responder captures this; the destructor clears it before the modem goes.
  device_.setResponder([this](std::span<const std::uint8_t> pending) { return answer(pending); });
}

SimModem::~SimModem() {
  // Stopping the timer first keeps its thread from calling dropCall on a modem being destroyed.
  // Clearing the responder then stops the device from calling answer.
  stopDropTimer();
  device_.setResponder({});
  std::lock_guard lock(mutex_);
  if (relayFd_ >= 0) ::close(relayFd_);
}

void SimModem::setSetup(const ModemSetup& setup) {
  std::lock_guard lock(mutex_);
  setup_ = setup;
  // Clears any half-typed line, restores the result-code form and re-arms the one-time request
  // hang-up; the call state is left as it is.
  typed_.clear();
  numeric_ = setup_.numericCodes;
  requestHangUpDone_ = false;
}

Bytes SimModem::result(const std::string& words, int number) const {
  // Numeric form is the number and CR, for example "3\r"; word form is wrapped in CR LF on both
  // sides.
  return Text(numeric_ ? std::to_string(number) + "\r" : "\r\n" + words + "\r\n");
}

void SimModem::setFarEnd(SimResponder responder) {
  std::lock_guard lock(mutex_);
  farEnd_ = std::move(responder);
}

bool SimModem::relayTo(const std::string& devicePath) {
  // Non-blocking raw mode lets bytes pass unchanged; if tcgetattr fails, the descriptor is used as
  // it is. Any earlier relay descriptor is closed and replaced.
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  std::lock_guard lock(mutex_);
  if (relayFd_ >= 0) ::close(relayFd_);
  relayFd_ = fd;
  return true;
}

bool SimModem::carrier() const {
  std::lock_guard lock(mutex_);
  // carrierFrom_ is set by dial to after the dial delay (plus the split rest), so carrier rises
  // only then, and only when the setup raises it.
  return callUp_ && setup_.raisesCarrier && Clock::now() >= carrierFrom_;
}

bool SimModem::callUp() const {
  std::lock_guard lock(mutex_);
  return callUp_;
}

bool SimModem::onLine() const {
  std::lock_guard lock(mutex_);
  return onLine_;
}

void SimModem::connectNow() {
  std::lock_guard lock(mutex_);
  callUp_ = true;
  onLine_ = true;
  escapeGuard_ = false;
  carrierFrom_ = Clock::now();
}

void SimModem::dropCall() {
  Bytes said;
  {
    std::lock_guard lock(mutex_);
    if (!callUp_) return;
    said = farEndHangsUp();
  }
  // The device's lock is taken outside the modem's: its thread holds the
  // device's while it asks the modem.
  device_.sendUnasked(said);
}

Bytes SimModem::farEndHangsUp() {
  // The caller must hold mutex_. It returns "NO CARRIER" in the current form, or 3 in numeric
  // form.
  callUp_ = false;
  onLine_ = false;
  escapeGuard_ = false;
  farEndHungUpAt_ = Clock::now();
  return result("NO CARRIER", 3);
}

void SimModem::dropCallAfter(int ms) {
  // A new timer replaces any running one. The thread waits on dropWake_ under mutex_, returns
  // without dropping if it is cancelled, and unlocks before dropCall because dropCall locks again.
  stopDropTimer();
  dropTimer_ = std::thread([this, ms] {
    std::unique_lock lock(mutex_);
    if (dropWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return dropCancelled_; })) return;
    lock.unlock();
    dropCall();
  });
}

void SimModem::stopDropTimer() {
  if (!dropTimer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    dropCancelled_ = true;
  }
  dropWake_.notify_all();
  dropTimer_.join();
  std::lock_guard lock(mutex_);
  // The flag is reset after the join so the next timer is not cancelled at once.
  dropCancelled_ = false;
}

std::chrono::steady_clock::time_point SimModem::farEndHungUpAt() const {
  std::lock_guard lock(mutex_);
  return farEndHungUpAt_;
}

std::vector<std::string> SimModem::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

std::string SimModem::commandModeInput() const {
  std::lock_guard lock(mutex_);
  return commandModeInput_;
}

int SimModem::escapesTaken() const {
  std::lock_guard lock(mutex_);
  return escapesTaken_;
}

int SimModem::escapesCancelled() const {
  std::lock_guard lock(mutex_);
  return escapesCancelled_;
}

std::string SimModem::lastDialled() const {
  std::lock_guard lock(mutex_);
  return lastDialled_;
}

// Runs on the device's thread.
SimAnswer SimModem::answer(std::span<const std::uint8_t> pending) {
  if (pending.empty()) return {};
  std::lock_guard lock(mutex_);
  SimAnswer a = answerLocked(pending);
  // Consumed bytes leave the device's buffer, so the count of bytes already noted shifts down by
  // them; min keeps it from going below zero.
  pendingNoted_ -= std::min(pendingNoted_, a.consumed);
  // The words of a hang-up within a request come before the answer to the
  // rest of it.
  if (a.consumed > 0 && !unsaid_.empty()) {
    a.reply.insert(a.reply.begin(), unsaid_.begin(), unsaid_.end());
    unsaid_.clear();
  }
  return a;
}

// Notes the pending bytes that came since the last look: those before them
// were noted then.
void SimModem::noteCommandModeInput(std::span<const std::uint8_t> pending) {
  // For example, pending "AT" notes two bytes; a later pending "ATH" appends only "H"; consuming
  // three bytes then brings the count back to 0.
  if (pendingNoted_ < pending.size())
    commandModeInput_.append(pending.begin() + std::ptrdiff_t(pendingNoted_), pending.end());
  pendingNoted_ = pending.size();
}

SimAnswer SimModem::answerLocked(std::span<const std::uint8_t> pending) {
  const auto now = Clock::now();
  // The escape counts only when at least guardMs has passed since the last byte taken.
  const bool quietBefore = now - lastByte_ >= std::chrono::milliseconds(setup_.guardMs);
  if (onLine_ && callUp_) {
    const std::string text(pending.begin(), pending.end());
    // The escape must be the whole pending text; "+++x" arriving at once is passed on as data.
    if (text == kEscape && quietBefore) {
      lastByte_ = now;
      onLine_ = false;  // command mode, the call still up
      escapeGuard_ = true;
      ++escapesTaken_;
      taken_.push_back(text);
      if (setup_.silent || !setup_.escapeOk) return {pending.size(), {}, 0};
      return {pending.size(), result("OK", 0), setup_.guardMs};
    }
    if (text.size() < kEscape.size() && kEscape.compare(0, text.size(), text) == 0 && quietBefore)
      return {};  // perhaps the start of an escape: wait for the rest
    // requestHangUp returns -1 to wait, 0 for no hang-up, or 1 plus the bytes that pass. With cut
    // 1, nothing passes: the words wait in unsaid_ while the whole request falls through to
    // command mode. With cut 3, two bytes are consumed and the reply is just the words.
    const long cut = requestHangUp(pending);
    if (cut < 0) return {};  // perhaps the request the far end hangs up at: wait for the rest
    lastByte_ = now;
    if (cut == 0) return dataMode(pending);
    // What passed went to the far end as it hung up; the rest of the
    // request comes to the modem in command mode, after its words.
    Bytes words = farEndHangsUp();
    if (cut > 1) return {std::size_t(cut - 1), std::move(words), 0};
    unsaid_ = std::move(words);
  }
  // After an escape, a byte before guardMs undoes it: the counts are reversed, the modem goes back
  // on line, the bytes go to data mode and dropUnsent is set.
  if (escapeGuard_ && callUp_ && !quietBefore) {
    // A byte inside the guard time after the escape code: no escape after all.
    escapeGuard_ = false;
    --escapesTaken_;
    ++escapesCancelled_;
    onLine_ = true;
    lastByte_ = now;
    SimAnswer a = dataMode(pending);
    a.dropUnsent = true;  // the "OK" that was due
    return a;
  }
  escapeGuard_ = false;
  lastByte_ = now;
  noteCommandModeInput(pending);
  const auto cr = std::find(pending.begin(), pending.end(), std::uint8_t('\r'));
  if (cr == pending.end()) {
    // The escape code sent in command mode is taken alone, unanswered but OK.
    const std::string text(pending.begin(), pending.end());
    if (text == kEscape) {
      taken_.push_back(text);
      if (setup_.silent || !setup_.escapeOk) return {pending.size(), {}, 0};
      return {pending.size(), result("OK", 0), setup_.guardMs};
    }
    // With nothing typed yet, "+" or "++" waits to see whether it becomes the escape code.
    if (typed_.empty() && kEscape.compare(0, text.size(), text) == 0) return {};  // perhaps the escape code
    // Each character is echoed as it is taken; the line goes on to its CR.
    typed_ += text;
    if (setup_.silent) return {pending.size(), {}, 0};
    return {pending.size(), Bytes(pending.begin(), pending.end()), 0};
  }
  // consumed includes the CR; bytes after it stay pending for the next call.
  const std::size_t consumed = std::size_t(cr - pending.begin()) + 1;
  const std::string line = typed_ + std::string(pending.begin(), cr);
  const std::size_t echoed = typed_.size();
  typed_.clear();
  taken_.push_back(line + "\r");
  SimAnswer a = command(line, consumed);
  // The characters echoed as they came are not echoed again.
  if (echoed > 0 && a.reply.size() >= echoed && std::equal(line.begin(), line.begin() + std::ptrdiff_t(echoed), a.reply.begin()))
    a.reply.erase(a.reply.begin(), a.reply.begin() + std::ptrdiff_t(echoed));
  return a;
}

SimAnswer SimModem::command(const std::string& line, std::size_t consumed) {
  if (setup_.silent) return {consumed, {}, 0};
  std::string trimmed = line;
  // Leading spaces and LFs are dropped, such as an LF left over from a CR LF ending.
  trimmed.erase(0, trimmed.find_first_not_of(" \n"));
  const std::string upper = Upper(trimmed);
  const std::string echo = line + "\r";
  // A line that does not start with AT is only echoed, with no result code.
  if (upper.rfind("AT", 0) != 0) return {consumed, Text(echo), 0};
  // The commands before a dial command set the result-code form.
  std::size_t dialAt = std::string::npos;
  // The scan stops at the first D not preceded by &, so &D is not a dial. Settings before it
  // apply, as in "ATV0D555", which switches to numbers and then dials; anything after the D is not
  // scanned. &F restores the setup's form.
  for (std::size_t i = 2; i < upper.size(); ++i) {
    if (upper[i] == 'D' && upper[i - 1] != '&') {
      dialAt = i;
      break;
    }
    if (upper.compare(i, 2, "&F") == 0) numeric_ = setup_.numericCodes;
    if (upper.compare(i, 2, "V0") == 0) numeric_ = true;
    if (upper.compare(i, 2, "V1") == 0) numeric_ = false;
  }
  // errorOn is matched against the raw line, case and spaces included, after the scan, so a V0 or
  // V1 before it still takes effect.
  if (!setup_.errorOn.empty() && line.find(setup_.errorOn) != std::string::npos)
    return {consumed, concat(Text(echo), result("ERROR", 4)), 0};
  if (dialAt != std::string::npos) return dial(trimmed, dialAt, consumed);
  if (upper.rfind("ATH", 0) == 0) {
    callUp_ = false;
    onLine_ = false;
    // ATH always drops the call; with hangupOk it also goes on to the final echo and OK.
    if (!setup_.hangupOk) return {consumed, Text(echo), 0};
  }
  // ATO goes back on line only while a call is up; otherwise the line gets a plain OK.
  if (upper.rfind("ATO", 0) == 0 && callUp_) {
    onLine_ = true;
    return {consumed, concat(Text(echo), result(setup_.connectText, setup_.connectCode)), 0};
  }
  return {consumed, concat(Text(echo), result("OK", 0)), 0};
}

SimAnswer SimModem::dial(const std::string& line, std::size_t dialAt, std::size_t consumed) {
  const Bytes echo = Text(line + "\r");
  const std::string upper = Upper(line);
  std::size_t at = dialAt + 1;
  // A T or P after D is skipped and leading spaces are trimmed, so "ATDT 555" dials "555". Upper
  // keeps the line's length, so dialAt indexes line too.
  if (at < upper.size() && (upper[at] == 'T' || upper[at] == 'P')) ++at;
  std::string number = line.substr(std::min(at, line.size()));
  number.erase(0, number.find_first_not_of(' '));
  lastDialled_ = number;
  const int delay = setup_.dialDelayMs;
  switch (setup_.outcome) {
    case DialOutcome::Connect: {
      callUp_ = true;
      onLine_ = true;
      const Bytes said = result(setup_.connectText, setup_.connectCode);
      // With a split, the result's first connectSplitAt bytes come after the dial delay and the
      // rest connectRestMs later, and carrier waits for the whole.
      const bool split = setup_.connectSplitAt >= 0 && std::size_t(setup_.connectSplitAt) < said.size();
      carrierFrom_ = Clock::now() + std::chrono::milliseconds(delay + (split ? setup_.connectRestMs : 0));
      if (!split) return {consumed, concat(echo, said), delay};
      SimAnswer a{consumed, concat(echo, Bytes(said.begin(), said.begin() + setup_.connectSplitAt)), delay};
      a.late.assign(said.begin() + setup_.connectSplitAt, said.end());
      a.lateMs = setup_.connectRestMs;
      return a;
    }
    case DialOutcome::Busy: return {consumed, concat(echo, result("BUSY", 7)), delay};
    case DialOutcome::NoDialtone: return {consumed, concat(echo, result("NO DIALTONE", 6)), delay};
    case DialOutcome::NoCarrier: return {consumed, concat(echo, result("NO CARRIER", 3)), delay};
    case DialOutcome::NoAnswer: return {consumed, concat(echo, result("NO ANSWER", 8)), delay};
    // Error and Silence answer with no dial delay.
    case DialOutcome::Error: return {consumed, concat(echo, result("ERROR", 4)), 0};
    case DialOutcome::Silence: return {consumed, echo, 0};
  }
  // Reached only for a value outside the listed enumerators.
  return {consumed, echo, 0};
}

SimAnswer SimModem::dataMode(std::span<const std::uint8_t> pending) {
  SimAnswer a{pending.size(), {}, 0};
  // A relay takes precedence over the far-end responder; with neither, the bytes are consumed with
  // an empty reply.
  if (relayFd_ >= 0) a.reply = relay(pending);
  else if (farEnd_) a = farEnd_(pending);
  // Cutting for a hang-up comes first, so the pause split sees the cut reply with its NO CARRIER
  // words.
  hangUpWithin(a.reply);
  pauseWithin(a);
  return a;
}

void SimModem::pauseWithin(SimAnswer& answer) const {
  const Bytes& words = setup_.pauseAfter;
  if (words.empty()) return;
  const auto at = std::search(answer.reply.begin(), answer.reply.end(), words.begin(), words.end());
  if (at == answer.reply.end()) return;
  const auto rest = at + std::ptrdiff_t(words.size());
  // The rest goes in front of any bytes already due late, and all of them come pauseMs later.
  answer.late.insert(answer.late.begin(), rest, answer.reply.end());
  answer.lateMs = setup_.pauseMs;
  answer.reply.erase(rest, answer.reply.end());
}

void SimModem::hangUpWithinNextReply(int afterBytes) {
  std::lock_guard lock(mutex_);
  // The count is relative to the far-end bytes already passed, so afterBytes of the next reply
  // pass before the hang-up.
  setup_.hangUpAfterBytes = int(farEndBytes_) + afterBytes;
}

void SimModem::hangUpWithin(Bytes& reply) {
  if (setup_.hangUpAfterBytes < 0) return;
  // farEndBytes_ counts each reply's full size before any cut. For example, a limit of 100 with 90
  // bytes passed and a 20-byte reply leaves room 10, so the reply is cut to 10 bytes plus the
  // hang-up words. A reply exactly as long as room still hangs up.
  const std::int64_t room = std::max<std::int64_t>(setup_.hangUpAfterBytes - farEndBytes_, 0);
  farEndBytes_ += std::int64_t(reply.size());
  if (std::int64_t(reply.size()) < room) return;
  reply.resize(std::size_t(room));
  const Bytes said = farEndHangsUp();
  reply.insert(reply.end(), said.begin(), said.end());
}

void SimModem::hangUpWithinNextRequest(int afterBytes) {
  std::lock_guard lock(mutex_);
  // This is one-shot: the next data-mode request, whatever it holds, hangs up after afterBytes of
  // it pass.
  anyRequestHangsUp_ = true;
  nextRequestPasses_ = std::max(afterBytes, 0);
}

long SimModem::requestHangUp(std::span<const std::uint8_t> pending) {
  if (anyRequestHangsUp_) {
    anyRequestHangsUp_ = false;
    return 1 + long(std::min(nextRequestPasses_, pending.size()));
  }
  const Bytes& request = setup_.hangUpAtRequest;
  if (request.empty() || requestHangUpDone_) return 0;
  const auto at = std::search(pending.begin(), pending.end(), request.begin(), request.end());
  if (at == pending.end()) {
    // The request's first bytes may have come without the rest.
    for (std::size_t k = std::min(pending.size(), request.size() - 1); k > 0; --k)
      if (std::equal(pending.end() - std::ptrdiff_t(k), pending.end(), request.begin())) return -1;
    return 0;
  }
  // This matches at most once per setup; setSetup re-arms it.
  requestHangUpDone_ = true;
  if (setup_.hangUpInRequest < 0) {
    // A negative hangUpInRequest lets the request pass whole and moves the hang-up into the reply,
    // hangUpInReply bytes after those already passed.
    if (setup_.hangUpInReply >= 0) setup_.hangUpAfterBytes = int(farEndBytes_) + setup_.hangUpInReply;
    return 0;
  }
  const std::size_t passed = std::min(std::size_t(setup_.hangUpInRequest), request.size());
  // For example, a request found at offset 3 with hangUpInRequest 2 gives 6, so five bytes are
  // consumed.
  return 1 + long(std::size_t(at - pending.begin()) + passed);
}

Bytes SimModem::relay(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(relayFd_, bytes.data() + written, bytes.size() - written);
    // Writing stops at the first write that returns 0 or less, and the rest is not sent.
    if (n <= 0) break;
    written += std::size_t(n);
  }
  Bytes reply;
  const auto end = Clock::now() + std::chrono::milliseconds(kRelayMaxMs);
  while (Clock::now() < end) {
    pollfd fd{relayFd_, POLLIN, 0};
    // An empty poll ends reading only once some reply has come; before that it keeps waiting until
    // the overall limit.
    if (::poll(&fd, 1, kRelayQuietMs) <= 0) {
      if (!reply.empty()) break;
      continue;
    }
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(relayFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.insert(reply.end(), buffer, buffer + n);
  }
  return reply;
}

SimResponder IdentifyingFarEnd(std::uint16_t model, std::uint16_t tag) {
  return [model, tag](std::span<const std::uint8_t> pending) -> SimAnswer {
    const Bytes request = IdentifyRequest();
    const auto at = std::search(pending.begin(), pending.end(), request.begin(), request.end());
    // Pending bytes without a whole identify request are consumed with no reply, even if they are
    // its first bytes.
    if (at == pending.end()) return {pending.size(), {}, 0};
    // Consumes up to and including the identify request and answers it; bytes after it stay
    // pending.
    return {std::size_t(at - pending.begin()) + request.size(), IdentifyReplyModelForm(model, 121, 0, tag), 0};
  };
}

}  // namespace zurozi::sim
