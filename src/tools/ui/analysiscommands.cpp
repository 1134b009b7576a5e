// Change Units of the active log, Data Analysis and the Level/Velocity
// scatter chart.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QFrame>
#include <QTimer>

#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/units.h"
#include "core/ui/frm_anadat.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "core/waits.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/palette.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "tools/analysis.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"
#include "tools/unitconvert.h"

namespace zurozi {

namespace {

// Shows the units dialog modally; true when it closed with OK.
bool RunUnitsDialog() {
  // Only Accepted counts as OK; the dialog is parented to the main form and destroyed on return.
  frm_units dialog(MainForm());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void ChangeUnitsOfLog(std::int16_t idx) {
  DataLog* log = DataLogs().Find(idx);
  if (!log) return;
  // A QPointer, because the conversion yields: if the window goes away meanwhile, the pointer
  // reads null and the chart steps are skipped.
  const QPointer<DLdata> chart = qobject_cast<DLdata*>(log->Window.data());
  // The values change in place over several yields: not while another
  // command reads the log, and no close of its windows or of the program
  // until every value is converted.
  const RunningWork work(QStringLiteral("converted to other units"), idx, LogUse::Change, chart);
  // Stops here, after RunningWork has said why, when the log may not be changed now.
  if (!work.GrantedOrSay()) return;
  const std::int16_t site = FindSensorSite(log->SensorSerial);
  // The globals are the exchange with the units dialog: proposals for this log and site are
  // written into them before it opens and read back after it closes.
  UnitsExchange ex{UnitsDialogMode, UnitsDialogResult, DefaultLinearUnit, DefaultVolumeUnit, DefaultTimeUnit,
                   DefaultTemperatureUnit};
  ProposeUnits(*log, site, CurrentSensorRegistry(), ex);
  // A refused log stops before any global or the dialog is touched.
  if (PercentRefused(*log)) {
    prompts().MsgBox(QString::fromLatin1(PercentRefusalText), mb::Critical, QString::fromLatin1(PercentRefusalTitle));
    return;
  }
  UnitsDialogMode = ex.mode;
  UnitsDialogResult = ex.result;
  DefaultLinearUnit = ex.linear;
  DefaultVolumeUnit = ex.volume;
  DefaultTimeUnit = ex.time;
  DefaultTemperatureUnit = ex.temperature;
  // Cancel, Escape and the window's close change nothing: not the values,
  // not the titles, not the registry, not the log's modified flag.
  if (!RunUnitsDialog()) return;
  // Rebuilt from the globals, which now hold the user's choices.
  ex = {UnitsDialogMode, UnitsDialogResult, DefaultLinearUnit, DefaultVolumeUnit, DefaultTimeUnit,
        DefaultTemperatureUnit};
  const auto units = DecideNewUnits(*log, ex, site, CurrentSensorRegistry());
  // When no new units are decided, nothing is converted.
  if (!units) return;
  if (chart) chart->setCursor(Qt::WaitCursor);
  // SafeYield runs between steps, letting the interface respond while values change.
  ConvertLogUnits(*log, *units, [] { SafeYield(); });
  if (chart) {
    chart->setCursor(Qt::ArrowCursor);
    // Restarting the build timer redraws the graph from the converted values.
    chart->tmr_BuildGraph()->start();
    // An open table shows the new unit and values at once.
    if (chart->TableUp && chart->TableOBJ) QMetaObject::invokeMethod(chart->TableOBJ, "FillTable");
  }
}

// Analyses the active log's cursor series for the chosen item and shows each count as a share of
// the total points.
void mnu_TAnaDatTime_Click(int index) {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  BusyPointer busy;
  const AnalysisResult r = AnalyzeLog(*a->log, CursorSeries(*a), index);
  // A formatted log or too few points ends with an information box and no window.
  if (r.refusal != AnalysisRefusal::None) {
    prompts().MsgBox(QString::fromLatin1(r.refusal == AnalysisRefusal::Formatted ? AnalysisFormattedText
                                                                                  : AnalysisTooFewText),
                     mb::Information, AppTitle());
    return;
  }
  // One window is reused. With WA_DeleteOnClose a closed window is deleted, the QPointer reads
  // null, and the next call makes a new one.
  static QPointer<frm_AnaDat> window;
  if (!window) {
    window = new frm_AnaDat(MainForm());
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->show();
  // Only four channel-name labels are filled, so panes past 4 are not shown.
  const int panes = std::min<int>(a->log->PaneCount(), 4);
  for (int p = 1; p <= panes; ++p)
    window->lbl_ChanName[std::size_t(p - 1)]->setText(MeasurementName(a->log->Panes[std::int16_t(p)].Channels[1].MeasureCode));
  // Repeat, zero and spike labels are filled for indexes 0 through panes, which is panes + 1 of
  // each.
  for (int k = 0; k <= panes; ++k) {
    window->lbl_Repeats[std::size_t(k)]->setText(ShareText(r.repeats[std::size_t(k)], r.points));
    window->lvl_Zeros[std::size_t(k)]->setText(ShareText(r.zeros[std::size_t(k)], r.points));
    window->lbl_Spikes[std::size_t(k)]->setText(ShareText(r.spikes[std::size_t(k)], r.points));
  }
  window->lbl_SimulReps->setText(ShareText(r.simultaneous, r.points));
  window->lbl_TimSyncs[1]->setText(ShareText(r.timeErrors[1], r.points));
  window->lbl_Pos[1]->setText(QString::number(r.powerOuts[1]));
  window->lbl_TotPoints->setText(QString::number(r.points));
}

void mnu_TScatter_Click() {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  BusyPointer busy;
  const DataLog& log = *a->log;
  // The window is made with slot -1 and is unloaded again if the data cannot be plotted.
  DLdata* w = NewChartWindow(-1);
  const LogSeries* s1 = log.FindSeries(1, 1, 1);
  w->setWindowTitle(QStringLiteral("Level/Velocity Scatter of ") + (s1 ? s1->Name : QString()) + QStringLiteral(" 0"));
  const ScatterData d = ScatterPoints(log);
  if (d.error) {
    prompts().MsgBox(QStringLiteral("Error: ") + QString::number(d.error) + QStringLiteral(" (") + errorText(d.error) +
                         QStringLiteral(") occurred while trying to plot the data of ") + ScatterSeriesName(log),
                     mb::Critical, QStringLiteral("Error Plotting Data"));
    Forms::Unload(w);
    return;
  }
  w->HScroll1()->setVisible(false);
  w->Picture2()->setVisible(false);
  w->Picture3()->setVisible(false);
  ChartControl* g = w->dlgraph();
  g->setWorkingAxis(0);
  g->setMainTitle(w->windowTitle());
  g->setSubTitle(QString());
  g->setNullDataValueY(NoValue);
  g->setCursorMode(CM_DATASQUARE);
  g->setCursorPromptStyle(3);
  g->setMouseCursorControl(true);
  g->setGridLineControl(GLC_NONE);
  g->setDataShadows(0);
  g->setPointSize(0);
  g->setAllowZooming(AZ_NONE);
  g->setZoomInterfaceOnly(0);
  g->setMultiAxesSeparators(1);
  g->setMarkDataPoints(false);
  // Background, desk and shadow take palette colour 0; foreground, axes and text take colour 15.
  for (auto set : {&ChartControl::setGraphBackColor, &ChartControl::setDeskColor, &ChartControl::setShadowColor})
    (g->*set)(PaletteColor(0));
  for (auto set : {&ChartControl::setGraphForeColor, &ChartControl::setXAxisColor, &ChartControl::setTextColor})
    (g->*set)(PaletteColor(15));
  g->setYAxisColor(PaletteColor(15));
  g->setAllowDataHotSpots(false);
  g->setSubsetByPoint(false);
  g->setUsingXDataII(false);
  g->setDateTimeMode(0);
  // The X label comes from pane 2's first channel only when that pane exists; Y always uses pane
  // 1's first channel.
  g->setXAxisLabel(log.Panes.Find(2) ? log.Panes[2].Channels[1].Title : QString());
  g->setYAxisLabel(log.Panes[1].Channels[1].Title);
  g->setPlottingMethod(PM_POINT);
  g->setPlottingMethodII(PM_POINT);
  g->setSubsetLineTypes(0, LT_THIN_SOLID);
  g->setSubsets(1);
  g->setMultiAxesSubsets(0, 1);
  g->setSubsetColors(0, PaletteColor(14));
  // One subset holds all points, with X and Y set pairwise by index.
  g->setPoints(int(d.y.size()));
  for (std::size_t k = 0; k < d.y.size(); ++k) {
    g->setYData(0, int(k), d.y[k]);
    g->setXData(0, int(k), d.x[k]);
  }
  g->setShowAnnotations(false);
  g->setAllowAnnotationControl(false);
  g->setPEactions(REINITIALIZE_RESETIMAGE);
  w->tmr_BuildGraph()->stop();
  Forms::Host(w)->show();
  w->show();
}

}  // namespace zurozi
