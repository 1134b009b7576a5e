// Filing a report under its site: the site's status, its log (reopened from
// its file or created), the readings and the silent save.
#include "radio/ui/frm_celllogging.h"

#include "core/datalog.h"
#include "core/settings.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "platform/twips.h"
#include "radio/cellgraph.h"
#include "radio/cellsites.h"
#include "radio/smsreport.h"

#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QTimer>

namespace zurozi {

// The slot of the site's log, or 0 when the site is unknown or its LogIndex names a log that is
// missing, records another site, or is neither in use nor reserved. Callers take 0 as "no graph
// open" and reopen or create one.
std::int16_t frm_CellLogging::SiteLogSlot(std::int16_t site) const {
  const CellSite* s = CellSites().Find(site);
  if (!s) return 0;
  const DataLog* log = DataLogs().Find(s->LogIndex);
  // The user may have closed the site graph: its slot is then free, or
  // already another log's.
  if (!log || log->CellSiteIndex != site || (log->InUse == VbFalse && !log->Reserved)) return 0;
  return s->LogIndex;
}

QWidget* frm_CellLogging::ChartOf(std::int16_t slot) const {
  const DataLog* log = DataLogs().Find(slot);
  return log ? qobject_cast<QWidget*>(log->Window.data()) : nullptr;
}

// Unloads the slot's chart, then reports whether the slot ended up free: true with no log, false
// while the log is still in use or reserved. The delete and new-graph buttons take false as a
// reason to stop.
bool frm_CellLogging::CloseChart(std::int16_t slot) {
  if (QWidget* chart = ChartOf(slot)) Forms::Unload(chart);
  const DataLog* log = DataLogs().Find(slot);
  return !log || (log->InUse == VbFalse && !log->Reserved);
}

// Every site whose phone matches the sender gets the report. An unknown sender first becomes a new
// site at the top of the list, with its site number kept in the item's UserRole, where the other
// list code reads it.
void frm_CellLogging::UpdateCellTracker(const QString& sender, std::span<const std::uint8_t> report, double time) {
  std::vector<std::int16_t> sites = FindSitesByPhone(sender);
  if (sites.empty()) {
    // A new site is built from report bytes 1 and 2, so a shorter report from an unknown phone is
    // dropped.
    if (report.size() < 3) return;
    const std::int16_t index = AddCellSite(sender, report[1], report[2], Now());
    if (index == 0) return;
    auto* item = new QListWidgetItem(CellSites()[index].Name);
    item->setData(Qt::UserRole, int(index));
    list_->insertItem(0, item);
    sites.push_back(index);
  }
  for (std::int16_t s : sites) ReportForSite(s, report, time);
}

void frm_CellLogging::ReportForSite(std::int16_t s, std::span<const std::uint8_t> report, double time) {
  if (!CellSites().Contains(s) || !ApplyReportToSite(CellSites()[s], report, time)) return;
  std::int16_t slot = SiteLogSlot(s);
  if (slot == 0) {
    // The stale LogIndex is cleared, then a known log file is reopened, or a new graph is made
    // when the site has no file yet.
    CellSites()[s].LogIndex = 0;
    if (!CellSites()[s].LogFilePath.isEmpty()) {
      LoadLog(loadmode::RadioSite, s);
      slot = SiteLogSlot(s);
    } else {
      slot = CreateCellGraph(s);
    }
  }
  // A report too short for readings has still updated the site's status above, but it is neither
  // graphed nor saved.
  if (slot == 0 || report.size() < std::size_t(ReportByteCount)) return;
  AddDataToGraph(s, slot, report);
  RefreshInstrumentsList();
  Forms::Host(this)->raise();
  PlaceSiteGraph(slot);

  // The site is looked up afresh after the list refresh and placing above, since those run other
  // window code.
  if (!CellSites().Contains(s)) return;
  CellSite& site = CellSites()[s];
  DataLog& log = DataLogs()[slot];
  // The first save names the file after the log folder and the site name. Both the site and its
  // log keep that path, so later reports and reopening use the same file.
  if (site.LogFilePath.isEmpty()) {
    site.LogFilePath = SiteLogFilePath(CurrentSettings().LogFolder, site.Name);
    log.FilePath = site.LogFilePath;
  }
  // Saved after every report that reaches this point, without a prompt.
  SaveLog(slot, saveop::Silent);
  ShowSelectedFileName();
}

void frm_CellLogging::AddDataToGraph(std::int16_t site, std::int16_t slot, std::span<const std::uint8_t> report) {
  DataLog* log = DataLogs().Find(slot);
  CellSite* s = CellSites().Find(site);
  if (!log || !s) return;
  // Only a report that actually appended readings marks the slot in use and starts the chart's
  // tmr_BuildGraph.
  if (AppendReportReadings(*log, *s, report, RadioState()) != AppendResult::Appended) return;
  DataLogs().MarkInUse(slot);
  if (auto* chart = qobject_cast<DLdata*>(ChartOf(slot))) chart->tmr_BuildGraph()->start();
}

// Takes a free slot (0 when none is left), builds a hidden chart window and its log for the site,
// and records the slot in the site's LogIndex.
std::int16_t frm_CellLogging::CreateCellGraph(std::int16_t site) {
  const CellSite* s = CellSites().Find(site);
  if (!s) return 0;
  const SlotTaken taken = DataLogs().TakeSlot();
  if (!taken) return 0;
  const std::int16_t slot = taken.Slot;
  DLdata* chart = NewChartWindow(slot);
  const QString caption = CellGraphCaption(*s, slot);
  chart->setWindowTitle(caption);
  DataLog& log = DataLogs()[slot];
  FillCellLog(log, slot, site, *s, caption, CurrentSettings().LogFolder);
  log.Window = chart;
  Forms::Host(chart)->hide();
  Forms::Host(this)->raise();
  CellSites()[site].LogIndex = slot;
  return slot;
}

// Puts the graph below the logging window, reaching 400 twips up into it, LayoutWidth wide and
// filling the rest of the main window's inner height. With top 600, height 3000 and an inner
// height of 12000, the graph goes to 3200 and is 12000 − 1200 − 3000 = 7800 twips high.
void frm_CellLogging::PlaceSiteGraph(std::int16_t slot) {
  auto* chart = qobject_cast<DLdata*>(ChartOf(slot));
  if (!chart) return;
  chart->FirstView = false;
  QWidget* host = Forms::Host(chart);
  QWidget* self = Forms::Host(this);
  const int left = PixelsToTwips(self->x(), this), top = PixelsToTwips(self->y(), this);
  const int height = PixelsToTwips(self->height(), this);
  frm_main* main = MainForm();
  // 12000 twips is used when there is no main window or MDI area.
  const int innerH = main && main->mdiArea() ? PixelsToTwips(main->mdiArea()->viewport()->height(), this) : 12000;
  const int graphHeight = innerH - 2 * top - height;
  const int graphTop = top + height - 400;
  // A main window too low for the graph leaves the graph's height as it is.
  host->move(TwipsToPixels(left, this), TwipsToPixels(graphTop, this));
  host->resize(TwipsToPixels(LayoutWidth, this), graphHeight > 0 ? TwipsToPixels(graphHeight, this) : host->height());
}

}  // namespace zurozi
