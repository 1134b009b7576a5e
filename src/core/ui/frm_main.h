#pragma once
// The main window: a maximised MDI frame with the menu bar, the toolbar panel
// and the program's start-up and shut-down.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "core/ui/mainmenu.h"

class QFrame;
class QMdiArea;
class QMdiSubWindow;

namespace zurozi {

class Comm;
class RibbonButton;

class frm_main : public QMainWindow {
  Q_OBJECT
 public:
  explicit frm_main(QWidget* parent = nullptr);
  ~frm_main() override;

  // Public fields other windows read or set.
  std::int16_t Delimiter = 0;   // export delimiter code, -1 = cancelled
  bool RealTimeModeON = false;  // the logger monitor runs
  QPointer<QWidget> RealTimeWindow;
  bool SaveCancelled = false;   // a chart window's save question was cancelled
  QString DownloadError;        // failure text of the last retrieval
  bool SMSLoggingON = false;    // the radio-logging window is open

  // Error tracking of the load, activate and resize handlers.
  std::int32_t ErrorTrackSum = 0;
  std::int32_t LastErrorNumber = 0;
  bool IgnoreDialClick = false;
  std::int16_t MergedLogIndex = -2;  // no merged log yet

  // Loads the window (start-up steps 3 to 17) and shows it maximised.
  void Show(const QString& commandLine);

  QAction* menuItem(const QString& name) const { return menu_.items.value(name); }
  QMenu* menuOf(const QString& name) const { return menu_.menus.value(name); }
  QList<QAction*> menuArray(const QString& name) const { return menu_.arrays.value(name); }
  QMdiArea* mdiArea() const { return mdi_; }
  QFrame* toolbarPanel() const { return ssp_toolbar_; }
  Comm* comm() const { return comm_; }
  RibbonButton* srb_dial() const { return srb_dial_; }
  RibbonButton* srb_BTConnect() const { return srb_BTConnect_; }

  // MDI children: adds a loaded window as a child; the active child's content.
  QMdiSubWindow* AddChild(QWidget* window);
  QWidget* ActiveChild() const;
  QList<QWidget*> Children() const;
  // The slot of the log that a child shows (its Myidx), 0 when it has none.
  static int ChildLogIndex(const QWidget* child);

  // Window handlers.
  void MDIForm_Load(const QString& commandLine);
  void MDIForm_Activate();
  void MDIForm_Resize();
  void MDIForm_MouseMove();
  void MDIForm_QueryUnload(bool& cancel);
  void MDIForm_Unload();

  // Menu commands of this window.
  void mnu_File_Click();
  void mnu_fclose_Click();
  void mnu_fcloseall_Click();
  void mnu_fexit_Click();
  void mnu_vtool_Click();
  void mnu_vmaximize_Click();
  void mnu_wsmin_Click();
  void mnu_wsnorm_Click();
  void mnu_wcascade_Click();
  void mnu_wtvertical_Click();
  void mnu_wthorizontal_Click();

  // Commands that act on the active child window's log or hand over to other
  // windows.
  void mnu_FOintlog_Click();
  void mnu_fExportGraph_Click();
  void mnu_fprint_Click();
  void mnu_Edit_Click();
  void mnu_eimage_Click();
  void mnu_edata_Click();
  void mnu_vzmaxin_Click();
  void mnu_Vcustom_Click();
  void mnu_vtable_Click();
  void mnu_vSmoothing_Click();
  void mnu_vHiCont_Click();
  void mnu_DsmsLog_Click();
  void mnu_csetup_Click();
  void mnu_cdial_Click();
  void mnu_chang_Click();
  void mnu_vunits_Click();
  // Snapshot: the active log cut to its chart's zoomed range, as a new log.
  Q_INVOKABLE void mnu_TSnapshot_Click();

  // The download, link and monitor commands ("Data Logging", "&Communication",
  // "Real Time Monitor ON", "Instrument Log (.Log)" and their buttons): off
  // from the start of a retrieval until its download window closes.
  void SetDownloadCommandsEnabled(bool enabled);
  // Dial and hang-up apply to the chosen connection type (not the RS-232/485
  // adapter nor the own USB instruments).
  bool LinkHasModem() const;

  // True from a close request until the close is refused or the program has
  // ended: while its questions are open, and while it waits for running
  // commands to end.
  bool ExitUnderWay() const;

  // Toolbar buttons by name ("srb_open", "srb_dl", ...).
  RibbonButton* toolbarButton(const QString& name) const;
  void srb_viewtabl_MouseUp(int button, int shift, int x, int y);

  // The log of the active child window: its slot (> 0), or 0 after a beep
  // when there is none.
  int ActiveLogOrBeep();

  // Hooks for the commands and services that other parts of the program
  // supply; each runs only when set.
  // Opens the table window of a log beside its chart window; returns it.
  static std::function<QWidget*(std::int16_t slot)> NewTableWindow;
  // Prints the table report of the active table window's log.
  static std::function<void()> PrintTableData;
  // Converts the log in slot idx to units chosen in the units dialog.
  static std::function<void(std::int16_t idx)> ChangeUnitsOfLog;
  // Shows or unloads the radio-logging window.
  static std::function<void(bool on)> RadioLoggingWindow;
  std::function<void()> RefreshRecentMenu;           // recent-files items
  static std::function<void(const QString&)> OpenLogFromCommandLine;
  std::function<void()> HelpQuit;
  std::function<void()> RefreshUSBList;
  // Ends the process once the window has unloaded (tests replace it).
  static std::function<void()> EndProgram;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  template <typename Step>
  void guarded(std::int32_t trackingConstant, Step step);
  void buildToolbarPanel();
  void connectToolbar();
  void srb_dial_Click(bool value);
  void refreshButtonTip(RibbonButton* button);
  void connectMenu();
  void refreshWindowList();
  bool isKeptOnCloseAll(const QWidget* w) const;
  void hangUpForExit();

  MainMenu menu_;
  QMdiArea* mdi_ = nullptr;
  QFrame* ssp_toolbar_ = nullptr;
  QFrame* line1_ = nullptr;
  QFrame* line2_ = nullptr;
  RibbonButton* srb_dial_ = nullptr;
  RibbonButton* srb_BTConnect_ = nullptr;
  QHash<QString, RibbonButton*> buttons_;
  Comm* comm_ = nullptr;
  QList<QAction*> windowListActions_;
  bool unloading_ = false;
  bool queryingUnload_ = false;
  bool exitHangingUp_ = false;  // Exit ends the modem call before the program ends
};

// The one main window (null before start-up and after shut-down).
frm_main* MainForm();

// Start procedure: sets up and shows the main window with the command line
// (the whole text after the program name).
frm_main* Main(const QString& commandLine);
bool InitVisualStyles();

// The caption built from the brand word and the program version.
QString MainCaption(const QString& brand, int major, int minor);

// The Window menu's item for the `number`th child window (from 1).
QString WindowListCaption(int number, const QString& title);

}  // namespace zurozi
