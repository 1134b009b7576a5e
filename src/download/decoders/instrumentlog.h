#pragma once
// Decoders of the instrument log files that the instruments write themselves:
// "*.log" (one DO3 session: a 32-byte header, then time records and records
// of three-byte floating-point samples) and "*.Lg2" (lg2.h). Each decodes the
// file's bytes in steps (one per tick of the download window's decoder task),
// a bounded slice of data records per step, and hands back each finished log
// with the issues met on the way. Every value passes the sample check and
// every time stamp the time check (logfilechecks.h).
//
// Failures follow the log files' error rule: errors are counted since the last
// good data record; the first of a file is reported (and ends the step), the
// ten-thousandth asks whether to go on scanning (AskContinue, answered with
// AnswerContinue), above 15000 the log is closed as it stands, above 20000 it
// is dropped. A byte that is not a record is one failure (321, invalid file
// format); the end of the file ends the log.
#include "core/datalog.h"
#include "download/decoders/errorpolicy.h"
#include "download/decoders/logfilechecks.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zurozi {

// The moment of decoding: samples before the first time record are dated
// from it, and a time stamp's year may not lie past its year.
struct LogFileClock {
  double NowSeconds = 0;   // seconds on the decoders' clock (sessiontime.h)
  int CurrentYear = 2000;
};
// The clock at a day number, taken to its whole second.
LogFileClock LogFileClockAt(double nowDayNumber);

// What one step of a log-file decoder brings, in this order: the issues (each
// sets the download error; the first of a file has its notice), then a
// finished log or the no-data notice, then the question.
struct LogFileStep {
  std::vector<DecoderIssue> Issues;
  std::optional<DataLog> Log;   // LogTitle and FilePath are the slot's (PlaceDecodedLog)
  QString Model;                // the caption is Model & " Data Log " & slot
  bool NoDataNotice = false;    // a log ended before its first data record: no log
  bool NotLogFileNotice = false;
  bool AskContinue = false;     // many bad bytes in a row: ask, then AnswerContinue
  bool Finished = false;
  std::int64_t DataBytes = 0;   // bytes of data records decoded in this step
};

class LogFileDecoder {
 public:
  virtual ~LogFileDecoder() = default;
  // One step; call again until Finished.
  virtual LogFileStep Step() = 0;
  // The answer to AskContinue: true scans on, false closes the log with what
  // it holds at the next step and ends the decoding.
  virtual void AnswerContinue(bool goOn) = 0;
  virtual LogFileCheckCounts Counts() const = 0;
  virtual int ErrorCount() const = 0;
};

// The decoder of a "*.log" file. The bytes must outlive the decoder.
std::unique_ptr<LogFileDecoder> NewInstrumentLogDecoder(std::span<const std::uint8_t> file,
                                                         const LogFileClock& clock);

// The notice of a file whose first byte is not the session marker.
QString InstrumentLogNotLogFileMessage();
// Title "Data Not Ready": a log file (or session) without a data record.
QString LogFileNoDataMessage();
QString LogFileNoDataTitle();
// The question at the ten-thousandth error since the last good data record.
QString LogFileContinueQuestion();

}  // namespace zurozi
