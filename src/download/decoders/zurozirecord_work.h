#pragma once
// Working state of a logger decoding run and the rules a logger family adds
// to it. Internal to the logger decoders.
#include "download/decoders/boundedreader.h"
#include "download/decoders/zurozirecord_decoder.h"

#include <array>

namespace zurozi {

// One event box: its first point (a NoValue) and its event code.
struct LoggerBox {
  std::int32_t FirstPoint = 0;
  int Code = 0;
};

// Everything a failed record is rolled back to, but the points.
struct LoggerCursor {
  std::int64_t ReadAddress = 0;
  std::int64_t DataEnd = 0;
  bool WrappedPart = false;         // a second pass follows
  double SampleTime = 0;            // seconds on the decoder's clock
  std::int32_t RunningPointCount = 0;
  std::array<float, 4> Readings{};  // elements 1-3
  std::array<float, 4> Previous{};
  std::int64_t DriftPeriod = 0;
  std::int64_t DriftCountdown = 0;
  std::int64_t BatteryMarkAddress = zrec::NoBatteryMark;
  double BatteryMarkSeconds = 0;
  bool BatteryMarkAtMost = false;   // the mark lies at BatteryMarkSeconds or before
  // SampleTime was counted over records that did not come (each as one
  // record), forward or back from the download: a stop in logging among them
  // would move it, either way.
  bool CountedOverMissing = false;
  // A point was dated so.
  bool ShownOverMissing = false;
  // SampleTime rests on where the stop in logging that the logger's own
  // count shows, and no record that came places, was put (HiddenBeforeFirst,
  // or the newer records counted back from the download over those that
  // did not come).
  bool RestsOnStopPlace = false;
  // A point was dated so.
  bool ShownOnStopPlace = false;
  // The log is dated back from the download: once every record is decoded,
  // the newest lies one interval before it, whatever samples the clock
  // correction dropped or repeated on the way.
  bool NewestAtDownload = false;
  std::array<float, 4> Max{};       // largest and smallest sample per pane
  std::array<float, 4> Min{};
  std::size_t BoxCount = 0;
};

struct LoggerRun {
  const MemoryImage& Image;
  BoundedReader Memory;
  SensorSite Site;
  LoggerTimeBase Base;
  DataLog Log;
  LoggerCursor C;
  std::vector<LoggerBox> Boxes;  // the first C.BoxCount are valid

  LogPointArray& Points(int pane) { return Log.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList; }
  // The day number of a clock value; DecodeFault (err::InvalidCall) outside the dates.
  static double Day(double seconds);
  // Point RunningPointCount of a pane at SampleTime.
  void PutSample(int pane, float value);
  void NoteRange(int pane, float value);
  // SampleTime moves on one interval (in three whole-second parts).
  void NextInterval();
  void AddBox(int code);
};

class LoggerFamilyRules {
 public:
  virtual ~LoggerFamilyRules() = default;
  virtual LoggerFamily Family() const = 0;
  // Panes, channels and series of the log.
  virtual void BuildTree(LoggerRun& run) = 0;
  // After the battery mark, when the log has none: the clock correction.
  virtual void SetUpClock(LoggerRun&) {}
  // A sample record at ReadAddress: its points; moves ReadAddress on.
  virtual void Sample(LoggerRun& run, const LoggerRecord& record) = 0;
  // A record that did not come, at ReadAddress: SampleTime moves on as over
  // an ordinary sample record, without points; moves ReadAddress on.
  virtual void PassOver(LoggerRun& run) {
    for (int k = 0; k < run.Base.SamplesPerRecord; ++k) run.NextInterval();
    run.C.ReadAddress += zrec::RecordSize;
  }
  // A marker has been read (ReadAddress already past it).
  virtual void MarkerCounted(LoggerRun&, const LoggerRecord&) {}
  // The gap before the record at ReadAddress: its boxes; SampleTime moves on.
  virtual void Gap(LoggerRun& run, int code, double durationSeconds, bool batteryMark) = 0;
  // The boxes are fitted to the log's range and carry their codes.
  virtual void BoxPass(LoggerRun& run) = 0;
  // Whether the box pass runs when the twentieth failure closes the log.
  virtual bool BoxPassWhenPlain() const = 0;
};

}  // namespace zurozi
