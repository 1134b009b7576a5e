#pragma once
// The decoding run shared by the Quillfin and KVX logger decoders: the
// memory's records in their reading order (one pass, or two for a wrapped
// memory), a sample record giving points, a marker or the battery mark giving
// a gap with its event box, into one log. Decoding goes in steps of at most
// 750 records so that a caller can show progress between them.
//
// A pure function of the image and the logger's site: every read is
// bounds-checked and failures follow the decoders' error policy
// (errorpolicy.h), never a crash.
#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "download/decoders/errorpolicy.h"
#include "download/decoders/zurozirecord.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zurozi {

enum class LoggerLogEnd : std::uint8_t {
  Complete,          // every record decoded
  CutShort,          // ended at the last record that arrived (the image's ArrivedEnd)
  ClosedTooCorrupt,  // closed with what it held at the tenth failure
  ClosedPlain,       // closed at the twentieth failure
  NoSamples,         // no sample decoded: no log
  Dropped,           // dropped after more than thirty failures
};

// A stop in logging that the logger's own interval count shows and no
// record that came places. The readings are dated as if it lay where the
// logger spent the most of its run; had it lain elsewhere, these readings
// would be shown up to that long off the times they were taken.
struct LoggerStopGuess {
  double Seconds = 0;          // how long the logger took no sample
  // Those readings are the older ones that came, before the records that did
  // not come; otherwise the newer ones, counted back from the download over
  // the newest records, which did not come.
  bool OlderReadings = false;
  bool ShownLate = false;      // they would be shown later than taken, else earlier
  friend bool operator==(const LoggerStopGuess&, const LoggerStopGuess&) = default;
};

struct LoggerDecodeResult {
  // The log when it holds points. Its LogTitle and FilePath depend on the
  // slot it goes to; SensorSerial is the logger's.
  std::optional<DataLog> Log;
  LoggerLogEnd End = LoggerLogEnd::Complete;
  // Some reading's time counts over records that did not come, each as one
  // record, and there is no interval count of the logger's to show whether a
  // stop in logging hides among them: such a stop would move it, either way.
  bool TimesCountedOverMissing = false;
  // The logger's count shows a stop that no record that came places.
  std::optional<LoggerStopGuess> StopGuess;
  std::vector<DecoderIssue> Issues;  // every failure of the run, in order
  int ErrorCount = 0;
  QString DownloadError;             // "Decompiling Error: n" of the last failure, or empty
};

class LoggerFamilyRules;  // what a logger family adds (zurozirecord_work.h)

class LoggerLogDecoder {
 public:
  static constexpr int RecordsPerStep = 750;

  // site: the logger's site (name and units); nowDay stands in for a
  // download time that was never set. The image must outlive the decoder.
  LoggerLogDecoder(const MemoryImage& image, const SensorSite& site, double nowDay,
                   std::unique_ptr<LoggerFamilyRules> rules);
  ~LoggerLogDecoder();
  LoggerLogDecoder(const LoggerLogDecoder&) = delete;
  LoggerLogDecoder& operator=(const LoggerLogDecoder&) = delete;

  // The set-up, one step of records, or the finish; true once finished.
  bool Step();
  bool Finished() const noexcept;
  // Failures since the last call, in order.
  std::vector<DecoderIssue> TakeIssues();
  // Record bytes handled so far (4 a record).
  std::int64_t BytesDecoded() const noexcept;
  // The outcome, once finished.
  LoggerDecodeResult TakeResult();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs a decoder to its end.
LoggerDecodeResult RunLoggerDecoder(LoggerLogDecoder& decoder);

// A box top that carries an event code: the decimal text of `top` (at most
// seven significant digits) less its last two characters (unless it has only
// one), followed by the code; where that value would read as another class
// (a top of 0 gives the whole number 31), the value EventBoxTop gives for the
// code's class. DecodeFault (err::Overflow) when the text is not a finite
// number.
float EventCodeTop(float top, int code);

}  // namespace zurozi
