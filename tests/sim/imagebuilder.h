#pragma once
// Memory images of a session-logging instrument built from declared sessions,
// so that tests can decode an image and compare the points with what was
// declared. Layout: session count at 8192, session table at 8320, headers
// each followed by their time stamps from 8346, data from 18944 upward (the
// gap 61426..65535 skipped), the ring top at 126962 for a wrapped session.
// Entry 0 (the 24-hour report area) is an empty header unless declared; the
// end of the logged memory is stored at 8240 (high byte) and 8196 (word).
#include <QDateTime>

#include <cstdint>
#include <utility>
#include <vector>

namespace zurozi::sim {

using PowerOff = std::pair<QDateTime, QDateTime>;  // power down, power up

// A time stamp that dates sample (or record) SampleIndex, with the power-off
// pairs that came before that sample.
struct DeclaredStamp {
  int SampleIndex = 0;
  QDateTime Time;
  std::vector<PowerOff> PowerOffBefore;
  std::uint8_t ExtraFlags = 0;  // extra bits for the stamp's first byte
};

// One minimum/average/maximum record: raw words and the extremes' times of
// day in seconds (stored as (s - 1) / 2, so odd seconds come back exactly).
struct DeclaredRecord {
  std::uint16_t Average = 0;
  std::uint16_t Maximum = 0;
  std::uint16_t Minimum = 0;
  int MaximumSecondOfDay = 1;
  int MinimumSecondOfDay = 1;
};

struct DeclaredSession {
  int Site = 1;
  int Kind = 1;            // measurement kind (1 = level)
  int Unit = 0;
  int IntervalCode = 5;    // below 10: sample words; 10 or above: records
  double Span = 12.5;      // stored as eight BCD digits and an exponent
  QDateTime Start;         // header start time (also the default first stamp)
  std::vector<std::uint16_t> Samples;
  std::vector<DeclaredRecord> Records;
  // Stamps in sample order; empty: one stamp at sample 0 at Start.
  std::vector<DeclaredStamp> Stamps;
  int ResyncEvery = 0;     // a plain stamp every n samples, on the declared clock
  bool Wrapped = false;    // the ring from the data start to the top has wrapped (last session only)
};

// Where a session was put.
struct Placement {
  std::int64_t Header = 0;
  std::int64_t StampEnd = 0;      // next header address
  std::int64_t DataStart = 0;
  std::int64_t DataEnd = 0;       // header data end (exclusive)
  std::int64_t WrapAddress = 0;
  std::int64_t WrapStamp = 0;     // stamp that starts the newer part (wrapped only)
  std::int64_t RingCapacity = 0;  // words (or records) the ring holds (wrapped only)
  std::vector<std::int64_t> StampAddresses;  // each stamp, power-off pairs included
};

class SessionImageBuilder {
 public:
  static constexpr std::int64_t ImageSize = 524545;
  static constexpr std::int64_t FirstHeader = 8346;
  static constexpr std::int64_t FirstData = 18944;
  static constexpr std::int64_t RingTop = 126962;

  explicit SessionImageBuilder(int firmware = 300) : firmware_(firmware) {}

  // Appends a logging session (table entries 1, 2, ...); returns its entry.
  int Add(DeclaredSession s);
  // The session of table entry 0 (the 24-hour report area).
  void SetReportSession(DeclaredSession s);
  // Stores this count at 8192 instead of the number of sessions.
  void OverrideSessionCount(int count) { countOverride_ = count; }
  // The first data address: FirstData (the sessions area) unless set, 16380
  // for an instrument that logs into its 24-hour report area.
  void SetDataStart(std::int64_t address) { dataStart_ = address; }

  // The image (ImageSize bytes) and where each entry went (index = entry).
  std::vector<std::uint8_t> Build();
  const std::vector<Placement>& Placements() const { return placements_; }

  // Words that a data area of `bytes` from FirstData holds (gap skipped).
  static std::int64_t DataAreaWords();
  // The address after a word read at a (the gap skipped).
  static std::int64_t NextAddress(std::int64_t a);

  // The declared clock: the time of sample i from the last stamp at or before it.
  static QDateTime DeclaredTime(const DeclaredSession& s, int i);
  static int IntervalSeconds(int code);
  // The value a word stands for, with the span as the image stores it.
  static float Value(const DeclaredSession& s, std::uint16_t word);
  static float StoredSpan(double span);

 private:
  int firmware_;
  int countOverride_ = -1;
  std::int64_t dataStart_ = FirstData;
  bool hasReport_ = false;
  DeclaredSession report_;
  std::vector<DeclaredSession> sessions_;
  std::vector<Placement> placements_;
};

}  // namespace zurozi::sim
