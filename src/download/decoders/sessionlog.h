#pragma once
// Decoder of the session-logging instruments' memory image: each logging
// session becomes one data log with one pane and one channel, a single series
// of samples or a minimum/average/maximum triple, with the instrument's
// power-off periods as event boxes and its time stamps applied to the clock
// (wrapped sessions and clock drift included).
//
// A pure function of the image and the logging information: the same image
// decodes the same whether it came over the link or from a saved dump.
// Every read is bounds-checked; failures follow the decoders' error policy
// (errorpolicy.h) and come back as issues, never as a crash.
#include "core/datalog.h"
#include "download/decoders/errorpolicy.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zurozi {

// What the decoder needs of the logging information and the transfer.
struct SessionLogInfo {
  int InfoFirmware = 0;          // firmware version x 100
  bool ReportMode = false;       // also decode table entry 0 (the 24-hour report area)
  bool AreaVelocityFlag = false;  // the instrument logs two words per sample
  double TransferSeconds = 0;    // elapsed transfer time when decoding began
  // The image holds what the instrument sent only below this address: a
  // session ends before its first record that did not arrive, and a session
  // whose table entry or header did not arrive gives nothing.
  std::int64_t ArrivedEnd = INT64_MAX;
};

enum class SessionEnd : std::uint8_t {
  Complete,           // decoded to its end
  CutShort,           // ended at its last record that arrived (a log when it had any)
  ClosedTooCorrupt,   // closed with what it held at the tenth failure
  ClosedPlain,        // closed at the twentieth failure, boxes not rescaled
  NoPoints,           // set up but held no point: leaves nothing
  Dropped,            // dropped after more than thirty failures
  NotSetUp,           // its table entry, header or first stamp could not be read
};

struct DecodedSession {
  int TableEntry = 0;
  SessionEnd End = SessionEnd::Complete;
  // The log, for a session that ended with points and was not dropped. Its
  // LogTitle and FilePath depend on the slot it goes to (PlaceDecodedLog).
  std::optional<DataLog> Log;
  std::vector<DecoderIssue> Issues;   // failures taken in this session, in order
  std::int64_t BytesDecoded = 0;      // record bytes read (2 a sample, 10 a record)
};

class SessionLogDecoder {
 public:
  // image: the memory image indexed by memory address (as much as arrived).
  SessionLogDecoder(std::span<const std::uint8_t> image, const SessionLogInfo& info);
  ~SessionLogDecoder();
  SessionLogDecoder(const SessionLogDecoder&) = delete;
  SessionLogDecoder& operator=(const SessionLogDecoder&) = delete;

  // Sessions in the image (at most 10), read when the decoder is made.
  int SessionCount() const noexcept;
  // Failures met while reading the session count.
  const std::vector<DecoderIssue>& StartIssues() const noexcept;
  // Decodes the next table entry; empty once every session is done.
  std::optional<DecodedSession> Next();
  bool Finished() const noexcept;
  // Failures of the whole run so far.
  int ErrorCount() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct SessionLogResult {
  std::vector<DecodedSession> Sessions;  // every table entry taken, in order
  std::vector<DecoderIssue> Issues;      // every failure of the run, in order
  int ErrorCount = 0;
  QString DownloadError;                 // "Decompiling Error: n" of the last failure, or empty
  // The logs of the sessions that have one, in order.
  std::vector<const DataLog*> Logs() const;
};

// Decodes every session of the image.
SessionLogResult DecodeSessionLog(std::span<const std::uint8_t> image, const SessionLogInfo& info);

}  // namespace zurozi
