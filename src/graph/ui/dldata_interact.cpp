// Working on the chart: the data cursor (which pans a zoomed view past its
// edges), double-clicks on points, renaming titles, series and axes in place,
// the customize dialog and the table link.
#include <QMetaObject>
#include <QScrollBar>

#include "core/datalog.h"
#include "core/logparts.h"
#include "core/ui/frm_main.h"
#include "core/units.h"
#include "graph/hotregion.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"

namespace zurozi {
namespace {

// Cancel gives the empty text.
QString askText(const QString& prompt, const QString& title, const QString& current) {
  // InputBox gives no value on cancel; cancel and an empty entry both come back as an empty
  // string, which callers treat as no change.
  return prompts().InputBox(prompt, title, current).value_or(QString());
}

}  // namespace

// ---- cursor ------------------------------------------------------------------------

// Moving the cursor past the right (left) edge of a zoomed view scrolls the
// view one small step right (left); LastCursorPoint tells the direction. The
// point numbers of two subsets do not compare (their series need not start
// together): a move to another subset pans nothing.
void DLdata::dlgraph_CursorMoved() {
  // Slot 0 (unset) and slot -1 (no log) have no log to follow.
  if (Myidx == 0 || Myidx == -1) return;
  ChartControl& g = *dlgraph_;
  // With several panes, the working axis follows the cursor's subset, so the X limits read below
  // belong to it.
  if (const DataLog* log = DataLogs().Find(Myidx); log && log->PaneCount() > 1) g.setWorkingAxis(g.cursorSubset());
  const bool sameSubset = g.cursorSubset() == LastCursorSubset_;
  // Updated before the early returns, so the next move compares against the right subset.
  LastCursorSubset_ = g.cursorSubset();
  // setValue can pan and move the cursor again; the guard stops that from re-entering here.
  if (BuildInProgress_ || CursorGuard_ || !HScroll1_->isEnabled()) return;
  CursorGuard_ = true;
  int v = HScroll1_->value();
  const int p = g.cursorPoint();
  const double d = g.stopXData(g.cursorSubset(), p);
  // Example: the cursor steps from point 119 to 120 and reaches the right edge date, so the value
  // rises by singleStep, capped at maximum.
  if (sameSubset && d >= g.manualMaxX() && p > LastCursorPoint_)
    v = std::min(v + HScroll1_->singleStep(), HScroll1_->maximum());
  else if (sameSubset && d <= g.manualMinX() && p < LastCursorPoint_)
    v = std::max(v - HScroll1_->singleStep(), HScroll1_->minimum());
  HScroll1_->setValue(v);  // a changed value pans (HScroll1_Change)
  LastCursorPoint_ = g.cursorPoint();
  CursorGuard_ = false;
}

// ---- points and legend --------------------------------------------------------------

void DLdata::dlgraph_DataHotSpot(int dblClk, int, int) {
  // A double-click centres the open table through its slot looked up by name, or else opens the
  // table from the main menu. The image is reset either way.
  if (dblClk == 1) {
    if (TableUp && TableOBJ) {
      QMetaObject::invokeMethod(TableOBJ, "scd_Centre_MouseUp", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(int, 0),
                                Q_ARG(int, 0));
    } else if (frm_main* m = MainForm()) {
      m->mnu_vtable_Click();
    }
  }
  dlgraph_->setPEactions(RESET_IMAGE);
}

void DLdata::dlgraph_SubsetHotSpot(int, int subsetIndex) {
  DataLog* log = DataLogs().Find(Myidx);
  if (!log) return;
  // The subset index is looked up as a series id, matching the SeriesId values the build wrote
  // into the log.
  const LogItemRef ref = FindLogItemById(*log, std::int16_t(subsetIndex));
  LogSeries* series = ref.Found() ? log->FindSeries(ref.Pane, ref.Channel, ref.Series) : nullptr;
  if (!series) return;
  const QString text = askText(QStringLiteral("Please enter a new name for ") + series->Name,
                               QStringLiteral("New Label"), series->Name);
  // Cancel, empty or unchanged text leaves the log untouched.
  if (text.isEmpty() || text == series->Name) return;
  series->Name = text;
  log->Modified = VbTrue;
  dlgraph_->setSubsetLabels(subsetIndex, text);
  dlgraph_->setPEactions(RESET_IMAGE);
}

void DLdata::srb_centreMe_Click() {
  // The button is always released. With no table open, it is disabled and the user hears a beep.
  srb_centreMe_->setValue(false);
  if (TableUp && TableOBJ) {
    QMetaObject::invokeMethod(TableOBJ, "grd_table_DblClick");
    return;
  }
  srb_centreMe_->setEnabled(false);
  Beep();
}

// ---- hot regions and renaming -------------------------------------------------------

void DLdata::SetHotPointer(bool on) {
  // Returns early when the cursor already has the wanted shape, so it is not set again.
  if (on == (cursor().shape() == Qt::PointingHandCursor)) return;
  setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DLdata::dlgraph_MouseMove(int, int, int x, int y) {
  if (cursor().shape() == Qt::WaitCursor || Myidx == -1) return;
  const DataLog* log = DataLogs().Find(Myidx);
  const ChartControl& g = *dlgraph_;
  if (!log || g.width() <= 0 || g.height() <= 0) return;
  HotRegionLayout layout;
  layout.PaneCount = log->PaneCount();
  const LogSeries* first = log->FindSeries(1, 1, 1);
  layout.Triple = first && first->SeriesKind == 3;
  const LogChannel* ch = log->PaneCount() >= 1 ? log->Panes[1].Channels.Find(1) : nullptr;
  layout.Flow = ch && ch->MeasureCode == measure::Flow;
  layout.LegendLineCount = LegendLineCount_;
  // Turns a drawn rectangle into fractions of the chart size; QRect's right and bottom are
  // inclusive, hence +1. A title at x 100..299 on a 400-wide chart spans 0.25..0.75.
  const auto share = [&g](const QRect& r) {
    return r.isEmpty() ? HotArea{}
                       : HotArea{double(r.left()) / g.width(), double(r.right() + 1) / g.width(),
                                 double(r.top()) / g.height(), double(r.bottom() + 1) / g.height()};
  };
  layout.TitleDrawn = share(g.titleArea());
  layout.SubtitleDrawn = share(g.subtitleArea());
  const std::int16_t region = HotRegionAt(double(x) / g.width(), double(y) / g.height(), layout);
  SetHotPointer(region != hot::None);
  // Stored for dlgraph_MouseUp, which renames whatever region was last hovered.
  HotRegion_ = region;
}

// False when the handling ends early: an empty (cancelled) or unchanged text.
bool DLdata::RenameRegion(DataLog& log, std::int16_t region) {
  // Returns true also when no region matches or the item is missing. Only the branches that change
  // a text set Modified.
  ChartControl& g = *dlgraph_;
  if (region == hot::Title) {
    const QString text = askText(QStringLiteral("Please enter a new graph title for the ") + log.LogTitle,
                                 QStringLiteral("New Title"), log.LogTitle);
    if (text.isEmpty() || text == log.LogTitle) return false;
    log.LogTitle = text;
    g.setMainTitle(text);
  } else if (region == hot::Subtitle) {
    const QString text = askText(QStringLiteral("Please enter a new subtitle for the ") + log.LogTitle,
                                 QStringLiteral("New Subtitle"), log.LogSubtitle);
    if (text.isEmpty() || text == log.LogSubtitle) return false;
    // The words change; the log's facts stay and show after them.
    log.LogSubtitle = text;
    g.setSubTitle(ShownSubtitle(log));
  } else if (region >= hot::Series1 && region <= hot::Series1 + 2) {
    LogSeries* s = log.FindSeries(1, 1, region);
    if (!s) return true;
    const QString text =
        askText(QStringLiteral("Please enter a new name for ") + s->Name, QStringLiteral("New Plot Name"), s->Name);
    if (text.isEmpty() || text == s->Name) return false;
    s->Name = text;
    g.setSubsetLabels(region - hot::Series1, text);
  } else if (region >= hot::Axis1 && region <= hot::Axis1 + 3) {
    // Axis regions map to panes 1..4; a pane beyond PaneCount is ignored.
    const int pane = region - hot::Axis1 + 1;
    LogChannel* ch = pane <= log.PaneCount() ? log.Panes[std::int16_t(pane)].Channels.Find(1) : nullptr;
    if (!ch) return true;
    const QString text = askText(QStringLiteral("Please enter a new label for the ") + ch->Title +
                                     QStringLiteral(" axis"),
                                 QStringLiteral("New Axis Label"), ch->Title);
    if (text.isEmpty() || text == ch->Title) return false;
    ch->Title = text;
    g.setWorkingAxis(pane - 1);
    g.setYAxisLabel(text);
  } else {
    return true;
  }
  log.Modified = VbTrue;
  return true;
}

void DLdata::dlgraph_MouseUp(int button, int, int, int) {
  if (Myidx == -1) return;
  DataLog* log = DataLogs().Find(Myidx);
  if (!log) return;
  if (button == 1) {
    // Re-initialises only while the log is marked modified, which may also come from an earlier
    // change.
    if (!RenameRegion(*log, HotRegion_)) return;
    if (log->Modified != VbFalse) dlgraph_->setPEactions(REINITIALIZE_RESETIMAGE);
  } else if (button == 2) {
    // The right button opens the customise dialog; Set_Customs then copies the edited titles back
    // into the log.
    dlgraph_->setPEactions(LAUNCH_CUSTOMIZE_DIALOG);
    if (Myidx != -1) Set_Customs();
  }
}

}  // namespace zurozi
