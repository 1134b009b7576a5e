// Session set-up of the area-velocity decoder: data addresses, header fields,
// channel set, spans and the log's tree.
#include "core/datarout.h"
#include "core/units.h"
#include "download/decoders/areavelocity_work.h"

namespace zurozi::avmulti {
namespace sl = sessionlayout;

void ReadAddresses(AvSession& av) {
  sessionlog::ReadDataAddresses(av.S, avlayout::DataEndTrim, avlayout::WrapThreshold);
}

namespace {

void ReadUnitsAndSpans(AvSession& av) {
  sessionlog::Session& s = av.S;
  const SessionHeader& h = s.C.Header;
  Channels& a = av.A;
  // Entries are 10 bytes from 8346; e.g. table entry 3 lies at 8376.
  const std::int64_t entry = avlayout::ChannelEntryAddress + avlayout::ChannelEntrySize * std::int64_t(s.TableEntry);
  // InfoFirmware is the version x 100, so up to 2.85 the set is area-velocity without reading the
  // entry.
  a.ChannelSet = av.Av.InfoFirmware <= avlayout::ChannelSetFirmware
                     ? avlayout::AreaVelocitySet
                     : s.Byte(entry + avlayout::ChannelSetOffset);
  // Unit byte: bit 7 the temperature unit, bits 0-6 the session's unit code
  // (for an area-velocity session the velocity unit; its distance part is the level unit).
  a.TemperatureUnit = (h.UnitCode & 0x80) ? 1 : 0;
  a.UnitCode = std::int16_t(h.UnitCode & 0x7F);
  // The velocity unit keeps the full 7-bit code; only the level unit is cut below.
  a.VelocityUnit = a.UnitCode;
  const bool samples = !s.Extremes;
  // Extreme sessions are never area-velocity, even in set 2, though they still get the set-2 spans
  // below.
  av.AreaVelocity = samples && a.ChannelSet == avlayout::AreaVelocitySet;
  if (av.AreaVelocity) {
    // The level unit is the code's low three bits; e.g. unit byte 0x93 gives Fahrenheit, velocity
    // unit 19 and level unit 3.
    a.UnitCode = std::int16_t(a.UnitCode % 8);
  } else if (av.Av.InfoFirmware <= avlayout::ChannelSetFirmware) {
    // Older instruments keep the units of the default site.
    const DefaultSiteUnits& u = av.Av.Units;
    switch (h.MeasureKind) {
      case 0: case 1: a.UnitCode = u.LevelUnit; break;
      case 2: case 3: a.UnitCode = u.VolumeUnit; break;
      // Rate kinds put the time unit above three bits; e.g. time unit 2 and volume unit 1 give 17.
      case 4: a.UnitCode = std::int16_t(u.TimeUnit * 8 + u.VolumeUnit); break;
      case 5: a.UnitCode = std::int16_t(u.TimeUnit * 8 + u.LevelUnit); break;
      default: break;
    }
  }
  a.Span[1] = h.Span;
  if (a.ChannelSet == avlayout::AreaVelocitySet) {
    // The velocity span has the header span's layout: digits at 0-3, exponent at 5.
    a.Span[2] = ReadSpan(s.Image, entry - sl::Header.SpanDigits.Offset);
    a.Span[3] = a.TemperatureUnit == 1 ? avlayout::TemperatureSpanF : avlayout::TemperatureSpanC;
  }
}

void SetChannel(LogChannel& channel, std::int16_t kind, std::int16_t unit, const QString& title) {
  channel.Title = title + QStringLiteral(" (") + UnitLabel(kind, unit) + QStringLiteral(")");
  channel.MeasureCode = kind;
  channel.UnitCode = unit;
}

void BuildTree(AvSession& av) {
  const SessionHeader& h = av.S.C.Header;
  const Channels& a = av.A;
  DataLog& log = av.S.Log;
  const QString site = QStringLiteral("Site ") + QString::number(h.Site);
  const auto interval = std::int16_t(h.IntervalCode);
  const auto kind = std::int16_t(h.MeasureKind);
  // Only area-velocity sessions get three panes; all others one.
  log.SetPaneCount(av.AreaVelocity ? 3 : 1);
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) log.Panes[p].SetChannelCount(1);
  if (av.S.Extremes) {
    LogChannel& channel = log.Panes[1].Channels[1];
    SetChannel(channel, kind, a.UnitCode, MeasurementName(kind));
    // Series 1, 2 and 3 match Value indices minimum, average and maximum used when extremes are
    // decoded.
    static const char* const kSuffix[] = {" (Min)", " (Ave)", " (Max)"};
    channel.SetSeriesCount(3);
    for (std::int16_t k = 1; k <= 3; ++k) {
      LogSeries& series = channel.Series[k];
      series.SeriesKind = 3;
      series.Name = site + QLatin1String(kSuffix[k - 1]);
      series.IntervalCode = interval;
    }
    return;
  }
  if (av.AreaVelocity) {
    SetChannel(log.Panes[1].Channels[1], 1, a.UnitCode, QStringLiteral("Level"));
    SetChannel(log.Panes[2].Channels[1], 5, a.VelocityUnit, QStringLiteral("Velocity"));
    // The temperature pane's unit code is the unit bit itself, 0 or 1.
    SetChannel(log.Panes[3].Channels[1], 10, a.TemperatureUnit, QStringLiteral("Temperature"));
  } else {
    SetChannel(log.Panes[1].Channels[1], kind, a.UnitCode, MeasurementName(kind));
  }
  for (std::int16_t p = 1; p <= log.PaneCount(); ++p) {
    LogChannel& channel = log.Panes[p].Channels[1];
    channel.SetSeriesCount(1);
    channel.Series[1].SeriesKind = 1;
    channel.Series[1].Name = site;
    channel.Series[1].IntervalCode = interval;
  }
}

}  // namespace

void StartLog(AvSession& av) {
  sessionlog::Session& s = av.S;
  sessionlog::Clock& c = s.C;
  // The header comes first: the record kind, units, spans and tree below all read from it.
  c.Header = ReadSessionHeader(s.Image, c.HeaderAddress);
  c.StartYear = YearOfSeconds(c.Header.StartSeconds);
  c.SampleTime = c.Header.StartSeconds;
  s.Extremes = sl::RecordFor(c.Header.IntervalCode).Kind == sl::RecordKind::Extreme;
  ReadUnitsAndSpans(av);
  sessionlog::ReadFirstStamp(s);
  BuildTree(av);
  s.Log.SensorSerial = 0;
  c.IntervalSeconds = IntervalCodeToSeconds(c.Header.IntervalCode);
  c.Step = IntervalStepSeconds(c.IntervalSeconds);
  c.RunningPointCount = 0;
  for (int k = 1; k <= 3; ++k) {
    av.A.Value[std::size_t(k)] = 0;
    // Sentinels far beyond any value let the first sample set Min and Max, and leave Max below Min
    // for a pane that gets none.
    av.A.Min[std::size_t(k)] = 9.9999e16f;
    av.A.Max[std::size_t(k)] = -9.9999e16f;
  }
  if (c.WrappedPart)
    sessionlog::FindOldestPoint(s, s.Extremes ? sl::Records[1].Bytes
                                              : av.AreaVelocity ? avlayout::RecordBytes : sl::Records[0].Bytes);
  // Drift is cleared before AnalyzeTimeError works out the session's value.
  c.DriftPerSample = 0;
  sessionlog::AnalyzeTimeError(s);
}

}  // namespace zurozi::avmulti
