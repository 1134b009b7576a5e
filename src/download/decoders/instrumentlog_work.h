#pragma once
// The record engine shared by the log-file decoders: the error rule, the
// record tags of a file kind and the decoding of one log's records.
#include "core/datalog.h"
#include "download/decoders/boundedreader.h"
#include "download/decoders/instrumentlog.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zurozi::logfile {

// Record tags and rules of one kind of log file.
struct RecordFormat {
  std::uint8_t TimeTag = 0;             // a time record: kind byte, then by kind
  std::uint8_t DataTag = 0;             // a data record: SampleBytes per channel
  std::uint8_t StampKind = 0;           // kind of a time stamp
  std::array<std::uint8_t, 2> PowerDownKinds{};
  int SampleBytes = 3;                  // 3: DecodeFloat24, 4: DecodeFloat32
  bool RoundToNearest = false;          // stamps: nearest multiple of the interval, else down
  bool HasSessionEnd = false;           // the byte SessionEndTag twice ends a session
  std::uint8_t SessionEndTag = 0;
};
// The third byte of a channel's sample: no sample in this record.
inline constexpr std::uint8_t NoSampleByte = 0xFF;
inline constexpr int MaxChannels = 6;
// A step decodes data records of at most this many bytes per channel.
inline constexpr std::int64_t StepBytesPerChannel = 1500;

// Errors counted since the last good data record.
class ErrorRule {
 public:
  static constexpr int AskAt = 10000;
  static constexpr int ClosePlainAbove = 15000;
  static constexpr int DropAbove = 20000;
  enum class Then { EndStep, Go, Ask, ClosePlain, Drop };
  Then Take(int number, std::vector<DecoderIssue>& issues);
  void GoodRecord() noexcept { count_ = 2; }
  int Count() const noexcept { return count_; }

 private:
  int count_ = 0;
};

struct LogSetup {
  DataLog Log;            // panes built from the header
  QString Model;
  int Channels = 0;       // 1..MaxChannels
  std::int32_t IntervalSeconds = 0;
};

// Two or more velocity panes: pane j (from 2) of kind 5 gets the letter
// "A" + j - 2 and a blank in front of its title.
void AddVelocityLetters(DataLog& log);

// The records of one log, read from a position in the file.
class Records {
 public:
  enum class Stop { Budget, EndStep, Ask, EndOfData, SessionEnd, ClosePlain, Drop };

  Records(const BoundedReader& in, const RecordFormat& format, const LogFileClock& clock,
          LogFileCheckCounts& counts, ErrorRule& rule);
  void Begin(LogSetup setup);
  // Decodes records from pos until a stop; data record bytes go to out.DataBytes.
  Stop Run(std::int64_t& pos, LogFileStep& out);
  // Ends the log into out: the log (with the closing point unless plain) or,
  // without a data record, the no-data notice.
  void End(LogFileStep& out, bool closingPoint);
  bool Active() const noexcept { return active_; }
  void Drop() noexcept { active_ = false; }

 private:
  struct PowerEvent {
    double Down = 0;  // seconds; 0 = the zero date
    double Up = 0;
  };
  enum class Outcome { Time, Data, EndOfData, SessionEnd };
  Outcome Record(std::int64_t& pos, LogFileStep& out);
  Outcome TimeRecord(std::int64_t& pos);
  Outcome DataRecord(std::int64_t& pos, LogFileStep& out);
  double StampTime(std::int64_t& pos, bool stamp);
  LogPointArray& Points(int pane) { return setup_.Log.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList; }
  const LogChannel& Channel(int pane) const { return setup_.Log.Panes[std::int16_t(pane)].Channels[1]; }

  const BoundedReader& in_;
  const RecordFormat& format_;
  LogFileClock clock_;
  LogFileCheckCounts& counts_;
  ErrorRule& rule_;
  LogSetup setup_;
  bool active_ = false;
  double sampleTime_ = 0;
  double lastStampTime_ = 0;
  double step_ = 0;
  std::int32_t runningPointCount_ = 0;
  std::array<float, MaxChannels + 1> value_{};
  std::array<float, MaxChannels + 1> previous_{};
  std::vector<PowerEvent> events_;
  bool eventPending_ = false;
};

// What the decoders of record files share: the input, its check counts and
// error rule, the records of the log being read, the read position and the
// answer to the continue question.
class RecordFileDecoder : public LogFileDecoder {
 public:
  RecordFileDecoder(std::span<const std::uint8_t> file, const RecordFormat& format, const LogFileClock& clock)
      : in_(file), records_(in_, format, clock, counts_, rule_) {}

  void AnswerContinue(bool goOn) override;
  LogFileCheckCounts Counts() const override { return counts_; }
  int ErrorCount() const override { return rule_.Count(); }

 protected:
  void Finish(LogFileStep& out);
  // Decodes records until a stop. A session end ends the file when
  // `sessionEndsFile`; otherwise the next step reads the next header.
  void DecodeRecords(LogFileStep& out, bool sessionEndsFile);

  BoundedReader in_;
  LogFileCheckCounts counts_;
  ErrorRule rule_;
  Records records_;
  std::int64_t pos_ = 0;
  bool closeNow_ = false;
  bool finished_ = false;
};

}  // namespace zurozi::logfile
