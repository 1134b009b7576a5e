/*
 * Tests the main window that Main(commandLine) builds and what it does from start to exit. The
 * tests cover the caption, the maximised state, the settings file paths under the test home, and
 * the menus. They also cover the autodial switch and data file from the command line, settings
 * written at exit, a toolbar choice kept across a restart, dial commands set from the connection
 * type, signal-check restarts on mouse moves, and how exit and close-all treat the child windows.
 * The fixture swaps frm_main::EndProgram for a counter so that exiting never quits the test
 * application, and TearDown unloads every form.
 */
#include "core/ui/frm_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QApplication>
#include <gtest/gtest.h>

#include "core/datalog.h"
#include "core/paths.h"
#include "core/settings.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "radio/radioglobals.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

// A child window whose close query asks to save, like a chart with changes.
class AskingChild : public QWidget {
 public:
  explicit AskingChild(bool cancel) : cancel_(cancel) {}
  bool cancel_;
  int asked = 0;

 protected:
  // Counts each close query, and when cancel_ is set it marks MainForm()->SaveCancelled and
  // ignores the event, as a Cancel answer to a save prompt would, so the main window's close must
  // stop.
  void closeEvent(QCloseEvent* e) override {
    ++asked;
    if (cancel_) {
      MainForm()->SaveCancelled = true;
      e->ignore();
    } else {
      e->accept();
    }
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Exit then only bumps ended, so a test can run the exit command and still check what it left
    // behind.
    frm_main::EndProgram = [this] { ++ended; };
  }
  void TearDown() override {
    // Skipped when MainForm() returns null; otherwise the hosts of all loaded forms are deleted
    // before the main form itself.
    if (MainForm()) {
      for (QWidget* w : Forms::All()) delete Forms::Host(w);
      delete MainForm();
    }
    // The quitting EndProgram and the empty command-line hook come back, so a later test sees the
    // default hooks.
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    frm_main::OpenLogFromCommandLine = nullptr;
  }
  frm_main* start(const QString& commandLine = {}) { return Main(commandLine); }
  test::TestHome home;
  int ended = 0;
};

TEST_F(MainWindowTest, StartsMaximisedWithCaptionMenusAndSettingsPaths) {
  frm_main* m = start();
  EXPECT_EQ(m->windowTitle(), QStringLiteral("Torvik Zurozi V3.00"));
  EXPECT_TRUE(m->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(SettingsFilePath, home.file("DataLog.cfg"));
  EXPECT_EQ(SensorFilePath, home.file("SMSites.cfg"));
  EXPECT_EQ(ChannelsFilePath, home.file("Channels.cfg"));
  EXPECT_EQ(m->MergedLogIndex, -2);
  EXPECT_TRUE(Forms::IsLoaded(m->comm()));
  EXPECT_FALSE(m->comm()->isVisible());

  // Each row gives a menu item's object name, its caption and shortcut as text, and whether it
  // should be visible and enabled at start.
  struct Item { const char* name; const char* caption; const char* shortcut; bool visible; bool enabled; };
  const Item items[] = {
      {"mnu_FODatafile", "Data File (.Dat)", "Ctrl+O", true, true},
      {"mnu_fsaveas", "Save As...", "Ctrl+A", true, true},
      {"mnu_fexit", "E&xit", "", true, true},
      {"mnu_eimage", "Copy Image     Ctrl+C", "", false, true},
      {"mnu_Vcustom", "Customize Graph...", "Ctrl+Z", true, true},
      {"mnu_DsmsLog", "Radio Logging ON", "Ctrl+G", false, false},
      {"mnu_vZeroFilter", "\"Zero\" Filter", "", true, true},
      {"mnu_hcontents", "&Contents", "F1", false, false},
      {"mnu_About", "&Help", "", true, true},
      {"mnu_habout", "About Halvene Data Zurozi...", "", true, true},
      {"mnu_csetup", "&Connection Setup...", "Ctrl+N", true, true},
  };
  for (const auto& it : items) {
    QAction* a = m->menuItem(QString::fromLatin1(it.name));
    ASSERT_NE(a, nullptr) << it.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(it.caption)) << it.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(it.shortcut))) << it.name;
    EXPECT_EQ(a->isVisible(), it.visible) << it.name;
    // A hidden item can never be chosen.
    EXPECT_EQ(a->isEnabled(), it.enabled && it.visible) << it.name;
  }
  EXPECT_FALSE(m->menuItem("mnu_help")->isVisible());
  // The interval arrays are looked up by name; "1 Hour" carries two leading spaces, and the eighth
  // time item is the 60 minute one.
  ASSERT_EQ(m->menuArray("mnu_TIncTime").size(), 8);
  EXPECT_EQ(m->menuArray("mnu_TIncTime")[7]->text(), QStringLiteral("60 Minute Interval"));
  ASSERT_EQ(m->menuArray("mnu_TFInterval").size(), 5);
  EXPECT_EQ(m->menuArray("mnu_TFInterval")[0]->text(), QStringLiteral("  1 Hour Interval"));
  EXPECT_TRUE(m->toolbarPanel()->isVisible());
}

TEST_F(MainWindowTest, CommandLineSwitchAndDataFile) {
  // Data-log files to open; the command line names them with and without quotes.
  QDir(home.path()).mkpath("my logs");
  // One log sits in a folder whose name has a space and is named in quotes, and the other has a
  // space in its own file name, so an unquoted line must open as one whole path.
  const QString quoted = home.file("my logs/Site 1.DAT");
  const QString spaced = home.file("a.dat second");
  for (const QString& f : {quoted, spaced}) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZUROZI_FIXTURES "/dat/one-pane.Dat"), f));
    // The fixture copy gets owner write permission because it may keep a read-only mode from the
    // source tree.
    QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
  }
  struct Case { QString line; bool autodial; QString opened; };
  // The cases show that text after -autodial opens no file, that the switch matches in any case,
  // that quotes are stripped, and that a path which is not one of the copied logs opens nothing.
  const Case cases[] = {
      {"-autodial " + spaced, true, {}},
      {"-AUTODIAL", true, {}},
      {"\"" + quoted + "\"", false, quoted},
      {spaced, false, spaced},
      {"/tmp/readme.txt", false, {}},
  };
  for (const auto& c : cases) {
    frm_main* m = start(c.line);
    EXPECT_EQ(m->comm()->cfg().AutoDialOn, c.autodial) << c.line.toStdString();
    if (c.opened.isEmpty()) {
      EXPECT_EQ(DataLogCount(), 0) << c.line.toStdString();
    } else {
      ASSERT_EQ(DataLogCount(), 1) << c.line.toStdString();
      // Log slots are counted from 1, so the only log opened is DataLogs()[1].
      EXPECT_EQ(DataLogs()[1].FilePath, c.opened);
      EXPECT_EQ(DataLogs()[1].InUse, VbTrue);
      EXPECT_EQ(CurrentSettings().RecentFiles[0].path, c.opened);
    }
    // Each case needs a fresh main window, so the fixture is torn down and set up again inside the
    // loop.
    TearDown();
    SetUp();
  }
}

TEST_F(MainWindowTest, FirstStartWritesTheSettingsFilesAtExit) {
  frm_main* m = start();
  // On a first start no settings file exists yet; the exit command writes all three files.
  EXPECT_FALSE(QFile::exists(SettingsFilePath));
  m->mnu_fexit_Click();
  EXPECT_EQ(ended, 1);
  for (const QString& f : {SettingsFilePath, SensorFilePath, ChannelsFilePath})
    EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

TEST_F(MainWindowTest, ToolbarChoiceSurvivesARestart) {
  frm_main* m = start();
  QAction* item = m->menuItem("mnu_vtool");
  ASSERT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(m->toolbarPanel()->isVisible());
  m->mnu_fexit_Click();
  // Deferred deletes are flushed so the exited window is destroyed before the second start reads
  // the saved settings.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  m = start();
  EXPECT_FALSE(m->menuItem("mnu_vtool")->isChecked());
  EXPECT_FALSE(m->toolbarPanel()->isVisible());
  m->menuItem("mnu_vtool")->trigger();
  EXPECT_TRUE(m->toolbarPanel()->isVisible());
}

TEST_F(MainWindowTest, DialCommandsFollowTheConnectionType) {
  frm_main* m = start();
  m->comm()->cfg().RS485AdaptorInUse = true;
  m->comm()->cfg().Connected = true;
  // MDIForm_Activate reads the connection type again; an RS485 adaptor disables the dial button
  // and the dial and hang-up items, but leaves the button shown pressed.
  m->MDIForm_Activate();
  EXPECT_FALSE(m->srb_dial()->isEnabled());
  EXPECT_FALSE(m->menuItem("mnu_cdial")->isEnabled());
  EXPECT_FALSE(m->menuItem("mnu_chang")->isEnabled());
  EXPECT_TRUE(m->srb_dial()->Value());
  EXPECT_FALSE(m->IgnoreDialClick);
  m->comm()->cfg().RS485AdaptorInUse = false;
  // A USB connection also disables dial, and only with neither type set is the dial item enabled
  // again.
  m->comm()->cfg().HalveneUSBOn = true;
  m->MDIForm_Activate();
  EXPECT_FALSE(m->srb_dial()->isEnabled());
  m->comm()->cfg().HalveneUSBOn = false;
  m->MDIForm_Activate();
  EXPECT_TRUE(m->menuItem("mnu_cdial")->isEnabled());
}

TEST_F(MainWindowTest, MouseOverTheClientAreaRestartsSignalChecks) {
  frm_main* m = start();
  // The 500 marks the count as untouched; a move over the MDI viewport resets it to 10 only once
  // CellSites holds an entry.
  SignalCheckTicks = 500;
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(m->mdiArea()->viewport(), &move);
  EXPECT_EQ(SignalCheckTicks, 500) << "no site loaded";
  CellSites().Resize(1);
  QApplication::sendEvent(m->mdiArea()->viewport(), &move);
  EXPECT_EQ(SignalCheckTicks, 10);
  // The site list is emptied again so that later tests start with no site.
  CellSites().Resize(0);
}

TEST_F(MainWindowTest, ExitWaitsForEveryChildAndStopsOnCancel) {
  frm_main* m = start();
  auto* plain = new QWidget;
  auto* asking = new AskingChild(true);
  m->AddChild(plain)->show();
  m->AddChild(asking)->show();
  // QPointer turns null when its widget is deleted, which shows whether the plain child was closed
  // before the cancel.
  QPointer<QWidget> plainGuard(plain);

  EXPECT_FALSE(m->close());
  EXPECT_EQ(asking->asked, 1);
  EXPECT_TRUE(m->SaveCancelled);
  EXPECT_EQ(ended, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(plainGuard.isNull()) << "windows closed before the cancel stay closed";
  EXPECT_FALSE(QFile::exists(SettingsFilePath)) << "a cancelled exit writes no settings";

  // With the child now accepting, the exit command runs to the end: the program ends, the
  // communication window is unloaded and no form is left.
  asking->cancel_ = false;
  QPointer<QWidget> comm(m->comm());
  m->mnu_fexit_Click();
  EXPECT_EQ(ended, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(comm.isNull()) << "every window is unloaded at exit";
  EXPECT_TRUE(Forms::All().isEmpty());
}

TEST_F(MainWindowTest, CloseAllKeepsTheCommunicationWindow) {
  frm_main* m = start();
  auto* hidden = new QWidget;
  hidden->setObjectName("frm_MultiTask");
  // Forms loaded outside the MDI area: one named frm_MultiTask, which close-all keeps, and one
  // other form, which close-all deletes.
  Forms::Load(hidden);
  auto* other = new QWidget;
  Forms::Load(other);
  QPointer<QWidget> otherGuard(other);
  m->AddChild(new QWidget)->show();
  m->mnu_fcloseall_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(otherGuard.isNull());
  EXPECT_TRUE(Forms::IsLoaded(m->comm()));
  EXPECT_TRUE(Forms::IsLoaded(hidden));
  EXPECT_TRUE(m->mdiArea()->subWindowList().isEmpty());
}

TEST(MainCaption, BrandWordChoosesTheForm) {
  // The "Torvik " brand leads the caption, any other brand is left out, and the minor version is
  // written as two digits: 0 gives 00, 7 gives 07, and 12 stays 12.
  EXPECT_EQ(MainCaption("Torvik ", 3, 0), "Torvik Zurozi V3.00");
  EXPECT_EQ(MainCaption("Torvik ", 3, 7), "Torvik Zurozi V3.07");
  EXPECT_EQ(MainCaption("Other ", 3, 12), "Zurozi V3.12");
}

}  // namespace
}  // namespace zurozi
