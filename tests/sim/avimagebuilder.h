#pragma once
// Memory images of an area-velocity instrument built from declared sessions:
// the session layout (count at 8192, table at 8320), channel entries at
// 8346 + 10 x entry, headers from 8456 each followed by its stamps, data from
// 18944. A session holds 4-byte level/velocity/temperature records, or sample
// words for a one-channel session; over the unused area 61426..65535 a record
// due at 61424 is stored at 65534 and the next one at 65538 (a word at 65536).
#include "sim/imagebuilder.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <vector>

namespace zurozi::sim {

struct AvDeclaredRecord {
  int Level = 0;        // 0..8191
  int Velocity = 0;     // 0..2047
  int Temperature = 0;  // 0..255, half degrees above -24 C
};

struct AvDeclaredSession {
  int Site = 1;
  int Kind = 1;
  int UnitByte = 0;       // bit 7 temperature unit, bits 0-6 the unit code
  int IntervalCode = 5;
  double Span = 10;       // level (or the one channel)
  double VelocitySpan = 20;
  int ChannelSet = 2;
  QDateTime Start;
  std::vector<AvDeclaredRecord> Records;  // area-velocity session
  std::vector<std::uint16_t> Words;       // one-channel session (used when Records is empty)
  // Power-off pairs before record (or word) i; a stamp dates that record.
  std::map<int, std::vector<PowerOff>> PowerOffBefore;
  int ResyncEvery = 0;   // a plain stamp every n records, on the declared clock
  // The ring from the data start to the top has wrapped (last session only):
  // record i lies in slot i modulo the ring's capacity.
  bool Wrapped = false;
};

struct AvPlacement {
  std::int64_t Header = 0;
  std::int64_t DataStart = 0;
  std::int64_t DataEnd = 0;   // address after the last record (the header holds it + 2)
  std::int64_t WrapAddress = 0;   // wrapped: the slot the next record goes to
  std::int64_t RingCapacity = 0;  // wrapped: records the ring holds
};

class AvImageBuilder {
 public:
  static constexpr std::int64_t FirstHeader = 8456;
  static constexpr std::int64_t FirstData = 18944;

  int Add(AvDeclaredSession s);
  std::vector<std::uint8_t> Build();
  const std::vector<AvPlacement>& Placements() const { return placements_; }
  // Declared time of record i (the start plus i intervals).
  static QDateTime TimeOf(const AvDeclaredSession& s, int i);

 private:
  std::vector<AvDeclaredSession> sessions_;
  std::vector<AvPlacement> placements_;
};

}  // namespace zurozi::sim
