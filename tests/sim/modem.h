#pragma once
// A simulated Hayes modem on a pseudo-terminal. In command mode it answers
// command lines ending in CR: it echoes each line, answers "OK" (or "ERROR"
// where the setup says so), says its result codes as words framed by CR LF
// or, set to numbers (V0 on a command line; &F goes back to the setup's
// form), as the number alone ended by CR, dials on a "D" command ("ATDT...",
// "ATV0DT...") with the outcome of its setup
// (CONNECT, BUSY, NO DIALTONE, NO CARRIER, or silence) and hangs up on "ATH".
// Once connected it is on line: bytes go to the far end (a responder, or a
// device relayed by path, such as a simulated instrument's pseudo-terminal)
// until the escape code "+++" comes alone after the guard time of silence
// and is followed by the guard time of silence; it then answers "OK" and
// takes commands again, the call still up. A byte within the guard time after
// the escape code cancels it: the modem stays on line, "+++" and that byte
// having gone to the far end, and no "OK" comes.
//
// A pseudo-terminal has no carrier line: carrier() tells whether the modem
// raises its carrier-detect line, and a test hands it to the port layer's
// test carrier seam. Like a modem set to ignore DTR, it keeps a call up when
// the port closes: only "ATH" in command mode (or the far end) ends it.
#include "sim/simdevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zurozi::sim {

enum class DialOutcome { Connect, Busy, NoDialtone, NoCarrier, NoAnswer, Error, Silence };

struct ModemSetup {
  DialOutcome outcome = DialOutcome::Connect;
  int dialDelayMs = 30;     // from the dial command to its result
  int guardMs = 20;         // escape guard time
  bool silent = false;      // answers nothing at all
  std::string errorOn;      // a command line holding this text is answered "ERROR"
  bool escapeOk = true;     // false: the escape code is not answered
  bool hangupOk = true;     // false: "ATH" is not answered
  std::string connectText = "CONNECT 28800";
  int connectCode = 1;        // CONNECT in the number form
  bool numericCodes = false;  // the form &F sets: numbers, not words
  // CONNECT comes in two parts: the echo and the first `connectSplitAt`
  // characters of the framed result code after dialDelayMs, the rest
  // connectRestMs later (-1: whole). The carrier rises with the rest.
  int connectSplitAt = -1;
  int connectRestMs = 0;
  // The far end hangs up once this many bytes of its replies have come back
  // over a call (-1: never): the modem passes on what fits, says
  // "NO CARRIER" and drops its carrier.
  int hangUpAfterBytes = -1;
  // The far end hangs up at the first request over a call that is
  // `hangUpAtRequest` (none when empty): once `hangUpInRequest` bytes of it
  // have passed, the rest reaching the modem in command mode after its
  // words; or, that below 0, once `hangUpInReply` bytes of its reply have
  // come back.
  Bytes hangUpAtRequest;
  int hangUpInRequest = -1;
  int hangUpInReply = -1;
  // false: CONNECT and a call up, but the carrier-detect line stays off (a
  // three-wire cable, a modem that does not raise it).
  bool raisesCarrier = true;
  // A far end that pauses within its replies: what follows the first
  // `pauseAfter` in a reply comes pauseMs after it (none when empty).
  Bytes pauseAfter;
  int pauseMs = 0;
};

class SimModem {
 public:
  explicit SimModem(ModemSetup setup = {});
  ~SimModem();
  SimModem(const SimModem&) = delete;
  SimModem& operator=(const SimModem&) = delete;

  bool ok() const { return device_.ok(); }
  const std::string& devicePath() const { return device_.devicePath(); }
  SimDevice& device() { return device_; }

  void setSetup(const ModemSetup& setup);
  // The far end of a call: a responder, or a device opened by its path whose
  // replies are relayed back (each request's reply is read until the device
  // has been quiet for a short while).
  void setFarEnd(SimResponder responder);
  bool relayTo(const std::string& devicePath);

  // The carrier-detect line: on while a call is up (from the moment CONNECT
  // is sent until the hang-up), unless the setup keeps it off.
  bool carrier() const;
  // A call is up, whatever the carrier-detect line shows.
  bool callUp() const;
  bool onLine() const;
  // A call comes up as after a dial that connected, without the dial: on
  // line, the carrier up (for tests that take many calls).
  void connectNow();
  // The far end hangs up: the carrier goes, "NO CARRIER" is said, back to
  // command mode. Not from the responder's thread.
  void dropCall();
  // The far end hangs up ms from now (a call up then), on a thread of its
  // own; a later call replaces an earlier one not yet due.
  void dropCallAfter(int ms);
  // The far end hangs up within its next reply, once `afterBytes` bytes of
  // it have come back (as hangUpAfterBytes counts from now).
  void hangUpWithinNextReply(int afterBytes);
  // The far end hangs up within the next request over the call, once
  // `afterBytes` bytes of it have passed: the modem says "NO CARRIER" and
  // takes the rest in command mode, echoing it.
  void hangUpWithinNextRequest(int afterBytes);
  // When the far end last hung up (dropCall, or within a reply); the epoch
  // before that.
  std::chrono::steady_clock::time_point farEndHungUpAt() const;
  // Every command line and escape code taken, as sent (CR included).
  std::vector<std::string> taken() const;
  // Every byte that came while the modem was in command mode, in order, those
  // still waiting for the CR that ends their line included.
  std::string commandModeInput() const;
  std::string lastDialled() const;
  // Escape codes that took the modem to command mode / that a byte within the
  // guard time after them cancelled.
  int escapesTaken() const;
  int escapesCancelled() const;

 private:
  SimAnswer answer(std::span<const std::uint8_t> pending);
  SimAnswer answerLocked(std::span<const std::uint8_t> pending);
  void noteCommandModeInput(std::span<const std::uint8_t> pending);
  SimAnswer command(const std::string& line, std::size_t consumed);
  SimAnswer dial(const std::string& line, std::size_t dialAt, std::size_t consumed);
  // A result code in the form the modem is set to.
  Bytes result(const std::string& words, int number) const;
  SimAnswer dataMode(std::span<const std::uint8_t> pending);
  // Where the far end hangs up within the request in `pending`: 0 none, -1
  // perhaps once more of it has come, else 1 + the bytes that pass before.
  long requestHangUp(std::span<const std::uint8_t> pending);
  // The far end hangs up: no call, command mode; its words.
  Bytes farEndHangsUp();
  Bytes relay(std::span<const std::uint8_t> bytes);
  void hangUpWithin(Bytes& reply);
  void pauseWithin(SimAnswer& answer) const;
  void stopDropTimer();
  static Bytes Text(const std::string& s);

  using Clock = std::chrono::steady_clock;
  mutable std::mutex mutex_;
  ModemSetup setup_;
  SimResponder farEnd_;
  int relayFd_ = -1;
  bool callUp_ = false;
  bool onLine_ = false;
  bool numeric_ = false;  // result codes as numbers
  Clock::time_point carrierFrom_{};
  Clock::time_point lastByte_{};
  bool escapeGuard_ = false;  // an escape code's trailing guard time is running
  int escapesTaken_ = 0;
  int escapesCancelled_ = 0;
  std::int64_t farEndBytes_ = 0;  // far-end bytes passed back over calls
  bool anyRequestHangsUp_ = false;  // hangUpWithinNextRequest: at the next request
  std::size_t nextRequestPasses_ = 0;  // the bytes of it that pass first
  bool requestHangUpDone_ = false;  // the hang-up at hangUpAtRequest came
  Bytes unsaid_;  // words due before the modem's next answer
  Clock::time_point farEndHungUpAt_{};
  std::string lastDialled_;
  std::vector<std::string> taken_;
  std::string commandModeInput_;
  std::size_t pendingNoted_ = 0;  // pending bytes, from the first, already in commandModeInput_
  std::string typed_;  // a command-mode line taken and echoed so far, its CR still to come
  std::thread dropTimer_;
  std::condition_variable dropWake_;
  bool dropCancelled_ = false;
  SimDevice device_;  // last: its thread stops before the state goes
};

// A far end that answers the identification request like an instrument.
SimResponder IdentifyingFarEnd(std::uint16_t model, std::uint16_t tag);

}  // namespace zurozi::sim
