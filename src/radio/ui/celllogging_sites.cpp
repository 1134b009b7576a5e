// The site list, the selected site's status panel, the site buttons and the
// showing of site graphs.
#include "radio/ui/frm_celllogging.h"

#include "core/datalog.h"
#include "core/datarout.h"
#include "core/daynumber.h"
#include "core/ui/filecommands.h"
#include "core/units.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "radio/cellsites.h"
#include "radio/ui/picturestrip.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

namespace zurozi {

namespace {

// Text for a log-interval code. Any other code gives nullptr, and lst_Instruments_Click then
// leaves the interval label as it was.
const char* IntervalText(std::int16_t code) {
  switch (code) {
    case 4: return "30 Seconds";
    case 5: return "1 Minute";
    case 6: return "2 Minutes";
    case 7: return "5 Minutes";
    case 8: return "10 Minutes";
    case 9: return "30 Minutes";
    case 10: return "60 Minutes";
    case 15: return "15 Minutes";
    default: return nullptr;
  }
}

// Keeps the part after the last '/' or '\\', whichever comes later. With neither, lastIndexOf
// gives -1 and the whole path is kept; "C:\\logs\\site.csv" gives "site.csv".
QString FileNameOf(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

}  // namespace

// -1 when no item carries the site number in its UserRole.
int frm_CellLogging::ListRowOfSite(std::int16_t site) const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->data(Qt::UserRole).toInt() == site) return i;
  return -1;
}

// Moves each site with NewData to the top of the list as "* name". Taking row i out and inserting
// at row 0 shifts only rows 0 to i−1, so the loop still visits every original item once; with new
// data at rows 2 and 5, row 5's site ends above row 2's. The text is rebuilt from the site's name,
// so the star never doubles. Deleting an item loses its selection, so the selected site is found
// again and the click handler reruns, which clears NewData and the star.
void frm_CellLogging::RefreshInstrumentsList() {
  int remembered = -1;
  const int count = list_->count();
  for (int i = 0; i < count; ++i) {
    QListWidgetItem* item = list_->item(i);
    const int s = item->data(Qt::UserRole).toInt();
    const CellSite* site = CellSites().Find(s);
    if (!site || !site->NewData) continue;
    if (item->isSelected()) remembered = s;
    delete list_->takeItem(i);
    auto* marked = new QListWidgetItem(QStringLiteral("* ") + site->Name);
    marked->setData(Qt::UserRole, s);
    list_->insertItem(0, marked);
  }
  if (remembered < 0) return;
  const int row = ListRowOfSite(std::int16_t(remembered));
  if (row < 0) return;
  list_->setCurrentRow(row);
  lst_Instruments_Click();
}

// Shows or hides the echo and signal-strength strips and their captions for the site's type byte.
// A lone strip goes at 540 twips and a pair at 60 and 1020. The site records the picture base of
// each strip shown.
void frm_CellLogging::ShowSensorPictures(std::int16_t typeByte, std::int16_t s) {
  CellSite& site = CellSites()[s];
  const int at60 = TwipsToPixels(60, this), at540 = TwipsToPixels(540, this), at1020 = TwipsToPixels(1020, this);
  QLabel* ec = label(QStringLiteral("Label5(0)"));
  QLabel* ss = label(QStringLiteral("Label6(0)"));
  const auto show = [](PictureStrip* p, QLabel* caption, int x, int cell) {
    p->move(x, 0);
    caption->move(x, caption->y());
    p->setVisible(true);
    caption->setVisible(true);
    p->ShowCell(cell);
  };
  const auto hide = [](PictureStrip* p, QLabel* caption) {
    p->setVisible(false);
    caption->setVisible(false);
  };
  // The top three bits choose the layout. A type byte of 0x85 masks to 0x80 and shows both strips,
  // while 0x40, 0xA0, 0xC0 and 0xE0 fall to the default, echo only.
  switch (typeByte & 0xE0) {
    case 0x00:
      show(sigStr_, ss, at540, 12), site.SsPictureBase = 12;
      hide(echo_, ec);
      break;
    case 0x80:
      show(sigStr_, ss, at1020, 8), site.SsPictureBase = 8;
      show(echo_, ec, at60, 4), site.EcPictureBase = 4;
      break;
    case 0x20:
      hide(sigStr_, ss);
      show(echo_, ec, at540, 16), site.EcPictureBase = 16;
      break;
    // This case renames both captions; lst_Instruments_Click sets them back to "EC" and "SS"
    // before calling here.
    case 0x60:
      show(sigStr_, ss, at1020, 0), site.SsPictureBase = 0;
      show(echo_, ec, at60, 0), site.EcPictureBase = 0;
      ec->setText(QStringLiteral("EC A"));
      ss->setText(QStringLiteral("EC B"));
      break;
    default:
      hide(sigStr_, ss);
      show(echo_, ec, at540, 0), site.EcPictureBase = 0;
      break;
  }
}

// Undoes what ShowSensorPictures may have changed (strip positions, hidden strips and captions)
// and dashes the readouts. With resetAll, the counters, start date and phone are reset too, for
// when no site is left.
void frm_CellLogging::ClearSitePanel(bool resetAll) {
  for (PictureStrip* p : {signal_[0], echo_, sigStr_, battery_}) p->Clear();
  echo_->move(TwipsToPixels(60, this), 0);
  sigStr_->move(TwipsToPixels(1020, this), 0);
  label(QStringLiteral("Label5(0)"))->move(echo_->x(), label(QStringLiteral("Label5(0)"))->y());
  label(QStringLiteral("Label6(0)"))->move(sigStr_->x(), label(QStringLiteral("Label6(0)"))->y());
  for (QWidget* w : {static_cast<QWidget*>(echo_), static_cast<QWidget*>(sigStr_),
                     static_cast<QWidget*>(label(QStringLiteral("Label5(0)"))),
                     static_cast<QWidget*>(label(QStringLiteral("Label6(0)")))})
    w->setVisible(true);
  QStringList dashed = {QStringLiteral("lbl_Maximum(0)"), QStringLiteral("lbl_Average(0)"),
                        QStringLiteral("lbl_Minimum(0)"), QStringLiteral("lbl_LogInterval(0)"),
                        QStringLiteral("lbl_nextup(0)")};
  if (resetAll)
    dashed << QStringLiteral("lbl_LogUsed(0)") << QStringLiteral("lbl_BadTexts(0)") << QStringLiteral("lbl_TxtsRcvd(0)");
  for (const QString& name : dashed) label(name)->setText(QStringLiteral("--"));
  label(QStringLiteral("lbl_EchoConf(0)"))->clear();
  label(QStringLiteral("lbl_SigStr(0)"))->clear();
  if (resetAll) {
    label(QStringLiteral("lbl_startDate(0)"))->setText(QStringLiteral("--/--/----"));
    label(QStringLiteral("lbl_InstPhone(0)"))->setText(QStringLiteral("phone #"));
  }
}

// Shows the selected site in the panel and switches the visible graph to its log. With no selected
// current item, the previous SelectedItem and SelectedSite are kept, so a refresh after a report
// redraws the same site.
void frm_CellLogging::lst_Instruments_Click() {
  if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected()) {
    SelectedItem = std::int16_t(list_->row(item));
    SelectedSite = std::int16_t(item->data(Qt::UserRole).toInt());
  }
  if (!CellSites().Contains(SelectedSite)) return;
  const std::int16_t s = SelectedSite;
  {
    CellSite& site = CellSites()[s];
    // Signals are blocked so that filling the box emits no change signal from location_.
    location_->blockSignals(true);
    location_->setText(site.Name);
    location_->blockSignals(false);
    location_->setEnabled(true);
    label(QStringLiteral("lbl_InstPhone(0)"))->setText(site.Phone);
    label(QStringLiteral("lbl_startDate(0)"))
        ->setText(QLocale().toString(fromDayNumber(site.StartDate).date(), QLocale::ShortFormat));
    // Reset here because ShowSensorPictures renames them in the 0x60 case.
    label(QStringLiteral("Label5(0)"))->setText(QStringLiteral("EC"));
    label(QStringLiteral("Label6(0)"))->setText(QStringLiteral("SS"));
    if (site.HasData) {
      // Roaming picks the cell five further on, so 3 bars while roaming shows cell 8.
      signal_[0]->ShowCell(site.RemoteBars + (site.Roaming ? 5 : 0));
      ShowSensorPictures(site.TypeByte, s);
      // The site holds tenths: an EchoConfidence of 7 shows "70%".
      label(QStringLiteral("lbl_EchoConf(0)"))->setText(QString::number(site.EchoConfidence * 10) + u'%');
      label(QStringLiteral("lbl_SigStr(0)"))->setText(QString::number(site.SignalStrength * 10) + u'%');
      const QString unit = UnitLabel(site.MeasureCode, site.UnitCode);
      const QLocale c = QLocale::c();
      label(QStringLiteral("lbl_Maximum(0)"))->setText(c.toString(double(site.Maximum), 'f', 2) + unit);
      label(QStringLiteral("lbl_Average(0)"))->setText(c.toString(double(site.Average), 'f', 2) + unit);
      label(QStringLiteral("lbl_Minimum(0)"))->setText(c.toString(double(site.Minimum), 'f', 2) + unit);
      if (const char* text = IntervalText(site.IntervalCode))
        label(QStringLiteral("lbl_LogInterval(0)"))->setText(QString::fromLatin1(text));
      // LastReport is a day number, so 24 intervals are added as a fraction of a day. An interval
      // of 60 seconds adds 24 × 60 / 86400 = 1/60 day, 24 minutes after the last report.
      const double next = site.LastReport + 24.0 * IntervalCodeToSeconds(site.IntervalCode) / 86400.0;
      label(QStringLiteral("lbl_nextup(0)"))->setText(QLocale::c().toString(fromDayNumber(next).time(), QStringLiteral("h:mm AP")));
      label(QStringLiteral("lbl_LogUsed(0)"))->setText(QString::number(site.LogUsed * 10) + u'%');
      // A type byte with bit 1 or bit 2 set blanks the battery strip.
      if ((site.TypeByte & 6) != 0) battery_->Clear();
      else battery_->ShowCell(site.BatteryLevel);
      // Viewing the site clears its new-data mark and drops the "* " prefix from its row.
      site.NewData = false;
      if (QListWidgetItem* item = list_->item(SelectedItem)) item->setText(site.Name);
    } else {
      ClearSitePanel(false);
    }
  }
  // The site's graph: reopened from its file when it has none open.
  if (SiteLogSlot(s) == 0 && !CellSites()[s].LogFilePath.isEmpty()) {
    // As in ReportForSite, the stale LogIndex is cleared before the file is reopened.
    CellSites()[s].LogIndex = 0;
    LoadLog(loadmode::RadioSite, s);
    ShownGraph = SiteLogSlot(s);
    if (QWidget* chart = ChartOf(ShownGraph)) {
      Forms::Host(chart)->show();
      PlaceSiteGraph(ShownGraph);
    }
  }
  const std::int16_t logSlot = SiteLogSlot(s);
  // The previously shown graph is hidden when it belongs to another log.
  if (ShownGraph != 0 && ShownGraph != logSlot)
    if (QWidget* chart = ChartOf(ShownGraph)) Forms::Host(chart)->hide();
  // The graph switches only when a row is selected. Its host is hidden, raised and shown again
  // around raising the logging window, which is raised once more at the end, so the graph appears
  // with the logging window above it.
  if (!list_->selectedItems().isEmpty()) {
    ShownGraph = logSlot;
    if (QWidget* chart = ChartOf(ShownGraph)) {
      QWidget* host = Forms::Host(chart);
      host->hide();
      host->raise();
      Forms::Host(this)->raise();
      host->show();
      chart->show();
      Forms::Host(this)->raise();
    }
  }
  ShowSelectedFileName();
  const CellSite& site = CellSites()[s];
  // The (0) counters are the site's and the (1) counters are the totals. They are refreshed
  // whether or not the site has data.
  label(QStringLiteral("lbl_BadTexts(0)"))->setText(QString::number(site.SendErrors));
  label(QStringLiteral("lbl_BadTexts(1)"))->setText(QString::number(RadioState().TotalErrors));
  label(QStringLiteral("lbl_TxtsRcvd(0)"))->setText(QString::number(site.Updates));
  label(QStringLiteral("lbl_TxtsRcvd(1)"))->setText(QString::number(RadioState().TotalUpdates));
}

// "--" when no site is selected or the site has no file yet.
void frm_CellLogging::ShowSelectedFileName() {
  const CellSite* site = CellSites().Find(SelectedSite);
  label(QStringLiteral("lbl_filname"))
      ->setText(site && !site->LogFilePath.isEmpty() ? FileNameOf(site->LogFilePath) : QStringLiteral("--"));
}

void frm_CellLogging::txt_Location_Change() {
  // With no site selected (the last one deleted) typing renames nothing.
  CellSite* site = CellSites().Find(SelectedSite);
  if (!site) return;
  site->Name = location_->text();
  if (QListWidgetItem* item = list_->item(SelectedItem)) item->setText(site->Name);
}

// Closes the shown graph first and stops without deleting anything if its slot stays held. After
// the deletion, the row above the removed one is selected (row 0 at the top), or the panel is
// fully reset when the list is empty.
void frm_CellLogging::cmd_deletesite_Click() {
  if (SelectedSite == 0) {
    prompts().MsgBox(QStringLiteral("Please select an instrument in the \"Found Instruments\" list before deleting a Site"),
                     mb::OkOnly, QStringLiteral("No Instrument selected"));
    return;
  }
  if (ShownGraph != 0 && !CloseChart(ShownGraph)) return;
  if (!list_->selectedItems().isEmpty()) delete list_->takeItem(SelectedItem);
  const std::int16_t removed = SelectedSite;
  DeleteCellSite(removed);
  // After DeleteCellSite, site numbers above the removed one are lowered by one: with sites 1 to 4
  // and site 2 removed, the rows holding 3 and 4 then hold 2 and 3.
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const int s = item->data(Qt::UserRole).toInt();
    if (s > removed) item->setData(Qt::UserRole, s - 1);
  }
  ShownGraph = 0;  // its chart was closed above, which freed the slot
  if (list_->count() > 0) {
    list_->setCurrentRow(std::max(0, SelectedItem - 1));
    lst_Instruments_Click();
    return;
  }
  SelectedSite = SelectedItem = ShownGraph = 0;
  ClearSitePanel(true);
}

// Closes the shown graph and detaches the site from its log and file, with a new start date. The
// next report then finds no slot and no file and starts a fresh graph through CreateCellGraph.
// Without a shown graph, nothing changes.
void frm_CellLogging::cmd_NewGraph_Click() {
  if (SelectedSite == 0) {
    prompts().MsgBox(QStringLiteral("Please select an instrument in the \"Found Instruments\" list before beginning a new graph"),
                     mb::OkOnly, QStringLiteral("No insturment selected"));
    return;
  }
  if (ShownGraph == 0) return;
  if (!CloseChart(ShownGraph)) return;
  CellSite& site = CellSites()[SelectedSite];
  site.LogFilePath.clear();
  site.StartDate = Now();
  site.LogIndex = 0;
  label(QStringLiteral("lbl_filname"))->setText(QStringLiteral("--"));
  ShownGraph = 0;
}

// Saves the shown graph with Save As. ShownGraph 0 means no graph is open for the selection, so
// the no-data message is shown instead.
void frm_CellLogging::cmd_SaveGraph_Click() {
  if (SelectedSite == 0) {
    prompts().MsgBox(QStringLiteral("Please select an instrument in the \"Found Instruments\" list before saving the graphed data"),
                     mb::OkOnly, QStringLiteral("No insturment selected"));
    return;
  }
  if (ShownGraph != 0) {
    SaveLog(ShownGraph, saveop::SaveAs);
    ShowSelectedFileName();
    return;
  }
  prompts().MsgBox(QStringLiteral("No data has been collected. Please wait for a received text before saving the graph"),
                   mb::OkOnly, QStringLiteral("No data received"));
}

// Index 1 resets the totals. Any other index resets the selected site's counters, SendErrorsLast
// included, even though it is not displayed.
void frm_CellLogging::cmd_RestCounters_Click(int index) {
  if (index == 1) {
    RadioState().TotalErrors = 0;
    RadioState().TotalUpdates = 0;
    label(QStringLiteral("lbl_TxtsRcvd(1)"))->setText(QStringLiteral("0"));
    label(QStringLiteral("lbl_BadTexts(1)"))->setText(QStringLiteral("0"));
    return;
  }
  CellSite* site = CellSites().Find(SelectedSite);
  if (!site) return;
  site->SendErrors = site->Updates = site->SendErrorsLast = 0;
  label(QStringLiteral("lbl_TxtsRcvd(0)"))->setText(QStringLiteral("0"));
  label(QStringLiteral("lbl_BadTexts(0)"))->setText(QStringLiteral("0"));
}

// Resets every site's counters and the totals together.
void frm_CellLogging::cmd_RestAllCounters_Click() {
  for (CellSite& site : CellSites()) site.SendErrors = site.Updates = site.SendErrorsLast = 0;
  RadioState().TotalErrors = 0;
  RadioState().TotalUpdates = 0;
  for (const char* name : {"lbl_TxtsRcvd(0)", "lbl_BadTexts(0)", "lbl_TxtsRcvd(1)", "lbl_BadTexts(1)"})
    label(QString::fromLatin1(name))->setText(QStringLiteral("0"));
}

void frm_CellLogging::pct_Signal_Click() {
  SignalCheckTicks = 10;
  SignalCountdown = 10;
}

}  // namespace zurozi
