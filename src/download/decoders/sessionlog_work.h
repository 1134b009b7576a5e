#pragma once
// Working values of the session-log decoder for one session (internal).
#include "core/datalog.h"
#include "download/decoders/boundedreader.h"
#include "download/decoders/errorpolicy.h"
#include "download/decoders/sessionlayout.h"
#include "download/decoders/sessionlog.h"
#include "download/decoders/sessiontime.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace zurozi::sessionlog {

struct PowerOffPair {
  double Down = 0;  // seconds
  double Up = 0;
};

// The values a failed operation is rolled back to: everything but the points.
struct Clock {
  std::int64_t HeaderAddress = 0;
  std::int64_t NextHeaderAddress = 0;
  std::int64_t StampAreaEnd = 0;
  std::int64_t DataStart = 0;
  std::int64_t DataEnd = 0;
  std::int64_t WrapAddress = 0;
  std::int64_t StampPointer = 0;
  bool WrappedPart = false;
  std::int64_t NextStampAddress = sessionlayout::NoNextStamp;
  std::int64_t ReadAddress = 0;

  SessionHeader Header;
  int StartYear = 0;
  std::int32_t IntervalSeconds = 0;
  double Step = 0;              // one interval step, seconds
  double SampleTime = 0;        // seconds
  double DriftPerSample = 0;    // seconds added to every step
  float RunningMax = -1e12f;
  std::int32_t RunningPointCount = 0;

  float CurrentAverage = 0, CurrentMaximum = 0, CurrentMinimum = 0;
  float PreviousAverage = 0, PreviousMaximum = 0, PreviousMinimum = 0;
  double MaximumTime = 0, MinimumTime = 0;
  std::vector<PowerOffPair> PowerOffPairs;
  bool PowerOffPending = false;
  // The record decoded last is not the one before the current record (the
  // older part of a wrapped session was cut short): a box before the current
  // record begins at the current values, as at a session's first point.
  bool PreviousLost = false;
  // The points after which the older part was cut short and the newer part
  // follows: the log's parts end there.
  std::vector<std::int32_t> Breaks;
  QString IntervalText;
  std::int64_t BytesDecoded = 0;
};

struct Session {
  const BoundedReader& Image;
  const SessionLogInfo& Info;
  int TableEntry = 0;
  Clock C;
  DataLog Log;
  bool Extremes = false;   // minimum/average/maximum records

  Session(const BoundedReader& image, const SessionLogInfo& info, int entry)
      : Image(image), Info(info), TableEntry(entry) {}

  std::int32_t Word(std::int64_t address) const { return Image.Word(address); }
  std::uint8_t Byte(std::int64_t address) const { return Image.Byte(address); }
  double StampTime(std::int64_t address) const {
    return StampSeconds(Image, address, C.StartYear, Info.InfoFirmware);
  }
  float Scaled(std::int32_t word) const { return float(double(word) / 65535.0 * double(C.Header.Span)); }
  LogSeries& Series(int s) { return Log.Panes[1].Channels[1].Series[std::int16_t(s)]; }
  int SeriesCount() const { return Log.Panes[1].Channels[1].Series.Count(); }
  void SetStampPointer(std::int64_t address);  // 16-bit: DecodeFault(Overflow) above 32767
};

// The image's session count, at most the largest the memory holds. An image
// too short to hold it is a failure under the policy (tried once more); 0
// when it cannot be read, or when the transfer ended before it (`arrivedEnd`).
int ReadSessionCount(const BoundedReader& image, std::int64_t arrivedEnd, DecoderErrorPolicy& policy,
                     std::vector<DecoderIssue>& issues);

// Whether the session's table entry and header arrived whole.
bool HeaderArrived(const Session& s);
// Whether every word of the record at ReadAddress arrived.
bool RecordArrived(const Session& s);
// Whether the word at address arrived.
inline bool WordArrived(const Session& s, std::int64_t address) { return address + 2 <= s.Info.ArrivedEnd; }

// Session set-up, in the order of the decoder's states.
void ReadSessionTable(Session& s);       // header and next-header address
void ReadSessionAddresses(Session& s);   // data addresses, wrap search
// Data addresses and the wrap search of a session: `dataEndTrim` bytes come
// off the header's data end, and a data end below `wrapThreshold` means the
// session never wrapped.
void ReadDataAddresses(Session& s, std::int64_t dataEndTrim, std::int64_t wrapThreshold);
void StartLog(Session& s);               // header fields, the log's tree, first stamp, drift
// The data address of the first stamp, or of the stamp after one power-off pair.
void ReadFirstStamp(Session& s);
// The stamp walk before the record at ReadAddress.
void WalkStamps(Session& s);
// The older part of a wrapped session is done: go on with the newer part.
void EndOlderPart(Session& s);
// The record at ReadAddress did not arrive. The newer part of a wrapped
// session came over the line before the older part and is timed by its own
// stamp: a cut older part ends there and the newer part follows (true), its
// points after a break. Any other cut ends the session (false).
bool NewerPartAfterCut(Clock& c);
// One record at ReadAddress.
void DecodeSample(Session& s);
void DecodeExtreme(Session& s);
// A record that could not be read is passed over: address and clock move on.
void SkipRecord(Session& s);
// The oldest valid point of a wrapped session (bytes per point).
void FindOldestPoint(Session& s, int bytesPerPoint);
void AnalyzeTimeError(Session& s);
// Box tops of every series to the log's value range, when it stayed below the span.
void RescaleBoxes(Session& s);
// Point counts, subtitle; false when the session holds no point.
bool FinishLog(Session& s);

}  // namespace zurozi::sessionlog
