// Main-window commands that act on the active child window's log (a chart
// window or its table window) or hand over to other windows.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "core/datalog.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "platform/chartcontrol.h"
#include "platform/chartmodel.h"
#include "platform/beep.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"
#include "tools/ui/toolsinstall.h"

namespace zurozi {

std::function<QWidget*(std::int16_t)> frm_main::NewTableWindow;
std::function<void()> frm_main::PrintTableData;
std::function<void(bool)> frm_main::RadioLoggingWindow;
std::function<void(std::int16_t)> frm_main::ChangeUnitsOfLog;

namespace {

// The chart window of a slot, or null.
DLdata* chartOf(int idx) {
  const DataLog* log = DataLogs().Find(idx);
  return log ? qobject_cast<DLdata*>(log->Window.data()) : nullptr;
}

// True unless the window says it is a table window (IsGraph false); a window
// whose IsGraph cannot be read counts as a chart.
bool isGraphOrUnknown(const QWidget* child) {
  const QVariant v = child ? child->property("IsGraph") : QVariant();
  return !v.isValid() || v.toBool();
}

void chartAction(DLdata* chart, int action) {
  if (chart && chart->dlgraph()) chart->dlgraph()->setPEactions(action);
}

// Chart windows whose slot holds a log, shown or hidden.
QList<DLdata*> loadedChartsInUse() {
  QList<DLdata*> out;
  for (QWidget* w : Forms::All()) {
    auto* chart = qobject_cast<DLdata*>(w);
    if (!chart || !chart->IsGraph) continue;
    const DataLog* log = DataLogs().Find(chart->Myidx);
    if (log && log->InUse != 0) out.append(chart);
  }
  return out;
}

}  // namespace

int frm_main::ActiveLogOrBeep() {
  const int idx = ChildLogIndex(ActiveChild());
  if (idx > 0) return idx;
  Beep();
  return 0;
}

void frm_main::SetDownloadCommandsEnabled(bool enabled) {
  // The File menu's "Instrument Log (.Log)" goes with them, so that it cannot
  // start a second retrieval while one runs.
  for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor", "mnu_FOintlog"})
    if (QAction* a = menuItem(QString::fromLatin1(name))) a->setEnabled(enabled);
  for (const char* name : {"srb_dl", "srb_dial", "srb_RT", "srb_FilLog"})
    if (RibbonButton* b = toolbarButton(QString::fromLatin1(name))) b->setEnabled(enabled);
  if (enabled && srb_dial_) srb_dial_->setEnabled(LinkHasModem());
}

void frm_main::mnu_FOintlog_Click() {
  // One download window at a time, and none beside the monitor: the command
  // is locked then, and reached anyway it beeps and changes nothing.
  const auto* open = findChild<frm_dwnStatus*>(QStringLiteral("frm_dwnStatus"), Qt::FindDirectChildrenOnly);
  if (RealTimeModeON || (open && !open->closed())) {
    Beep();
    return;
  }
  SetDownloadCommandsEnabled(false);
  OpenInstrumentLogWindow();
  SafeYield();
}

void frm_main::mnu_fExportGraph_Click() {
  if (const int idx = ActiveLogOrBeep()) chartAction(chartOf(idx), LAUNCH_EXPORT_DIALOG);
}

void frm_main::mnu_fprint_Click() {
  const int idx = ActiveLogOrBeep();
  if (!idx) return;
  if (isGraphOrUnknown(ActiveChild()))
    chartAction(chartOf(idx), LAUNCH_PRINT_DIALOG);
  else if (PrintTableData)
    PrintTableData();
}

void frm_main::mnu_Edit_Click() {
  QWidget* child = ActiveChild();
  const QVariant isGraph = child ? child->property("IsGraph") : QVariant();
  menuItem(QStringLiteral("mnu_edata"))
      ->setEnabled(ChildLogIndex(child) > 0 && isGraph.isValid() && !isGraph.toBool());
}

void frm_main::mnu_eimage_Click() {
  if (!ActiveLogOrBeep()) return;
  chartAction(qobject_cast<DLdata*>(ActiveChild()), COPY_BMP_TO_CLIPBOARD);
}

void frm_main::mnu_edata_Click() {
  if (!ActiveLogOrBeep()) return;
  // As if Ctrl+C had been pressed in the table window.
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
  QApplication::sendEvent(ActiveChild(), &copy);
}

void frm_main::mnu_vzmaxin_Click() {
  if (const int idx = ActiveLogOrBeep())
    if (DLdata* chart = chartOf(idx)) chart->tmr_BuildGraph()->start();
}

void frm_main::mnu_Vcustom_Click() {
  if (!ActiveLogOrBeep()) return;
  auto* chart = qobject_cast<DLdata*>(ActiveChild());
  if (!chart) return;
  chartAction(chart, LAUNCH_CUSTOMIZE_DIALOG);
  QMetaObject::invokeMethod(chart, "Set_Customs");
}

void frm_main::mnu_vtable_Click() {
  const int idx = ChildLogIndex(ActiveChild());
  DLdata* chart = idx > 0 ? chartOf(idx) : nullptr;
  if (!chart || chart->TableUp || !NewTableWindow) {
    Beep();
    return;
  }
  QWidget* table = NewTableWindow(std::int16_t(idx));
  if (!table) return;
  chart->TableOBJ = table;
  chart->TableUp = true;
  if (QWidget* centre = chart->findChild<QWidget*>(QStringLiteral("srb_centreMe"))) centre->setEnabled(true);
  QMetaObject::invokeMethod(table, "scd_Centre_MouseUp", Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0),
                            Q_ARG(int, 0));
  Forms::Host(table)->show();
}

void frm_main::mnu_vSmoothing_Click() {
  // The item is checkable: the toolkit has already inverted its mark.
  CurrentSettings().GraphSmoothing = menuItem(QStringLiteral("mnu_vSmoothing"))->isChecked();
  for (DLdata* chart : loadedChartsInUse()) {
    if (chart->Zoom == 0)
      chart->tmr_BuildGraph()->start();
    else
      QMetaObject::invokeMethod(chart, "DoZoom");
  }
}

void frm_main::mnu_vHiCont_Click() {
  CurrentSettings().HighContrastGraphs = menuItem(QStringLiteral("mnu_vHiCont"))->isChecked();
  for (DLdata* chart : loadedChartsInUse()) chart->tmr_BuildGraph()->start();
  if (RealTimeModeON && RealTimeWindow) QMetaObject::invokeMethod(RealTimeWindow, "SetColors");
}

void frm_main::mnu_DsmsLog_Click() {
  SMSLoggingON = !SMSLoggingON;
  if (RibbonButton* b = toolbarButton(QStringLiteral("srb_SMSLog"))) b->setValue(SMSLoggingON);
  menuItem(QStringLiteral("mnu_DsmsLog"))
      ->setText(SMSLoggingON ? QStringLiteral("Radio Logging OFF") : QStringLiteral("Radio Logging ON"));
  if (RadioLoggingWindow) RadioLoggingWindow(SMSLoggingON);
}

void frm_main::mnu_vunits_Click() {
  if (RealTimeModeON && RealTimeWindow) {
    QMetaObject::invokeMethod(RealTimeWindow, "ChangeUnits");
    return;
  }
  const int idx = ActiveLogOrBeep();
  if (idx && ChangeUnitsOfLog) ChangeUnitsOfLog(std::int16_t(idx));
}

void frm_main::mnu_TSnapshot_Click() { TSnapshot(); }

void frm_main::mnu_csetup_Click() {
  comm_->show();
  comm_->raise();
  comm_->activateWindow();  // its keys (Escape) go to it at once
}

void frm_main::mnu_cdial_Click() {
  // The dial and the hang-up are exchanges on the instrument port: a beep
  // while another runs or an operation holds the port.
  const PortClaim claim(&comm_->Comctrl());
  if (!claim.GrantedOrBeep()) return;
  int ignored = 0;
  QMetaObject::invokeMethod(comm_, "Connect", Q_RETURN_ARG(int, ignored), Q_ARG(int, -1));
}

void frm_main::mnu_chang_Click() {
  const PortClaim claim(&comm_->Comctrl());
  if (!claim.GrantedOrBeep()) return;
  int ignored = 0;
  QMetaObject::invokeMethod(comm_, "Hanger", Q_RETURN_ARG(int, ignored), Q_ARG(int, 0));
}

}  // namespace zurozi
