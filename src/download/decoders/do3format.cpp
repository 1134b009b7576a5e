/*
 * Reads a DO3 session header from a bounded input, unpacks the three sample slots of a 4-byte data
 * record and maps them through the range tables, turns a stamp's seconds count into calendar
 * seconds, and builds the empty log tree a header describes. BuildLog takes a header as ReadHeader
 * returns it: the channel count, kinds, units, site and interval byte become one pane per channel.
 * Reads past the input, a year sum above 255 and a negative rounding interval raise DecodeFault
 * rather than give partial values.
 */
#include "download/decoders/do3format.h"

#include "core/datarout.h"
#include "core/units.h"
#include "download/decoders/sessiontime.h"

#include <cmath>

namespace zurozi::do3 {

std::int32_t SessionHeader::IntervalSeconds() const { return IntervalCodeToSeconds(IntervalCode()); }

SessionHeader ReadHeader(const BoundedReader& in, std::int64_t a) {
  const HeaderLayoutTable& L = Header;
  // YearBase is the header's highest offset, so reading it first raises DecodeFault before any
  // field is filled when the header runs past the input.
  in.Byte(a + L.YearBase);  // the whole used part lies in the input
  SessionHeader h;
  h.Type = in.Byte(a + L.Type);
  h.Site = in.Byte(a + L.Site);
  h.Firmware = in.Byte(a + L.Firmware);
  h.Variant = in.Byte(a + L.Variant);
  h.IntervalByte = in.Byte(a + L.Interval);
  h.ChannelCount = in.Byte(a + L.ChannelCount);
  for (int k = 0; k < MaxChannels; ++k) {
    h.Kinds[std::size_t(k)] = in.Byte(a + L.Kinds + k);
    h.Units[std::size_t(k)] = in.Byte(a + L.Units + k);
  }
  for (int k = 0; k < 3; ++k) h.PipeDiameter[std::size_t(k)] = in.Byte(a + L.PipeDiameter + k);
  h.YearBase = in.Byte(a + L.YearBase);
  return h;
}

std::array<SampleSlot, 3> DataSlots(std::uint32_t r) {
  const std::uint8_t b0 = std::uint8_t(r >> 24);
  std::array<SampleSlot, 3> out;
  for (int k = 0; k < 3; ++k) {
    // Slot k takes byte k+1: its top seven bits are the value, its low bit the range code's low
    // bit, and bits 2k and 2k+1 of b0 the code's two high bits; e.g. b0 0x01 and byte 0x83 give
    // slot 0 range code 3, value 65.
    const std::uint8_t b = std::uint8_t(r >> (16 - 8 * k));
    const int high = (b0 >> (2 * k)) & 3;
    out[std::size_t(k)] = {high << 1 | (b & 1), b >> 1};
  }
  return out;
}

float RangeValue(const SampleSlot& slot, int variant) {
  // Only the code's low three bits index the table; e.g. narrow range code 3 with value 64 gives
  // 52 + 190 x 0.5 = 147.
  const RangeEntry& e = (variant >= WideRangeVariant ? WideRange : NarrowRange)[std::size_t(slot.RangeCode & 7)];
  return float(e.Base + e.Factor * (double(slot.Value) / 128.0));
}

double StampSeconds(std::uint32_t r, int variant, int yearBase, std::int32_t roundTo) {
  constexpr std::int64_t Day = 86400, Month = 31 * Day, Year = 12 * Month;
  // The low 29 bits split into years of 12 x 31 days, then months and days counted from 1, leaving
  // the second of the day in s.
  std::int64_t s = std::int64_t(r & 0x1FFFFFFF);
  std::int64_t y = s / Year;
  s -= y * Year;
  const std::int64_t m = s / Month + 1;
  s -= (m - 1) * Month;
  const std::int64_t d = s / Day + 1;
  s -= (d - 1) * Day;
  if (variant >= EndRecordVariant) {
    y += yearBase;
    if (y > 255) throw DecodeFault{err::Overflow};
  }
  if (roundTo < 0) throw DecodeFault{err::DivisionByZero};
  // The second of the day rounds to the nearest multiple; e.g. 3670 with roundTo 900 gives 3600.
  if (roundTo > 0) s = std::int64_t(std::floor(double(s) / roundTo + 0.5)) * roundTo;
  return CalendarSeconds(FullYear(int(y)), m, d, s);
}

QString ModelOf(const SessionHeader& h) { return ModelNameFromType(h.Type, h.Firmware, 0).name; }

DataLog BuildLog(const SessionHeader& h, const QString& model, int unitOverride) {
  DataLog log;
  const int panes = h.ChannelCount;
  log.SetPaneCount(std::int16_t(panes));
  const bool nxh = model == QLatin1String("NXH");
  for (int j = 1; j <= panes; ++j) {
    LogPane& pane = log.Panes[std::int16_t(j)];
    pane.SetChannelCount(1);
    LogChannel& ch = pane.Channels[1];
    // Panes past the fourth take the fourth channel's kind and unit.
    const std::size_t i = std::size_t(std::min(j, MaxChannels) - 1);
    ch.MeasureCode = h.Kinds[i];
    ch.UnitCode = unitOverride >= 0 ? std::int16_t(unitOverride) : std::int16_t(h.Units[i]);
    // A velocity channel keeps only unit 0 or 2: codes below 2 become 0, all others 2.
    if (ch.MeasureCode == 5) ch.UnitCode = ch.UnitCode < 2 ? 0 : 2;
    QString name = MeasurementName(ch.MeasureCode);
    if (nxh && j == 1) name = QStringLiteral("A ") + name;
    if (nxh && j == 2) name = QStringLiteral("B ") + name;
    if (nxh && j == 3) name = QStringLiteral("Difference");
    ch.Title = name + QStringLiteral(" (") + UnitLabel(ch.MeasureCode, ch.UnitCode) + QStringLiteral(")");
    ch.SetSeriesCount(1);
    LogSeries& series = ch.Series[1];
    series.SeriesKind = 1;
    series.Name = QStringLiteral("Site ") + QString::number(h.Site);
    series.IntervalCode = std::int16_t(h.IntervalCode());
  }
  log.SensorSerial = 0;
  log.Modified = VbTrue;
  return log;
}

}  // namespace zurozi::do3
