#pragma once
// A simulated serial device on a pseudo-terminal, served on a thread of its
// own: requests are matched against a script of rules (or a responder of the
// caller's) and answered, with faults on demand.
#include "sim/ptypair.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zurozi::sim {

using Bytes = std::vector<std::uint8_t>;

enum class SimFault {
  None,
  NoReply,     // the request is taken but not answered
  Late,        // the reply comes after the fault's delay
  BadFraming,  // first and last byte of the reply inverted
  Garbage,     // the reply's length of meaningless bytes
  Short,       // only the first half of the reply
  DropLine,    // the line drops (master closed) instead of a reply
};

// A responder's answer to the bytes received and not yet taken: how many of
// them form a request (0: none yet, wait for more) and the reply to it.
struct SimAnswer {
  std::size_t consumed = 0;
  Bytes reply;
  int delayMs = 0;
  bool dropUnsent = false;  // replies queued earlier and not yet begun are withdrawn
  bool dropLine = false;    // the line drops instead of the reply
  // Bytes that follow the reply lateMs after its last byte went out (an
  // adapter's buffering); what is answered meanwhile waits behind them.
  Bytes late{};
  int lateMs = 0;
};
using SimResponder = std::function<SimAnswer(std::span<const std::uint8_t> pending)>;

class SimDevice {
 public:
  SimDevice();
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  bool ok() const { return pty_.ok(); }
  // The path the program opens (/dev/pts/N).
  const std::string& devicePath() const { return pty_.slavePath(); }

  // Script: an exact request and its reply; the first rule whose request is
  // found in the pending bytes answers (bytes before it are dropped).
  void addRule(Bytes request, Bytes reply, int delayMs = 0);
  // Replaces the script with a responder of the caller's. It runs on the
  // device's thread with the device locked: it must not call the device.
  void setResponder(SimResponder responder);
  // The next `times` replies suffer `fault`; delayMs is the lateness of Late.
  void injectFault(SimFault fault, int times = 1, int delayMs = 0);
  // Bits per second for paced replies (10 bits a byte); 0 sends at once.
  void setLineRate(int bitsPerSecond);
  // Drops the line now.
  void dropLine();
  // Sends bytes of the device's own accord (not an answer to a request),
  // after what is already queued. Any thread but the responder's may call it.
  void sendUnasked(Bytes bytes);
  // A far end that never falls silent (a meter left printing, the wrong
  // device on the port): from now on it sends bytes without a pause at
  // bitsPerSecond (10 bits a byte), `pattern` over and over or, when empty,
  // pseudo-random bytes; 0 stops it. Requests are still taken (and answered).
  // Bytes the terminal cannot take are lost, as on a line nobody reads.
  void setBabble(int bitsPerSecond, Bytes pattern = {});
  // Bytes babbled so far (those the terminal could not take included).
  std::uint64_t babbled() const;
  // false: requests are still taken (and counted) but none is answered, as
  // by a device that does not speak the protocol; true: answered again.
  void setAnswering(bool answering);

  // Requests taken so far, in order.
  std::vector<Bytes> requests() const;
  // Waits until at least n requests have been taken; false on time-out.
  bool waitForRequests(std::size_t n, int timeoutMs) const;
  bool lineDropped() const;

  // A turn of the other end: from the last byte of a reply (the device idle
  // again) to the first byte of the next request, which gets index `request`
  // in requests(). Its length is what the other end took to answer.
  struct Turn {
    std::size_t request = 0;
    std::chrono::nanoseconds length{0};
  };
  std::vector<Turn> turns() const;

  // Whether an exchange is under way on the line: bytes the device has not
  // read yet, a request being answered, a reply due or being paced out, bytes
  // the program has not taken in yet, or a reply written a moment ago that
  // the terminal may still be carrying. Any thread may ask.
  bool lineBusy() const;
  // The same, told what the program's port has done on the line since the
  // counts `since` were read: the bytes it handed to the system and those it
  // took in (or discarded). A request is on its way while the device has read
  // fewer bytes than the program wrote, a reply while the program has taken
  // in fewer than the device sent; the terminal carries both on a kernel
  // worker that a loaded machine may run late.
  struct LineCounts {
    std::uint64_t taken = 0;  // bytes the device has read
    std::uint64_t sent = 0;   // bytes the device has written
  };
  LineCounts counts() const;
  // Whether the device has read `bytes` bytes since the counts `since` and
  // answered what they held.
  bool hasTaken(const LineCounts& since, std::uint64_t bytes) const;
  bool lineBusy(const LineCounts& since, std::uint64_t programWritten, std::uint64_t programReceived) const;

 private:
  struct Outgoing {
    std::chrono::steady_clock::time_point due;
    Bytes bytes;
    std::size_t sent = 0;
    int afterPreviousMs = -1;  // due this long after the one before it went out
  };
  void run();
  void takeInput();
  void answerPending();
  void sendDue();
  void babble();
  Bytes applyFault(Bytes reply, int& delayMs, bool& drop);
  SimAnswer matchRules(std::span<const std::uint8_t> pending) const;
  int pollTimeoutMs() const;
  void wake();

  PtyPair pty_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  mutable std::mutex mutex_;
  mutable std::condition_variable requestArrived_;
  std::vector<std::pair<Bytes, SimAnswer>> rules_;
  SimResponder responder_;
  std::deque<std::pair<SimFault, int>> faults_;
  std::vector<Bytes> requests_;
  Bytes pending_;
  std::deque<Outgoing> outgoing_;
  int lineRate_ = 0;
  bool answering_ = true;
  int babbleRate_ = 0;
  Bytes babblePattern_;
  std::chrono::steady_clock::time_point babbleSince_{};
  std::uint64_t babbleDue_ = 0;   // bytes due from babbleSince_ to the last turn
  std::uint64_t babbled_ = 0;
  std::uint32_t babbleSeed_ = 0x9E3779B9u;
  bool stop_ = false;
  bool dropRequested_ = false;
  bool dropped_ = false;
  bool inHand_ = false;  // input read and not yet answered
  std::chrono::steady_clock::time_point lastWrite_{};
  LineCounts counts_;
  std::uint32_t garbageSeed_ = 0x2545F491u;
  std::vector<Turn> turns_;
  std::chrono::steady_clock::time_point idleSince_{};
  bool idleAfterReply_ = false;
  std::thread thread_;
};

// Frames of the instruments' identification, for scripts.
// The identification request: $ ! S S CR.
Bytes IdentifyRequest();
// Model-number form: AA 55, model, firmware x 100, option, tag (big-endian), 55 AA.
Bytes IdentifyReplyModelForm(std::uint16_t model, std::uint16_t firmware100, std::uint8_t option,
                             std::uint16_t tag);
// Type-byte form: AA 55, 80, type byte, firmware, 0, tag, 55 AA.
Bytes IdentifyReplyTypeForm(std::uint8_t typeByte, std::uint8_t firmware, std::uint8_t tag);

}  // namespace zurozi::sim
