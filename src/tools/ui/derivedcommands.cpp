// The commands that derive a new log from the active one: extract, snapshot,
// merge, formatted graph, averaging, interval increase and the "Zero" filter.
#include <QAction>
#include <QMdiSubWindow>

#include "core/logparts.h"
#include "core/settings.h"
#include "core/units.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "tools/averaging.h"
#include "tools/derivedlog.h"
#include "tools/extract.h"
#include "tools/formatgraph.h"
#include "tools/merge.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"
#include "tools/zerofilter.h"

namespace zurozi {

namespace {

// Empty when there is no main form or the index is out of range.
QString itemCaption(const char* array, int index) {
  frm_main* m = MainForm();
  const QList<QAction*> items = m ? m->menuArray(QString::fromLatin1(array)) : QList<QAction*>();
  return index >= 0 && index < items.size() ? items[index]->text() : QString();
}

// Both conditions together give the callers a graph to read manualMinX and manualMaxX from.
bool zoomed(const DLdata* chart) { return chart && chart->Zoom > 0 && chart->dlgraph(); }

// Runs a command that copies the source record and changes the cursor
// series: `change` gets the copied series and the rows after which a part of
// the log ends; false abandons.
template <typename Change>
void RecordCopyCommand(const ActiveLog& a, const QString& captionHead, const QString& itemText, Change change) {
  BusyPointer busy;
  const LogItemRef ref = CursorSeries(a);
  // Once a slot is begun, every early exit below goes through Abandon.
  auto n = BeginNewLog();
  if (!n) return;
  const DataLog source = *a.log;  // the source may be this very list's element: copy first
  CopyRecord(source, *n->log);
  n->log->InUse = VbFalse;
  n->log->Window = n->window;
  DataLogs().SetWorkingFilePath(n->slot, CurrentSettings().LogFolder);
  const LogChannel* channel = ChannelOf(source, ref);
  // The series is looked up in the new copy at the cursor's pane, channel and series.
  LogSeries* series = n->log->FindSeries(ref.Pane, ref.Channel, ref.Series);
  const QString name = channel ? ChannelNameOf(*channel) : QString();
  // The caption holds the series name, then the item text, caption head and channel name in
  // parentheses, then the new slot number.
  const QString caption = (series ? series->Name : QString()) + QStringLiteral(" (") + itemText + captionHead +
                          name + QStringLiteral(") ") + QString::number(n->slot);
  SetCaption(*n, caption);
  SetDerivedHeads(*n->log, caption);
  // The source's part ends are mapped onto this channel's rows, so the change can treat each part
  // on its own.
  const std::vector<std::int32_t> breaks =
      channel ? SeriesPartBreaks(*channel, ref.Series, source.PartEnds) : std::vector<std::int32_t>{};
  // A missing series or a change returning false removes the new slot.
  if (!series || !change(*series, breaks)) {
    Abandon(*n);
    return;
  }
  // The subtitle is worked out after the change, from the changed points.
  n->log->LogSubtitle = RangeSubtitle(*n->log);
  CarryParts(source, *n->log);
  StartBuild(*n);
}

}  // namespace

// Copies the cursor series of the active log into a new log, limited to the zoomed view when there
// is one.
void mnu_TExtract_Click() {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  BusyPointer busy;
  auto n = BeginNewLog();
  if (!n) return;
  const LogItemRef ref = CursorSeries(*a);
  const LogChannel* channel = ChannelOf(*a->log, ref);
  const LogSeries* series = SeriesOf(*a->log, ref);
  if (!channel || !series) {
    Abandon(*n);
    return;
  }
  const QString caption = ExtractCaption(*series, *channel, n->slot);
  SetCaption(*n, caption);
  SetDerivedHeads(*n->log, caption);
  // When zoomed, the chart's manual X range bounds the points; otherwise both bounds are 0 and z
  // tells the range function to ignore them.
  const bool z = zoomed(a->chart);
  const PointRange r = ChannelSeriesRange(*channel, ref.Series, z, z ? a->chart->dlgraph()->manualMinX() : 0,
                                          z ? a->chart->dlgraph()->manualMaxX() : 0, RangeKind::Extract);
  if (r.Empty()) {
    Abandon(*n);
    return;
  }
  // FillExtract reads copies, not references into the list of logs it writes the new log into.
  const LogChannel channelCopy = *channel;
  const LogSeries seriesCopy = *series;
  FillExtract(channelCopy, seriesCopy, r, *n->log);
  n->log->LogSubtitle = RangeSubtitle(*n->log);
  CarryParts(*a->log, *n->log);
  StartBuild(*n);
}

void TSnapshot() {
  auto a = ActiveLogOrBeep(true);
  if (!a) return;
  BusyPointer busy;
  // The slot number is kept rather than a reference, because a new slot may grow the list; the
  // source is looked up again afterwards.
  const std::int16_t src = a->slot;
  auto n = BeginNewLog();
  if (!n) return;
  const DataLog& source = DataLogs()[src];
  DLdata* chart = qobject_cast<DLdata*>(source.Window.data());
  const QString caption = SnapshotCaption(source.LogTitle, src, n->slot);
  SetCaption(*n, caption);
  SetDerivedHeads(*n->log, caption);
  const bool z = zoomed(chart);
  if (!FillSnapshot(source, z, z ? chart->dlgraph()->manualMinX() : 0, z ? chart->dlgraph()->manualMaxX() : 0,
                    *n->log)) {
    Abandon(*n);
    return;
  }
  // A zoomed snapshot takes one point past the view, which the subtitle
  // leaves out; a whole one ends at the log's last reading.
  n->log->LogSubtitle = z ? RangeSubtitle(*n->log, 1) : ReadingsSubtitle(*n->log);
  CarryParts(source, *n->log);
  StartBuild(*n);
}

void mnu_TMerge_Click() {
  if (DataLogCount() <= 1) {
    prompts().MsgBox(QString::fromLatin1(MergeTooFewLoaded.text), mb::Exclamation,
                     QString::fromLatin1(MergeTooFewLoaded.title));
    return;
  }
  std::vector<MergeCandidate> candidates;
  for (std::int16_t k = 1; k <= DataLogCount(); ++k) {
    const DataLog& log = DataLogs()[k];
    auto* chart = qobject_cast<DLdata*>(log.Window.data());
    // Only in-use logs shown as a graph, in a window neither minimized nor maximized, take part.
    if (log.InUse == 0 || !chart || !chart->IsGraph) continue;
    QWidget* host = Forms::Host(chart);
    if (host->isMinimized() || host->isMaximized()) continue;
    candidates.push_back({k, chart->GraphMinTime});
  }
  // Logs are ordered by each graph's earliest time, and at least two must remain.
  const std::vector<std::int16_t> order = MergeOrder(candidates);
  if (order.size() < 2) {
    prompts().MsgBox(QString::fromLatin1(MergeTooFewShown.text), mb::Exclamation,
                     QString::fromLatin1(MergeTooFewShown.title));
    return;
  }
  std::vector<DataLog> logs;  // copies: the new slot may grow the list
  for (std::int16_t k : order) logs.push_back(DataLogs()[k]);
  std::vector<const DataLog*> list;
  for (const DataLog& l : logs) list.push_back(&l);
  // Any shape mismatch between neighbours shows its message before a slot is taken.
  if (const auto refusal = MergeShapeCheck(list)) {
    prompts().MsgBox(QString::fromLatin1(refusal->text), mb::Exclamation, QString::fromLatin1(refusal->title));
    return;
  }
  BusyPointer busy;
  const SlotTaken t = DataLogs().TakeSlot();
  if (!t) return;
  if (frm_main* m = MainForm()) m->MergedLogIndex = t.Slot;
  DataLog& merged = DataLogs()[t.Slot];
  // The earliest log's record is the base; the others add only points later than its last date.
  CopyRecord(logs.front(), merged);
  merged.LogTitle = MergedTitle(merged.LogTitle);
  merged.InUse = VbFalse;
  AppendMergedPoints(std::vector<const DataLog*>(list.begin() + 1, list.end()), merged);
  // Set after appending, so the subtitle covers the joined range.
  merged.LogSubtitle = RangeSubtitle(merged);
  MergeParts(list, merged);
  DataLogs().SetWorkingFilePath(t.Slot, CurrentSettings().LogFolder);
  NewLog n{t.Slot, NewChartWindow(t.Slot), &merged};
  merged.Window = n.window;
  n.window->setWindowTitle(merged.LogTitle);
  StartBuild(n);
}

// Builds a one-channel log holding the min, average and max of the cursor series over each chosen
// interval.
void mnu_TFInterval_Click(int index) {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  const LogItemRef ref = CursorSeries(*a);
  const LogSeries* series = SeriesOf(*a->log, ref);
  const LogChannel* channel = ChannelOf(*a->log, ref);
  if (!series || !channel) return;
  // An interval code that cannot be formatted stops with a critical message and no new slot.
  if (FormatRefused(series->IntervalCode)) {
    prompts().MsgBox(QString::fromLatin1(FormatRefusalText), mb::Critical, QString::fromLatin1(FormatRefusalTitle));
    return;
  }
  BusyPointer busy;
  const LogSeries source = *series;
  const LogChannel head = *channel;
  // The gap question may let other commands run: the source's facts are kept.
  const std::vector<PartEnd> ends = a->log->PartEnds;
  const QString mark = a->log->IncompleteMark;
  const std::vector<std::int32_t> breaks = SeriesPartBreaks(head, ref.Series, ends);
  auto n = BeginNewLog();
  if (!n) return;
  const QString caption = QStringLiteral("Formatted ") + source.Name + QLatin1Char(' ') + ChannelNameOf(head) +
                          QStringLiteral(" Data");
  SetCaption(*n, caption);
  SetDerivedHeads(*n->log, caption);
  // The slot is marked in use before FormatSeries, which may ask the gap question.
  DataLogs().MarkInUse(n->slot);
  FormattedSeries f = FormatSeries(
      source, index,
      [] {
        return prompts().MsgBox(GapQuestionText(), mb::YesNo | mb::Question, QString::fromLatin1(GapQuestionTitle)) ==
               mb::Yes;
      },
      breaks);
  if (f.Empty()) {
    Abandon(*n);
    return;
  }
  DataLog& log = *n->log;
  // The result has no sensor and one pane with one channel, which takes the source channel's
  // title, measure and unit.
  log.SensorSerial = 0;
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  LogChannel& ch = log.Panes[1].Channels[1];
  ch.Title = head.Title;
  ch.MeasureCode = head.MeasureCode;
  ch.UnitCode = head.UnitCode;
  ch.SetSeriesCount(3);
  // Series 1, 2 and 3 are Min, Ave and Max. Each takes its prefix plus the measurement name, kind
  // 3 and the chosen item's code, with points moved out of f.
  const char* names[] = {"Min ", "Ave ", "Max "};
  LogPointArray* points[] = {&f.Min, &f.Ave, &f.Max};
  for (int s = 0; s < 3; ++s) {
    LogSeries& out = ch.Series[std::int16_t(s + 1)];
    out.Name = QString::fromLatin1(names[s]) + MeasurementName(head.MeasureCode);
    out.SeriesKind = 3;
    out.IntervalCode = std::int16_t(FormatItemCode(index));
    out.PointList = std::move(*points[s]);
  }
  log.LogSubtitle = RangeSubtitle(log);
  // Parts come from the facts saved before the question.
  CarryParts(ends, mark, log);
  StartBuild(*n);
}

// The factor comes from the menu index and the series' own interval.
void mnu_TApAveTime_Click(int index) {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  const QString item = itemCaption("mnu_TApAveTime", index);
  RecordCopyCommand(*a, QStringLiteral(" Averaged "), item, [&](LogSeries& s, const std::vector<std::int32_t>& breaks) {
    return ApplyRunningAverage(s, AveragingFactor(index, s.IntervalCode), breaks);
  });
}

// The limit comes from the menu index and the series' own interval.
void mnu_vzFilteTime_Click(int index) {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  const QString item = itemCaption("mnu_vzFilteTime", index);
  RecordCopyCommand(*a, QStringLiteral(" Zero Filtered "), item,
                    [&](LogSeries& s, const std::vector<std::int32_t>& breaks) {
                      return ZeroFilterSeries(s, ZeroFilterLimit(index, s.IntervalCode), breaks);
                    });
}

// Builds a new log with the same panes, channels and series, each resampled to an interval larger
// by factor N.
void mnu_TIncTime_Click(int index) {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  const LogSeries* cursor = SeriesOf(*a->log, CursorSeries(*a));
  if (!cursor) return;
  BusyPointer busy;
  // N comes from the menu index and the cursor series' interval; below 1 the new log is abandoned.
  const std::int32_t N = AveragingFactor(index, cursor->IntervalCode);
  const DataLog source = *a->log;
  auto n = BeginNewLog();
  if (!n) return;
  // The slot number follows the closing parenthesis with no space.
  const QString caption = source.LogTitle + QStringLiteral(" (") + itemCaption("mnu_TIncTime", index) +
                          QStringLiteral(")") + QString::number(n->slot);
  SetCaption(*n, caption);
  SetDerivedHeads(*n->log, caption);
  DataLog& log = *n->log;
  log.SensorSerial = source.SensorSerial;
  log.SetPaneCount(source.PaneCount());
  bool empty = N < 1;
  for (std::int16_t p = 1; p <= source.PaneCount(); ++p) {
    const LogPane& sp = source.Panes[p];
    log.Panes[p].SetChannelCount(sp.ChannelCount());
    for (std::int16_t c = 1; c <= sp.ChannelCount(); ++c) {
      const LogChannel& sc = sp.Channels[c];
      LogChannel& dc = log.Panes[p].Channels[c];
      dc.Title = sc.Title;
      dc.MeasureCode = sc.MeasureCode;
      dc.UnitCode = sc.UnitCode;
      dc.SetSeriesCount(sc.SeriesCount());
      for (std::int16_t s = 1; s <= sc.SeriesCount(); ++s) {
        LogSeries& ds = dc.Series[s];
        ds.SeriesKind = sc.Series[s].SeriesKind;
        ds.Name = sc.Series[s].Name;
        ds.IntervalCode = std::int16_t(ToolItemCode(index));
        // Each series gets its own part breaks from the source's part ends.
        ds.PointList = IncreaseIntervalPoints(sc, s, N, SeriesPartBreaks(sc, s, source.PartEnds));
        // Every series of a log needs a point.
        empty = empty || ds.PointCount() == 0;
      }
    }
  }
  // The new log is abandoned when N was below 1 or any series came out with no points.
  if (empty) {
    Abandon(*n);
    return;
  }
  log.LogSubtitle = RangeSubtitle(log);
  CarryParts(source, log);
  StartBuild(*n);
}

}  // namespace zurozi
