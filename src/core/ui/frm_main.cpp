#include "core/ui/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/datalog.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/types.h"
#include "core/ui/dialogs.h"
#include "core/ui/filecommands.h"
#include "core/ui/mdiarrange.h"
#include "core/ui/programicon.h"
#include "core/ui/startupfiles.h"
#include "download/ui/decodetask.h"
#include "download/ui/frm_dwnstatus.h"
#include "core/waits.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "platform/chartcontrol.h"
#include "platform/chartmodel.h"
#include "link/ui/linkcommands.h"
#include "logger/ui/loggerinstall.h"
#include "platform/beep.h"
#include "platform/commerrors.h"
#include "platform/prompts.h"
#include "platform/forms.h"
#include "platform/waitguard.h"
#include "platform/ribbonbutton.h"
#include "platform/runningwork.h"
#include "platform/twips.h"
#include "radio/radioglobals.h"
#include "radio/ui/radioinstall.h"
#include "table/ui/tableinstall.h"
#include "tools/ui/toolsinstall.h"

namespace zurozi {
namespace {
frm_main* g_main = nullptr;
constexpr std::int32_t kTrackLoad = 0;
constexpr std::int32_t kTrackActivate = 8192;
constexpr std::int32_t kTrackResize = 16384;
constexpr int kExitHangUpRetryMs = 500;  // another hang-up on the port: the exit looks again
}  // namespace

std::function<void()> frm_main::EndProgram = [] { QCoreApplication::quit(); };
std::function<void(const QString&)> frm_main::OpenLogFromCommandLine;

frm_main* MainForm() { return g_main; }

bool InitVisualStyles() { return true; }

QString MainCaption(const QString& brand, int major, int minor) {
  const QString version = QStringLiteral("Zurozi V%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
  return brand == QLatin1String("Torvik ") ? brand + version : version;
}

frm_main* Main(const QString& commandLine) {
  InitVisualStyles();
  InstallProgramIcon();
  auto* main = new frm_main;
  main->setAttribute(Qt::WA_DeleteOnClose, true);
  main->Show(commandLine);
  return main;
}

frm_main::frm_main(QWidget* parent) : QMainWindow(parent) {
  g_main = this;
  setObjectName(QStringLiteral("frm_main"));
  setWindowTitle(QStringLiteral("Torvik Zurozi V3.0"));
  menu_ = BuildMainMenu(menuBar());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildToolbarPanel();
  layout->addWidget(ssp_toolbar_);
  mdi_ = new QMdiArea(central);
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  mdi_->setBackground(palette().brush(QPalette::Dark));
  // The workspace scrolls where its children's least sizes leave no room.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->viewport()->setMouseTracking(true);
  mdi_->viewport()->installEventFilter(this);
  layout->addWidget(mdi_, 1);
  setCentralWidget(central);
  connectMenu();
  connectToolbar();
  InstallFileCommands(*this);
  InstallLinkCommands(*this);
  InstallLoggerMonitor(*this);
  InstallDownloadWindow();
  InstallDecoderTasks();
  InstallDialogs(*this);
  InstallRadioLogging(*this);
  InstallTableWindow(*this);
  InstallDataTools(*this);
}

frm_main::~frm_main() {
  if (g_main == this) g_main = nullptr;
}

void frm_main::connectMenu() {
  auto on = [this](const char* name, void (frm_main::*handler)()) {
    if (QAction* a = menuItem(QString::fromLatin1(name))) connect(a, &QAction::triggered, this, handler);
  };
  on("mnu_fclose", &frm_main::mnu_fclose_Click);
  on("mnu_fcloseall", &frm_main::mnu_fcloseall_Click);
  on("mnu_fexit", &frm_main::mnu_fexit_Click);
  on("mnu_vtool", &frm_main::mnu_vtool_Click);
  on("mnu_vmaximize", &frm_main::mnu_vmaximize_Click);
  on("mnu_wsmin", &frm_main::mnu_wsmin_Click);
  on("mnu_wsnorm", &frm_main::mnu_wsnorm_Click);
  on("mnu_wcascade", &frm_main::mnu_wcascade_Click);
  on("mnu_wtvertical", &frm_main::mnu_wtvertical_Click);
  on("mnu_wthorizontal", &frm_main::mnu_wthorizontal_Click);
  on("mnu_FOintlog", &frm_main::mnu_FOintlog_Click);
  on("mnu_DopenLog", &frm_main::mnu_FOintlog_Click);
  on("mnu_fExportGraph", &frm_main::mnu_fExportGraph_Click);
  on("mnu_fprint", &frm_main::mnu_fprint_Click);
  on("mnu_eimage", &frm_main::mnu_eimage_Click);
  on("mnu_edata", &frm_main::mnu_edata_Click);
  on("mnu_vzmaxin", &frm_main::mnu_vzmaxin_Click);
  on("mnu_Vcustom", &frm_main::mnu_Vcustom_Click);
  on("mnu_vtable", &frm_main::mnu_vtable_Click);
  on("mnu_vSmoothing", &frm_main::mnu_vSmoothing_Click);
  on("mnu_vHiCont", &frm_main::mnu_vHiCont_Click);
  on("mnu_DsmsLog", &frm_main::mnu_DsmsLog_Click);
  on("mnu_csetup", &frm_main::mnu_csetup_Click);
  on("mnu_vunits", &frm_main::mnu_vunits_Click);
  on("mnu_cdial", &frm_main::mnu_cdial_Click);
  on("mnu_chang", &frm_main::mnu_chang_Click);
  if (QMenu* edit = menuOf(QStringLiteral("mnu_Edit")))
    connect(edit, &QMenu::aboutToShow, this, &frm_main::mnu_Edit_Click);
  if (QMenu* file = menuOf(QStringLiteral("mnu_File")))
    connect(file, &QMenu::aboutToShow, this, &frm_main::mnu_File_Click);
  if (QMenu* window = menuOf(QStringLiteral("mnu_window")))
    connect(window, &QMenu::aboutToShow, this, &frm_main::refreshWindowList);
  // The frame's own keys for its child windows: Ctrl+F4 closes the active
  // one (its close query may keep it), Ctrl+F6 activates the next.
  auto* closeChild = new QAction(this);
  closeChild->setObjectName(QStringLiteral("closeActiveChild"));
  closeChild->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  connect(closeChild, &QAction::triggered, this, &frm_main::mnu_fclose_Click);
  auto* nextChild = new QAction(this);
  nextChild->setObjectName(QStringLiteral("activateNextChild"));
  nextChild->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
  connect(nextChild, &QAction::triggered, this, [this] { mdi_->activateNextSubWindow(); });
  addActions({closeChild, nextChild});
}

template <typename Step>
void frm_main::guarded(std::int32_t trackingConstant, Step step) {
  try {
    step();
  } catch (const RuntimeError& e) {
    LastErrorNumber = e.number();
    ErrorTrackSum = std::int32_t(std::uint32_t(ErrorTrackSum) + std::uint32_t(trackingConstant));
  } catch (const std::exception&) {
    LastErrorNumber = err::InvalidCall;
    ErrorTrackSum = std::int32_t(std::uint32_t(ErrorTrackSum) + std::uint32_t(trackingConstant));
  }
}

void frm_main::Show(const QString& commandLine) {
  MDIForm_Load(commandLine);
  // The whole work area, also where no window manager maximises the window.
  if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
  showMaximized();
  MDIForm_Activate();
}

void frm_main::MDIForm_Load(const QString& commandLine) {
  guarded(kTrackLoad, [&] {
    setWindowTitle(MainCaption(QString::fromLatin1(BrandWord), ZUROZI_VERSION_MAJOR, ZUROZI_VERSION_MINOR));
  });
  guarded(kTrackLoad, [&] { SetSettingsFilePaths(ProgramFolder()); });
  guarded(kTrackLoad, [&] {
    comm_ = new Comm;
    Forms::Load(comm_);
  });
  guarded(kTrackLoad, [&] { LoadUnitsStep(); });
  guarded(kTrackLoad, [&] { LoadSettingsStep(SettingsFilePath); });
  guarded(kTrackLoad, [&] {
    // The port takes the line settings just read (or the defaults), so what
    // uses it before the first opening (Detect) runs at the chosen rate; a
    // text the port refuses is passed over.
    comm_->Comctrl().setSettings(comm_->cfg().Settings);
  });
  guarded(kTrackLoad, [&] { LoadSensorRegistryStep(SensorFilePath); });
  guarded(kTrackLoad, [&] { LoadChannelsStep(ChannelsFilePath); });
  guarded(kTrackLoad, [&] { TellSetAsideFiles(); });
  guarded(kTrackLoad, [&] { comm_->ScanForUSBs(comm_->cfg().LastUSBSerial); });
  guarded(kTrackLoad, [&] {
    if (RefreshUSBList) RefreshUSBList();
  });
  guarded(kTrackLoad, [&] {
    if (RefreshRecentMenu) RefreshRecentMenu();
  });
  guarded(kTrackLoad, [&] {
    MergedLogIndex = -2;
    ResetDataLogsStep();
  });
  guarded(kTrackLoad, [&] {
    const bool dial = !comm_->cfg().RS485AdaptorInUse;
    srb_dial_->setEnabled(dial);
    menuItem(QStringLiteral("mnu_cdial"))->setEnabled(dial);
    menuItem(QStringLiteral("mnu_chang"))->setEnabled(dial);
    srb_BTConnect_->setEnabled(comm_->cfg().BTAdaptorInUse);
  });
  guarded(kTrackLoad, [&] {
    const ViewSettings view = CurrentViewSettings();
    menuItem(QStringLiteral("mnu_vSmoothing"))->setChecked(view.graphSmoothing);
    menuItem(QStringLiteral("mnu_vtool"))->setChecked(view.toolbarVisible);
    menuItem(QStringLiteral("mnu_vHiCont"))->setChecked(view.highContrastGraphs);
    ssp_toolbar_->setVisible(menuItem(QStringLiteral("mnu_vtool"))->isChecked());
  });
  guarded(kTrackLoad, [&] {
    if (commandLine.contains(QLatin1String("-autodial"), Qt::CaseInsensitive)) {
      comm_->cfg().AutoDialOn = true;
    } else if (commandLine.contains(QLatin1String(".Dat"), Qt::CaseInsensitive)) {
      SafeYield();
      QString path = commandLine;
      if (path.startsWith(QLatin1Char('"'))) path.remove(0, 1);
      if (path.endsWith(QLatin1Char('"'))) path.chop(1);
      if (OpenLogFromCommandLine) OpenLogFromCommandLine(path);
    }
  });
  guarded(kTrackLoad, [&] {
    const bool ours = QString::fromLatin1(BrandWord) == QLatin1String("Torvik ");
    menuItem(QStringLiteral("mnu_About"))->setVisible(ours);
    menuItem(QStringLiteral("mnu_habout"))->setVisible(ours);
    menuItem(QStringLiteral("mnu_spc4"))->setVisible(ours);
  });
}

bool frm_main::LinkHasModem() const {
  return comm_ && !(comm_->cfg().RS485AdaptorInUse || comm_->cfg().HalveneUSBOn);
}

void frm_main::MDIForm_Activate() {
  if (!comm_) return;
  guarded(kTrackActivate, [&] { IgnoreDialClick = true; });
  guarded(kTrackActivate, [&] {
    // The button stays locked while a retrieval or the monitor has the
    // communication commands off.
    const bool modem = LinkHasModem();
    srb_dial_->setEnabled(modem && menuItem(QStringLiteral("mnu_comm"))->isEnabled());
    menuItem(QStringLiteral("mnu_cdial"))->setEnabled(modem);
    menuItem(QStringLiteral("mnu_chang"))->setEnabled(modem);
  });
  guarded(kTrackActivate, [&] { srb_BTConnect_->setEnabled(comm_->cfg().BTAdaptorInUse); });
  guarded(kTrackActivate, [&] { srb_dial_->setValue(comm_->cfg().Connected); });
  guarded(kTrackActivate, [&] { IgnoreDialClick = false; });
}

void frm_main::MDIForm_Resize() {
  guarded(kTrackResize, [&] {
    const int y = ssp_toolbar_->height() - 3;
    line1_->setGeometry(0, y, width(), 1);
    line2_->setGeometry(0, y + TwipsToPixels(15, this), width(), 1);
  });
}

void frm_main::MDIForm_MouseMove() {
  RestartSignalChecksOnActivity();
}

bool frm_main::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !unloading_) MDIForm_Activate();
  return QMainWindow::event(e);
}

void frm_main::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  MDIForm_Resize();
}

bool frm_main::eventFilter(QObject* watched, QEvent* e) {
  if (mdi_ && watched == mdi_->viewport() && e->type() == QEvent::MouseMove) MDIForm_MouseMove();
  return QMainWindow::eventFilter(watched, e);
}

// ---- MDI children ----------------------------------------------------------

QMdiSubWindow* frm_main::AddChild(QWidget* window) {
  Forms::Load(window);
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose, true);
  // The frame's Ctrl+F4 closes the active child: the same key on every
  // child's own menu would leave the key to none of them.
  if (QMenu* own = sub->systemMenu()) {
    for (QAction* a : own->actions()) {
      if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
        a->setText(a->text() + QStringLiteral("\tCtrl+F4"));
      a->setShortcuts({});
    }
  }
  PlaceWhenShown(*mdi_, *sub);
  return sub;
}

QWidget* frm_main::ActiveChild() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (!sub) sub = mdi_->currentSubWindow();
  return sub ? sub->widget() : nullptr;
}

QList<QWidget*> frm_main::Children() const {
  QList<QWidget*> out;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget()) out.append(sub->widget());
  return out;
}

int frm_main::ChildLogIndex(const QWidget* child) {
  if (!child) return 0;
  const QVariant idx = child->property("Myidx");
  return idx.isValid() ? idx.toInt() : 0;
}

// ---- File menu -------------------------------------------------------------

void frm_main::mnu_File_Click() {
  if (RefreshRecentMenu) RefreshRecentMenu();
}

void frm_main::mnu_fclose_Click() {
  if (QWidget* child = ActiveChild()) Forms::Unload(child);
}

bool frm_main::isKeptOnCloseAll(const QWidget* w) const {
  return w == this || w == comm_ || w->objectName() == QLatin1String("frm_MultiTask");
}

void frm_main::mnu_fcloseall_Click() {
  const QList<QWidget*> windows = Forms::All();
  for (QWidget* w : windows) {
    if (!Forms::IsLoaded(w) || isKeptOnCloseAll(w)) continue;
    Forms::Unload(w);
  }
}

void frm_main::mnu_fexit_Click() { close(); }

// ---- View menu -------------------------------------------------------------

void frm_main::mnu_vtool_Click() {
  QAction* item = menuItem(QStringLiteral("mnu_vtool"));
  // The item is checkable, so the toolkit has already inverted its mark.
  ssp_toolbar_->setVisible(item->isChecked());
  SetToolbarVisibleSetting(item->isChecked());
}

void frm_main::mnu_vmaximize_Click() {
  const int idx = ChildLogIndex(ActiveChild());
  const DataLog* log = idx > 0 ? DataLogs().Find(idx) : nullptr;
  auto* chart = log ? qobject_cast<DLdata*>(log->Window.data()) : nullptr;
  if (!chart || !chart->dlgraph()) {
    Beep();
    return;
  }
  chart->dlgraph()->setPEactions(LAUNCH_MAXIMIZE);
}

// ---- Window menu -----------------------------------------------------------

// A window loaded hidden (the communication settings, the task window) stays
// as it is: a new state would put an empty frame of it on the desktop.
void frm_main::mnu_wsmin_Click() {
  for (QWidget* w : Forms::All()) {
    if (w == this) continue;
    QWidget* host = Forms::Host(w);
    if (host->isVisible()) host->showMinimized();
  }
}

void frm_main::mnu_wsnorm_Click() {
  for (QWidget* w : Forms::All()) {
    if (w == this) continue;
    QWidget* host = Forms::Host(w);
    if (host->isVisible()) host->showNormal();
  }
}

void frm_main::mnu_wcascade_Click() { CascadeChildren(*mdi_); }

// "Vertical" tiling puts the children side by side, "Horizontal" one above the other.
void frm_main::mnu_wtvertical_Click() { TileChildren(*mdi_, Qt::Horizontal); }
void frm_main::mnu_wthorizontal_Click() { TileChildren(*mdi_, Qt::Vertical); }

// Items 1 to 9 carry their number as the key that picks them; later items
// show their number without one, so that each digit picks one window. An
// ampersand in a caption is shown as it is.
QString WindowListCaption(int number, const QString& title) {
  QString shown = title;
  shown.replace(QLatin1Char('&'), QLatin1String("&&"));
  return (number <= 9 ? QStringLiteral("&%1 %2") : QStringLiteral("%1 %2")).arg(number).arg(shown);
}

void frm_main::refreshWindowList() {
  QMenu* menu = menuOf(QStringLiteral("mnu_window"));
  for (QAction* a : windowListActions_) {
    menu->removeAction(a);
    a->deleteLater();
  }
  windowListActions_.clear();
  // A window kept hidden (a chart the monitor does not show for the model)
  // is no window the user can go to.
  QList<QMdiSubWindow*> subs = mdi_->subWindowList();
  subs.removeIf([](const QMdiSubWindow* sub) { return sub->isHidden(); });
  if (subs.isEmpty()) return;
  windowListActions_.append(menu->addSeparator());
  int n = 1;
  for (QMdiSubWindow* sub : subs) {
    QAction* a = menu->addAction(WindowListCaption(n++, sub->windowTitle()));
    a->setCheckable(true);
    a->setChecked(sub == mdi_->activeSubWindow());
    // The window chosen comes to the front, restored when it was an icon.
    connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (!sub) return;
      if (sub->isMinimized()) sub->showNormal();
      mdi_->setActiveSubWindow(sub);
    });
    windowListActions_.append(a);
  }
}

// ---- Shut-down -------------------------------------------------------------

bool frm_main::ExitUnderWay() const {
  return unloading_ || queryingUnload_ || exitHangingUp_ || CloseWaiting(this);
}

void frm_main::MDIForm_QueryUnload(bool& cancel) {
  // The exit's hang-up runs: it makes the close again once the modem has
  // answered or its waits have run out.
  if (exitHangingUp_) {
    cancel = true;
    return;
  }
  queryingUnload_ = true;
  const auto done = qScopeGuard([this] { queryingUnload_ = false; });
  // A command still reading a log or waiting on the stack first ends (after
  // a question when it can stop half way); the exit then goes on by itself.
  if (!CloseWhenIdle(this, EveryLog, [this] { close(); })) {
    cancel = true;
    return;
  }
  SaveCancelled = false;
  mnu_fcloseall_Click();
  if (SaveCancelled) {
    cancel = true;
    return;
  }
  if (!mdi_->subWindowList().isEmpty()) {
    cancel = true;
    return;
  }
  // The program ends every call it made (a modem that ignores DTR keeps the
  // line up when the port closes): the hang-up first, then the close again.
  if (comm_ && comm_->CallUnderWay()) {
    cancel = true;
    exitHangingUp_ = true;
    QTimer::singleShot(0, this, &frm_main::hangUpForExit);
    return;
  }
  SaveSettingsFilesStep();
}

// The escape code, the guard times and the hang-up command, as Hang Up runs
// them, with the modem status window saying so; a dial under way is stopped
// instead. Its waits are bounded by the guard times and the hang-up's wait,
// and yield: other commands on the port are refused meanwhile, a close is
// refused (this one is made again), and the close made again once it has
// ended starts from the beginning, so whatever began meanwhile is asked
// about or waited for. A hang-up the modem did not confirm is said.
void frm_main::hangUpForExit() {
  const WaitGuard alive({this, comm_});
  std::int16_t result = hangresult::Disconnected;
  {
    const PortClaim claim(&comm_->Comctrl());
    if (!claim && !comm_->Dialling()) {
      // Another hang-up runs on the port: the close is made again after it.
      exitHangingUp_ = false;
      QTimer::singleShot(kExitHangUpRetryMs, this, [this] { close(); });
      return;
    }
    result = comm_->EndCallForExit();
  }
  if (alive.Gone()) return;
  if (result == hangresult::EscapeAndHangupFailed) {
    const ModemMessage m = ExitEscapeFailedMessage();
    prompts().MsgBox(m.text, mb::OkOnly | m.icon, m.title);
  } else if (result != hangresult::Disconnected && result != hangresult::NotConnected) {
    if (auto m = HangerMessage(result, result > 0 ? commErrorText(result) : QString()))
      prompts().MsgBox(m->text, mb::OkOnly | m->icon, m->title);
  }
  if (alive.Gone()) return;
  exitHangingUp_ = false;
  close();
}

void frm_main::MDIForm_Unload() {
  unloading_ = true;
  MarkClosing(this);  // handlers still waiting stop at their next check
  if (HelpQuit) HelpQuit();
  if (comm_) comm_->ClosePort();
  for (QWidget* w : Forms::All())
    if (w != this) Forms::Unload(w);
  if (EndProgram) EndProgram();
}

void frm_main::closeEvent(QCloseEvent* e) {
  RunCloseQuery(e, unloading_, [this](bool& cancel) { MDIForm_QueryUnload(cancel); }, [this] { MDIForm_Unload(); });
}

}  // namespace zurozi
