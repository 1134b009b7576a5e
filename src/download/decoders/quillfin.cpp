#include "download/decoders/quillfin.h"

#include "core/axisrange.h"
#include "core/datarout.h"
#include "core/errors.h"
#include "core/types.h"
#include "core/units.h"
#include "download/decoders/eventboxes.h"
#include "download/decoders/sessiontime.h"
#include "download/decoders/zurozirecord_work.h"
#include "graph/eventbox.h"
#include "logger/loggerheader.h"
#include "logger/loggerstatus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zurozi {
namespace {

constexpr int Panes = 3;
constexpr float BoxTopStretch = 1.000011f;
// The most that the logger's clock and the computer's can drift apart, as a
// share of the intervals elapsed.
constexpr double MaxDriftShare = 0.05;
// The most that the logger's clock and the computer's may disagree by
// without drift (a clock set by hand), in seconds.
constexpr double ClockDisagreement = 10;

void SetChannel(LogChannel& channel, const QString& title, std::int16_t measure, std::int16_t unit) {
  channel.Title = title;
  channel.MeasureCode = measure;
  channel.UnitCode = unit;
}

// An unwrapped log whose end reaches the end of the logger's memory.
bool LogFillsMemory(const LoggerRun& run) {
  const std::int32_t size = HeaderMemoryBytes(run.Image.LogHeader);
  return !run.Base.Wrapped && size > 0 && run.Image.EndAddress >= size;
}

// The records still to be decoded after the one at the read address.
std::int64_t RecordsLeft(const LoggerRun& run) {
  const LoggerCursor& c = run.C;
  std::int64_t left = std::max<std::int64_t>(0, (c.DataEnd - c.ReadAddress) / zrec::RecordSize);
  if (c.WrappedPart && run.Base.SecondPass && run.Base.SecondPass->Last >= run.Base.SecondPass->First)
    left += (run.Base.SecondPass->Last - run.Base.SecondPass->First) / zrec::RecordSize + 1;
  return left;
}

class QuillfinRules : public LoggerFamilyRules {
 public:
  LoggerFamily Family() const override { return LoggerFamily::Quillfin; }
  bool BoxPassWhenPlain() const override { return true; }

  void BuildTree(LoggerRun& run) override {
    const SensorSite& site = run.Site;
    DataLog& log = run.Log;
    log.SetPaneCount(Panes);
    for (std::int16_t p = 1; p <= Panes; ++p) {
      log.Panes[p].SetChannelCount(1);
      LogChannel& channel = log.Panes[p].Channels[1];
      channel.SetSeriesCount(1);
      LogSeries& series = channel.Series[1];
      series.Name = site.Name;
      series.SeriesKind = 1;
      series.IntervalCode = SecondsToIntervalCode(run.Base.IntervalSeconds);
    }
    const bool range = run.Image.SensorType == RangeSensorType;
    const QString distance = UnitLabel(1, site.LevelUnit);
    SetChannel(log.Panes[1].Channels[1],
               (range ? QStringLiteral("Range (") : QStringLiteral("Level (")) + distance + QStringLiteral(")"),
               range ? 0 : 1, site.LevelUnit);
    const auto v = std::int16_t(site.TimeUnit * 8 + site.LevelUnit);
    SetChannel(log.Panes[2].Channels[1], QStringLiteral("Velocity (") + UnitLabel(5, v) + QStringLiteral(")"), 5, v);
    SetChannel(log.Panes[3].Channels[1],
               QStringLiteral("Temperature (") + UnitLabel(10, site.TemperatureUnit) + QStringLiteral(")"), 10,
               site.TemperatureUnit);
  }

  // The logger counts its own samples; when that count and the intervals the
  // computer's clock saw since the logging start differ by more than two, but
  // by no more than a clock can drift, every n-th sample is dropped (logger
  // fast) or repeated (logger slow). Counts further apart (a clock set before
  // the logging start, a count far above the intervals) are no drift, nor is
  // a count below the intervals when the log fills the memory: the logger
  // stopped when it was full and its count with it, while the computer's
  // clock went on. The samples then keep the logger's own timing.
  //
  // A memory timed by counting back from the download has its newest record
  // there already: the log is dated back from the download once decoded, so
  // the correction does not move it on top. A wrapped memory timed on from
  // the start is dated from the places of its records instead (DateRing).
  void SetUpClock(LoggerRun& run) override {
    LoggerCursor& c = run.C;
    const MemoryImage& im = run.Image;
    c.DriftPeriod = 0;
    c.DriftCountdown = 0;
    if (run.Base.Wrapped && !LoggerFirstRecordCountsBack(im, Family())) return DateRing(run);
    if (im.ExtraBytes.size() <= 1) return;
    const std::optional<std::uint32_t> count = LoggerSampleCount(im.ExtraBytes);
    if (!count) return;  // a reply too short to hold the count: no correction
    const std::int64_t n = std::int64_t(*count) - 1;
    if (im.DownloadTime != 0 && n != 0) {
      if (run.Base.IntervalSeconds == 0) throw DecodeFault{err::DivisionByZero};
      const double start = LoggerHeaderStartSeconds(im.LogHeader) / SecondsPerDay;
      const float days = float(im.DownloadTime - start);
      const double d = std::floor(double(days) / (double(run.Base.IntervalSeconds) / SecondsPerDay));
      const double apart = std::abs(d - double(n));
      const bool stopped = double(n) < d && LogFillsMemory(run);
      if (apart > 2 && apart <= MaxDriftShare * d && !stopped) {
        const double period = std::nearbyint(double(n) / (double(n) - d));
        if (!(std::abs(period) <= std::numeric_limits<std::int32_t>::max())) throw DecodeFault{err::Overflow};
        c.DriftPeriod = std::int64_t(period);
        c.NewestAtDownload = run.Base.Wrapped;
      }
    }
    c.DriftCountdown = std::abs(c.DriftPeriod);
  }

  void Sample(LoggerRun& run, const LoggerRecord& record) override { Take(run, &record); }
  void PassOver(LoggerRun& run) override { Take(run, nullptr); }

  void MarkerCounted(LoggerRun& run, const LoggerRecord& record) override {
    if (record.B[1] <= zrec::MarkerCountLimit) run.C.DriftCountdown -= record.Count24();
  }

  void Gap(LoggerRun& run, int code, double duration, bool) override {
    LoggerCursor& c = run.C;
    // The readings after the gap: the record now at the read address, read
    // as a sample whatever its kind.
    Read(run, ReadLoggerRecord(run.Memory, c.ReadAddress));
    const double start = c.SampleTime - run.Base.IntervalSeconds / 2.0;
    const double d1 = LoggerRun::Day(start), d2 = LoggerRun::Day(start + duration);
    for (int p = 1; p <= Panes; ++p) {
      const float after = c.Readings[std::size_t(p)];
      const float before = c.ReadAddress == zrec::RecordSize ? after : c.Previous[std::size_t(p)];
      const float hi = std::max(before, after), lo = std::min(before, after);
      const float m = 0.1f * (hi - lo);
      DrawPObox(run.Points(p), c.RunningPointCount, d1, d2, before, lo - m - 0.5f, hi + m + 0.5f, after);
      c.RunningPointCount -= EventBoxSamples;
    }
    c.SampleTime += duration;
    c.RunningPointCount += EventBoxSamples;
    run.AddBox(code);
  }

  // Each pane's boxes are stretched over the pane's axis range, their top
  // carrying the event code (as the chart and the tables read it).
  void BoxPass(LoggerRun& run) override {
    for (int p = 1; p <= Panes; ++p) {
      float top = run.C.Max[std::size_t(p)], bottom = run.C.Min[std::size_t(p)];
      if (top < bottom) continue;  // no sample
      const LogChannel& channel = run.Log.Panes[std::int16_t(p)].Channels[1];
      if (const int e = NiceAxisRange(top, bottom, channel.MeasureCode, channel.UnitCode)) throw DecodeFault{e};
      top *= BoxTopStretch;
      LogPointArray& points = run.Points(p);
      for (std::size_t k = 0; k < run.C.BoxCount; ++k) {
        const std::int32_t i = run.Boxes[k].FirstPoint;
        if (i < 1 || i + 5 > points.Count()) continue;
        const float t = EventCodeTop(top, run.Boxes[k].Code);
        points[i + 2].Value = points[i + 5].Value = t;
        points[i + 3].Value = points[i + 4].Value = bottom;
      }
    }
  }

 private:
  // A sample record, or (none) one that did not come, which moves the clock
  // as a sample record does, without points; the clock correction counts both.
  void Take(LoggerRun& run, const LoggerRecord* record) {
    LoggerCursor& c = run.C;
    if (c.DriftPeriod > 0 && --c.DriftCountdown <= 0) {
      c.DriftCountdown = c.DriftPeriod;
      c.ReadAddress += zrec::RecordSize;
      return;
    }
    for (;;) {
      if (record) {
        Read(run, *record);
        ++c.RunningPointCount;
        for (int p = 1; p <= Panes; ++p) {
          run.PutSample(p, c.Readings[std::size_t(p)]);
          run.NoteRange(p, c.Readings[std::size_t(p)]);
        }
      }
      run.NextInterval();
      if (c.DriftPeriod < 0 && --c.DriftCountdown <= 0) {
        c.DriftCountdown = -c.DriftPeriod + 1;
        // The same readings once more, one interval later, unless that would
        // date the last record at or after the download (a log dated back
        // from the download ends before it whatever is repeated).
        const double last = c.SampleTime + double(RecordsLeft(run)) * run.Base.IntervalSeconds;
        if (c.NewestAtDownload || last < run.Base.DownloadSeconds) continue;
      }
      break;
    }
    c.ReadAddress += zrec::RecordSize;
  }

  // A wrapped memory holds the newest records of a long run, each at its
  // place in the run (LoggerFirstPlace), each marker in it standing for the
  // intervals it tells. The logger's own interval count holds every interval
  // of the run: those beyond the places are a stop in logging that no record
  // that came shows (HiddenIntervals), put where the logger spent the most
  // of its run (HiddenBeforeFirst).
  //
  // The newest record was taken less than one of the logger's intervals
  // before the header arrived (NewestBeforeSeconds). Where the logger's own
  // clock dates it so, or up to the seconds by which two clocks may disagree
  // after that, the clock is right. Otherwise the crystal ran off its rate:
  // the logger's intervals are measured on the computer's clock from the
  // start to the download, the newest put half an interval before it, and
  // every record is dated at its place by that measure. A clock set off the
  // computer's by hand reads the same and is spread over the run likewise:
  // nothing read tells the two apart, and a crystal always drifts (a clock
  // that reads the newest more than an interval early is measured however
  // little it is off, so that no reading lies more than an interval off).
  // A measure over records that did not come takes no rate beyond a
  // crystal's (a stop hidden among them that no count sizes would read as
  // one); one over a whole ring, none beyond what a drifting clock shows;
  // either allows the half interval by which the newest may lie from where
  // it is put. Past that the logger's timing stays.
  void DateRing(LoggerRun& run) {
    const MemoryImage& im = run.Image;
    if (im.DownloadTime == 0) return;
    const LoggerTimeBase& base = run.Base;
    const double counted = LoggerNewestPlace(im, base) + MarkerStretch(run);
    const std::optional<double> hiddenIntervals = HiddenIntervals(run, counted);
    const double hidden = hiddenIntervals.value_or(0);
    const bool whole = std::int64_t(im.ArrivedEnd) > std::int64_t(im.EndAddress);
    const double newest = counted + hidden;
    const double download = base.NewestBeforeSeconds;
    const double interval = base.IntervalSeconds;
    const double taken = LoggerRecordSeconds(im, base, newest);
    LoggerTimeBase dated = base;
    bool measured = false;
    if (!(taken > download - interval && taken <= download + ClockDisagreement)) {
      const double first = LoggerRecordSeconds(im, base, 0);
      const double apart = taken - (download - interval / 2);
      const double share = whole ? MaxDriftShare : zrec::CrystalRateShare;
      measured = std::abs(apart) - interval / 2 <= share * (download - first);
      if (measured) dated.StepSeconds = (download - first) / (newest + 0.5);
    }
    dated.HiddenIntervals = hiddenIntervals;
    dated.HiddenBeforeFirst = hidden > 0 && StopBeforeFirst(run, whole);
    dated.ClockShiftSeconds = dated.HiddenBeforeFirst ? hidden * dated.StepSeconds : 0;
    run.C.SampleTime = LoggerRecordSeconds(im, dated, LoggerFirstPlace(im, dated));
    if (measured) run.C.CountedOverMissing = !whole;
    // Cut short, the records decoded first lie before the records that did
    // not come, or after them: where the stop was put dates them.
    run.C.RestsOnStopPlace = hidden > 0 && !whole;
    run.Base = dated;
  }

  // Where a stop that the count shows and no record that came places lies:
  // before the first record decoded where the ring came whole; cut short, as
  // likely at any moment of the run, so where the logger spent more of it,
  // before the first record decoded or over the older records (those decoded
  // first) that did not come, each an interval. The newer records of a ring
  // cut in its newer part are counted back from the download (NextPass).
  static bool StopBeforeFirst(const LoggerRun& run, bool whole) {
    if (whole) return true;
    const MemoryImage& im = run.Image;
    const LoggerPass& older = run.Base.FirstPass;
    const std::int64_t last = older.First + (older.Last - older.First) / zrec::RecordSize * zrec::RecordSize;
    // The first record of the pass that did not come.
    const std::int64_t from = std::max<std::int64_t>(older.First, std::int64_t(im.ArrivedEnd) / zrec::RecordSize * zrec::RecordSize);
    const double missing = from > last ? 0 : double((last - from) / zrec::RecordSize + 1) * run.Base.SamplesPerRecord;
    return LoggerFirstPlace(im, run.Base) > missing;
  }

  // The intervals the logger's own count (the extra-bytes reply, less 1)
  // holds beyond the newest record's place. The places are those of the
  // logging information; the records the logger wrote after it are no stop.
  // Each count was read after a write position: the first after the
  // information's, the second after the one asked after the header, beside
  // which the records written since the information are known. A count holds
  // every record written before it, so a record written between a write
  // position and its count makes that count one ahead; a record written
  // anywhere else leaves it right. Both read, the smaller is the stop: a
  // record written between any two questions is in one gap alone. Where the
  // ring passed its end in between, the places are no longer the
  // information's, and the second stands alone. The first alone, read before
  // the header, holds some of the records written after the information (it
  // came in between), which are taken as all. None without a count or with
  // one below the places.
  static std::optional<double> HiddenIntervals(const LoggerRun& run, double newestPlace) {
    const MemoryImage& im = run.Image;
    const double written = run.Base.WrittenAfterIntervals;
    const std::optional<double> first = IntervalsBeyond(im.ExtraBytes, newestPlace);
    const std::optional<double> second = IntervalsBeyond(im.ExtraBytesAfterHeader, newestPlace + written);
    const bool informationsPlaces = im.EndBeforeWrap == im.InfoEndAddress;
    if (second && first && informationsPlaces) return std::max(0.0, std::min(*first, *second));
    if (second) return std::max(0.0, *second);
    if (first) return std::max(0.0, *first - written);
    return std::nullopt;
  }

  // The intervals an extra-bytes reply counts beyond `place`; none without a
  // count or with one more than an interval below it.
  static std::optional<double> IntervalsBeyond(const QByteArray& reply, double place) {
    if (reply.size() <= 1) return std::nullopt;
    const std::optional<std::uint32_t> count = LoggerSampleCount(reply);
    if (!count || *count < 2) return std::nullopt;
    const double beyond = double(*count) - 2 - place;
    if (beyond < -1) return std::nullopt;
    return beyond;
  }

  // The intervals the markers that came stand for beyond their slots, as the
  // clock counts them (those that did not come are not known).
  static double MarkerStretch(const LoggerRun& run) {
    double stretch = 0;
    for (const std::optional<LoggerPass>& pass : {std::optional<LoggerPass>(run.Base.FirstPass), run.Base.SecondPass}) {
      if (!pass) continue;
      for (std::int64_t a = pass->First; a <= pass->Last; a += zrec::RecordSize) {
        if (a + zrec::RecordSize > run.Image.ArrivedEnd) break;
        const LoggerRecord r = ReadLoggerRecord(run.Memory, a);
        if (r.IsMarker()) stretch += double(r.MarkerIntervals()) - 1;
      }
    }
    return stretch;
  }

  void Read(LoggerRun& run, const LoggerRecord& record) {
    double level = record.QuillfinLevelRaw(), velocity = record.QuillfinVelocityRaw(),
           temperature = record.QuillfinTemperatureRaw();
    ScaleLoggerReadings(run.Site, level, velocity, temperature, run.Image.SensorType, run.Image.InfoFirmware);
    run.C.Readings[1] = float(level);
    run.C.Readings[2] = float(velocity);
    run.C.Readings[3] = float(temperature);
  }
};

}  // namespace

std::unique_ptr<LoggerLogDecoder> NewQuillfinDecoder(const MemoryImage& image, const SensorSite& site, double nowDay) {
  return std::make_unique<LoggerLogDecoder>(image, site, nowDay, std::make_unique<QuillfinRules>());
}

LoggerDecodeResult DecodeQuillfinLog(const MemoryImage& image, const SensorSite& site, double nowDay) {
  LoggerLogDecoder decoder(image, site, nowDay, std::make_unique<QuillfinRules>());
  return RunLoggerDecoder(decoder);
}

QString QuillfinLogTitle(const QString& siteName, std::int16_t slot) {
  return QString::fromLatin1(BrandWord) + siteName + QStringLiteral(" Log ") + QString::number(slot);
}

QString QuillfinLogCaption(std::int16_t slot) { return QStringLiteral("Quillfin Log ") + QString::number(slot); }

}  // namespace zurozi
