/*
 * Gives the shared logger-image decoder the KVX rules: one velocity pane, two samples per record
 * one interval apart, and gaps drawn as event boxes. Gap stores each box's event code in the box's
 * bottom points, and BoxPass later reads it back, sets the bottom to the axis range's bottom and
 * puts the code into the top. Each factory gives LoggerLogDecoder its own KvxRules.
 */
#include "download/decoders/kvx.h"

#include "core/axisrange.h"
#include "core/datarout.h"
#include "core/errors.h"
#include "core/types.h"
#include "core/units.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/zurozirecord_work.h"
#include "graph/eventbox.h"
#include "logger/loggerstatus.h"

#include <limits>

namespace zurozi {
namespace {

// Applied after NiceAxisRange; a positive top of 10 becomes 10.00011, just above the axis top.
constexpr float BoxTopStretch = 1.000011f;

class KvxRules : public LoggerFamilyRules {
 public:
  LoggerFamily Family() const override { return LoggerFamily::Kvx; }
  bool BoxPassWhenPlain() const override { return false; }

  void BuildTree(LoggerRun& run) override {
    const SensorSite& site = run.Site;
    DataLog& log = run.Log;
    log.SetPaneCount(1);
    log.Panes[1].SetChannelCount(1);
    LogChannel& channel = log.Panes[1].Channels[1];
    // The unit code combines both site units, e.g. TimeUnit 1 and LevelUnit 2 give 10.
    const auto v = std::int16_t(site.TimeUnit * 8 + site.LevelUnit);
    channel.Title = QStringLiteral("Velocity (") + UnitLabel(5, v) + QStringLiteral(")");
    channel.MeasureCode = 5;
    channel.UnitCode = v;
    channel.SetSeriesCount(1);
    LogSeries& series = channel.Series[1];
    series.Name = site.Name;
    series.SeriesKind = 1;
    series.IntervalCode = SecondsToIntervalCode(run.Base.IntervalSeconds);
  }

  // Two velocities, one interval apart.
  void Sample(LoggerRun& run, const LoggerRecord& record) override {
    LoggerCursor& c = run.C;
    // Each sample gets its own point and interval, so RunningPointCount and the sample time
    // advance twice per record while the read address moves once.
    for (int k = 1; k <= 2; ++k) {
      c.Readings[std::size_t(k)] = Velocity(run, record, k);
      ++c.RunningPointCount;
      run.PutSample(1, c.Readings[std::size_t(k)]);
      run.NextInterval();
      run.NoteRange(1, c.Readings[std::size_t(k)]);
    }
    c.ReadAddress += zrec::RecordSize;
  }

  // The box keeps its event code as its bottom until the box pass.
  void Gap(LoggerRun& run, int code, double duration, bool batteryMark) override {
    LoggerCursor& c = run.C;
    if (!batteryMark && duration > std::numeric_limits<std::int32_t>::max()) throw DecodeFault{err::Overflow};
    // The readings after the gap: the record now at the read address, read
    // as a sample whatever its kind.
    const LoggerRecord after = ReadLoggerRecord(run.Memory, c.ReadAddress);
    c.Readings[1] = Velocity(run, after, 1);
    c.Readings[2] = Velocity(run, after, 2);
    const double start = c.SampleTime - run.Base.IntervalSeconds / 2.0;
    // At the first record there is no earlier reading, so the box starts from the reading after
    // the gap.
    if (c.ReadAddress == zrec::RecordSize) c.Previous[2] = c.Readings[2];
    // The box's top is 0 and its bottom is the event code as a float; BoxPass reads the code back
    // from that bottom point.
    DrawPObox(run.Points(1), c.RunningPointCount, LoggerRun::Day(start), LoggerRun::Day(start + duration),
              c.Previous[2], float(code), 0, c.Readings[1]);
    c.SampleTime += duration;
    run.AddBox(code);
  }

  // Every box is stretched over the axis range; its top carries its code.
  void BoxPass(LoggerRun& run) override {
    float top = run.C.Max[1], bottom = run.C.Min[1];
    const LogChannel& channel = run.Log.Panes[1].Channels[1];
    if (const int e = NiceAxisRange(top, bottom, channel.MeasureCode, channel.UnitCode)) throw DecodeFault{e};
    top *= BoxTopStretch;
    LogPointArray& points = run.Points(1);
    // n is capped by both the points written and the array, and the loop ends at n - 5 so that i +
    // 5 stays in range.
    const std::int32_t n = std::min(run.C.RunningPointCount, points.Count());
    for (std::int32_t i = 1; i <= n - 5; ++i) {
      // A NoValue point is taken as a box's first point; point i + 3 still holds the code Gap
      // stored, and with the loop's increment the whole box of EventBoxSamples points is skipped.
      if (points[i].Value != NoValue) continue;
      const int code = int(points[i + 3].Value);
      points[i + 2].Value = points[i + 5].Value = EventCodeTop(top, code);
      points[i + 3].Value = points[i + 4].Value = bottom;
      i += EventBoxSamples - 1;
    }
  }

 private:
  static float Velocity(LoggerRun& run, const LoggerRecord& record, int k) {
    // Only the velocity comes from the record; level and temperature enter the scaling as 0 and
    // their results are discarded.
    double level = 0, velocity = record.KvxVelocityRaw(k), temperature = 0;
    ScaleLoggerReadings(run.Site, level, velocity, temperature, run.Image.SensorType, run.Image.InfoFirmware);
    return float(velocity);
  }
};

}  // namespace

std::unique_ptr<LoggerLogDecoder> NewKvxDecoder(const MemoryImage& image, const SensorSite& site, double nowDay) {
  return std::make_unique<LoggerLogDecoder>(image, site, nowDay, std::make_unique<KvxRules>());
}

LoggerDecodeResult DecodeKvxLog(const MemoryImage& image, const SensorSite& site, double nowDay) {
  LoggerLogDecoder decoder(image, site, nowDay, std::make_unique<KvxRules>());
  return RunLoggerDecoder(decoder);
}

// The caption text is followed by another blank, so the slot stands after two spaces.
QString KvxLogTitle(const QString& siteName, std::int16_t slot) {
  return siteName + QString::fromLatin1(BrandWord) + QStringLiteral("dKVX Log ") + QStringLiteral(" ") +
         QString::number(slot);
}

QString KvxLogCaption(std::int16_t slot) { return QStringLiteral("dKVX Log ") + QString::number(slot); }

}  // namespace zurozi
