/*
 * Builds, places, loads and closes the radio-logging window. The constructor registers the window
 * as the open one and builds every control under a string name, which label() and button() look
 * up. Form_Load then sizes the window in the workspace, reads the cell-site file into the site
 * list and finds the modem while holding a claim on its port. Depending on what is known of the
 * modem, it either reads the band or the stored messages, saves the file if the site count
 * changed, and only then starts the 500 ms polling timer. Closing runs Form_QueryUnload, which may
 * cancel, and then Form_Unload, which stops the polling and resets the main window's radio-logging
 * controls.
 */
#include "radio/ui/frm_celllogging.h"

#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "core/ui/frm_main.h"
#include "core/ui/startupfiles.h"
#include "core/waits.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/twips.h"
#include "platform/waitguard.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"
#include "radio/ui/picturestrip.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace zurozi {

namespace {
// A single static QPointer names the open window; it goes null by itself when that window is
// deleted, and CellLoggingWindow() reads it.
QPointer<frm_CellLogging>& OpenWindow() {
  static QPointer<frm_CellLogging> window;
  return window;
}
// 14700 - 1020 = 13680; Layout takes 2 * 1020 + 13680 + 120 = 15840 twips as the narrowest window.
constexpr int kMarkerLength = 13680;  // ln_DisplayMarker, from x 1020 to x 14700
constexpr int kMarkerLeft = 1020;
constexpr int kMainDisplayHeight = 2775;
constexpr int kMainDisplayShift = 1980;
}  // namespace

// By default the current date and time converted to a day number; Form_Load passes it to
// LoadCellSites.
std::function<double()> frm_CellLogging::Now = [] { return toDayNumber(QDateTime::currentDateTime()); };

frm_CellLogging* CellLoggingWindow() { return OpenWindow().data(); }

frm_CellLogging::frm_CellLogging(QWidget* parent) : QWidget(parent) {
  // Registers before the controls exist, so a lookup during construction already finds this
  // window.
  OpenWindow() = this;
  BuildControls();
}

frm_CellLogging::~frm_CellLogging() {
  // Clears the pointer only when it still names this window, so destroying an older window leaves
  // a newer registration in place.
  if (OpenWindow() == this) OpenWindow() = nullptr;
}

QLabel* frm_CellLogging::label(const QString& name) const { return labels_.value(name); }
QPushButton* frm_CellLogging::button(const QString& name) const { return buttons_.value(name); }

// Keys ending in (1) belong to the local-modem panel (signal_[1]) and keys ending in (0) to the
// selected site's panel (signal_[0]); the handlers find controls by these exact strings.
void frm_CellLogging::BuildControls() {
  setWindowTitle(QStringLiteral("Radio Logging"));
  auto* grid = new QGridLayout(this);
  const auto addLabel = [&](const QString& name, const QString& text, int row, int col) {
    auto* l = new QLabel(text, this);
    labels_.insert(name, l);
    grid->addWidget(l, row, col);
    return l;
  };
  // Local panel.
  addLabel(QStringLiteral("Label16"), QStringLiteral("Local Modem status"), 0, 0);
  signal_[1] = new PictureStrip(PictureStrip::Kind::Signal, this);
  signal_[1]->setToolTip(QStringLiteral("Click to update"));
  grid->addWidget(signal_[1], 1, 0);
  addLabel(QStringLiteral("Label3(1)"), QStringLiteral("Total Errors:"), 2, 0);
  addLabel(QStringLiteral("lbl_BadTexts(1)"), QStringLiteral("--"), 2, 1);
  addLabel(QStringLiteral("Label2(1)"), QStringLiteral("Total Updates:"), 3, 0);
  addLabel(QStringLiteral("lbl_TxtsRcvd(1)"), QStringLiteral("--"), 3, 1);

  // Site panel.
  addLabel(QStringLiteral("Label1(0)"), QStringLiteral("Site Name:"), 0, 2);
  location_ = new QLineEdit(this);
  location_->setEnabled(false);
  grid->addWidget(location_, 0, 3, 1, 2);
  addLabel(QStringLiteral("lbl_filname"), QStringLiteral("--"), 0, 5);
  addLabel(QStringLiteral("lbl_InstPhone(0)"), QStringLiteral("phone #"), 1, 2);
  signal_[0] = new PictureStrip(PictureStrip::Kind::Signal, this);
  grid->addWidget(signal_[0], 1, 3);
  addLabel(QStringLiteral("Label3(0)"), QStringLiteral("Send Errors:"), 2, 2);
  addLabel(QStringLiteral("lbl_BadTexts(0)"), QStringLiteral("--"), 2, 3);
  addLabel(QStringLiteral("Label2(0)"), QStringLiteral("Updates Received:"), 3, 2);
  addLabel(QStringLiteral("lbl_TxtsRcvd(0)"), QStringLiteral("--"), 3, 3);
  addLabel(QStringLiteral("Label4(0)"), QStringLiteral("Reading Status:"), 0, 6);
  sensorFrame_ = new QWidget(this);
  // The frame is 1800 twips wide and 60 px tall; the two strips sit at x 60 and 1020 twips, and
  // their captions sit 40 px down.
  sensorFrame_->setFixedSize(TwipsToPixels(1800, this), 60);
  echo_ = new PictureStrip(PictureStrip::Kind::Sensor, sensorFrame_);
  sigStr_ = new PictureStrip(PictureStrip::Kind::Sensor, sensorFrame_);
  echo_->move(TwipsToPixels(60, this), 0);
  sigStr_->move(TwipsToPixels(1020, this), 0);
  auto* ec = new QLabel(QStringLiteral("EC"), sensorFrame_);
  ec->move(echo_->x(), 40);
  labels_.insert(QStringLiteral("Label5(0)"), ec);
  auto* ss = new QLabel(QStringLiteral("SS"), sensorFrame_);
  ss->move(sigStr_->x(), 40);
  labels_.insert(QStringLiteral("Label6(0)"), ss);
  // The value labels are children of the strips themselves, so they move with them and are never
  // word-wrapped by Layout.
  auto* ecValue = new QLabel(QStringLiteral("#"), echo_);
  labels_.insert(QStringLiteral("lbl_EchoConf(0)"), ecValue);
  auto* ssValue = new QLabel(QStringLiteral("#"), sigStr_);
  labels_.insert(QStringLiteral("lbl_SigStr(0)"), ssValue);
  grid->addWidget(sensorFrame_, 1, 6, 2, 1);
  addLabel(QStringLiteral("Label8(0)"), QStringLiteral("Maximum:"), 0, 7);
  addLabel(QStringLiteral("lbl_Maximum(0)"), QStringLiteral("---"), 0, 8);
  addLabel(QStringLiteral("Label14(0)"), QStringLiteral("Average:"), 1, 7);
  addLabel(QStringLiteral("lbl_Average(0)"), QStringLiteral("---"), 1, 8);
  addLabel(QStringLiteral("Label7(0)"), QStringLiteral("Minimum:"), 2, 7);
  addLabel(QStringLiteral("lbl_Minimum(0)"), QStringLiteral("---"), 2, 8);
  addLabel(QStringLiteral("Label9(0)"), QStringLiteral("Logging Status:"), 0, 9);
  addLabel(QStringLiteral("Label10(0)"), QStringLiteral("Start Date:"), 1, 9);
  addLabel(QStringLiteral("lbl_startDate(0)"), QStringLiteral("--/--/----"), 1, 10);
  addLabel(QStringLiteral("Label12(0)"), QStringLiteral("Next Update at:"), 2, 9);
  addLabel(QStringLiteral("lbl_nextup(0)"), QStringLiteral("--:--"), 2, 10);
  addLabel(QStringLiteral("Label11(0)"), QStringLiteral("Logging Interval:"), 3, 9);
  addLabel(QStringLiteral("lbl_LogInterval(0)"), QStringLiteral("--"), 3, 10);
  addLabel(QStringLiteral("Label18(0)"), QStringLiteral("Log Used:"), 4, 9);
  addLabel(QStringLiteral("lbl_LogUsed(0)"), QStringLiteral("--"), 4, 10);
  battery_ = new PictureStrip(PictureStrip::Kind::Battery, this);
  grid->addWidget(battery_, 3, 6);

  addLabel(QStringLiteral("Label17"), QStringLiteral("Found Insturments:"), 0, 11);
  list_ = new QListWidget(this);
  grid->addWidget(list_, 1, 11, 4, 1);

  const auto addButton = [&](const QString& name, const QString& text, int row, int col) {
    auto* b = new QPushButton(text, this);
    buttons_.insert(name, b);
    grid->addWidget(b, row, col);
    return b;
  };
  addButton(QStringLiteral("cmd_deletesite(0)"), QStringLiteral("Delete Site"), 0, 12);
  addButton(QStringLiteral("cmd_NewGraph(0)"), QStringLiteral("New Graph"), 1, 12);
  addButton(QStringLiteral("cmd_SaveGraph"), QStringLiteral("Save As..."), 2, 12);
  addButton(QStringLiteral("cmd_ConfigModem(0)"), QStringLiteral("Configure Modem"), 3, 12);
  addButton(QStringLiteral("cmd_RestCounters(0)"), QStringLiteral("Reset Counter"), 4, 3);
  addButton(QStringLiteral("cmd_RestCounters(1)"), QStringLiteral("Reset Counter"), 4, 0);
  addButton(QStringLiteral("cmd_RestAllCounters(0)"), QStringLiteral("Reset All Counters"), 4, 1);
  exit_ = new RibbonButton(this);
  exit_->setText(QStringLiteral("Exit"));
  grid->addWidget(exit_, 4, 12);

  timer_ = new QTimer(this);
  // Set up but not started here; Form_Load starts it last, so no poll runs while the load is still
  // talking to the modem.
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &frm_CellLogging::tmr_checkTexts_Timer);
  connect(list_, &QListWidget::itemClicked, this, [this] { lst_Instruments_Click(); });
  connect(location_, &QLineEdit::textChanged, this, [this] { txt_Location_Change(); });
  connect(button(QStringLiteral("cmd_deletesite(0)")), &QPushButton::clicked, this, [this] { cmd_deletesite_Click(); });
  connect(button(QStringLiteral("cmd_NewGraph(0)")), &QPushButton::clicked, this, [this] { cmd_NewGraph_Click(); });
  connect(button(QStringLiteral("cmd_SaveGraph")), &QPushButton::clicked, this, [this] { cmd_SaveGraph_Click(); });
  connect(button(QStringLiteral("cmd_ConfigModem(0)")), &QPushButton::clicked, this, [this] { cmd_ConfigModem_Click(); });
  connect(button(QStringLiteral("cmd_RestCounters(0)")), &QPushButton::clicked, this, [this] { cmd_RestCounters_Click(0); });
  connect(button(QStringLiteral("cmd_RestCounters(1)")), &QPushButton::clicked, this, [this] { cmd_RestCounters_Click(1); });
  connect(button(QStringLiteral("cmd_RestAllCounters(0)")), &QPushButton::clicked, this, [this] { cmd_RestAllCounters_Click(); });
  // Both signal pictures, local and site, lead to the same click handler.
  for (PictureStrip* p : signal_) connect(p, &PictureStrip::Click, this, [this] { pct_Signal_Click(); });
  connect(exit_, &RibbonButton::Click, this, [this] { ssr_Exit_Click(); });
}

void frm_CellLogging::Layout() {
  frm_main* main = MainForm();
  QWidget* host = Forms::Host(this);
  // Falls back to 1280x800 px when there is no main window or MDI area.
  const QSize inner = main && main->mdiArea() ? main->mdiArea()->viewport()->size() : QSize(1280, 800);
  const int innerW = PixelsToTwips(inner.width(), this), innerH = PixelsToTwips(inner.height(), this);
  // The margins are 1% of the workspace. For example, a workspace 20000 twips wide gives left =
  // 200 and a width of max(15840, 19600) = 19600; one 15000 twips wide gives max(15840, 14700) =
  // 15840.
  const int left = innerW / 100, top = innerH / 100;
  LayoutWidth = std::max(2 * kMarkerLeft + kMarkerLength + 120, innerW - 2 * left);
  // Captions break between words only when the workspace is too narrow for
  // them on one line; the window is as tall as the design or as its controls
  // need at this font.
  const QMargins frame = Forms::HostFrame(this);
  const int contentWidth = TwipsToPixels(LayoutWidth, this) - frame.left() - frame.right();
  // Wraps only "Label..." captions parented directly to the window; the EC/SS captions inside the
  // sensor frame are excluded.
  const auto wrapCaptions = [this](bool wrap) {
    for (auto it = labels_.cbegin(); it != labels_.cend(); ++it)
      if (it.key().startsWith(QLatin1String("Label")) && it.value()->parentWidget() == this) it.value()->setWordWrap(wrap);
  };
  wrapCaptions(false);
  // Invalidating first makes the minimum size reflect the unwrapped captions before it is compared
  // with the available width.
  layout()->invalidate();
  if (layout()->totalMinimumSize().width() > contentWidth) wrapCaptions(true);
  const int needed = std::max(layout()->totalSizeHint().height(), layout()->totalHeightForWidth(contentWidth)) +
                     frame.top() + frame.bottom();
  // The height is at least 2775 twips, or more if the controls need it, plus 400 twips.
  const int height = std::max(kMainDisplayHeight, PixelsToTwips(needed, this)) + 400;
  host->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(LayoutWidth, this),
                    TwipsToPixels(height, this));
  Q_UNUSED(kMainDisplayShift);
}

void frm_CellLogging::ShowTotals() {
  const RadioLoggingState& st = RadioState();
  label(QStringLiteral("lbl_BadTexts(1)"))->setText(QString::number(st.TotalErrors));
  label(QStringLiteral("lbl_TxtsRcvd(1)"))->setText(QString::number(st.TotalUpdates));
}

void frm_CellLogging::ShowSignalCell() {
  const RadioLoggingState& st = RadioState();
  // The picture cell is the bar count plus 5 when roaming (3 bars while roaming shows cell 8);
  // cell 11 is the searching picture set at load.
  signal_[1]->ShowCell(st.LocalSignalBars + (st.LocalRoaming ? 5 : 0));
}

void frm_CellLogging::Form_Load() {
  loading_ = true;
  SelectedSite = SelectedItem = ShownGraph = 0;  // a first read may select a site
  Forms::Load(this);
  Layout();
  label(QStringLiteral("lbl_EchoConf(0)"))->clear();
  label(QStringLiteral("lbl_SigStr(0)"))->clear();
  Forms::Host(this)->show();
  show();
  RadioLoggingState& st = RadioState();
  // Marks the band as unknown before any modem exchange; the branches below test for -1.
  st.ModemBand = -1;
  // The load shows boxes and talks to the modem; the window (or the program)
  // may close during any of its waits, and then the load stops touching
  // nothing.
  const WaitGuard alive(this);
  const CellSitesLoadResult read = LoadCellSites(CellSitesFilePath(), Now());
  // A file that ends before its SIM table is of an older form; any other
  // fault would lose what the file holds at the next save.
  if (KeepUnreadableFile(CellSitesFilePath(), read.defaultsTaken || (read.error && read.error != err::InputPastEnd),
                         read.error, 0)) {
    TellSetAsideFiles();
    if (alive.Gone()) return;
  }
  list_->clear();
  for (std::int16_t i = 1; i <= CellSiteCount(); ++i) {
    auto* item = new QListWidgetItem(CellSites()[i].Name);
    item->setData(Qt::UserRole, int(i));
    // Each item goes in at row 0, so the last site ends up at the top; UserRole carries the site's
    // index.
    list_->insertItem(0, item);
  }
  // Compared with the count after the modem reads; any difference triggers a save of the file.
  std::int16_t remembered = CellSiteCount();
  LastInputCount = 0;
  // Holds the port claim for the rest of the load, across every modem exchange below.
  const PortClaim claim(&port_);
  const std::int16_t found = modem_.FindCellModem(1);
  if (alive.Gone()) return;
  // The port number found, or 0 when there is no modem; the polling uses this value later.
  st.CellModemPort = found;
  if (st.CellModemPort == 0) {
    prompts().MsgBox(modem_.NoModemMessage(QStringLiteral(
                         "Radio logging requires a Cellular modem to be connected to the computer before activating")),
                     mb::Information | mb::OkOnly, QStringLiteral("No Modem detected"));
    if (alive.Gone()) return;
    signal_[0]->Clear();
    signal_[1]->Clear();
  } else {
    GetLocalWifiStr();
    if (alive.Gone()) return;
    // If the band is unknown and there are no bars, the band is read and the searching picture is
    // shown. If the band is unknown but bars were reported, the band is read and the bars are
    // shown. Otherwise the stored messages are read.
    if (st.ModemBand == -1 && st.LocalSignalBars == 0) {
      modem_.ReadBandAtLoad();
      if (alive.Gone()) return;
      SearchAnimCell = 11;
      signal_[1]->ShowCell(11);
    } else if (st.ModemBand == -1) {
      modem_.ReadBandAtLoad();
      if (alive.Gone()) return;
      // Setting this to 0 forces a save whenever at least one site exists.
      remembered = 0;
      ShowSignalCell();
    } else {
      GetInitialMessages();
      if (alive.Gone()) return;
      ShowSignalCell();
    }
  }
  SignalCheckTicks = SignalCheckStartTicks;
  SignalCountdown = 10;
  if (CellSiteCount() != remembered) SaveCellSites(CellSitesFilePath());
  ShowTotals();
  if (frm_main* main = MainForm(); main && main->mdiArea()) {
    connect(main->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
      QWidget* host = Forms::Host(this);
      // Keeps the window above the site graph windows whenever one of them is activated, until the
      // unload sets unloaded_.
      if (w && w != host && !unloaded_) host->raise();  // stays in front of the site graphs
    });
  }
  loading_ = false;
  timer_->start();
}

void frm_CellLogging::ssr_Exit_Click() {
  // Acts only when the button's value is set; Form_QueryUnload clears that value when it cancels
  // the close.
  if (!exit_->Value()) return;
  if (port_.PortOpen()) port_.setPortOpen(false);
  Forms::Unload(this);
}

void frm_CellLogging::closeEvent(QCloseEvent* e) {
  RunCloseQuery(e, unloaded_, [this](bool& cancel) { Form_QueryUnload(cancel); }, [this] { Form_Unload(); });
}

void frm_CellLogging::Form_QueryUnload(bool& cancel) {
  // Saves before any chart is asked to close, so the file is written even when the close is then
  // cancelled.
  SaveCellSites(CellSitesFilePath());
  for (std::int16_t i = 1; i <= CellSiteCount(); ++i) {
    const std::int16_t slot = SiteLogSlot(i);
    if (slot == 0) continue;
    // A chart that refuses to close cancels the whole close. The loop still asks the remaining
    // charts, and the exit button is reset with its signals blocked so that no Click fires.
    if (!CloseChart(slot)) {
      cancel = true;
      exit_->blockSignals(true);
      exit_->setValue(false);
      exit_->blockSignals(false);
    }
  }
}

void frm_CellLogging::Form_Unload() {
  // Set first, so the activation handler stops raising the window from here on.
  unloaded_ = true;
  // Comes before stopping the timer and closing the port, so a pending wait ends rather than
  // reading from a closed port.
  MarkClosing(&port_);  // a modem search or read waiting on it stops
  timer_->stop();
  if (frm_main* main = MainForm()) {
    main->SMSLoggingON = false;
    if (RibbonButton* b = main->toolbarButton(QStringLiteral("srb_SMSLog"))) {
      // Blocking signals resets the toolbar button without running its click handler.
      b->blockSignals(true);
      b->setValue(false);
      b->blockSignals(false);
    }
    if (QAction* a = main->menuItem(QStringLiteral("mnu_DsmsLog"))) a->setText(QStringLiteral("Radio Logging ON"));
  }
  if (port_.PortOpen()) port_.setPortOpen(false);
  DataLogs().ClearCellSiteIndexes();
  // Every site loses its log index, because the slots it named belonged to this window's session.
  for (CellSite& site : CellSites()) site.LogIndex = 0;
}

bool frm_CellLogging::event(QEvent* e) { return QWidget::event(e); }

}  // namespace zurozi
