#include "fuzzsupport.h"

#include "core/datfile.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/logparts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zurozi::fuzz {
namespace {

QTemporaryDir* scratch = nullptr;

// The .Dat bytes of the round trip under way, shown when it fails.
QByteArray& SavedLog() {
  static QByteArray bytes;
  return bytes;
}

QString ScratchPath(const QString& name) {
  InitFuzzProcess();
  return scratch->filePath(name);
}

QString Where(int p, int c = 0, int s = 0, int i = 0) {
  return QStringLiteral("pane %1 channel %2 series %3 point %4").arg(p).arg(c).arg(s).arg(i);
}

void CheckSameLog(const DataLog& a, const DataLog& b) {
  if (!SameText(a.IntervalText, b.IntervalText)) Fail("interval text changed", b.IntervalText);
  if (!SameText(a.LogTitle, b.LogTitle)) Fail("log title changed", b.LogTitle);
  if (!SameText(a.LogSubtitle, b.LogSubtitle)) Fail("log subtitle changed", b.LogSubtitle);
  // The facts of a log in parts: each part end to the whole second, the mark.
  if (a.PartEnds.size() != b.PartEnds.size()) Fail("part ends changed");
  for (std::size_t k = 0; k < a.PartEnds.size() && k < b.PartEnds.size(); ++k)
    if (!SameDay(a.PartEnds[k].Last, b.PartEnds[k].Last) || !SameDay(a.PartEnds[k].Next, b.PartEnds[k].Next))
      Fail("part end changed", QString::number(k));
  if (!SameText(a.IncompleteMark, b.IncompleteMark)) Fail("incomplete mark changed", b.IncompleteMark);
  // The file keeps the logger serial of a three-pane log only.
  if (a.PaneCount() == 3 && a.SensorSerial != b.SensorSerial) Fail("logger serial changed");
  if (a.PaneCount() != b.PaneCount()) Fail("pane count changed");
  for (std::int16_t p = 1; p <= a.PaneCount(); ++p) {
    const LogPane& pa = a.Panes[p];
    const LogPane& pb = b.Panes[p];
    if (pa.ChannelCount() != pb.ChannelCount()) Fail("channel count changed", Where(p));
    for (std::int16_t c = 1; c <= pa.ChannelCount(); ++c) {
      const LogChannel& ca = pa.Channels[c];
      const LogChannel& cb = pb.Channels[c];
      if (!SameText(ca.Title, cb.Title) || ca.MeasureCode != cb.MeasureCode || ca.UnitCode != cb.UnitCode)
        Fail("channel changed", Where(p, c));
      if (ca.SeriesCount() != cb.SeriesCount()) Fail("series count changed", Where(p, c));
      for (std::int16_t s = 1; s <= ca.SeriesCount(); ++s) {
        const LogSeries& sa = ca.Series[s];
        const LogSeries& sb = cb.Series[s];
        if (!SameText(sa.Name, sb.Name) || sa.SeriesKind != sb.SeriesKind || sa.IntervalCode != sb.IntervalCode)
          Fail("series changed", Where(p, c, s));
        if (sa.PointCount() != sb.PointCount()) Fail("point count changed", Where(p, c, s));
        for (std::int32_t i = 1; i <= sa.PointCount(); ++i) {
          const LogPoint& x = sa.PointList[i];
          const LogPoint& y = sb.PointList[i];
          if (!SameDay(x.Time, y.Time))
            Fail("point time changed", Where(p, c, s, i) + QStringLiteral(": %1 -> %2").arg(x.Time, 0, 'g', 17).arg(y.Time, 0, 'g', 17));
          if (!SameSingle(x.Value, y.Value))
            Fail("point value changed", Where(p, c, s, i) + QStringLiteral(": %1 -> %2").arg(x.Value, 0, 'g', 9).arg(y.Value, 0, 'g', 9));
        }
      }
    }
  }
}

}  // namespace

void InitFuzzProcess() {
  if (scratch) return;
  static int argc = 1;
  static char name[] = "zurozi-fuzz";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zurozi-fuzz-XXXXXX"));
  if (!scratch->isValid()) Fail("no scratch folder");
  // The program folder and the documents folder (where the defaults make the
  // log folder) lie in the scratch folder.
  const QDir dir(scratch->path());
  dir.mkpath(QStringLiteral("home/Documents"));
  dir.mkpath(QStringLiteral("config"));
  QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
  if (dirs.open(QIODevice::WriteOnly))
    dirs.write("XDG_DOCUMENTS_DIR=\"" + dir.filePath(QStringLiteral("home/Documents")).toUtf8() + "\"\n");
  dirs.close();
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
  qputenv("TORVIK_ZUROZI_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
}

void Fail(const char* what, const QString& detail) {
  std::fprintf(stderr, "FUZZ ORACLE FAILED: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
               detail.toLocal8Bit().constData());
  if (!SavedLog().isEmpty())
    std::fprintf(stderr, "The log as saved (first 3000 bytes):\n%s\n", SavedLog().left(3000).constData());
  std::fflush(stderr);
  std::abort();
}

QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size) {
  return WriteScratchFile(name, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchPath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    Fail("cannot write the scratch file", path);
  return path;
}

QByteArray ReadScratchFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail("cannot read the scratch file", path);
  return f.readAll();
}

bool SameSingle(float written, float readBack) {
  if (!std::isfinite(written)) return readBack == NoValue;
  if (written == readBack) return true;
  const float scale = std::max(std::fabs(written), std::fabs(readBack));
  return std::fabs(written - readBack) <= scale * 1e-6f || std::fabs(written - readBack) < 1e-37f;
}

bool SameDay(double written, double readBack) {
  // A file keeps the date to the whole second, and a day number between -1
  // and 0 names the same moment as its positive twin (the fraction is the
  // time of day on day 0 either way): compare with what the file gives back.
  const std::optional<double> file = FileDayNumber(written);
  if (!file) return false;
  const double tolerance = 0.001 / 86400.0 + std::fabs(*file) * 1e-15;
  return std::fabs(*file - readBack) <= tolerance;
}

bool SameText(const QString& written, const QString& readBack) {
  QByteArray form = FormatText(written);
  return decode1252(std::string_view(form.constData() + 1, std::size_t(form.size() - 2))) == readBack;
}

void CheckDatRoundTrip(const DataLog& log) {
  // A point at time 0 is invalid in the model and is dropped when a file is
  // read (the decoders date a power-up that was never stamped so): what must
  // come back is the log without them. A series left with no point at all is
  // refused.
  DataLog expected = log;
  // The file keeps the part ends to the whole second (those it cannot tell
  // apart are one).
  expected.PartEnds = FilePartEnds(log.PartEnds);
  bool invalidPoints = false;
  bool emptied = false;
  for (LogPane& pane : expected.Panes)
    for (LogChannel& channel : pane.Channels)
      for (LogSeries& series : channel.Series) {
        std::int32_t kept = 0;
        for (std::int32_t i = 1; i <= series.PointCount(); ++i)
          if (series.PointList[i].Time != 0) series.PointList[++kept] = series.PointList[i];
        invalidPoints = invalidPoints || kept != series.PointCount();
        emptied = emptied || (kept == 0 && series.PointCount() > 0);
        series.SetPointCount(kept);
      }
  const QByteArray first = DatBytes(log);
  SavedLog() = first;
  DataLog back;
  const DatReadResult r = ReadDatBytes(first, back);
  if (emptied) {
    if (r.Error != err::InvalidFileFormat) Fail("a series of points without a time only is not refused");
    SavedLog().clear();
    return;
  }
  if (!r) Fail("a saved log does not read back", QStringLiteral("error %1 at line %2").arg(r.Error).arg(r.Line));
  if (r.DroppedPoints != invalidPoints) Fail("a saved log loses points when it is read back");
  CheckSameLog(expected, back);
  if (DatBytes(back) != DatBytes(expected)) Fail("a log read back saves to other bytes");
  SavedLog().clear();
  // ZUROZI_FUZZ_VERBOSE=1 tells which inputs reach the round trip.
  static const bool verbose = qEnvironmentVariableIntValue("ZUROZI_FUZZ_VERBOSE") != 0;
  if (verbose) {
    const LogSeries* s = log.FindSeries(1, 1, 1);
    std::fprintf(stderr, "round trip: %d panes, %d points in pane 1\n", int(log.PaneCount()),
                 s ? int(s->PointCount()) : 0);
  }
}

}  // namespace zurozi::fuzz
