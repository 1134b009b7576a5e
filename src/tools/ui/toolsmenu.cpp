// The "Data Tools" menu: captions naming the channel under the chart cursor,
// the items offered for the cursor series, and the wiring of every item.
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cstdlib>

#include "core/datarout.h"
#include "core/intervalends.h"
#include "core/ui/frm_main.h"
#include "tools/averaging.h"
#include "tools/derivedlog.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"

namespace zurozi {

namespace {

// Menu entries are looked up by name on the main form. Without a main form or a matching entry the
// result is null, and the helpers below then do nothing.
QAction* item(const char* name) {
  frm_main* m = MainForm();
  return m ? m->menuItem(QString::fromLatin1(name)) : nullptr;
}

QList<QAction*> items(const char* name) {
  frm_main* m = MainForm();
  return m ? m->menuArray(QString::fromLatin1(name)) : QList<QAction*>();
}

void setText(const char* name, const QString& text) {
  if (QAction* a = item(name)) a->setText(text);
}

void enable(const char* name, bool on) {
  if (QAction* a = item(name)) a->setEnabled(on);
}

// An index outside the array is ignored.
void enableItem(const char* array, int index, bool on) {
  const QList<QAction*> list = items(array);
  if (index >= 0 && index < list.size()) list[index]->setEnabled(on);
}

}  // namespace

// Runs before the menu opens. With no active log only the captions are reset, and the enabled
// states keep their previous values.
void mnu_Tools_Click() {
  const auto a = FindActiveLog();
  if (!a) {
    setText("mnu_TExtract", QStringLiteral("Extract Plot"));
    setText("mnu_TSnapshot", QStringLiteral("Take SnapsEhot"));
    setText("mnu_vZeroFilter", QStringLiteral("Apply \"Zero\" Filter"));
    setText("mnu_TApAve", QStringLiteral("Apply Averaging"));
    return;
  }
  const LogItemRef ref = CursorSeries(*a);
  const LogChannel* channel = ChannelOf(*a->log, ref);
  const LogSeries* series = SeriesOf(*a->log, ref);
  if (channel) {
    const QString name = ChannelNameOf(*channel);
    setText("mnu_TExtract", QStringLiteral("Extract ") + name + QStringLiteral(" Data"));
    setText("mnu_TFormat", QStringLiteral("Format ") + name + QStringLiteral(" Data"));
    setText("mnu_TApAve", QStringLiteral("Apply Averaging to ") + name + QStringLiteral(" Data"));
    setText("mnu_vZeroFilter", QStringLiteral("Apply \"Zero\" Filter to ") + QStringLiteral(" ") + name +
                                   QStringLiteral(" Data"));
    // Flow Log is offered for a log of exactly three panes, or when the cursor channel's
    // MeasureCode is below 2 or equals 5.
    enable("mnu_TFlowLog", a->log->PaneCount() == 3 || channel->MeasureCode < 2 || channel->MeasureCode == 5);
  } else {
    enable("mnu_TFlowLog", a->log->PaneCount() == 3);
  }
  enable("mnu_TScatter", a->log->PaneCount() > 3);
  if (!series || !channel) return;
  const int c = series->IntervalCode;
  // For a formatted interval code, averaging, zero filtering and increasing the interval are
  // switched off. A channel with three series also loses Format, and any other channel loses the
  // first format interval.
  if (IsFormattedCode(c)) {
    for (const char* name : {"mnu_TIncInterval", "mnu_TApAve", "mnu_vZeroFilter"}) enable(name, false);
    if (channel->SeriesCount() == 3)
      enable("mnu_TFormat", false);
    else
      enableItem("mnu_TFInterval", 0, false);
    return;
  }
  for (const char* name : {"mnu_TIncInterval", "mnu_TApAve", "mnu_vZeroFilter", "mnu_TFormat"}) enable(name, true);
  enableItem("mnu_TFInterval", 0, true);
  // Each time item is offered only when its code is above the series' interval code. For code 15,
  // items of code 9 and up are offered instead. The three time arrays share the same item order.
  for (int i = 0; i < ToolItemCount; ++i) {
    const bool on = c == 15 ? ToolItemCode(i) >= 9 : ToolItemCode(i) > c;
    for (const char* array : {"mnu_TIncTime", "mnu_TApAveTime", "mnu_vzFilteTime"}) enableItem(array, i, on);
  }
  // For codes 3 to 10, the zero-filter item at position code minus 3 is switched back on whatever
  // the rule above decided.
  if (c >= 3 && c <= 10) enableItem("mnu_vzFilteTime", c - 3, true);
}

// This handler only greys items. Items greyed on a previous opening stay greyed, except the first,
// which mnu_Tools_Click switches back on.
void mnu_TFormat_Click() {
  const auto a = FindActiveLog();
  if (!a) return;
  const LogSeries* series = SeriesOf(*a->log, CursorSeries(*a));
  if (!series || series->PointCount() < 1) return;
  // PointList is indexed from 1, so this is the time from the first point to the last, in seconds
  // and direction-free.
  const std::int64_t span =
      std::abs(SecondsBetween(series->PointList[1].Time, series->PointList[series->PointCount()].Time));
  if (span < 1) return;
  // A log fills an interval when the interval ends within one sample step
  // after its last reading (recorded 00:00 to 23:55 in 5 minutes: one day).
  const std::int32_t step = std::max(IntervalCodeToSeconds(series->IntervalCode), 0);
  // With a one-day span and a 300-second step, an interval of two days (172800 seconds) is greater
  // than 86400 + 300, so it is greyed.
  for (int i = 0; i < FormatItemCount; ++i)
    if (span + step < IntervalCodeToSeconds(FormatItemCode(i))) enableItem("mnu_TFInterval", i, false);
}

void mnu_TIncInterval_Click() {
  const auto a = FindActiveLog();
  if (!a) return;
  const LogSeries* series = SeriesOf(*a->log, CursorSeries(*a));
  if (!series) return;
  // An interval whose blocks would leave a series of the log without a
  // point (too few readings for one block) is not offered.
  const std::int32_t most = IncreaseIntervalMostSteps(*a->log);
  for (int i = 0; i < ToolItemCount; ++i) {
    // The factor is how many of the series' steps make one block of item i. A factor below 1, or
    // one above the number of steps the log allows, greys the item.
    const std::int32_t n = AveragingFactor(i, series->IntervalCode);
    if (n < 1 || n > most) enableItem("mnu_TIncTime", i, false);
  }
}

// Connects the handlers once, with each action or menu as the receiver, so a connection ends with
// its widget. Missing entries are skipped. Calling this again would connect every handler a second
// time.
void InstallDataTools(frm_main& main) {
  auto on = [&](const char* name, void (*handler)()) {
    if (QAction* a = main.menuItem(QString::fromLatin1(name)))
      QObject::connect(a, &QAction::triggered, a, [handler] { handler(); });
  };
  // Each action of an array passes its own position to the handler.
  auto onArray = [&](const char* name, void (*handler)(int)) {
    const QList<QAction*> list = main.menuArray(QString::fromLatin1(name));
    for (int i = 0; i < list.size(); ++i)
      QObject::connect(list[i], &QAction::triggered, list[i], [handler, i] { handler(i); });
  };
  // The three opening handlers recompute item states each time their menu is about to show.
  if (QMenu* tools = main.menuOf(QStringLiteral("mnu_Tools")))
    QObject::connect(tools, &QMenu::aboutToShow, tools, [] { mnu_Tools_Click(); });
  if (QMenu* format = main.menuOf(QStringLiteral("mnu_TFormat")))
    QObject::connect(format, &QMenu::aboutToShow, format, [] { mnu_TFormat_Click(); });
  if (QMenu* increase = main.menuOf(QStringLiteral("mnu_TIncInterval")))
    QObject::connect(increase, &QMenu::aboutToShow, increase, [] { mnu_TIncInterval_Click(); });
  on("mnu_TExtract", &mnu_TExtract_Click);
  on("mnu_TSnapshot", &TSnapshot);
  on("mnu_TMerge", &mnu_TMerge_Click);
  on("mnu_TFlowLog", &mnu_TFlowLog_Click);
  on("mnu_TScatter", &mnu_TScatter_Click);
  onArray("mnu_TFInterval", &mnu_TFInterval_Click);
  onArray("mnu_vzFilteTime", &mnu_vzFilteTime_Click);
  onArray("mnu_TIncTime", &mnu_TIncTime_Click);
  onArray("mnu_TApAveTime", &mnu_TApAveTime_Click);
  onArray("mnu_TAnaDatTime", &mnu_TAnaDatTime_Click);
  frm_main::ChangeUnitsOfLog = [](std::int16_t idx) { ChangeUnitsOfLog(idx); };
}

}  // namespace zurozi
