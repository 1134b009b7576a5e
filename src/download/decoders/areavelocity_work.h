#pragma once
// Working values of the area-velocity decoder for one session (internal).
#include "download/decoders/areavelocity.h"
#include "download/decoders/sessionlog_work.h"

#include <array>

namespace zurozi::avmulti {

// Per-pane values; element 0 is not used. In a minimum/average/maximum session
// elements 1, 2 and 3 are the minimum, average and maximum.
struct Channels {
  int ChannelSet = 0;
  std::int16_t UnitCode = 0;          // the session's (or the level pane's) unit code
  std::int16_t VelocityUnit = 0;
  std::int16_t TemperatureUnit = 0;   // 0 Celsius, 1 Fahrenheit
  std::array<float, 4> Span{};
  std::array<float, 4> Value{};
  std::array<float, 4> Previous{};
  std::array<float, 4> Max{};
  std::array<float, 4> Min{};
};

struct AvSession {
  sessionlog::Session S;
  const AreaVelocityInfo& Av;
  Channels A;
  bool AreaVelocity = false;   // three panes of 4-byte records

  AvSession(const BoundedReader& image, const SessionLogInfo& info, const AreaVelocityInfo& av, int entry)
      : S(image, info, entry), Av(av) {}

  int PaneCount() const { return S.Log.PaneCount(); }
  LogSeries& Series(int pane, int k = 1) {
    return S.Log.Panes[std::int16_t(pane)].Channels[1].Series[std::int16_t(k)];
  }
  int SeriesCount(int pane) const { return S.Log.Panes[std::int16_t(pane)].Channels[1].Series.Count(); }
};

// Data addresses with the area-velocity data end and wrap threshold.
void ReadAddresses(AvSession& s);
// Header fields, channel set, spans, the log's tree, first stamp, drift.
void StartLog(AvSession& s);
// One record at ReadAddress: a 4-byte record, a sample word or an extreme record.
void DecodeRecord(AvSession& s);
// Whether every byte of the record at ReadAddress arrived.
bool RecordArrived(const AvSession& s);
// A record that could not be read is passed over.
void SkipRecord(AvSession& s);
// Axis ranges of the panes and the event boxes fitted to them.
void RescaleBoxes(AvSession& s);
// Closing point, point counts, subtitle; false when the session holds no point.
bool FinishLog(AvSession& s);

}  // namespace zurozi::avmulti
