// Where the keys go under a real window manager (run_under_openbox.sh), typed
// as a user types them (xdotool, through the X server to the window that has
// the focus): a window, list or box that closes gives the keys back to the
// window that opened it, and Enter presses the push button that has the
// focus. A chart is open behind the windows, so a key that reaches the main
// window instead of the one in front shows on the chart. Of the ports the
// settings window's scan tries (1 to 16, 33 to 96) only port 2 leads to a
// line: a modem that answers nothing, so the scan's identification waits
// there for about two seconds, and Connect finds no "OK"; no USB-serial
// driver is there.
#include "core/settings.h"
#include "core/ui/dlg_multiinputbox.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "core/ui/helpviewer.h"
#include "link/ui/comm.h"
#include "graph/ui/dldata.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/windowkeys.h"
#include "platform/windowplace.h"
#include "sim/simdevice.h"
#include "support/main_window.h"
#include "support/test_home.h"
#include "wm/main_window_under_wm.h"
#include "wm/typed_keys.h"
#include "wm/xwindows.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zurozi {
namespace {

using test::HasTheKeys;
using test::Script;
using test::Type;

QWidget* ModalTitled(const char* title) {
  QWidget* w = QApplication::activeModalWidget();
  return w && w->windowTitle() == QLatin1String(title) ? w : nullptr;
}

HelpViewer* ShownHelpViewer() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<HelpViewer*>(w); v && v->isVisible()) return v;
  return nullptr;
}

class KeysUnderWm : public test::MainWindowUnderWm {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "needs xdotool to type keys";
    MainWindowUnderWm::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLog(loadmode::CommandLine, 0, QStringLiteral(ZUROZI_FIXTURES "/dat/one-pane.Dat"));
    chart_ = qobject_cast<DLdata*>(main_->ActiveChild());
    ASSERT_NE(chart_, nullptr) << "no chart open";
    ASSERT_TRUE(line_.ok());
    QByteArray ports = qgetenv(PortMap::OverrideVariable);
    ports.replace(",2=/dev/no-such-port2,", ",2=" + QByteArray::fromStdString(line_.devicePath()) + ",");
    qputenv(PortMap::OverrideVariable, ports);
    LinkSettings& link = CurrentSettings().Comm;
    link.HalveneUSBOn = link.USBAdaptorInUse = link.BTAdaptorInUse = link.RS485AdaptorInUse = false;
    link.Port = 2;
    Script started({{"the main window has the keys", [this] { return HasTheKeys(main_); }}});
    ASSERT_TRUE(started.run());
  }
  void TearDown() override {
    CommControl::SetTestCarrier(QString::fromStdString(line_.devicePath()), {});
    MainWindowUnderWm::TearDown();
  }
  void startLayers() override { KeepKeysWithWindows(); }

  // The line's carrier as the port reads it: up or down.
  void setCarrier(bool up) {
    CommControl::SetTestCarrier(QString::fromStdString(line_.devicePath()), [up] { return up; });
  }

  sim::SimDevice line_;  // a modem that answers nothing
  QPointer<DLdata> chart_;
};

// Each child of the settings window is opened with Space on its button and
// closed by keys; the settings window then has the keys again, and Escape
// closes it (not the main window's, which would do nothing).
TEST_F(KeysUnderWm, TheSettingsWindowTakesTheKeysBackFromEachWindowItOpens) {
  Comm* comm = main_->comm();
  using Step = Script::Step;
  const auto settingsHaveKeys = [comm](const char* after) {
    return Step{std::string("the settings window has the keys after ") + after, [comm] { return HasTheKeys(comm); },
                [] { Type("Escape"); }};
  };
  const auto settingsClosed = [this, comm](const char* after) {
    return Step{std::string("Escape closes the settings window after ") + after,
                [comm] { return !comm->isVisible(); }};
  };
  const auto openSettings = [this, comm] {
    return std::vector<Step>{
        {"the settings window opens", [] { return true; },
         [this] { main_->menuItem(QStringLiteral("mnu_csetup"))->trigger(); }},
        {"the settings window has the keys", [comm] { return HasTheKeys(comm); }}};
  };
  const auto pressWithSpace = [comm](const char* button) {
    return Step{std::string("Space on ") + button, [] { return true; }, [comm, button] {
                  comm->button(button)->setFocus(Qt::TabFocusReason);
                  Type("space");
                }};
  };

  const auto pressWithEnter = [comm](const char* button) {
    return Step{std::string("Enter on ") + button, [] { return true; }, [comm, button] {
                  comm->button(button)->setFocus(Qt::TabFocusReason);
                  Type("Return");
                }};
  };

  struct Child {
    const char* name;
    std::vector<Step> steps;  // from the button's press to the child's close
    std::function<void()> after = [] {};
  };
  // While the scan runs (its hourglass shows), the settings window keeps the
  // keys from the moment it has them; a key typed then is its, not the chart's.
  bool keysLeftDuringScan = false;
  const auto scanKeepsTheKeys = [comm, &keysLeftDuringScan] {
    return std::vector<Step>{
        {"the scan runs with the settings window holding the keys",
         [comm] { return QApplication::overrideCursor() && HasTheKeys(comm); },
         [] { Type("plus ctrl+F4"); }},
        {"the scan ends",
         [comm, &keysLeftDuringScan] {
           if (!QApplication::overrideCursor()) return true;
           if (!HasTheKeys(comm)) keysLeftDuringScan = true;
           return false;
         }}};
  };
  const auto chartUntouched = [this, &keysLeftDuringScan] {
    EXPECT_FALSE(keysLeftDuringScan) << "the settings window lost the keys during the scan";
    ASSERT_FALSE(chart_.isNull()) << "a key typed during the scan closed the chart";
    EXPECT_EQ(chart_->Zoom, 0) << "a key typed during the scan zoomed the chart";
  };
  const auto modemBox = [](const char* title) {
    return Step{std::string("the box \"") + title + "\" has the keys",
                [title] { return HasTheKeys(ModalTitled(title)); }, [] { Type("Escape"); }};
  };
  const std::vector<Child> children = {
      {"the phone list",
       {pressWithSpace("cmd_PhoneList"),
        {"the phone list has the keys", [] { return HasTheKeys(ModalTitled("Phone Number")); },
         [] { Type("Escape"); }}}},
      // The key's release does not reach the list it opened (Enter there is OK).
      {"the phone list opened with Enter",
       {pressWithEnter("cmd_PhoneList"),
        {"the phone list stays open with the keys",
         [] {
           QWidget* list = ModalTitled("Phone Number");
           QElapsedTimer t;
           t.start();
           while (list && t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
           return HasTheKeys(ModalTitled("Phone Number"));
         },
         [] { Type("Escape"); }}}},
      {"the help window",
       {pressWithSpace("cmd_help"),
        {"the help window has the keys", [] { return HasTheKeys(ShownHelpViewer()); }, [] { Type("Escape"); }},
        {"the help window closes", [] { return ShownHelpViewer() == nullptr; }}}},
      {"Detect's question and report",
       {pressWithSpace("cmd_detect"),
        {"the scan's question has the keys", [] { return HasTheKeys(ModalTitled("COM Port scan")); },
         [] { Type("Return"); }},  // Yes
        {"the scan's report has the keys", [] { return HasTheKeys(ModalTitled("Communication Scan")); },
         [] { Type("Return"); }}}},
      {"Detect, with keys typed during the scan",
       [&] {
         std::vector<Step> steps = {
             pressWithSpace("cmd_detect"),
             {"the scan's question has the keys", [] { return HasTheKeys(ModalTitled("COM Port scan")); },
              [] { Type("Return"); }}};
         for (Step& step : scanKeepsTheKeys()) steps.push_back(std::move(step));
         steps.push_back({"the scan's report has the keys",
                          [] { return HasTheKeys(ModalTitled("Communication Scan")); }, [] { Type("Return"); }});
         return steps;
       }(),
       chartUntouched},
      // The number is taken as if chosen from the phone list; the modem says
      // nothing to its commands.
      {"Connect's \"Modem not OK\"",
       {{"a number to dial", [] { return true; },
         [] {
           Comm::ListEditor = [](QString& number, std::int16_t&, std::int16_t&, std::span<QString>, const QString&,
                                 const QString&, bool) { number = QStringLiteral("555-1234"); };
         }},
        pressWithSpace("scd_connect"), modemBox("Modem not OK")},
       [listEditor = Comm::ListEditor] { Comm::ListEditor = listEditor; }},
      {"Connect's \"Modem Already Connected\"",
       {{"a carrier on the line", [] { return true; }, [this] { setCarrier(true); }},
        pressWithSpace("scd_connect"), modemBox("Modem Already Connected")},
       [this, comm] {
         setCarrier(false);
         comm->ClosePort();
         CurrentSettings().Comm.Connected = false;
       }},
  };
  for (const Child& child : children) {
    SCOPED_TRACE(child.name);
    std::vector<Step> steps = openSettings();
    steps.insert(steps.end(), child.steps.begin(), child.steps.end());
    steps.push_back(settingsHaveKeys(child.name));
    steps.push_back(settingsClosed(child.name));
    steps.push_back({"the main window has the keys again", [this] { return HasTheKeys(main_); }});
    Script script(std::move(steps));
    if (!script.run()) {
      if (QWidget* m = QApplication::activeModalWidget()) m->close();
      if (HelpViewer* v = ShownHelpViewer()) v->close();
      comm->hide();
    }
    child.after();
    EXPECT_TRUE(main_->isVisible());
  }
}

// Enter on the focused button of Units Selection and of the list box presses
// that button; Enter on an option button presses nothing, as neither dialog
// has a default button.
TEST_F(KeysUnderWm, EnterPressesTheFocusedButtonOfADialog) {
  struct Case {
    const char* what;
    std::function<QDialog*()> make;
    std::function<QWidget*(QDialog*)> focus;
    int result;  // -1: the dialog stays open
  };
  const std::vector<Case> cases = {
      {"Units Selection, OK", [this] { return new frm_units(main_); },
       [](QDialog* d) { return static_cast<frm_units*>(d)->cmd_ok(); }, QDialog::Accepted},
      {"Units Selection, Cancel", [this] { return new frm_units(main_); },
       [](QDialog* d) { return static_cast<frm_units*>(d)->cmd_cancel(); }, QDialog::Rejected},
      {"Units Selection, an option", [this] { return new frm_units(main_); },
       [](QDialog* d) { return static_cast<frm_units*>(d)->option(frm_units::Linear, 1); }, -1},
      {"list box, OK", [] {
         MultiBoxCount = 2;
         MultiBoxItems[0] = QStringLiteral("555-1234");
         MultiBoxItems[1] = QStringLiteral("555-9876");
         return new multiinputbox(nullptr);
       },
       [](QDialog* d) { return d->findChild<QPushButton*>(QStringLiteral("Ok")); }, QDialog::Accepted},
      {"list box, Cancel", [] { return new multiinputbox(nullptr); },
       [](QDialog* d) { return d->findChild<QPushButton*>(QStringLiteral("Cancel")); }, QDialog::Rejected},
  };
  UnitsDialogMode = 0;
  UnitsDialogResult = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<QDialog> dialog;
    int result = -1;
    bool closed = false;
    QTimer::singleShot(0, [&] {
      dialog = c.make();
      result = dialog->exec();
      closed = true;
      delete dialog.data();
    });
    std::vector<Script::Step> steps = {
        {"the dialog has the keys", [&] { return dialog && HasTheKeys(dialog); },
         [&] {
           c.focus(dialog)->setFocus(Qt::TabFocusReason);
           Type("Return");
         }},
    };
    if (c.result >= 0) {
      steps.push_back({"the dialog closes", [&] { return closed; }});
    } else {
      // Enter came and went: the dialog is still there; Escape leaves it.
      steps.push_back({"a look after Enter", [&] {
                         QElapsedTimer t;
                         t.start();
                         while (t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
                         return true;
                       },
                       [&] {
                         EXPECT_FALSE(closed);
                         Type("Escape");
                       }});
      steps.push_back({"Escape closes the dialog", [&] { return closed; }});
    }
    Script script(std::move(steps));
    if (!script.run() && dialog) dialog->reject();
    while (!closed) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(result, c.result >= 0 ? c.result : int(QDialog::Rejected));
  }
}

}  // namespace
}  // namespace zurozi
