/*
 * Builds and extends the data log records of reporting sites. FillCellLog resets a slot to one
 * empty series, and AppendReportReadings later fills it from decoded report bytes. That same call
 * keeps the shared radio totals, the site's error streak and its average up to date. Panes,
 * channels, series and points are indexed from 1 in this code.
 */
#include "radio/cellgraph.h"

#include "core/datarout.h"
#include "core/daynumber.h"
#include "core/paths.h"
#include "core/units.h"
#include "radio/smsreport.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace zurozi {

void FillCellLog(DataLog& log, std::int16_t slot, std::int16_t siteIndex, const CellSite& site,
                 const QString& caption, const QString& logFolder) {
  log.InUse = VbFalse;
  log.FilePath = WorkingFilePath(logFolder, slot);
  log.WorkingPath = log.FilePath;
  log.IntervalText.clear();
  log.LogSubtitle.clear();
  log.Modified = VbTrue;
  log.SensorSerial = 0;
  log.CellSiteIndex = siteIndex;
  log.LogTitle = QStringLiteral("Torvik ") + caption;
  log.Panes = {};
  log.SetPaneCount(1);
  LogPane& pane = log.Panes[1];
  pane.SetChannelCount(1);
  LogChannel& channel = pane.Channels[1];
  channel.MeasureCode = site.MeasureCode;
  channel.UnitCode = site.UnitCode;
  channel.Title = MeasurementName(site.MeasureCode) + QStringLiteral(" (") +
                  UnitLabel(site.MeasureCode, site.UnitCode) + QStringLiteral(")");
  channel.SetSeriesCount(1);
  LogSeries& series = channel.Series[1];
  series.Name = QStringLiteral("Site %1").arg(siteIndex);
  series.SeriesKind = 1;
  series.IntervalCode = site.IntervalCode;
  series.SetPointCount(0);
}

QString CellGraphCaption(const CellSite& site, std::int16_t slot) {
  return site.Name + QStringLiteral(" Data Log ") + QString::number(slot);
}

namespace {

// Rounding to whole seconds keeps float noise in the last point's time from refusing a report by
// itself.
qint64 WholeSeconds(double day) { return qint64(std::llround(day * 86400.0)); }

std::uint16_t Word(std::span<const std::uint8_t> report, int k) {
  // Readings are 16-bit big-endian words. Reading k, counted from 1, takes the byte at
  // ReportFirstReading + 2(k - 1) and the byte after it.
  const std::size_t at = std::size_t(ReportFirstReading + 2 * (k - 1));
  return std::uint16_t(report[at] << 8 | report[at + 1]);
}

void AddCount(std::int32_t& total, std::int64_t amount) {
  // The total saturates at the int32 maximum instead of wrapping.
  total = std::int32_t(std::min<std::int64_t>(std::int64_t(total) + amount, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

AppendResult AppendReportReadings(DataLog& log, CellSite& site, std::span<const std::uint8_t> report,
                                  RadioLoggingState& totals) {
  const std::int16_t P = log.PaneCount();
  LogSeries* first = log.FindSeries(1, 1, 1);
  // Every pane must have its first series before anything changes, so an Incomplete result leaves
  // the log and the totals untouched.
  if (report.size() < std::size_t(ReportByteCount) || P < 1 || !first) return AppendResult::Incomplete;
  for (std::int16_t p = 1; p <= P; ++p)
    if (!log.FindSeries(p, 1, 1)) return AppendResult::Incomplete;

  // The first reading's time is derived from the little-endian word at bytes 6 and 7 together with
  // the site's last report time.
  const std::uint16_t v = std::uint16_t(report[6] | report[7] << 8);
  double t = FirstReadingDay(v, site.LastReport);
  std::int32_t c = first->PointCount();
  // The report is refused only when it falls before pane 1's last point; the same whole second is
  // accepted.
  if (c > 0 && WholeSeconds(t) < WholeSeconds(first->PointList[c].Time)) {
    AddCount(totals.TotalErrors, 1);
    if (site.SendErrorsLast < std::numeric_limits<std::int16_t>::max()) ++site.SendErrorsLast;
    return AppendResult::Refused;
  }
  // An accepted report adds the site's SendErrorsLast to TotalErrors; the field is not cleared
  // here.
  if (site.SendErrorsLast != 0) AddCount(totals.TotalErrors, site.SendErrorsLast);
  AddCount(totals.TotalUpdates, 1);

  const std::int32_t seconds = IntervalCodeToSeconds(site.IntervalCode);
  // Readings go to the panes in turn. If the count is 24, 2 panes get 12 points each, with pane 1
  // taking readings 1, 3, 5 and so on. With 5 panes there are 4 passes, and readings 21 to 24 are
  // not read. The time advances one interval after every reading, whatever the pane.
  const int passes = ReportReadingCount / P;
  double sum = 0;
  int k = 1;
  for (int pass = 0; pass < passes; ++pass) {
    ++c;
    for (std::int16_t p = 1; p <= P; ++p) {
      LogSeries& s = *log.FindSeries(p, 1, 1);
      // All panes share index c for one pass, so a shorter series is grown to c.
      if (s.PointCount() < c) s.SetPointCount(c);
      const float value = ReadingValue(site.Minimum, site.Maximum, Word(report, k++));
      s.PointList[c] = LogPoint{t, value};
      if (p == 1) sum += value;
      t = AdvanceInterval(t, seconds);
    }
  }
  if (passes > 0) site.Average = float(sum / passes);

  // Every report ends with its last reading repeated.
  for (std::int16_t p = 1; p <= P; ++p) {
    LogChannel& channel = log.Panes[p].Channels[1];
    for (std::int16_t s = 1; s <= channel.SeriesCount(); ++s) {
      LogSeries& series = channel.Series[s];
      // Series shorter than c are skipped. The copy at c + 1 stays in the log, so the next
      // report's points start after it and its first reading is compared with it.
      if (series.PointCount() < c || c < 1) continue;
      series.SetPointCount(c + 1);
      series.PointList[c + 1] = series.PointList[c];
    }
  }
  log.InUse = VbTrue;
  log.Modified = VbTrue;
  if (first->PointCount() > 0)
    log.LogSubtitle = CellLogSubtitle(first->PointList[1].Time, first->PointList[first->PointCount()].Time);
  return AppendResult::Appended;
}

QString CellLogSubtitle(double firstDay, double lastDay) {
  // The C locale keeps English month names whatever the user's locale, as in "From: Mar 14 2009
  // 8:30 To: Mar 15 2009 8:30".
  const QLocale c = QLocale::c();
  const QString format = QStringLiteral("MMM dd yyyy H:mm");
  return QStringLiteral("From: ") + c.toString(fromDayNumber(firstDay), format) + QStringLiteral(" To: ") +
         c.toString(fromDayNumber(lastDay), format);
}

QString SiteLogFilePath(const QString& logFolder, const QString& siteName) {
  QString name = siteName;
  for (QChar& ch : name)
    if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch == u':') ch = u'_';
  bool dotsOnly = true;
  for (QChar ch : name) dotsOnly = dotsOnly && ch == u'.';
  if (dotsOnly) name = QString(name.size() + 1, u'_');  // "", "." and ".." name no file
  return JoinPath(logFolder, name + QStringLiteral(".Dat"));
}

}  // namespace zurozi
