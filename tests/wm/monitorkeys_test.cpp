// The real-time monitor's keys under a real window manager
// (run_under_openbox.sh), typed as a user types them: the setup panel's
// access keys come before the main window's menus while the panel has the
// focus, and a site name typed in the status window is taken when the field
// is left, by Write and by Close, without the pointer passing over the
// window. The monitor runs on a simulated logger on port 5, on the real
// clock.
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "link/ui/comm.h"
#include "logger/loggerheader.h"
#include "logger/loggerstatus.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/frm_realtime.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/loggerinstall.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "platform/windowkeys.h"
#include "sim/loggersim.h"
#include "wm/main_window_under_wm.h"
#include "wm/typed_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zurozi::test {
namespace {

// The menu of the menu bar that is open, by its name; empty when none is.
std::string OpenMenu() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup ? popup->objectName().toStdString() : std::string();
}

// The widget that has the focus lies in this window.
bool FocusIn(QWidget* w) {
  QWidget* f = QApplication::focusWidget();
  return w && f && (f == w || w->isAncestorOf(f));
}

// The question of a modal box titled so, or an empty text when none is up.
QString BoxText(const char* title) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box && box->windowTitle() == QLatin1String(title) ? box->text() : QString();
}

// A modal box titled so is up and has the keys, so that a key typed now
// reaches it (on a busy machine the window manager hands them over later).
bool BoxHasTheKeys(const char* title) {
  return !BoxText(title).isEmpty() && HasTheKeys(QApplication::activeModalWidget());
}

// Puts the focus on a control of a child window, as a click on it would.
void FocusOn(QWidget* child, QWidget* control) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(Forms::Host(child))) sub->mdiArea()->setActiveSubWindow(sub);
  control->setFocus(Qt::MouseFocusReason);
}

void TypeText(const char* text) {
  RunXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                       QString::fromUtf8(text)});
}

// Moves the pointer straight onto a control and clicks it. The X server
// counts in device pixels, the program in pixels of its scale (1.5 at 12
// points).
void ClickOn(QWidget* control) {
  const QPoint p = control->mapToGlobal(control->rect().center()) * control->devicePixelRatioF();
  RunXTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                       QStringLiteral("click"), QStringLiteral("1")});
}

class MonitorKeysUnderWm : public MainWindowUnderWm {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "needs xdotool to type keys";
    ASSERT_TRUE(sim_->ok());
    MainWindowUnderWm::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QByteArray ports = qgetenv(PortMap::OverrideVariable);
    ports.replace(",5=/dev/no-such-port5,", ",5=" + QByteArray::fromStdString(sim_->devicePath()) + ",");
    qputenv(PortMap::OverrideVariable, ports);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    CurrentSettings().ShowSetupOnOpen = false;
    LinkSettings& link = CurrentSettings().Comm;
    link.HalveneUSBOn = link.USBAdaptorInUse = link.BTAdaptorInUse = link.RS485AdaptorInUse = false;
    main_->comm()->cfg().Port = 5;
    main_->comm()->cfg().Settings = "28800,n,8,1";
    CalBlock.fill(0);
    CalBlockValid = false;
    LoggerStateByte = 0;
    {
      // A box at the start (the logger did not answer in time on a busy
      // machine) fails the test instead of waiting for a user.
      QTimer boxes;
      QObject::connect(&boxes, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
          ADD_FAILURE() << "the start showed \"" << box->windowTitle().toStdString() << "\"";
          box->close();
        }
      });
      boxes.start(200);
      mnu_Drtmonitor_Click(*main_);
    }
    window_ = qobject_cast<frm_DataPackRT*>(main_->RealTimeWindow.data());
    ASSERT_TRUE(window_) << "the monitor did not start";
    panel_ = window_->RTCalib;
    ASSERT_TRUE(panel_);
    site_ = std::size_t(RTSiteIndex);
    Script started({{"the main window has the keys", [this] { return HasTheKeys(main_); }}});
    ASSERT_TRUE(started.run());
  }
  void TearDown() override {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
    if (window_) window_->cmd_Close_Click();
    if (main_) main_->comm()->ClosePort();
    MainWindowUnderWm::TearDown();
  }
  void startLayers() override { KeepKeysWithWindows(); }

  QString siteName() const { return CurrentSensorRegistry().sites.at(site_).Name; }

  // The status window's field has the focus, emptied, and the keys are the
  // main window's.
  Script::Step typeInTheField(const char* name) {
    return {std::string("the site name field has the keys for \"") + name + "\"",
            [this] {
              if (!window_) return false;
              FocusOn(window_, window_->txt_SiteName());
              window_->txt_SiteName()->selectAll();
              return HasTheKeys(main_) && FocusIn(window_->txt_SiteName());
            },
            [name] { TypeText(name); }};
  }

  std::unique_ptr<sim::SimLogger> sim_ = [] {
    sim::LoggerSimState s;
    s.model = 60;
    s.header = sim::SampleLoggerHeader();
    return std::make_unique<sim::SimLogger>(s);
  }();
  QPointer<frm_DataPackRT> window_;
  QPointer<frm_setupDP> panel_;
  std::size_t site_ = 0;
};

// Alt+W and Alt+R press Write and Read while the panel has the focus; Alt+F
// there and Alt+W in the status window, which holds no W, open the menus.
TEST_F(MonitorKeysUnderWm, TheSetupPanelsAccessKeysComeBeforeTheMenus) {
  int headerReads = 0;
  Script script({
      {"the setup panel has the focus",
       [this] {
         FocusOn(panel_, panel_->cmb_Interval());
         return HasTheKeys(main_) && FocusIn(panel_);
       },
       [] { Type("alt+w"); }},
      {"Alt+W asks Write's question", [] { return BoxHasTheKeys("Log Will Be Erased") || !OpenMenu().empty(); },
       [] {
         EXPECT_EQ(OpenMenu(), "") << "a menu opened";
         Type("Escape");  // No
       }},
      {"the panel has the keys again",
       [this] { return !QApplication::activeModalWidget() && HasTheKeys(main_) && FocusIn(panel_); },
       [this, &headerReads] {
         headerReads = sim_->headerRequests();
         Type("alt+r");
       }},
      {"Alt+R reads the header again",
       [this, &headerReads] {
         return (sim_->headerRequests() > headerReads && panel_->Picture1()->isEnabled()) || !OpenMenu().empty();
       },
       [] {
         EXPECT_EQ(OpenMenu(), "") << "a menu opened";
         Type("alt+f");
       }},
      {"Alt+F opens the File menu", [] { return !OpenMenu().empty(); },
       [] {
         EXPECT_EQ(OpenMenu(), "mnu_File");
         Type("Escape");
       }},
      {"the menu closes; the status window takes the focus",
       [this] {
         if (!OpenMenu().empty()) return false;
         FocusOn(window_, window_->txt_SiteName());
         return HasTheKeys(main_) && FocusIn(window_);
       },
       [] { Type("alt+w"); }},
      {"Alt+W opens the Window menu", [] { return !OpenMenu().empty(); },
       [] {
         EXPECT_EQ(OpenMenu(), "mnu_window");
         Type("Escape");
       }},
      {"the menu closes", [] { return OpenMenu().empty(); }},
  });
  EXPECT_TRUE(script.run());
  EXPECT_TRUE(sim_->serviceFrames().empty()) << "No to Write's question sent a setup";
}

// Typed, then Tab; typed, then a click straight on Write (its question names
// the typed site); typed, then Tab to Close and Space: each time the name is
// the site's.
TEST_F(MonitorKeysUnderWm, ATypedSiteNameIsTakenByTabWriteAndCloseByKeys) {
  Script script({
      typeInTheField("Weir 4"),
      {"the name is typed", [this] { return window_->txt_SiteName()->text() == "Weir 4"; },
       [this] {
         EXPECT_EQ(siteName(), "Quillfin SN 65537") << "taken while typing";
         Type("Tab");
       }},
      {"Tab takes the name", [this] { return siteName() == "Weir 4"; },
       [this] { EXPECT_EQ(window_->RTLevel->MyMainTitle, "Weir 4 Level"); }},
      typeInTheField("Pond 7"),
      {"the name is typed", [this] { return window_->txt_SiteName()->text() == "Pond 7"; },
       [this] { ClickOn(panel_->cmd_WriteDPsetup()); }},
      {"Write asks its question", [] { return BoxHasTheKeys("Log Will Be Erased"); },
       [this] {
         EXPECT_TRUE(BoxText("Log Will Be Erased").contains("Site: Pond 7\n"));
         EXPECT_EQ(siteName(), "Pond 7");
         Type("Escape");  // No
       }},
      {"the question is answered", [] { return !QApplication::activeModalWidget(); }},
      typeInTheField("Lake 9"),
      {"the name is typed", [this] { return window_->txt_SiteName()->text() == "Lake 9"; },
       [this] {
         // The field and Close are the status window's only stops.
         Type("Tab");
       }},
      {"Close has the focus", [this] { return QApplication::focusWidget() == window_->cmd_close(); },
       [] { Type("space"); }},
      {"Close ends the monitor", [this] { return !main_->RealTimeModeON; }},
  });
  EXPECT_TRUE(script.run());
  EXPECT_EQ(siteName(), "Lake 9");
  EXPECT_TRUE(sim_->serviceFrames().empty());
}

}  // namespace
}  // namespace zurozi::test
