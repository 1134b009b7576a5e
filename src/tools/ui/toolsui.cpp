/*
 * Helpers the data-tool commands use around the main window's active child and the global log
 * list. FindActiveLog maps the active child to a log slot, ActiveLogOrBeep adds the beep and the
 * read-use check, and CursorSeries finds the series under the chart cursor. A new log goes
 * BeginNewLog, then SetCaption, then either StartBuild or Abandon; all three work on the slot that
 * TakeSlot reserved.
 */
#include "tools/ui/toolsui.h"

#include <QTimer>
#include <QVariant>

#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/runningwork.h"
#include "tools/derivedlog.h"

namespace zurozi {

std::optional<ActiveLog> FindActiveLog(bool tablesToo) {
  frm_main* m = MainForm();
  QWidget* child = m ? m->ActiveChild() : nullptr;
  const int idx = frm_main::ChildLogIndex(child);
  // An index of 0 or less means there is no main window, or the active child is not a log window.
  if (idx <= 0) return std::nullopt;
  const QVariant isGraph = child->property("IsGraph");
  // A window without an IsGraph property counts as a chart; only one that sets it to false is
  // skipped when tables are not wanted.
  if (!tablesToo && isGraph.isValid() && !isGraph.toBool()) return std::nullopt;
  DataLog* log = DataLogs().Find(idx);
  if (!log) return std::nullopt;
  ActiveLog a;
  a.slot = std::int16_t(idx);
  a.window = child;
  a.chart = qobject_cast<DLdata*>(child);
  a.log = log;
  return a;
}

std::optional<ActiveLog> ActiveLogOrBeep(bool tablesToo) {
  auto a = FindActiveLog(tablesToo);
  if (!a) Beep();
  // A tool reads the log it starts from: not while a command that yields
  // (a unit conversion) is changing it.
  else if (!RunningWork(QStringLiteral("used by a data tool"), a->slot, LogUse::Read).GrantedOrSay())
    return std::nullopt;
  return a;
}

LogItemRef CursorSeries(const ActiveLog& a) {
  // Over a table window a.chart is null, so the chart is reached through the log's own window
  // instead.
  DLdata* chart = a.chart ? a.chart : qobject_cast<DLdata*>(a.log->Window.data());
  if (!chart || !chart->dlgraph()) return {};
  return FindLogItemById(*a.log, std::int16_t(chart->dlgraph()->cursorSubset()));
}

BusyPointer::BusyPointer() {
  if (frm_main* m = MainForm()) m->setCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer() {
  if (frm_main* m = MainForm()) m->setCursor(Qt::ArrowCursor);
}

std::optional<NewLog> BeginNewLog() {
  // The slot is reserved here but stays not in use until StartBuild marks it.
  const SlotTaken t = DataLogs().TakeSlot();
  if (!t) return std::nullopt;
  NewLog n;
  n.slot = t.Slot;
  n.window = NewChartWindow(t.Slot);
  n.log = &DataLogs()[t.Slot];
  n.log->Window = n.window;
  DataLogs().SetWorkingFilePath(t.Slot, CurrentSettings().LogFolder);
  return n;
}

void SetCaption(const NewLog& n, const QString& caption) {
  n.window->setWindowTitle(caption);
  n.log->LogTitle = caption;
}

void StartBuild(const NewLog& n) {
  n.log->Modified = VbTrue;
  DataLogs().MarkInUse(n.slot);
  n.window->tmr_BuildGraph()->start();
}

void Abandon(const NewLog& n) {
  n.log->Modified = VbFalse;
  DataLogs().FreeSlot(n.slot);
  Forms::Unload(n.window);
}

}  // namespace zurozi
