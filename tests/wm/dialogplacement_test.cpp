// Where the program's dialogs and boxes open under a real window manager: on
// an X display with openbox (run_under_openbox.sh starts both), with a chart
// open in the maximised main window, each dialog the main window's commands
// open, the print dialog's own warning and the boxes and dialogs of the
// download window open centred over the window that asks, as far as the
// desktop allows. Frames are read from the X server and the window manager.
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "platform/prompts.h"
#include "platform/windowplace.h"
#include "support/main_window.h"
#include "support/test_home.h"
#include "wm/xwindows.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zurozi {
namespace {

using test::ExpectPlacedOver;
using test::ModalTitled;
using test::QueryX;
using test::SettledWindow;

QWidget* DownloadWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frm_dwnStatus") && w->isVisible()) return w;
  return nullptr;
}

void Reject(QWidget* w) {
  if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
}

class DialogPlacementUnderWm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display with a window manager (run_under_openbox.sh)";
    area_ = test::XWorkArea();
    ASSERT_TRUE(area_.isValid()) << "no window manager on the display";
    KeepWindowsOnDesktop();  // as the program's start does
    before_ = &prompts();
    setPrompts(&real_);
    main_ = test::StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    LoadLog(loadmode::CommandLine, 0, QStringLiteral(ZUROZI_FIXTURES "/dat/one-pane.Dat"));
    ASSERT_NE(qobject_cast<DLdata*>(main_->ActiveChild()), nullptr) << "no chart open";
    // The main window is maximised once the window manager has done so.
    SettledWindow maximised([this]() -> QWidget* { return main_; }, [this](QWidget*, QRect f) { mainFrame_ = f; });
    maximised.wait();
    ASSERT_TRUE(mainFrame_.isValid());
  }
  void TearDown() override {
    if (main_) test::CloseTestMainWindow();
    if (before_) setPrompts(before_);
  }

  // Runs `command`, which opens the window `find` picks (modal or not), and
  // gives back the window's frame once it has settled; `close` then closes it.
  QRect FrameOfWindowOpenedBy(const std::function<void()>& command, const SettledWindow::Find& find,
                              const std::function<void(QWidget*)>& close = Reject) {
    QRect seen;
    SettledWindow watch(find, [&](QWidget* w, QRect frame) {
      seen = frame;
      if (w) close(w);
    });
    command();
    watch.wait();
    return seen;
  }

  // Runs `command`, which opens the modal dialogs titled `titles` one after
  // the other, and gives back the frame each one settled at. Each dialog but
  // the last is accepted (a file dialog with a file in the test's folder); the
  // last is cancelled.
  std::vector<QRect> FramesOfDialogsOpenedBy(const std::function<void()>& command, const QStringList& titles) {
    std::vector<QRect> frames(std::size_t(titles.size()));
    std::vector<std::unique_ptr<SettledWindow>> watches;
    std::function<void(int)> watchFor = [&](int k) {
      watches.push_back(std::make_unique<SettledWindow>(ModalTitled(titles[k]), [&, k](QWidget* w, QRect frame) {
        frames[std::size_t(k)] = frame;
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog) return;
        if (k + 1 == titles.size()) {
          dialog->reject();
          return;
        }
        watchFor(k + 1);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(home_.file(QStringLiteral("export.txt")));
        dialog->accept();
        if (dialog->isVisible()) dialog->reject();  // it would not take the answer: the test fails, not hangs
      }));
    };
    watchFor(0);
    command();
    for (std::size_t i = 0; i < watches.size(); ++i) watches[i]->wait();
    return frames;
  }

  test::TestHome home_;
  QtPrompts real_;
  Prompts* before_ = nullptr;
  frm_main* main_ = nullptr;
  QRect area_, mainFrame_;
};

// Each through its menu item, as the user chooses it; a command that asks
// more than one dialog is followed through them. A test for each command.
struct MenuDialogs {
  const char* item;
  QStringList titles;
};

class MainWindowDialogUnderWm : public DialogPlacementUnderWm, public ::testing::WithParamInterface<MenuDialogs> {};

TEST_P(MainWindowDialogUnderWm, OpensOverTheMainWindow) {
  const MenuDialogs& c = GetParam();
  QAction* item = main_->menuItem(QString::fromLatin1(c.item));
  ASSERT_NE(item, nullptr) << c.item;
  const std::vector<QRect> frames = FramesOfDialogsOpenedBy([item] { item->trigger(); }, c.titles);
  for (int k = 0; k < c.titles.size(); ++k)
    ExpectPlacedOver(frames[std::size_t(k)], mainFrame_, area_, c.titles[k].toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    DialogPlacementUnderWm, MainWindowDialogUnderWm,
    ::testing::Values(MenuDialogs{"mnu_vunits", {"Units Selection"}}, MenuDialogs{"mnu_Vcustom", {"Customize Graph"}},
                      MenuDialogs{"mnu_fExportGraph", {"Export Graph"}},
                      MenuDialogs{"mnu_fExportFull", {"Export Session to Text File...", "Export Delimiters"}},
                      MenuDialogs{"mnu_fprint", {"Print"}}),
    [](const ::testing::TestParamInfo<MenuDialogs>& info) { return std::string(info.param.item); });

// The print dialog's own warning about a file that cannot be written opens
// over the print dialog.
TEST_F(DialogPlacementUnderWm, ThePrintDialogsWarningOpensOverIt) {
  QTemporaryDir dir;
  QRect printFrame, warningFrame;
  QString warning;
  const auto tryToPrint = [&](QWidget* w) {
    auto* dlg = qobject_cast<QPrintDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    printFrame = QueryX(dlg->winId()).frameRect();
    auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dlg->findChild<QDialogButtonBox*>();
    if (file && buttons) {
      file->setText(dir.filePath(QStringLiteral("no such folder/report.pdf")));
      SettledWindow box(
          [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
          [&](QWidget* b, QRect f) {
            warningFrame = f;
            if (auto* m = qobject_cast<QMessageBox*>(b)) {
              warning = m->text();
              m->done(QMessageBox::Ok);
            }
          });
      buttons->button(QDialogButtonBox::Ok)->click();  // the dialog warns and stays open
      box.wait();
    }
    dlg->reject();
  };
  FrameOfWindowOpenedBy([this] { main_->menuItem(QStringLiteral("mnu_fprint"))->trigger(); },
                        ModalTitled(QStringLiteral("Print")), tryToPrint);
  EXPECT_TRUE(warning.contains(QStringLiteral("not writable"))) << warning.toStdString();
  ExpectPlacedOver(warningFrame, printFrame, area_, "not writable warning");
}

// The download window asks for the instrument log file in its own task, on
// the main window's command: the dialog opens over the main window, not over
// the download window near the workspace's corner.
TEST_F(DialogPlacementUnderWm, TheInstrumentLogFileDialogOpensOverTheMainWindow) {
  QRect frame;
  SettledWindow watch(
      [&]() -> QWidget* { return DownloadWindow() ? ModalTitled(QStringLiteral("Open Instrument Log File..."))() : nullptr; },
      [&](QWidget* w, QRect f) {
        frame = f;
        Reject(w);
      });
  main_->menuItem(QStringLiteral("mnu_FOintlog"))->trigger();
  watch.wait();
  ExpectPlacedOver(frame, mainFrame_, area_, "Open Instrument Log File");
}

}  // namespace
}  // namespace zurozi
