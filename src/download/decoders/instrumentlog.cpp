/*
 * Decodes "*.log" files through the shared RecordFileDecoder. The first Step reads the header and
 * starts Records; each later Step runs one bounded slice of records through DecodeRecords until a
 * stop finishes the file. AnswerContinue feeds the user's reply to AskContinue back into the error
 * rule or requests a close. Also builds the clock a decoder dates samples from, and the notice
 * texts.
 */
#include "download/decoders/instrumentlog.h"

#include "core/daynumber.h"
#include "download/decoders/do3format.h"
#include "download/decoders/instrumentlog_work.h"
#include "download/decoders/sessiontime.h"

namespace zurozi {
namespace {

// "*.log" records: 22 a time record (0 a stamp, 0Fh/F0h power went off), 33
// three-byte samples.
constexpr logfile::RecordFormat DotLogFormat{
    22, 33, 0x00, {0x0F, 0xF0}, 3, false, false, 0};

// Holds one session per file, so any session end also finishes the file.
class InstrumentLogDecoder final : public logfile::RecordFileDecoder {
 public:
  InstrumentLogDecoder(std::span<const std::uint8_t> file, const LogFileClock& clock)
      : RecordFileDecoder(file, DotLogFormat, clock) {}

  // Checks run in order: finished, then the header on the first step, then a requested close, then
  // a slice of records.
  LogFileStep Step() override {
    LogFileStep out;
    if (finished_) {
      out.Finished = true;
    } else if (!started_) {
      started_ = true;
      Header(out);
    } else if (closeNow_) {
      records_.End(out, true);
      Finish(out);
    } else {
      DecodeRecords(out, true);
    }
    return out;
  }

 private:
  void Header(LogFileStep& out) {
    // TryByte lets an empty file end with the not-a-log-file notice instead of a fault.
    const auto marker = in_.TryByte(0);
    if (!marker || *marker != do3::Marker) {
      out.NotLogFileNotice = true;
      return Finish(out);
    }
    // A file that ends inside its header ends before any data record.
    if (!in_.Holds(0, do3::HeaderSize)) {
      out.NoDataNotice = true;
      return Finish(out);
    }
    const do3::SessionHeader h = do3::ReadHeader(in_, 0);
    // A channel count of 0 or above MaxChannels marks the file as not a log file.
    if (h.ChannelCount < 1 || h.ChannelCount > do3::MaxChannels) {
      out.NotLogFileNotice = true;
      return Finish(out);
    }
    logfile::LogSetup setup;
    setup.Model = do3::ModelOf(h);
    setup.Log = do3::BuildLog(h, setup.Model);
    logfile::AddVelocityLetters(setup.Log);
    setup.Channels = h.ChannelCount;
    setup.IntervalSeconds = h.IntervalSeconds();
    records_.Begin(std::move(setup));
    // Data records begin right after the fixed header.
    pos_ = do3::HeaderSize;
  }

  bool started_ = false;
};

}  // namespace

namespace logfile {

// Scanning on is treated like a good data record by the error rule; refusing takes effect at the
// next Step.
void RecordFileDecoder::AnswerContinue(bool goOn) {
  if (goOn)
    rule_.GoodRecord();
  else
    closeNow_ = true;
}

void RecordFileDecoder::Finish(LogFileStep& out) {
  finished_ = true;
  out.Finished = true;
}

// Budget and EndStep leave the file open for the next Step, and Ask only raises the question.
// SessionEnd finishes the file only when sessionEndsFile is set. ClosePlain ends the log without
// its closing point, and Drop ends it with no log.
void RecordFileDecoder::DecodeRecords(LogFileStep& out, bool sessionEndsFile) {
  using Stop = Records::Stop;
  switch (records_.Run(pos_, out)) {
    case Stop::Budget:
    case Stop::EndStep: break;
    case Stop::Ask: out.AskContinue = true; break;
    case Stop::SessionEnd:
      records_.End(out, true);
      if (sessionEndsFile) Finish(out);
      break;
    case Stop::EndOfData:
      records_.End(out, true);
      Finish(out);
      break;
    case Stop::ClosePlain:
      records_.End(out, false);
      Finish(out);
      break;
    case Stop::Drop:
      records_.Drop();
      Finish(out);
      break;
  }
}

}  // namespace logfile

// The day number is converted to seconds and taken to a whole second, and the current year is
// derived from that second.
LogFileClock LogFileClockAt(double nowDayNumber) {
  const double now = WholeSecondClock(nowDayNumber * SecondsPerDay);
  return {now, YearOfSeconds(now)};
}

std::unique_ptr<LogFileDecoder> NewInstrumentLogDecoder(std::span<const std::uint8_t> file,
                                                         const LogFileClock& clock) {
  return std::make_unique<InstrumentLogDecoder>(file, clock);
}

QString InstrumentLogNotLogFileMessage() {
  return QStringLiteral(
      "This file is not a proper instrument log file or the data may be corrupted. Data cannot be decompiled");
}

QString LogFileNoDataMessage() {
  return QStringLiteral("No data has been logged yet. Please wait until at least one interval has passed.");
}

QString LogFileNoDataTitle() { return QStringLiteral("Data Not Ready"); }

QString LogFileContinueQuestion() {
  return QStringLiteral(
      "A large amount of corrupted data has been found. Do you wish to continue scanning the file for valid data?");
}

}  // namespace zurozi
